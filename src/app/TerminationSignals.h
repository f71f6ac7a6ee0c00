#pragma once

#include <QObject>
#include <QPointer>

class Database;

class QSocketNotifier;

// SIGTERM and SIGINT end the program the way closing it does: the event loops
// end, the windows close, the connection commits and the engine shuts down,
// and the program's exit code is 128 plus the signal's number.
//
// Neither signal is ever delivered to a thread: held back in all of them from
// the start, both are taken by a thread that only waits for them. Delivered,
// they woke the embedded engine's own threads, which then ended and left the
// engine unable to close the database; and the Firebird client's handler shut
// the engine down under the program's feet.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // First thing in main(), before any thread starts: every thread started
    // later holds both signals back too.
    static void holdBack();

    // From here on a signal ends the program. What is still asked of the
    // database's server then waits no longer than its time limit from the
    // signal on, however many requests the end takes.
    explicit TerminationSignals(Database *db, QObject *parent = nullptr);

private:
    void arrived();

    QPointer<Database> m_db;
    QSocketNotifier *m_notifier = nullptr;
};
