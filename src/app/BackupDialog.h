#pragma once

#include "BackgroundJob.h"

#include <QDialog>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// Shows a copy or a restore at work: what it is doing and how far it got, the
// window repainting all the while, since the work runs on a thread of its own.
// The one button (or closing the window) asks the work to stop; the window
// closes once the work has ended.
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    BackupDialog(const QString &title, const QString &stopCaption, QWidget *parent = nullptr);

    // Runs the work until it ends. Returns why it failed; nothing when it succeeded.
    std::optional<BackupError> run(BackgroundJob::Work work);
    // Whether the program's end (SIGTERM, SIGINT) stopped the work: nothing more
    // is to be said or asked then.
    bool interrupted() const { return m_interrupted; }

    QLabel *LEtapa;
    QProgressBar *PBProgresso;
    QPushButton *BBParar;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void stop();
    BackgroundJob m_job;
    bool m_interrupted = false;
};
