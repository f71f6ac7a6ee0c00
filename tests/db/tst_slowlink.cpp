#include "DbError.h"
#include "Paths.h"
#include "Query.h"
#include "RelayedServer.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QtTest>

// The data layer on a server, counting the round trips of each request: a
// statement is prepared once per attachment whichever query uses it, a count
// of changed rows is asked only when wanted, and a dropped connection is
// attached anew at the next request.
class TestSlowLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keptStatementsServeTheNextQuery();
    void anEmptyOpeningIsAPrepareAtMost();
    void changedRowsAreCountedWhenAsked();
    void reconnectingKeepsTheAttachment();
    void rowsAskedForWhileASetOpensComeAfterItsFirst();
    void droppedConnectionIsAttachedAnew();
    void connectingInTheBackground();
    void backgroundFailureIsToldByTheFirstRequest();

private:
    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<RelayedServer> m_server;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Transaction> m_tr;
};

void TestSlowLink::init()
{
    if (!RelayedServer::serverPort())
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    qputenv("LUMAREL_TEST_VIA_SERVER", "1");  // the file is the server's; this process never opens it itself
    m_tr.reset();
    m_db.reset();
    m_file = std::make_unique<TestDatabase>();
    m_file->execute({QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"),
                     QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'DOIS')")});
    m_server = std::make_unique<RelayedServer>();
    m_db = std::make_unique<Database>();
    m_db->setConnectionString(m_server->connectionString(m_file->file()));
    m_db->setCredentials(TestDatabase::user(), TestDatabase::password());
    m_tr = std::make_unique<Transaction>(m_db.get());
    m_tr->start();
}

void TestSlowLink::keptStatementsServeTheNextQuery()
{
    const QString sql = QStringLiteral("select KIT_NOME from KIT where KIT_CODIGO = :c");
    auto roundTripsToOpen = [&](Query &q, int code) {
        m_server->relay().resetTraffic();
        q.setParam(QStringLiteral("c"), code);
        q.open();
        const long long trips = m_server->roundTrips();
        q.close();
        return trips;
    };
    {
        Query first(m_db.get(), m_tr.get());
        first.setSql(sql);
        QCOMPARE(roundTripsToOpen(first, 1), 2);  // prepared, then run with its first rows
        QCOMPARE(roundTripsToOpen(first, 2), 1);
        QCOMPARE(first.rowCount(), 0);  // closed
    }
    // Another query of the same text, as the next window has it: run at once.
    Query second(m_db.get(), m_tr.get());
    second.setSql(sql);
    QCOMPARE(roundTripsToOpen(second, 2), 1);
    second.open();
    QCOMPARE(second.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("DOIS"));
    // Two queries of one text at a time each have a statement of their own.
    Query third(m_db.get(), m_tr.get());
    third.setSql(sql);
    third.setParam(QStringLiteral("c"), 1);
    third.open();
    QCOMPARE(third.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));
    QCOMPARE(second.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("DOIS"));
    second.next();
    QVERIFY(second.eof());
    // A text changed back and forth is not prepared again either.
    second.setSql(QStringLiteral("select count(*) from KIT"));
    second.open();
    QCOMPARE(second.value(0, 0).toInt(), 2);
    second.setSql(sql);
    QCOMPARE(roundTripsToOpen(second, 1), 1);
}

void TestSlowLink::anEmptyOpeningIsAPrepareAtMost()
{
    const QString sql = QStringLiteral("select KIT_NOME from KIT where KIT_CODIGO between :a and :b");
    {
        Query first(m_db.get(), m_tr.get());
        first.setSql(sql);
        m_server->relay().resetTraffic();
        first.openEmpty();
        QCOMPARE(m_server->roundTrips(), 1);
    }
    // The next window's query of that text asks nothing of the server, and runs when given its values.
    Query second(m_db.get(), m_tr.get());
    second.setSql(sql);
    m_server->relay().resetTraffic();
    second.openEmpty();
    QCOMPARE(m_server->roundTrips(), 0);
    QVERIFY(second.isActive());
    QCOMPARE(second.rowCount(), 0);
    second.close();
    second.setParam(QStringLiteral("a"), 1);
    second.setParam(QStringLiteral("b"), 2);
    second.open();
    QCOMPARE(m_server->roundTrips(), 1);
    second.fetchAll();
    QCOMPARE(second.rowCount(), 2);
}

