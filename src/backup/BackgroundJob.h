#pragma once

#include "BackupError.h"
#include "JobControl.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QThread;

// Runs a long job (a copy, a restore) on a thread of its own. What it reports
// arrives through queued signals on the thread that started it; it never
// touches a window.
class BackgroundJob : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(JobControl &)>;
    explicit BackgroundJob(QObject *parent = nullptr);
    ~BackgroundJob() override;  // a job still running is cancelled and waited for

    void start(Work work);
    void cancel() { m_control.cancel(); }
    bool isRunning() const;
    // Blocks until the job has ended.
    void wait();

    // Once finished: why the job failed; nothing when it succeeded.
    const std::optional<BackupError> &failure() const { return m_failure; }

signals:
    void progressed(int percent, const QString &step);
    void finished();

private:
    JobControl m_control;
    QThread *m_thread = nullptr;
    std::optional<BackupError> m_failure;
};
