/*
 * Runs a private cupsd for the label tests and stands in for the network label printer. The
 * constructor connects a QTcpServer that gathers each connection's bytes into one m_jobs entry,
 * then calls start(), which listens for the printer, picks the scheduler's port, writes three
 * configuration files into the temporary folder, launches cupsd in the foreground and polls its
 * port until it answers. On failure the reason is left in m_error and any half-started process is
 * killed. use() then points libcups and child processes at this scheduler, and the destructor
 * stops it.
 */
#include "CupsTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True only when the file opened and every UTF-8 byte of the text was written.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

// Binding to port zero lets the kernel choose a free port; getsockname reads the chosen number
// back before the socket is closed.
quint16 CupsTestServer::closedPort()
{
    // Bound and released at once: the port stays free for a good while.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

CupsTestServer::CupsTestServer()
{
    // For each connection a heap buffer is shared by two lambdas: readyRead appends to it, and
    // disconnected takes the last bytes, stores the whole as one job and frees it, so an entry
    // appears only once the backend closes.
    QObject::connect(&m_printer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_printer.nextPendingConnection()) {
            auto *received = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, [socket, received] { *received += socket->readAll(); });
            QObject::connect(socket, &QTcpSocket::disconnected, [this, socket, received] {
                *received += socket->readAll();
                m_jobs.append(*received);
                delete received;
                socket->deleteLater();
            });
        }
    });
    // A failed start can leave cupsd running without answering; killing it here means isRunning()
    // reports false and the destructor has nothing to stop.
    if (!start() && m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// A gentle stop first, up to 10 seconds, and a kill only if cupsd does not exit.
CupsTestServer::~CupsTestServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Returns true as soon as cupsd accepts a connection on its port; any false return leaves the
// reason in m_error.
bool CupsTestServer::start()
{
    // With no port given, the printer's server gets a free loopback port; printers.conf needs that
    // number, so it listens first.
    if (!m_printer.listen(QHostAddress::LocalHost)) {
        m_error = m_printer.errorString();
        return false;
    }
    // The backends run as the scheduler's own user (lp when started as root): they read the spool.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QDir dir(m_dir.path());
    // The folders the configuration files below name for spool, temporary files, cache, state and
    // logs.
    for (const char *sub : {"spool", "tmp", "cache", "state", "log"})
        dir.mkpath(QLatin1String(sub));
    m_port = closedPort();
    // SystemGroup is the test process's own group, or root when its group id has no entry.
    const group *own = ::getgrgid(::getgid());
    const QString files = QStringLiteral(
                              "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                              "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                              "SystemGroup %2\n")
                              .arg(m_dir.path(), QString::fromLocal8Bit(own ? own->gr_name : "root"));
    // Listens on loopback only, with no browsing, no web interface and no authentication, and a
    // policy allowing every operation.
    const QString daemon = QStringLiteral(
                               "Listen 127.0.0.1:%1\nBrowsing No\nWebInterface No\nLogLevel info\nDefaultAuthType None\n"
                               "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n")
                               .arg(m_port);
    const QString printers = QStringLiteral(
                                 "<Printer ARGOX>\nDeviceURI socket://127.0.0.1:%1\nState Idle\nAccepting Yes\nShared No\n</Printer>\n"
                                 "<Printer PARADA>\nDeviceURI socket://127.0.0.1:%1\nState Stopped\nAccepting No\nShared No\n</Printer>\n")
                                 .arg(m_printer.serverPort());
    if (!writeFile(dir.filePath(QStringLiteral("cups-files.conf")), files)
        || !writeFile(dir.filePath(QStringLiteral("cupsd.conf")), daemon)
        || !writeFile(dir.filePath(QStringLiteral("printers.conf")), printers)) {
        m_error = QStringLiteral("cannot write the configuration in %1").arg(m_dir.path());
        return false;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so QProcess owns it and can stop it; -c and -s name the
    // two configuration files.
    m_process.start(QStringLiteral("/usr/sbin/cupsd"),
                    {QStringLiteral("-f"), QStringLiteral("-c"), dir.filePath(QStringLiteral("cupsd.conf")),
                     QStringLiteral("-s"), dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cupsd did not start: %1").arg(m_process.errorString());
        return false;
    }
    // Ready once it answers on its port.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    // The error keeps the merged output of cupsd and the last 2000 bytes of its error log.
    QFile log(dir.filePath(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("cupsd did not answer on port %1: %2 %3")
                  .arg(m_port)
                  .arg(QString::fromLocal8Bit(m_process.readAll()), QString::fromLocal8Bit(log.readAll().right(2000)));
    return false;
}

// libcups in this process follows cupsSetServer, and programs started from it follow CUPS_SERVER.
void CupsTestServer::use() const
{
    const QByteArray server = "127.0.0.1:" + QByteArray::number(m_port);
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
}
