/*
 * Relays TCP connections on the loopback address from a port of its own to a target port, holding
 * each piece of data for a set number of milliseconds before passing it on. A background thread
 * runs loop(), which polls the listening socket and both sides of every link: it accepts new
 * clients, pumps what it reads into the other side's queue with a due time, delivers the due
 * chunks, and deletes links that are finished. The end of a stream travels through the same queue
 * as an empty chunk, so half-closes are delayed like data. It also counts bytes in each direction
 * and round trips, where a round trip is a client send that follows an answer.
 */
#include "DelayingRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// One relayed connection: side 0 is the client, side 1 the server. out[s] holds
// what is still to be written to side s, each piece with the time it is due.
struct DelayingRelay::Link
{
    // Index 0 is the client socket and index 1 the connection to the target; both are set before
    // the link is stored.
    int fd[2] = {-1, -1};
    // Chunks in arrival order; written records how much of the front chunk has already gone out,
    // so partial writes resume in place.
    std::deque<Chunk> out[2];
    bool ended[2] = {false, false};  // nothing more to read from that side
    bool answered = true;  // server's bytes reached the client since it last spoke: its next word is a new round trip
    // The link owns both sockets, so deleting it ends the relayed connection.
    ~Link()
    {
        for (int f : fd)
            ::close(f);
    }
    // Only then is nothing left to read or send, and loop() deletes the link.
    bool finished() const { return ended[0] && ended[1] && out[0].empty() && out[1].empty(); }
};

namespace {

// Port 0 lets the kernel choose a free port.
sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

void prepareSocket(int fd)
{
    // Small answers go out at once: the delay is the relay's, not Nagle's.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// Binds to port 0 and reads back the port chosen; the thread starts only after the socket and
// m_port are set.
DelayingRelay::DelayingRelay(std::uint16_t target, int delayMs) : m_target(target), m_delayMs(delayMs)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { loop(); });
}

// The thread must be joined before the links are deleted, because only the thread touches them
// while it runs.
DelayingRelay::~DelayingRelay()
{
    m_stop = true;
    m_thread.join();
    for (Link *link : m_links)
        delete link;
    ::close(m_listen);
}

DelayingRelay::Traffic DelayingRelay::traffic() const { return {m_roundTrips, m_toServer, m_toClient}; }

void DelayingRelay::resetTraffic()
{
    m_roundTrips = 0;
    m_toServer = 0;
    m_toClient = 0;
}

// Connects to the target before taking on the client; if the target refuses, both sockets are
// closed and the client just sees its connection end.
void DelayingRelay::accept()
{
    const int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0)
        return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(m_target);
    // The connect blocks, since the socket is made non-blocking only after it succeeds.
    if (::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    prepareSocket(client);
    prepareSocket(server);
    auto *link = new Link;
    link->fd[0] = client;
    link->fd[1] = server;
    m_links.push_back(link);
}

// Reads once from one side and queues the data for the other side, due delayMs from now. Returns
// false once that side has ended.
bool DelayingRelay::pump(Link &link, int side)
{
    char buffer[65536];
    const ssize_t n = ::read(link.fd[side], buffer, sizeof buffer);
    // Nothing to read after all; the side stays open.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(m_delayMs.load());
    // End of stream or a read error: an empty chunk is queued, so the other side is shut for
    // writing after the same delay.
    if (n <= 0) {
        link.ended[side] = true;
        link.out[1 - side].push_back({due, {}, 0});
        return false;
    }
    // Client bytes count as a new round trip only if an answer reached the client since it last
    // sent. For example, a query that arrives in two reads before any reply counts once.
    if (side == 0) {
        if (link.answered)
            ++m_roundTrips;
        link.answered = false;
        m_toServer += n;
    } else {
        m_toClient += n;
    }
    link.out[1 - side].push_back({due, std::vector<char>(buffer, buffer + n), 0});
    return true;
}

// Writes the due chunks of one side in order and stops at the first that is not yet due or does
// not go out whole.
void DelayingRelay::deliver(Link &link, int side, Clock::time_point now)
{
    std::deque<Chunk> &queue = link.out[side];
    while (!queue.empty() && queue.front().due <= now) {
        Chunk &chunk = queue.front();
        // The queued end of stream: the write half is shut down, which the peer reads as the end.
        if (chunk.bytes.empty()) {
            ::shutdown(link.fd[side], SHUT_WR);
            queue.pop_front();
            continue;
        }
        // Sends only what is left of a chunk after earlier partial writes.
        const ssize_t n = ::write(link.fd[side], chunk.bytes.data() + chunk.written, chunk.bytes.size() - chunk.written);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;  // the receiver is full; later
            // Once the receiver is gone, the queued data is dropped and that side is marked ended,
            // so it is no longer read.
            queue.clear();  // the receiver went away
            link.ended[side] = true;
            return;
        }
        chunk.written += std::size_t(n);
        // Any byte that reaches the client marks the last client request as answered.
        if (side == 0)
            link.answered = true;
        // The remainder must go out before any later chunk, so the order of the bytes is kept.
        if (chunk.written < chunk.bytes.size())
            return;
        queue.pop_front();
    }
}

// Each pass rebuilds the poll set from the current links, so links accepted or deleted in the
// previous pass are taken into account.
void DelayingRelay::loop()
{
    while (!m_stop) {
        // A requested drop closes every relayed connection at once, before this pass polls
        // anything.
        if (m_drop.exchange(false)) {
            for (Link *link : m_links)
                delete link;
            m_links.clear();
        }
        const Clock::time_point now = Clock::now();
        int timeoutMs = 20;  // to see m_stop
        // Entry 0 is always the listening socket; owners runs parallel to polls, with a null
        // placeholder for that entry.
        std::vector<pollfd> polls{{m_listen, POLLIN, 0}};
        std::vector<std::pair<Link *, int>> owners{{nullptr, 0}};
        for (Link *link : m_links) {
            for (int side = 0; side < 2; ++side) {
                // A side is polled for reading until it has ended, and for writing only while its
                // front chunk is due.
                short events = link->ended[side] ? 0 : POLLIN;
                const std::deque<Chunk> &queue = link->out[side];
                if (!queue.empty()) {
                    if (queue.front().due <= now)
                        events |= POLLOUT;
                    else
                        timeoutMs = std::min<int>(timeoutMs, int(std::chrono::ceil<std::chrono::milliseconds>(queue.front().due - now).count()));
                }
                // A side with nothing to do stays out: its hang-up would wake the loop at once.
                polls.push_back({events ? link->fd[side] : -1, events, 0});
                owners.emplace_back(link, side);
            }
        }
        // Only an interrupted poll is retried; any other error ends the thread.
        if (::poll(polls.data(), polls.size(), timeoutMs) < 0 && errno != EINTR)
            break;
        if (polls[0].revents & POLLIN)
            accept();
        for (std::size_t i = 1; i < polls.size(); ++i) {
            auto [link, side] = owners[i];
            // A hang-up or error is also passed to pump(), whose read then reports the end of that
            // side.
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR))
                if (!link->ended[side])
                    pump(*link, side);
        }
        // The time is taken again, so chunks that fell due during the poll go out in this pass.
        const Clock::time_point later = Clock::now();
        for (Link *link : m_links) {
            deliver(*link, 0, later);
            deliver(*link, 1, later);
        }
        // Finished links are deleted and removed in a single pass over the list.
        const auto gone = std::remove_if(m_links.begin(), m_links.end(), [](Link *link) {
            if (!link->finished())
                return false;
            delete link;
            return true;
        });
        m_links.erase(gone, m_links.end());
    }
}
