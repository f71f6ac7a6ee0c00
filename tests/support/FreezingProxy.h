#pragma once

#include <QtGlobal>
#include <atomic>
#include <thread>
#include <vector>

// Forwards loopback connections to a port until frozen; frozen, it takes
// connections and keeps them open but passes nothing on, as a server that
// stopped answering. Frozen from the start, it is a server that never answers.
class FreezingProxy
{
public:
    FreezingProxy(quint16 target, bool frozen);
    ~FreezingProxy();
    quint16 port() const { return m_port; }
    void freeze(bool on) { m_frozen = on; }

private:
    void loop();
    void accept();

    quint16 m_target;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_frozen;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_fds;  // pairs: client, server
    std::thread m_thread;
};
