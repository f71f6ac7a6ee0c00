#include "Query.h"
#include "Relay.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// SIGTERM and SIGINT sent to the program after it has used the database.
class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    void endsCleanly_data();
    void endsCleanly();
    void silentServerEndsWithinTheTimeLimit();
};

void TestSignals::endsCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSignals::endsCleanly()
{
    QFETCH(int, signal);
    TestDatabase t;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(SIGNAL_CHILD), {t.file()});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForReadyRead(30000), "the program did not get ready");
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("pronto"));
    ::kill(pid_t(child.processId()), signal);
    QVERIFY2(child.waitForFinished(20000), "the program kept running after the signal");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + signal);
    // What was saved is there, committed, the entry never saved is not, and
    // the engine has let the file go: this process opens it.
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select list(KIT_NOME, ',') from (select KIT_NOME from KIT order by KIT_CODIGO)"))
                 .toString(),
             QStringLiteral("SALVO,PENDENTE"));
}

// The server stops answering while the program waits on it: SIGTERM ends the
// program within the time limit ("tempolimite") all the same, whatever is left
// to do (the request given up, the reconnection after the window, the commit
// at the end).
void TestSignals::silentServerEndsWithinTheTimeLimit()
{
    const quint16 server = quint16(qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT"));
    if (!server)
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    qputenv("LUMAREL_TEST_VIA_SERVER", "1");  // the file is the server's, this process never opens it itself
    constexpr int kLimit = 2;
    TestDatabase t;
    Relay relay(server, false);
    QTemporaryDir data;
    QVERIFY(TestFiles::writeConfig(data.path(), QByteArrayLiteral("[config]\ntempolimite=") + QByteArray::number(kLimit) + '\n'));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILMARK_DIR"), data.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(SIGNAL_CHILD), {QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(t.file())});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForReadyRead(30000), "the program did not get ready");
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("pronto"));
    relay.vanish();
    child.write("consulta\n");  // a request the server leaves unanswered
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(child.processId()), SIGTERM);
    QVERIFY2(child.waitForFinished(60000), "the program kept running after the signal");
    QCOMPARE(child.exitCode(), 128 + SIGTERM);
    QVERIFY2(clock.elapsed() < kLimit * 1000 + 1500, qPrintable(QString::number(clock.elapsed())));
    // The work committed before the server fell silent is there.
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select KIT_NOME from KIT where KIT_CODIGO = 1")).toString(), QStringLiteral("SALVO"));
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
