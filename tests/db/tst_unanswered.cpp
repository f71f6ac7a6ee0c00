/*
 * Checks that a request to a database server that never answers, or that stops answering partway,
 * fails after the configured timeout with an unreachable DbError and a specific message, while a
 * shown window keeps repainting. Each test builds a Database with a kLimit-second timeout and
 * passes the blocking call to waitWithAWindow. It then checks the message, the time taken, the
 * paint count and whether the connection stayed open. The first test connects through a Relay that
 * never answers; the second relays to the running test server and freezes the relay after a first
 * read succeeds.
 */
#include "DbError.h"
#include "Paths.h"
#include "Query.h"
#include "Relay.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// Counts its paintings: the window repaints while a request waits.
class PaintCounter : public QWidget
{
public:
    // Only paintEvent increments this; waitWithAWindow zeroes it after the window is exposed, so
    // it counts just the paints during the wait.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

}  // namespace

// A server that never answers, or stops answering: the program gives up after
// the time limit with its message, and its windows repaint meanwhile.
class TestUnanswered : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void neverAnsweringServer();
    void serverThatStopsAnswering();

private:
    // Runs what waits on the server with a window asking to be repainted every 50 ms.
    void waitWithAWindow(const std::function<void()> &wait, int *paints, qint64 *elapsed, QString *message);
    // The expected message texts spell out 2 seconds, so changing this value means changing both
    // message strings too.
    static constexpr int kLimit = 2;  // seconds
};

void TestUnanswered::initTestCase() { Paths::prepareFirebirdEnvironment(); }

// If the wait returns normally, or throws a DbError that is not unreachable, the check fails and
// returns before elapsed and paints are written, so the caller's zero values remain.
void TestUnanswered::waitWithAWindow(const std::function<void()> &wait, int *paints, qint64 *elapsed, QString *message)
{
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    // Until the window is exposed, update() calls would not turn into paint events, so the count
    // would stay at zero whatever the wait did.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer tick;
    // A tick only repaints if the event loop runs, so the paint count shows whether the waiting
    // request keeps the loop turning.
    QObject::connect(&tick, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
    tick.start(50);
    // Zeroed after the first exposure, so the paints from showing the window are not counted.
    window.paints = 0;
    QElapsedTimer clock;
    clock.start();
    try {
        wait();
        QFAIL("a server that does not answer was answered");
    } catch (const DbError &e) {
        QVERIFY2(e.isUnreachable(), qPrintable(e.message()));
        *message = e.message();
    }
    *elapsed = clock.elapsed();
    *paints = window.paints;
}

void TestUnanswered::neverAnsweringServer()
{
    Relay silent(0, true);
    Database db;
    // The file path is never reached, because the relay gives no answer; the message check below
    // shows the connection string is quoted as given.
    db.setConnectionString(QStringLiteral("127.0.0.1/%1:/dados/LUMAREL.FDB").arg(silent.port()));
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    db.setTimeout(kLimit);
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select * from KIT"));
    int paints = 0;
    qint64 elapsed = 0;
    QString message;
    waitWithAWindow([&] { q.open(); }, &paints, &elapsed, &message);
    QCOMPARE(message, QStringLiteral("Não foi possível abrir o banco de dados 127.0.0.1/%1:/dados/LUMAREL.FDB: "
                                     "o servidor não respondeu em 2 segundos.")
                          .arg(silent.port()));
    // With kLimit 2 the wait must fall between 1900 and 4999 ms: not before the limit and not far
    // past it.
    QVERIFY2(elapsed >= kLimit * 1000 - 100 && elapsed < kLimit * 1000 + 3000, qPrintable(QString::number(elapsed)));
    // At one update every 50 ms, a two-second wait allows about 40 repaints, so 10 or more shows
    // the loop kept running.
    QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
    QVERIFY(!db.isOpen());
}

void TestUnanswered::serverThatStopsAnswering()
{
    // A variable that is unset or not a number gives 0, which skips the test.
    const quint16 serverPort = quint16(qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT"));
    if (!serverPort)
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    qputenv("LUMAREL_TEST_VIA_SERVER", "1");  // the file is the server's, this process never opens it itself
    TestDatabase t;
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"));
    // Passing through this relay lets the test freeze a connection that is already working.
    Relay proxy(serverPort, false);
    Database db;
    db.setConnectionString(QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(t.file()));
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    db.setTimeout(kLimit);
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select KIT_NOME from KIT"));
    // This first request succeeds, so the attachment exists before the relay is frozen.
    q.open();
    QCOMPARE(q.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));

    // From here on the relay passes no answers, so the update waits until the timeout.
    proxy.freeze(true);
    Query change(&db, &tr);
    change.setSql(QStringLiteral("update KIT set KIT_NOME = 'DOIS'"));
    int paints = 0;
    qint64 elapsed = 0;
    QString message;
    waitWithAWindow([&] { change.exec(); }, &paints, &elapsed, &message);
    // This message differs from the failed-opening message in the first test, because the
    // connection was lost while in use.
    QCOMPARE(message, QStringLiteral("O servidor do banco de dados 127.0.0.1/%1:%2 não respondeu em 2 segundos; a conexão com ele "
                                     "foi encerrada. Tente de novo; se continuar assim, verifique o servidor e a rede.")
                          .arg(proxy.port())
                          .arg(t.file()));
    // The upper bound here is 2 s past the limit, between 1900 and 3999 ms.
    QVERIFY2(elapsed >= kLimit * 1000 - 100 && elapsed < kLimit * 1000 + 2000, qPrintable(QString::number(elapsed)));
    QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
    // The cut connection is let go of, the rows read on it kept; once the
    // server answers, the next request connects anew.
    QVERIFY(!db.isOpen());
    // The transaction ends with the cut connection, so the update that got no answer is never
    // committed; the check at the end still reads UM.
    QVERIFY(!tr.isActive());
    QCOMPARE(q.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));
    proxy.freeze(false);
    // Closing and reopening forces a new request, which attaches again through the relay now that
    // it answers.
    q.close();
    q.open();
    QCOMPARE(q.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));
    // Closed before reading from another connection, and the row still reads UM, so the lost
    // update never reached a commit.
    db.close();
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select KIT_NOME from KIT")).toString(), QStringLiteral("UM"));
}

QTEST_MAIN(TestUnanswered)
#include "tst_unanswered.moc"
