/*
 * Runs each request on one worker thread fed by a queue, so the caller can wait with its event
 * loop running and abandon a request by shutting the sockets under it. start() queues a task and
 * wakes the worker, work() runs it and marks it done under the mutex, and wait() rethrows its
 * exception or reports the cut; beginAttach() and endAttach() record which sockets are the
 * attachment's own.
 */
#include "ServerLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/socket.h>

using namespace std::chrono_literals;

// Shared by the caller and the worker: done is read and written only under m_mutex, and failure
// keeps what the request threw so wait() can rethrow it on the caller's thread.
struct ServerLink::Task
{
    std::function<void()> request;
    std::exception_ptr failure;
    bool done = false;
};

// The worker starts before the body runs. A connection such as "db1/3051:/data/x.fdb" sets the
// port to 3051; "db1:/data/x.fdb" does not match and the default port stays.
ServerLink::ServerLink(const QString &connection) : m_thread([this] { work(); })
{
    static const QRegularExpression hostPort(QStringLiteral("^[^/:]+/(\\d+):"));
    const QRegularExpressionMatch m = hostPort.match(connection);
    if (m.hasMatch())
        m_port = m.captured(1).toUShort();
}

ServerLink::~ServerLink()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ServerLink::work()
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(m_mutex);
            // The worker returns only when stop is set and the queue is empty, so tasks queued
            // before destruction still run.
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            task = m_queue.front();
            m_queue.pop_front();
        }
        try {
            task->request();
        } catch (...) {
            task->failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            task->done = true;
        }
        m_done.notify_all();
    }
}

bool ServerLink::run(const std::function<void()> &request, int timeoutMs, const QDeadlineTimer &deadline)
{
    return wait(start(request), timeoutMs, deadline);
}

ServerLink::Pending ServerLink::start(const std::function<void()> &request)
{
    auto task = std::make_shared<Task>();
    task->request = request;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(task);
    }
    m_wake.notify_all();
    return task;
}

bool ServerLink::isDone(const Pending &task)
{
    std::lock_guard lock(m_mutex);
    return task->done;
}

bool ServerLink::wait(const Pending &task, int timeoutMs, const QDeadlineTimer &deadline)
{
    QElapsedTimer clock;
    clock.start();
    bool cutOff = false;
    std::unique_lock lock(m_mutex);
    // Most requests end at once; only a slow one lets the event loop run meanwhile.
    if (!m_done.wait_for(lock, 50ms, [&] { return task->done; })) {
        // After a cut the loop still waits for the task to end, since the client then fails it
        // with a network error; that error is not rethrown and false is returned.
        while (!task->done) {
            lock.unlock();
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // The limit counts from entry to wait(), not from start(); the deadline is checked
            // every round, so it may move meanwhile, and the cut is made once.
            if (!cutOff && ((timeoutMs > 0 && clock.elapsed() >= timeoutMs) || deadline.hasExpired())) {
                cut();
                cutOff = true;
            }
            lock.lock();
            m_done.wait_for(lock, 20ms, [&] { return task->done; });
        }
    }
    lock.unlock();
    if (task->failure && !cutOff)
        std::rethrow_exception(task->failure);
    return !cutOff;
}

void ServerLink::beginAttach()
{
    m_before = serverSockets();
    m_attaching = true;
}

void ServerLink::endAttach()
{
    m_own = serverSockets() - m_before;
    m_attaching = false;
}

void ServerLink::cut()
{
    // While attaching, the targets are the server sockets that appeared since beginAttach(): with
    // inodes {10,11} before and {10,11,42} now, only 42 is shut.
    const QSet<quint64> targets = m_attaching ? serverSockets() - m_before : m_own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList entries = fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &entry : entries) {
        const QString target = QFileInfo(fds.filePath(entry)).symLinkTarget();
        static const QRegularExpression socket(QStringLiteral("socket:\\[(\\d+)\\]$"));
        const QRegularExpressionMatch m = socket.match(target);
        if (m.hasMatch() && targets.contains(m.captured(1).toULongLong()))
            ::shutdown(entry.toInt(), SHUT_RDWR);
    }
}

QSet<quint64> ServerLink::serverSockets() const
{
    QSet<quint64> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();  // the headings
        while (!file.atEnd()) {
            // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10)
                continue;
            // Field 2 is the remote address and port in hex, such as 0100007F:0BEA for port 3050;
            // field 9 is the socket's inode, which cut() matches against the /proc/self/fd links.
            const QByteArray remote = fields[2];
            const int colon = int(remote.lastIndexOf(':'));
            if (colon > 0 && remote.mid(colon + 1).toUShort(nullptr, 16) == m_port)
                inodes.insert(fields[9].toULongLong());
        }
    }
    return inodes;
}
