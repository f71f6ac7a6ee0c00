#pragma once

#include "DelayingRelay.h"

#include <QString>
#include <QtGlobal>

// The test server that scripts/test runs, reached through a DelayingRelay that
// counts what crosses the wire.
class RelayedServer
{
public:
    // The server's port; 0 when no test server runs (the test skips).
    static quint16 serverPort() { return quint16(qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT")); }

    explicit RelayedServer(int delayMs = 2) : m_relay(serverPort(), delayMs) {}

    DelayingRelay &relay() { return m_relay; }
    // The connection string of a file of the server, through the relay.
    QString connectionString(const QString &file) const { return QStringLiteral("127.0.0.1/%1:%2").arg(m_relay.port()).arg(file); }
    long long roundTrips() const { return m_relay.traffic().roundTrips; }

private:
    DelayingRelay m_relay;
};