void TestSlowLink::changedRowsAreCountedWhenAsked()
{
    Query change(m_db.get(), m_tr.get());
    change.setSql(QStringLiteral("update KIT set KIT_VENDEDOR = :v where KIT_CODIGO <= :c"));
    change.setParam(QStringLiteral("v"), QStringLiteral("ANA"));
    change.setParam(QStringLiteral("c"), 1);
    change.exec();
    m_server->relay().resetTraffic();
    change.setParam(QStringLiteral("c"), 2);
    change.exec();
    QCOMPARE(m_server->roundTrips(), 1);
    QCOMPARE(change.rowsAffected(), 2);
    QCOMPARE(m_server->roundTrips(), 2);
    QCOMPARE(change.rowsAffected(), 2);  // asked once
    QCOMPARE(m_server->roundTrips(), 2);
}

// A request that waits on the server lets the event loop run, and a view may
// then ask for more rows of a set that is still opening: they must come after
// the first row, which the opening reads, not before it.
void TestSlowLink::rowsAskedForWhileASetOpensComeAfterItsFirst()
{
    QStringList inserts;
    for (int code = 3; code <= 30; ++code)
        inserts << QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (%1, 'K%1')").arg(code);
    m_file->executeFromOtherConnection(inserts);
    Query list(m_db.get(), m_tr.get());
    list.setSql(QStringLiteral("select KIT_CODIGO from KIT order by KIT_CODIGO"));
    list.open();  // prepared: the opening below is one request that waits
    list.close();
    m_server->relay().setDelay(60);
    QTimer view;  // asks for rows whenever the event loop runs, as a view does
    int asked = 0;
    connect(&view, &QTimer::timeout, this, [&] {
        if (list.canFetchMore()) {
            ++asked;
            list.fetchMore(10);
        }
    });
    view.start(0);
    list.open();
    view.stop();
    list.fetchAll();
    QList<int> codes;
    for (int r = 0; r < list.rowCount(); ++r)
        codes << list.value(r, 0).toInt();
    QList<int> expected;
    for (int code = 1; code <= 30; ++code)
        expected << code;
    QVERIFY2(asked > 0, "the view never asked while the set opened");
    QCOMPARE(codes, expected);
}

void TestSlowLink::reconnectingKeepsTheAttachment()
{
    Query list(m_db.get(), m_tr.get());
    list.setSql(QStringLiteral("select KIT_NOME from KIT order by KIT_CODIGO"));
    Query change(m_db.get(), m_tr.get());
    change.setSql(QStringLiteral("update KIT set KIT_NOME = 'UNO' where KIT_CODIGO = 1"));
    change.exec();
    list.open();
    Firebird::IAttachment *attachment = m_db->attachment();
    m_server->relay().resetTraffic();
    m_db->reconnect();
    QCOMPARE(m_server->roundTrips(), 1);  // the commit
    QCOMPARE(m_db->attachment(), attachment);
    QVERIFY(!list.isActive());
    QVERIFY(!m_tr->isActive());
    QCOMPARE(m_file->scalarFromOtherConnection(QStringLiteral("select KIT_NOME from KIT where KIT_CODIGO = 1")).toString(),
             QStringLiteral("UNO"));
    // What others commit afterwards is read as it now stands, by a statement
    // that was not prepared again: the transaction's start and the list.
    m_file->executeFromOtherConnection({QStringLiteral("update KIT set KIT_NOME = 'DUE' where KIT_CODIGO = 2")});
    m_server->relay().resetTraffic();
    list.open();
    QCOMPARE(m_server->roundTrips(), 2);
    list.next();
    QCOMPARE(list.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("DUE"));
    // Nothing pending: no request at all.
    list.close();
    m_tr->commit();
    m_server->relay().resetTraffic();
    m_db->reconnect();
    QCOMPARE(m_server->roundTrips(), 0);
}

