/*
 * Runs an SMTP test script as a child process for the life of each SmtpTestServer and reads back
 * what it recorded. The constructor builds the command line from Options, starts the script and
 * blocks until it prints a "PORT n" line; the destructor kills it. The script writes into the
 * object's own temporary directory, which messages(), rawMessage() and connections() read as plain
 * files. The TLS modes share one certificate and key, made once per test process by openssl.
 */
#include "SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A function-local static, so the directory is made on first use and lives until program exit,
// shared by every server in the run.
QTemporaryDir &certificateDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Only a path: the file exists once certificateFile() has run openssl, which writes key and
// certificate in one command.
QString keyFile() { return certificateDir().filePath(QStringLiteral("key.pem")); }

}  // namespace

QString SmtpTestServer::certificateFile()
{
    const QString cert = certificateDir().filePath(QStringLiteral("cert.pem"));
    // Generated only when missing, so the first caller pays for openssl and later calls return the
    // same path.
    if (!QFile::exists(cert)) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                       keyFile(), QStringLiteral("-out"), cert});
        // Waits up to 30 s; a timeout or a nonzero exit aborts the whole run with openssl's
        // stderr.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            qFatal("openssl could not make the test certificate: %s", openssl.readAllStandardError().constData());
    }
    return cert;
}

quint16 SmtpTestServer::closedPort()
{
    // Bound and released at once: the port stays free for a good while.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the system choose a free loopback port, which
    // getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    // The socket is already closed here, so the returned port has no listener.
    return ntohs(address.sin_port);
}

SmtpTestServer::SmtpTestServer()
    : SmtpTestServer(Options())
{
}

SmtpTestServer::SmtpTestServer(const Options &options)
{
    QStringList args{QStringLiteral(SMTP_TEST_SCRIPT), QStringLiteral("--dir"), m_dir.path()};
    if (options.tls != Tls::None) {
        args << QStringLiteral("--tls")
             << (options.tls == Tls::Ssl ? QStringLiteral("ssl") : QStringLiteral("starttls"))
             << QStringLiteral("--cert") << certificateFile() << QStringLiteral("--key") << keyFile();
    }
    if (!options.auth.isEmpty())
        args << QStringLiteral("--auth") << options.auth;
    if (!options.rcptReply.isEmpty())
        args << QStringLiteral("--rcpt-reply") << options.rcptReply;
    if (options.silent)
        args << QStringLiteral("--silent");
    // The script's stderr goes straight to the test's stderr, leaving stdout for the port line
    // read below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SMTP_TEST_PYTHON), args);
    QByteArray line;
    // Gathers stdout until a full line arrives; each wait allows 15 s, and a wait with no data
    // ends the loop with whatever partial line it has.
    while (!line.endsWith('\n') && m_process.waitForReadyRead(15000))
        line += m_process.readLine();
    // Any other first line, including an empty one after a timeout, aborts the run.
    if (!line.startsWith("PORT "))
        qFatal("the test SMTP server did not start: %s", line.constData());
    // Skips the five characters of "PORT ": "PORT 40123\n" gives 40123.
    m_port = quint16(line.mid(5).trimmed().toUInt());
}

SmtpTestServer::~SmtpTestServer()
{
    // Waiting after the kill lets the process end before m_dir, destroyed after m_process, removes
    // the directory.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QList<QJsonObject> out;
    const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(m_dir.filePath(name));
        // An unreadable file is skipped; a file that is not valid JSON adds an empty object.
        if (file.open(QIODevice::ReadOnly))
            out << QJsonDocument::fromJson(file.readAll()).object();
    }
    return out;
}

QByteArray SmtpTestServer::rawMessage(int index) const
{
    // The index is zero-based while files count from one in three digits: index 0 reads 001.eml,
    // index 11 reads 012.eml. A missing file gives an empty array.
    QFile file(m_dir.filePath(QStringLiteral("%1.eml").arg(index + 1, 3, 10, QLatin1Char('0'))));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int SmtpTestServer::connections() const
{
    QFile file(m_dir.filePath(QStringLiteral("connections")));
    // One line per connection; with no file yet the count is 0.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}
