#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// An aiosmtpd server on a free loopback port, run by smtp_server.py for the
// life of the object. Messages it accepts are read back with messages().
class SmtpTestServer
{
public:
    enum class Tls { None, StartTls, Ssl };
    struct Options
    {
        Tls tls = Tls::None;
        QString auth;       // "user:password", the only login accepted
        QString rcptReply;  // the reply to every RCPT TO, e.g. "550 ..."
        bool silent = false;
    };

    SmtpTestServer();  // plain SMTP, no login
    explicit SmtpTestServer(const Options &options);
    ~SmtpTestServer();

    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    // One object per accepted message: headers, parts, decoded body, envelope.
    QList<QJsonObject> messages() const;
    QByteArray rawMessage(int index) const;
    int connections() const;

    // The self-signed certificate the TLS modes present (CN localhost, IP 127.0.0.1).
    static QString certificateFile();

    // A loopback port nobody listens on.
    static quint16 closedPort();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
