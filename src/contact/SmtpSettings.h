#pragma once

#include <QString>

// How to reach the mail server. A username and a password, both given, make the
// sender log in; startTls asks for TLS after connecting and refuses to go on
// without it; ssl speaks TLS from the first byte (the usual port 465).
struct SmtpSettings
{
    QString host;
    QString port;  // empty: the default port of the protocol
    QString username;
    QString password;
    bool startTls = false;
    bool ssl = false;
    // The server's certificate is checked against the system's authorities, or
    // against caFile when given (a server with a certificate of its own making).
    bool verifyPeer = true;
    QString caFile;
    // Bounds each wait on the server (connecting, every reply, a stalled upload),
    // so a dead server costs at most this much per attempt.
    int timeoutSeconds = 10;
    int attempts = 3;
};
