#pragma once

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The network between the program and its server, on loopback: a relay of
// connections to a port, on a thread of its own. It passes everything; frozen,
// it takes connections and keeps them open but passes nothing on, as a server
// that stopped answering (frozen from the start: one that never answers); it
// can lose what the server answers on the connections open at one moment,
// while what the program sends still reaches the server (the answer to a
// commit lost on its way back), or hold what the program sends on them (a
// commit delayed on its way there). Connections made afterwards pass both
// ways: the link is back. It can also vanish, as a machine gone from the
// network.
class Relay
{
public:
    Relay(quint16 target, bool frozen);
    ~Relay();
    quint16 port() const { return m_port; }

    void freeze(bool on) { m_frozen = on; }

    // The server's machine gone from the network: frozen, and new connections
    // are never made, their attempts waiting unanswered.
    void vanish();

    // From now on the server's answers on the connections open now are lost.
    // When the program gives such a connection up, the server's side is closed
    // too, as a broken network ends in time.
    void loseAnswers();

    // From now on what the program sends on the connections open now is held
    // on the way: the server sees nothing and keeps those connections open,
    // also after the program gives them up, while new connections pass.
    void holdRequests();
    // What was held reaches the server at last (deliver), or is lost; either
    // way the server's side of the connections the program gave up closes:
    // once the server has answered what was delivered, so that it never sees
    // the connection end before the requests sent on it.
    void releaseHeld(bool deliver);

private:
    struct Link
    {
        Link(int c, int s) : client(c), server(s) {}
        int client;
        int server;
        bool answersLost = false;
        bool requestsHeld = false;
        std::string held;  // what the program sent while held
        bool endWhenAnswered = false;  // held requests delivered after the program gave the connection up
        bool clientOpen = true;
        bool serverOpen = true;
    };
    void loop();
    void accept();
    void pass(Link &link, bool fromClient);

    quint16 m_target;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_frozen;
    bool m_vanished = false;
    int m_filler = -1;  // the one connection a vanished relay's queue holds
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;  // the links, between the relay's thread and the test's
    std::vector<Link> m_links;
    std::thread m_thread;
};
