#include "TerminationSignals.h"

#include "Database.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

sigset_t terminations()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void TerminationSignals::holdBack()
{
    const sigset_t set = terminations();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(Database *db, QObject *parent) : QObject(parent), m_db(db)
{
    // The pair stays open to the program's end: the waiting thread may write
    // to it after this object is gone, while the program closes.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    std::thread([fd = pair[1]] {
        const sigset_t set = terminations();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) {
                const char number = char(signal);
                [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
            }
        }
    }).detach();
    m_notifier = new QSocketNotifier(pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::arrived);
}

void TerminationSignals::arrived()
{
    char number = 0;
    if (::read(int(m_notifier->socket()), &number, 1) != 1)
        return;
    // Every event loop ends, the modal windows' too; what follows their end
    // (the reconnection that commits) still runs, then the program's end.
    if (m_db && m_db->timeout() > 0)
        m_db->setDeadline(QDeadlineTimer(m_db->timeout() * 1000));
    QCoreApplication::exit(128 + number);
}
