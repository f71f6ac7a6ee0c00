#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

// A private CUPS scheduler (cupsd) on a free loopback port for the life of the
// object, never the system's. It has two raw queues: ARGOX, whose device is a
// label printer on the network (CUPS' own AppSocket backend, socket://) that
// this object stands for on another loopback port, and PARADA, which accepts
// no jobs. The programs of this process print to it once use() has run.
class CupsTestServer
{
public:
    CupsTestServer();
    ~CupsTestServer();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // Points libcups and CUPS_SERVER of this process at this server.
    void use() const;

    // What the printer has received, one entry per connection the backend made.
    const QList<QByteArray> &jobs() const { return m_jobs; }

    // A loopback port nobody listens on.
    static quint16 closedPort();

private:
    bool start();

    QTemporaryDir m_dir;
    QProcess m_process;
    QTcpServer m_printer;
    QList<QByteArray> m_jobs;
    quint16 m_port = 0;
    QString m_error;
};