void TestSlowLink::droppedConnectionIsAttachedAnew()
{
    Query list(m_db.get(), m_tr.get());
    list.setSql(QStringLiteral("select KIT_NOME from KIT order by KIT_CODIGO"));
    list.open();
    QCOMPARE(list.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));
    list.close();
    m_server->relay().dropConnections();
    QTest::qWait(100);
    try {
        list.open();
        QFAIL("a request on the dropped connection succeeded");
    } catch (const DbError &e) {
        QVERIFY2(e.isUnreachable(), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QStringLiteral("A conexão com o servidor do banco de dados")), qPrintable(e.message()));
    }
    QVERIFY(!list.isActive());
    QVERIFY(!m_db->isOpen());
    QVERIFY(!m_tr->isActive());
    list.open();
    QCOMPARE(list.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));
    m_db->reconnect();
    list.open();
    QCOMPARE(list.rowCount(), 1);
}

// After the login the main window connects while the user reaches for the
// menu; the attachment is taken up when the program is idle, or by the first
// request, which then waits for it.
void TestSlowLink::connectingInTheBackground()
{
    m_tr.reset();
    m_db = std::make_unique<Database>();
    m_db->setConnectionString(m_server->connectionString(m_file->file()));
    m_db->setCredentials(TestDatabase::user(), TestDatabase::password());
    m_tr = std::make_unique<Transaction>(m_db.get());
    // At 50 ms each way an attachment takes 400 ms and more (four round trips
    // and more): room for a loaded machine to be slow in handing it over.
    m_server->relay().setDelay(50);
    QSignalSpy opened(m_db.get(), &Database::opened);
    QElapsedTimer clock;
    clock.start();
    m_db->openInBackground();
    QVERIFY2(clock.elapsed() < 150, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_db->isOpen());
    QTRY_VERIFY(m_db->isOpen());
    QCOMPARE(opened.count(), 1);

    // A request at once waits for the attachment under way.
    m_tr.reset();
    m_db = std::make_unique<Database>();
    m_db->setConnectionString(m_server->connectionString(m_file->file()));
    m_db->setCredentials(TestDatabase::user(), TestDatabase::password());
    m_tr = std::make_unique<Transaction>(m_db.get());
    QSignalSpy openedAgain(m_db.get(), &Database::opened);
    m_db->openInBackground();
    Query q(m_db.get(), m_tr.get());
    q.setSql(QStringLiteral("select KIT_NOME from KIT where KIT_CODIGO = 2"));
    q.open();
    QCOMPARE(q.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("DOIS"));
    QCOMPARE(openedAgain.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(openedAgain.count(), 1);
}

void TestSlowLink::backgroundFailureIsToldByTheFirstRequest()
{
    m_tr.reset();
    m_db = std::make_unique<Database>();
    m_db->setConnectionString(m_server->connectionString(m_file->file() + QStringLiteral(".NAO-EXISTE")));
    m_db->setCredentials(TestDatabase::user(), TestDatabase::password());
    m_tr = std::make_unique<Transaction>(m_db.get());
    m_db->openInBackground();
    QTest::qWait(300);  // the attempt fails meanwhile, unsaid
    QVERIFY(!m_db->isOpen());
    Query q(m_db.get(), m_tr.get());
    q.setSql(QStringLiteral("select * from KIT"));
    try {
        q.open();
        QFAIL("a missing file opened");
    } catch (const DbError &e) {
        QVERIFY(e.isUnreachable());
        QVERIFY2(e.message().contains(QStringLiteral(".NAO-EXISTE")), qPrintable(e.message()));
    }
}

QTEST_MAIN(TestSlowLink)
#include "tst_slowlink.moc"
