#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace Firebird { class IService; class IXpbBuilder; class ThrowStatusWrapper; }
class ServerLink;

// One attachment to the services manager of the side that holds a database
// (the engine in this process, or a server), running the engine's own backup,
// restore and validation there. On a server each call is bounded by the time
// limit, as the database's own requests are; a server that does not answer in
// time has its connection cut and the call throws.
class ServiceSession
{
public:
    ServiceSession(const QString &serviceManager, const QString &user, const QString &password, int timeoutSeconds);
    ~ServiceSession();  // detaching stops an action that still reads its input

    // What a running action exchanges with this program, each called on the
    // caller's thread between the service's answers.
    struct Exchange
    {
        std::function<void(const QByteArray &)> output;  // verbose text, or the backup itself when it comes here
        std::function<QByteArray(int wanted)> input;     // the backup a restore reads; empty at its end
        std::function<bool()> proceed;                   // between answers: false ends the exchange, the action left to itself
    };

    // The backup of the database at dbPath (as that side sees it) into file, a
    // path on that side, with the engine's verbose report as output; with an
    // empty file the backup itself comes as output, to be written here.
    void backup(const QString &dbPath, const QString &file, const Exchange &exchange);
    // A new database at dbPath restored from the input, with the verbose report as output.
    void restore(const QString &dbPath, const Exchange &exchange);
    // The engine's full validation of a database no one else has open; a
    // damaged one throws.
    void validate(const QString &dbPath);
    // Turns a file left by a dropped shadow into a database of its own.
    void activate(const QString &dbPath);

    // Whether the last action's exchange ended because proceed() said so.
    bool stopped() const { return m_stopped; }

private:
    using Describe = std::function<void(Firebird::ThrowStatusWrapper &, Firebird::IXpbBuilder *)>;
    void run(unsigned char action, const Describe &describe, const Exchange &exchange);
    void call(const std::function<void(Firebird::ThrowStatusWrapper &)> &request);

    Firebird::IService *m_service = nullptr;
    std::unique_ptr<ServerLink> m_link;
    QString m_manager;
    int m_timeout = 0;
    bool m_stopped = false;
};
