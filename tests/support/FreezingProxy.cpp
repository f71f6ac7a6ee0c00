/*
 * Relays loopback connections to a target port on a thread of its own, pairing each accepted
 * client with a fresh connection to the target and keeping both sockets side by side in m_fds,
 * client first. The loop polls the listening socket and, unless frozen, every socket in m_fds,
 * copies each read to the partner socket, and half-closes the partner's writing side when a side
 * ends. While frozen, connections are still accepted but nothing passes. The destructor joins the
 * thread before closing any socket.
 */
#include "FreezingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FreezingProxy::FreezingProxy(quint16 target, bool frozen) : m_target(target), m_frozen(frozen)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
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

FreezingProxy::~FreezingProxy()
{
    m_stop = true;
    // Joined first so the loop never polls or reads a socket closed under it.
    m_thread.join();
    for (int fd : m_fds)
        ::close(fd);
    ::close(m_listen);
}

void FreezingProxy::loop()
{
    while (!m_stop) {
        std::vector<pollfd> polls{{m_listen, POLLIN, 0}};
        if (!m_frozen) {
            for (int fd : m_fds)
                polls.push_back({fd, POLLIN, 0});
        }
        // The 20 ms timeout lets the loop see m_stop and a change of m_frozen without any traffic.
        if (::poll(polls.data(), polls.size(), 20) <= 0)
            continue;
        if (polls[0].revents & POLLIN)
            accept();
        for (size_t i = 1; i < polls.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
            // Poll entry i stands for m_fds[i - 1], and XOR 1 flips between the two sockets of a
            // pair: poll entry 3 is m_fds[2], the second client, whose partner is m_fds[3], its
            // server.
            const int other = m_fds[(i - 1) ^ 1];
            if (n > 0)
                (void)!::write(other, buffer, size_t(n));
            else
                ::shutdown(other, SHUT_WR);
        }
    }
}

void FreezingProxy::accept()
{
    const int client = ::accept(m_listen, nullptr, nullptr);
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(m_target);
    // A target of 0 leaves the server socket unconnected.
    if (m_target)
        ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a);
    m_fds.push_back(client);
    m_fds.push_back(server);
}
