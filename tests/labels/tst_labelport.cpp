/*
 * Tests LabelPort::send against real destinations: plain files, a FIFO and a pseudo-terminal
 * standing in for devices, and a private CUPS server that initTestCase starts and makes current
 * with use(). Each test builds printer bytes with batch, sends them, and checks either that the
 * destination got exactly those bytes or that send failed with one exact message and no new CUPS
 * job. The temporary folder and the CUPS server are shared by every test, so files and jobs left
 * by one test are seen by the next. noPrintService points CUPS at a closed port and must call
 * use() again to restore the server.
 */
#include "CupsTestServer.h"
#include "LabelPort.h"
#include "PplaWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <thread>

// Each form of the label printer's port against the real thing: files, a FIFO
// and a pseudo-terminal standing for devices, and a private CUPS server.
class TestLabelPort : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileIsWrittenWhole_data();
    void fileIsWrittenWhole();
    void deviceGetsTheBytes_data();
    void deviceGetsTheBytes();
    void queueGetsOneRawJob();
    void refusals_data();
    void refusals();
    void deviceWithoutPermission();
    void noPrintService();
    void settingsFileNamedWithItsFolder_data();
    void settingsFileNamedWithItsFolder();

private:
    static QByteArray batch(int labels);
    static QString failure(const QString &port, const QString &reason)
    {
        // Builds the common refusal text around a port and a reason; the tests compare against it
        // character by character, so its wording has to match what LabelPort produces.
        return QStringLiteral("Não foi possível enviar as etiquetas para \"%1\": %2.").arg(port, reason);
    }

    // Lives for the whole run, so a FIFO created by one data row is still there for the next;
    // refusals checks whether it exists before creating it.
    QTemporaryDir m_dir;
    std::unique_ptr<CupsTestServer> m_cups;
};

void TestLabelPort::initTestCase()
{
    m_cups = std::make_unique<CupsTestServer>();
    // If the server does not start, the whole test case stops and shows the server's own error
    // text.
    QVERIFY2(m_cups->isRunning(), qPrintable(m_cups->error()));
    // Makes this server the one that LabelPort's CUPS calls reach.
    m_cups->use();
}

void TestLabelPort::cleanupTestCase() { m_cups.reset(); }

// Labels as the thermal way writes them, with every byte value a label can hold.
QByteArray TestLabelPort::batch(int labels)
{
    PplaWriter writer;
    for (int i = 0; i < labels; ++i) {
        // The barcode data is "789" followed by i padded with zeros to 10 digits, for example i =
        // 3 gives "7890000000003".
        writer.barcode(25, 70, 50, QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')));
        // The accented characters put bytes outside ASCII into the output, so any re-encoding on
        // the way to the destination would break the comparisons.
        writer.text(70, 340, 1, 1, 1, QStringLiteral("CORAÇÃO Nº %1").arg(i));
        writer.print();
    }
    return writer.bytes();
}

void TestLabelPort::fileIsWrittenWhole_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("a new file") << QByteArray();
    // This content is far longer than batch(3). If send appended to the file or left it
    // untruncated, trailing 'x' bytes would remain and the comparison would fail.
    QTest::newRow("a longer file is replaced, not appended to") << QByteArray(100000, 'x');
}

