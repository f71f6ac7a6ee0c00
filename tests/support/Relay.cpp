/*
 * Runs the relay: loop polls the listener and the open sides of each link, pass moves one read
 * between the sides or applies the link's lost and held rules, and accept pairs each new client
 * with a new connection to the target. The calls from the test's thread and the loop share the
 * links and the listener under m_mutex.
 */
#include "Relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Relay::Relay(quint16 target, bool frozen) : m_target(target), m_frozen(frozen)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);  // its port is listened on anew when it vanishes
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 8);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { loop(); });
}

Relay::~Relay()
{
    m_stop = true;
    m_thread.join();
    for (const Link &link : m_links) {
        ::close(link.client);
        ::close(link.server);
    }
    ::close(m_listen);
    // The filler exists only once vanish has run.
    if (m_filler >= 0)
        ::close(m_filler);
}

void Relay::vanish()
{
    std::lock_guard lock(m_mutex);
    m_frozen = true;
    m_vanished = true;
    // Listening anew with no room in the queue, and one connection in it: the
    // system drops every later attempt, which waits for an answer that never comes.
    ::close(m_listen);
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The same port as before, so the program's connection string still reaches this socket.
    a.sin_port = htons(m_port);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 0);
    // The filler's connect takes the one place in the queue; it is never accepted, since the loop
    // stops polling the listener once m_vanished is set.
    m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(m_filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

void Relay::loseAnswers()
{
    std::lock_guard lock(m_mutex);
    for (Link &link : m_links)
        link.answersLost = true;
}

void Relay::holdRequests()
{
    std::lock_guard lock(m_mutex);
    for (Link &link : m_links)
        link.requestsHeld = true;
}

void Relay::releaseHeld(bool deliver)
{
    std::lock_guard lock(m_mutex);
    for (Link &link : m_links) {
        if (!link.requestsHeld)
            continue;
        // Something is sent only when asked to deliver and bytes were held.
        const bool delivered = deliver && !link.held.empty();
        if (delivered)
            ::send(link.server, link.held.data(), link.held.size(), MSG_NOSIGNAL);
        link.held.clear();
        link.requestsHeld = false;
        // A link whose client is still open just passes again from here on; only the given-up ones
        // need their server side ended.
        if (link.clientOpen)
            continue;
        // Lost: the server's side ends both ways and is no longer polled.
        if (!deliver) {
            ::shutdown(link.server, SHUT_RDWR);
            link.serverOpen = false;
        } else if (delivered) {
            // Delivered: the half-close waits in pass until the server's first answer comes back.
            link.endWhenAnswered = true;
        } else {
            ::shutdown(link.server, SHUT_WR);
        }
    }
}

void Relay::loop()
{
    while (!m_stop) {
        std::vector<pollfd> polls;
        // Entry k describes poll entry k + 1, as entry 0 is the listener.
        std::vector<std::pair<size_t, bool>> sources;  // link, from the client
        {
            std::lock_guard lock(m_mutex);
            // poll ignores a negative descriptor, so a vanished relay's listener is never accepted
            // from and the filler stays queued.
            polls.push_back({m_vanished ? -1 : m_listen, POLLIN, 0});
            // Frozen, only the listener is polled: connections are taken but nothing is read.
            for (size_t i = 0; i < m_links.size() && !m_frozen; ++i) {
                if (m_links[i].clientOpen) {
                    polls.push_back({m_links[i].client, POLLIN, 0});
                    sources.emplace_back(i, true);
                }
                if (m_links[i].serverOpen) {
                    polls.push_back({m_links[i].server, POLLIN, 0});
                    sources.emplace_back(i, false);
                }
            }
        }
        // The lock is not held while waiting, so the test's calls never wait for the 20 ms poll.
        if (::poll(polls.data(), polls.size(), 20) <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        for (size_t p = 1; p < polls.size(); ++p) {
            if (polls[p].revents & (POLLIN | POLLHUP | POLLERR))
                pass(m_links[sources[p - 1].first], sources[p - 1].second);
        }
        if (polls[0].revents & POLLIN)
            accept();
    }
}

void Relay::pass(Link &link, bool fromClient)
{
    char buffer[65536];
    const int from = fromClient ? link.client : link.server;
    const int to = fromClient ? link.server : link.client;
    // Zero or less means the side ended or failed.
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n > 0) {
        if (fromClient && link.requestsHeld)
            link.held.append(buffer, size_t(n));
        else if (fromClient || !link.answersLost)
            ::send(to, buffer, size_t(n), MSG_NOSIGNAL);  // a side gone meanwhile is no signal to the tests
        // The first answer after a delayed delivery to a given-up connection ends the server's
        // side, after the requests were read.
        if (!fromClient && link.endWhenAnswered) {
            ::shutdown(link.server, SHUT_WR);
            link.endWhenAnswered = false;
        }
        return;
    }
    (fromClient ? link.clientOpen : link.serverOpen) = false;
    if (fromClient && link.requestsHeld)
        return;  // the server keeps waiting until what was held is released
    // With answers lost, the client giving up ends the server's side both ways, as the header
    // describes.
    if (fromClient && link.answersLost) {
        ::shutdown(link.server, SHUT_RDWR);
        link.serverOpen = false;
    } else {
        ::shutdown(to, SHUT_WR);
    }
}

void Relay::accept()
{
    const int client = ::accept(m_listen, nullptr, nullptr);
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(m_target);
    // With a target of 0 the server socket stays unconnected.
    if (m_target)
        ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a);
    m_links.emplace_back(client, server);
}
