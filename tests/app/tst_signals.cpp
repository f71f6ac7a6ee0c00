#include "Query.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QtTest>
#include <csignal>

// SIGTERM and SIGINT sent to the program after it has used the database.
class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    void endsCleanly_data();
    void endsCleanly();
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

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
