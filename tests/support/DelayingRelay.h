#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// A slow link on loopback: forwards each connection to a port, holding back
// whatever passes by a fixed delay in each direction, as a network with that
// latency would (a round trip then costs twice the delay). It counts the bytes
// each way and the round trips: the times the client speaks again after the
// server's answer reached it. Words the client sends one after the other
// without waiting count once only when they leave before any answer arrives:
// count with a delay of a millisecond or more.
class DelayingRelay
{
public:
    explicit DelayingRelay(std::uint16_t target, int delayMs = 0);
    ~DelayingRelay();
    DelayingRelay(const DelayingRelay &) = delete;
    DelayingRelay &operator=(const DelayingRelay &) = delete;

    std::uint16_t port() const { return m_port; }
    void setDelay(int ms) { m_delayMs = ms; }
    int delay() const { return m_delayMs; }
    // Drops every connection, as a server that restarted; new ones are taken.
    void dropConnections() { m_drop = true; }

    struct Traffic
    {
        long long roundTrips = 0;
        long long bytesToServer = 0;
        long long bytesToClient = 0;
    };
    // Since the relay started or the last reset.
    Traffic traffic() const;
    void resetTraffic();

private:
    using Clock = std::chrono::steady_clock;
    struct Chunk
    {
        Clock::time_point due;
        std::vector<char> bytes;  // empty: the sender closed; pass the end on
        std::size_t written = 0;
    };
    struct Link;
    void loop();
    void accept();
    bool pump(Link &link, int side);  // reads from one side; false when it ended
    void deliver(Link &link, int side, Clock::time_point now);

    std::uint16_t m_target;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_delayMs;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drop{false};
    std::atomic<long long> m_roundTrips{0};
    std::atomic<long long> m_toServer{0};
    std::atomic<long long> m_toClient{0};
    std::vector<Link *> m_links;
    std::thread m_thread;
};
