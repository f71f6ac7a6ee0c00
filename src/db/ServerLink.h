#pragma once

#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The way to a Firebird server for one attachment. Each request runs on a
// thread of the link's own while the caller's event loop goes on without user
// input, so its windows repaint; a request the server leaves unanswered past
// the time limit has its connection cut (the sockets to the server shut), which
// makes the client give the request up at once with a network error.
class ServerLink
{
public:
    // "host:/path" or "host/port:/path": the server's port is looked for among
    // this process's connections.
    explicit ServerLink(const QString &connection);
    ~ServerLink();

    // Runs the request there and waits for it: its exception comes back here.
    // Returns false when the time limit or the deadline (which may move while
    // the request waits) passed and the connection was cut.
    bool run(const std::function<void()> &request, int timeoutMs, const QDeadlineTimer &deadline);

    // The same in two steps: the request starts there at once, and wait()
    // waits for it (the time limit counted from then). A request started and
    // not waited for keeps what it throws to itself.
    struct Task;
    using Pending = std::shared_ptr<Task>;
    Pending start(const std::function<void()> &request);
    bool wait(const Pending &task, int timeoutMs, const QDeadlineTimer &deadline);
    bool isDone(const Pending &task);

    // Around an attachment: the connections it opens are the ones to cut.
    void beginAttach();
    void endAttach();
    // The same for one attachment made in a scope, whatever its end; no link, nothing.
    class Attaching
    {
    public:
        explicit Attaching(ServerLink *link) : m_link(link)
        {
            if (m_link)
                m_link->beginAttach();
        }
        ~Attaching()
        {
            if (m_link)
                m_link->endAttach();
        }
        Attaching(const Attaching &) = delete;
        Attaching &operator=(const Attaching &) = delete;

    private:
        ServerLink *m_link;
    };

private:
    void work();
    void cut();
    QSet<quint64> serverSockets() const;  // socket inodes of this process connected to the server's port

    quint16 m_port = 3050;
    QSet<quint64> m_before;  // the server's sockets before the attachment began
    QSet<quint64> m_own;     // the attachment's
    bool m_attaching = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;  // a task to run, or the end
    std::condition_variable m_done;  // a task ran
    std::deque<Pending> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};
