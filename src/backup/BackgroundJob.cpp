/*
 * Runs the work on a new QThread at each start. A BackupError or DbError thrown by the work is
 * kept as failure() instead of escaping the thread. On destruction, a thread still present is
 * cancelled and waited for.
 */
#include "BackgroundJob.h"

#include <QThread>

BackgroundJob::BackgroundJob(QObject *parent)
    : QObject(parent), m_control([this](int percent, const QString &step) { emit progressed(percent, step); })
{
}

BackgroundJob::~BackgroundJob()
{
    if (!m_thread)
        return;
    m_control.cancel();
    m_thread->wait();
    delete m_thread;
}

void BackgroundJob::start(Work work)
{
    // Clears a failure left from an earlier run.
    m_failure.reset();
    m_thread = QThread::create([this, work = std::move(work)] {
        try {
            work(m_control);
        } catch (const BackupError &e) {
            m_failure = e;
        } catch (const DbError &e) {
            m_failure = BackupError(BackupError::Kind::Failed, e.message());
        }
    });
    // Queued, so finished() is emitted on this object's thread after the worker has stored any
    // failure.
    connect(m_thread, &QThread::finished, this, &BackgroundJob::finished, Qt::QueuedConnection);
    m_thread->start();
}

bool BackgroundJob::isRunning() const { return m_thread && m_thread->isRunning(); }

void BackgroundJob::wait()
{
    if (m_thread)
        m_thread->wait();
}