void TestLabelPort::fileIsWrittenWhole()
{
    QFETCH(QByteArray, before);
    const QString path = m_dir.filePath(QStringLiteral("etiquetas.prn"));
    // Removes what an earlier row left behind, so "a new file" really starts with no file.
    QFile::remove(path);
    if (!before.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const QByteArray bytes = batch(3);
    QString error;
    QVERIFY2(LabelPort::send(path, bytes, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestLabelPort::deviceGetsTheBytes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a pseudo-terminal") << "pty";
}

void TestLabelPort::deviceGetsTheBytes()
{
    QFETCH(QString, kind);
    QString path;
    int readEnd = -1;
    if (kind == QLatin1String("fifo")) {
        path = m_dir.filePath(QStringLiteral("impressora.fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Opening the read end with O_NONBLOCK succeeds without a writer. A reader is then present
        // when send opens the FIFO for writing, unlike the "a FIFO no one reads" refusal row.
        readEnd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    } else {
        readEnd = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(readEnd >= 0 && ::grantpt(readEnd) == 0 && ::unlockpt(readEnd) == 0);
        // LabelPort writes to the slave device named here, while the test reads the master end.
        path = QString::fromLocal8Bit(::ptsname(readEnd));
        // A serial printer's line is set up raw: bytes pass as they are.
        termios raw{};
        QVERIFY(::tcgetattr(readEnd, &raw) == 0);
        ::cfmakeraw(&raw);
        QVERIFY(::tcsetattr(readEnd, TCSANOW, &raw) == 0);
    }
    QVERIFY(readEnd >= 0);

    const QByteArray bytes = batch(200);  // larger than a terminal's buffer
    QByteArray received;
    // Drains the device while send writes; without a concurrent reader the writer would stall once
    // the pipe or terminal buffer filled. The loop ends when every byte has arrived or after 100
    // polls of 100 ms each with nothing read, about 10 s. A read returning 0 or an error also
    // counts as idle.
    std::thread reader([&] {
        char buffer[4096];
        for (int idle = 0; received.size() < bytes.size() && idle < 100;) {
            pollfd ready{readEnd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                ++idle;
                continue;
            }
            const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, n);
            else
                ++idle;
        }
    });
    QString error;
    const bool sent = LabelPort::send(path, bytes, &error);
    // received is captured by reference, so the thread must finish before the descriptor is closed
    // and before the buffer is inspected.
    reader.join();
    ::close(readEnd);
    QVERIFY2(sent, qPrintable(error));
    // Comparing sizes first makes a short delivery show up as a clear count mismatch.
    QCOMPARE(received.size(), bytes.size());
    QCOMPARE(received, bytes);
}

void TestLabelPort::queueGetsOneRawJob()
{
    const QByteArray bytes = batch(40);
    // The server keeps jobs from earlier tests, so only the growth by one is checked.
    const int before = int(m_cups->jobs().size());
    QString error;
    QVERIFY2(LabelPort::send(QStringLiteral("ARGOX"), bytes, &error), qPrintable(error));
    // The job shows up on the server asynchronously; this polls for up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobs().size(), before + 1, 20000);
    QCOMPARE(m_cups->jobs().last(), bytes);  // raw: not a byte changed, nothing added
}

void TestLabelPort::refusals_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // The settings file is named with its folder (the data folder by default).
    const QString windows = QStringLiteral(
        "\"%1\" é uma porta do Windows, que não existe neste computador. Em ~/.local/share/quilmark/config.ini, seção "
        "[config], chave impressora, informe o dispositivo da impressora (por exemplo /dev/usb/lp0) ou o nome da sua "
        "fila de impressão no CUPS.");
    // An empty port gets its own message, which names the settings file to edit.
    QTest::newRow("empty") << QString()
                           << "A porta da impressora de etiquetas não está configurada. Em ~/.local/share/quilmark/config.ini, "
                              "seção [config], chave impressora, informe o dispositivo da impressora (por exemplo "
                              "/dev/usb/lp0) ou o nome da sua fila de impressão no CUPS.";
    QTest::newRow("Windows share") << "\\\\SERVIDOR\\ARGOX" << windows.arg(QStringLiteral("\\\\SERVIDOR\\ARGOX"));
    QTest::newRow("Windows file") << "C:\\quilmark\\etiq.txt" << windows.arg(QStringLiteral("C:\\quilmark\\etiq.txt"));
    // A name that looks like a Windows port counts as one only because no queue of that name
    // exists on the test server.
    QTest::newRow("Windows port that no queue here is named after") << "LPT1" << windows.arg(QStringLiteral("LPT1"));
    QTest::newRow("queue that does not exist")
        << "ZEBRA" << failure(QStringLiteral("ZEBRA"), QStringLiteral("não há fila de impressão com esse nome neste computador"));
    // The expected reason requires a queue of this name that exists on the test server but is not
    // accepting jobs.
    QTest::newRow("queue that accepts no jobs")
        << "PARADA" << failure(QStringLiteral("PARADA"), QStringLiteral("a fila de impressão não está aceitando trabalhos"));
    QTest::newRow("neither a device nor a queue")
        << "minha impressora"
        << failure(QStringLiteral("minha impressora"),
                   QStringLiteral("não é um dispositivo (que começa com /) nem o nome de uma fila de impressão"));
    QTest::newRow("device that is not there (printer off)")
        << "/dev/usb/lp97" << failure(QStringLiteral("/dev/usb/lp97"),
                                      QStringLiteral("o dispositivo não existe; a impressora está ligada e conectada?"));
    QTest::newRow("file in a folder that does not exist")
        << "%1/nao-existe/etiquetas.prn" << failure(QStringLiteral("%1/nao-existe/etiquetas.prn"),
                                                    QStringLiteral("a pasta do arquivo não existe"));
    QTest::newRow("a folder") << "%1" << failure(QStringLiteral("%1"), QStringLiteral("é uma pasta, não um dispositivo nem um arquivo"));
    // The FIFO has no reader, so a non-blocking write open cannot find anyone at the other end;
    // the expected text reports a device that does not respond.
    QTest::newRow("a FIFO no one reads")
        << "%1/ninguem.fifo" << failure(QStringLiteral("%1/ninguem.fifo"),
                                        QStringLiteral("o dispositivo não responde; a impressora está ligada e conectada?"));
}

void TestLabelPort::refusals()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    // Rows hold "%1" in place of the temporary folder; it is filled in here in both the port and
    // the expected message.
    port.replace(QLatin1String("%1"), m_dir.path());
    message.replace(QLatin1String("%1"), m_dir.path());
    const QString fifo = m_dir.filePath(QStringLiteral("ninguem.fifo"));
    if (!QFile::exists(fifo))
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The job count is taken before sending, so the check below proves the refused send queued
    // nothing.
    const int jobs = int(m_cups->jobs().size());
    QString error;
    QVERIFY(!LabelPort::send(port, batch(1), &error));
    QCOMPARE(error, message);
    // Gives a wrongly queued job time to appear before the count is compared.
    QTest::qWait(200);
    QCOMPARE(m_cups->jobs().size(), jobs);  // nothing reached the printer
}

void TestLabelPort::deviceWithoutPermission()
{
    const QString path = m_dir.filePath(QStringLiteral("lp0"));
    {
        QFile device(path);
        QVERIFY(device.open(QIODevice::WriteOnly));
    }
    // The folder can be entered and read by others but not written, and the file is read-only for
    // everyone, so no user except root can write to it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // As root every file is writable: the sending then runs as a user without the right, as a desktop user would.
    const bool root = ::geteuid() == 0;
    // Root would bypass the permission bits, so the effective user id is switched away for the
    // send only.
    if (root)
        QVERIFY(::seteuid(65534) == 0);
    QString error;
    const bool sent = LabelPort::send(path, batch(1), &error);
    if (root)
        QVERIFY(::seteuid(0) == 0);
    QVERIFY(!sent);
    QCOMPARE(error, failure(path, QStringLiteral("sem permissão para gravar nesse dispositivo ou arquivo")));
    // The file stays empty: a refused send wrote nothing at all.
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestLabelPort::noPrintService()
{
    // Directs CUPS to a loopback port that the test server reports as closed, so the connection
    // cannot succeed.
    const QByteArray closed = "127.0.0.1:" + QByteArray::number(CupsTestServer::closedPort());
    cupsSetServer(closed.constData());
    QString error;
    const bool sent = LabelPort::send(QStringLiteral("ARGOX"), batch(1), &error);
    // Restores the test server before any check can end the test early, so later tests do not
    // inherit the closed address.
    m_cups->use();
    QVERIFY(!sent);
    QCOMPARE(error, failure(QStringLiteral("ARGOX"), QStringLiteral("o serviço de impressão (CUPS) não respondeu")));
}

void TestLabelPort::settingsFileNamedWithItsFolder_data()
{
    QTest::addColumn<QString>("dataDir");  // QUILMARK_DIR; "~" stands for the home folder
    QTest::addColumn<QString>("named");
    // The trailing slash still gives a single slash in the expected name.
    QTest::newRow("a folder of its own") << "/srv/loja/" << "/srv/loja/config.ini";
    QTest::newRow("under the home folder") << "~/Documentos/lumarel" << "~/Documentos/lumarel/config.ini";
}

void TestLabelPort::settingsFileNamedWithItsFolder()
{
    QFETCH(QString, dataDir);
    QFETCH(QString, named);
    // "~" is expanded before the variable is set, yet the expected name keeps "~". With a home of
    // /home/u, the variable becomes /home/u/Documentos/lumarel and the message must name
    // ~/Documentos/lumarel/config.ini.
    qputenv("QUILMARK_DIR", QFile::encodeName(dataDir.replace(QLatin1Char('~'), QDir::homePath())));
    QString empty;
    // The result is ignored; only the error texts from the empty port and the Windows-style port
    // are checked.
    LabelPort::send(QString(), batch(1), &empty);
    QString windows;
    LabelPort::send(QStringLiteral("LPT1"), batch(1), &windows);
    // Unset so that other tests see messages built from the default data folder again.
    qunsetenv("QUILMARK_DIR");
    for (const QString &message : {empty, windows})
        QVERIFY2(message.contains(QStringLiteral(" Em %1, seção [config], chave impressora, ").arg(named)), qPrintable(message));
}

QTEST_MAIN(TestLabelPort)
#include "tst_labelport.moc"
