/*
 * Exercises the data layer on a real Firebird database. Database holds the attachment and
 * Transaction the work in progress. Query runs statements and, as a DataSet, browses, edits and
 * posts rows; MemoryTable keeps rows with no database behind them. Each test builds its own
 * TestDatabase and mostly checks results through another connection, which sees only committed
 * work, so commits and rollbacks show in counts and values. Tests cover parameter rewriting, type
 * round trips, incremental fetching, transaction endings, rows changed by others via a version
 * column, engine error kinds, field conversion and display, and failed connections; some skip with
 * a server, others without.
 */
#include "DbError.h"
#include "MemoryTable.h"
#include "Paths.h"
#include "Query.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <tuple>
#include <QtTest>

// The data layer against a real Firebird database (embedded, or the server
// named by LUMAREL_TEST_SERVER).
class TestQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rewriteParams_data();
    void rewriteParams();
    void columnTypesRoundTrip_data();
    void columnTypesRoundTrip();
    void fetchesRowsAsNeeded();
    void commitAndRollbackCloseQueries();
    void closingDatabaseCommits();
    void reconnectingCommitsOnTheSameAttachment();
    void rowStatementsUseOldValues();
    void cancelRestoresAndDropsNewRow();
    void rowChangedOrRemovedByOthers_data();
    void rowChangedOrRemovedByOthers();
    void versionColumnRequired();
    void requiredFieldRefusedBeforeTheDatabase();
    void nextCode_data();
    void nextCode();
    void engineErrors_data();
    void engineErrors();
    void openingAStatementWithoutRowsRunsNothing();
    void anEmptyOpeningPreparesWithoutRunning_data();
    void anEmptyOpeningPreparesWithoutRunning();
    void lockedRowFailsAtOnce();
    void calculatedAndLookupFields();
    void memoryTableCopiesByName();
    void valuesBeyondAFieldAreRefused_data();
    void valuesBeyondAFieldAreRefused();
    void displayText_data();
    void displayText();
    void unreachableDatabaseGivesClientMessage_data();
    void unreachableDatabaseGivesClientMessage();
    void wrongPasswordRefusedByServer_data();
    void wrongPasswordRefusedByServer();
    void secondProcessOnEmbeddedFileGetsEngineMessage();
    void namesSortAsPeopleExpect();
    void statementsFollowTheDatabaseDialect();
};

void TestQuery::initTestCase()
{
    // When a server is asked for but none runs, every test here is skipped instead of failing to
    // connect.
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
}

void TestQuery::rewriteParams_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    // Named parameters become ? in order; the names come back upper-cased and one per placeholder,
    // repeats included, so values can be bound by position.
    QTest::newRow("plain") << "select * from t where a = :a and b=:Bee"
                           << "select * from t where a = ? and b=?" << QStringList{"A", "BEE"};
    QTest::newRow("repeated name") << "where x = :cod or y = :COD" << "where x = ? or y = ?" << QStringList{"COD", "COD"};
    // Colons inside single-quoted strings, doubled quotes, double-quoted text, line comments and
    // block comments are not parameters.
    QTest::newRow("colon in string") << "select ':no' from t where a=:yes" << "select ':no' from t where a=?" << QStringList{"YES"};
    QTest::newRow("doubled quote") << "select 'it''s :no' , :yes" << "select 'it''s :no' , ?" << QStringList{"YES"};
    QTest::newRow("dialect 1 string") << "select \":no\" from t where a=:a" << "select \":no\" from t where a=?" << QStringList{"A"};
    QTest::newRow("line comment") << "select 1 -- :no\nfrom t where a=:a" << "select 1 -- :no\nfrom t where a=?" << QStringList{"A"};
    QTest::newRow("block comment") << "select /* :no */ :a_1 from t" << "select /* :no */ ? from t" << QStringList{"A_1"};
    // The OLD_ prefix stays part of the name.
    QTest::newRow("old value") << "update t set a=:A where a=:OLD_A" << "update t set a=? where a=?" << QStringList{"A", "OLD_A"};
    QTest::newRow("no params") << "select 1 from rdb$database" << "select 1 from rdb$database" << QStringList{};
}

void TestQuery::rewriteParams()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    QStringList got;
    QCOMPARE(Query::rewriteParams(sql, &got), expected);
    QCOMPARE(got, names);
}

void TestQuery::columnTypesRoundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("null text") << "PRO_DESCRICAO" << QVariant();
    QTest::newRow("accents") << "PRO_DESCRICAO" << QVariant(QStringLiteral("ANEL ÁGUA-MARINHA Ç ÕES ü"));
    // 100 characters that take 200 bytes in UTF-8.
    QTest::newRow("100 characters with accents") << "PRO_DESCRICAO" << QVariant(QString(100, QChar(0x00C9)));
    QTest::newRow("barcode") << "PRO_CODIGOFOR" << QVariant(QStringLiteral("7891234567890"));
    QTest::newRow("double") << "PRO_CUSTO" << QVariant(1234.5678);
    QTest::newRow("negative double") << "PRO_VALORVENDA" << QVariant(-0.1);
    QTest::newRow("null double") << "PRO_VALORVENDA" << QVariant();
    // Empty but not null: it must come back as a non-null field.
    QTest::newRow("empty blob") << "PRO_FOTO" << QVariant(QByteArray(""));
    // A pattern that changes from byte to byte over 1 MiB, so a lost, repeated or shifted segment
    // would not compare equal.
    QTest::newRow("1 MB blob") << "PRO_FOTO" << QVariant([] {
        QByteArray b(1024 * 1024, '\0');
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 7919) & 0xff);
        return b;
    }());
    QTest::newRow("null blob") << "PRO_FOTO" << QVariant();
}

void TestQuery::columnTypesRoundTrip()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    TestDatabase t;
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, %1) values (1, :v)").arg(column));
    q.setParam(QStringLiteral("v"), value);
    q.exec();
    // The read below starts the transaction again after this commit.
    t.tr().commit();

    Query r(&t.db(), &t.tr());
    r.setSql(QStringLiteral("select %1 from PRODUTOS where PRO_CODIGO = :c").arg(column));
    r.setParam(QStringLiteral("c"), 1);
    r.open();
    QCOMPARE(r.rowCount(), 1);
    const Field f = r.field(column);
    if (!value.isValid()) {
        QVERIFY(f.isNull());
        return;
    }
    QVERIFY(!f.isNull());
    // Each type is read back through its own accessor; strings cover the remaining rows.
    if (value.typeId() == QMetaType::Double)
        QCOMPARE(f.asFloat(), value.toDouble());
    else if (value.typeId() == QMetaType::QByteArray)
        QCOMPARE(f.asBytes(), value.toByteArray());
    else
        QCOMPARE(f.asString(), value.toString());
}

void TestQuery::fetchesRowsAsNeeded()
{
    TestDatabase t;
    Query ins(&t.db(), &t.tr());
    ins.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME, KIT_FONE) values (:c, :n, :f)"));
    // 500 rows, more than the first open fetches, as the first check below shows.
    for (int i = 1; i <= 500; ++i) {
        ins.setParam(QStringLiteral("c"), i);
        ins.setParam(QStringLiteral("n"), QStringLiteral("KIT %1").arg(i, 3, 10, QLatin1Char('0')));
        ins.setParam(QStringLiteral("f"), QStringLiteral("11987654321"));
        ins.exec();
    }
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("select * from KIT order by KIT_CODIGO"));
    q.open();
    // open() fetches only part of the rows; locate() fetches as far as it needs and last() fetches
    // the rest.
    QVERIFY(q.rowCount() < 500);
    QVERIFY(q.canFetchMore());
    QCOMPARE(q.value(QStringLiteral("KIT_CODIGO")).toInt(), 1);
    // Case-insensitive: "kit 300" matches the stored "KIT 300".
    QVERIFY(q.locate(QStringLiteral("KIT_NOME"), QStringLiteral("kit 300"), Qt::CaseInsensitive));
    QCOMPARE(q.field(QStringLiteral("KIT_CODIGO")).asInteger(), 300);
    QVERIFY(q.rowCount() < 500);
    q.last();
    QCOMPARE(q.rowCount(), 500);
    // Field names are looked up regardless of case.
    QCOMPARE(q.field(QStringLiteral("kit_codigo")).asInteger(), 500);
    QVERIFY(!q.canFetchMore());
    QCOMPARE(q.fieldDef(q.fieldIndex(QStringLiteral("KIT_NOME"))).size, 50);
}

void TestQuery::commitAndRollbackCloseQueries()
{
    // Each ending gets a fresh database: either one closes every open query on the transaction,
    // emitting afterClose once, and leaves the transaction inactive until the next open starts it.
    for (const bool commit : {true, false}) {
        TestDatabase t;
        Query a(&t.db(), &t.tr());
        a.setSql(QStringLiteral("select * from KIT"));
        Query b(&t.db(), &t.tr());
        b.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'A')"));
        a.open();
        b.exec();
        QVERIFY(t.tr().isActive());
        QSignalSpy closed(&a, &DataSet::afterClose);
        if (commit)
            t.tr().commit();
        else
            t.tr().rollback();
        QVERIFY(!a.isActive());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!t.tr().isActive());
        // Only a commit makes the insert visible to another connection.
        QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from KIT")).toInt(), commit ? 1 : 0);
        a.open();  // the next query starts the transaction again
        QVERIFY(t.tr().isActive());
        QCOMPARE(a.rowCount(), commit ? 1 : 0);
    }
}

void TestQuery::closingDatabaseCommits()
{
    TestDatabase t;
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (7, 'JOÃO')"));
    q.exec();
    Query list(&t.db(), &t.tr());
    list.setSql(QStringLiteral("select * from FORNECEDOR"));
    list.open();
    // Closing the database commits the pending insert and closes the queries on it.
    t.db().close();
    QVERIFY(!list.isActive());
    QVERIFY(!t.tr().isActive());
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select FOR_NOME from FORNECEDOR where FOR_CODIGO = 7")).toString(),
             QStringLiteral("JOÃO"));
    // Reconnecting works and the statements are prepared again.
    list.open();
    QCOMPARE(list.rowCount(), 1);
}

// The main window's reconnection after a window closes: the pending work is
// committed and the lists closed as closing the database does, on the same
// attachment, with the transaction inactive until the next query.
void TestQuery::reconnectingCommitsOnTheSameAttachment()
{
    TestDatabase t;
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (7, 'JOÃO')"));
    q.exec();
    Query list(&t.db(), &t.tr());
    list.setSql(QStringLiteral("select FOR_NOME from FORNECEDOR"));
    list.open();
    Firebird::IAttachment *attachment = t.db().attachment();
    t.db().reconnect();
    QVERIFY(!list.isActive());
    QVERIFY(!t.tr().isActive());
    QCOMPARE(t.db().attachment(), attachment);
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select FOR_NOME from FORNECEDOR where FOR_CODIGO = 7")).toString(),
             QStringLiteral("JOÃO"));
    // A change committed elsewhere after reconnect() is seen by the next open, which runs in a new
    // transaction.
    t.executeFromOtherConnection({QStringLiteral("update FORNECEDOR set FOR_NOME = 'ZÉ' where FOR_CODIGO = 7")});
    list.open();
    QCOMPARE(list.value(QStringLiteral("FOR_NOME")).toString(), QStringLiteral("ZÉ"));
    // A database not yet open is opened.
    t.db().close();
    t.db().reconnect();
    QVERIFY(t.db().isOpen());
}

static void setKitStatements(Query &q)
{
    // columnsWithVersion adds the version column to the select, and setRowStatements names the
    // table and columns that append/post, edit/post and deleteRow write; the version read is what
    // lets a save or delete detect a change made by others.
    q.setSql(QStringLiteral("select %1 from KIT").arg(Query::columnsWithVersion(QStringLiteral("KIT"))));
    q.setRowStatements(QStringLiteral("KIT"), {QStringLiteral("KIT_CODIGO"), QStringLiteral("KIT_NOME"),
                                              QStringLiteral("KIT_VENDEDOR"), QStringLiteral("KIT_FONE")});
}

void TestQuery::rowStatementsUseOldValues()
{
    TestDatabase t;
    t.execute({QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"),
               QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'DOIS')")});
    Query q(&t.db(), &t.tr());
    setKitStatements(q);
    q.open();
    QVERIFY(q.locate(QStringLiteral("KIT_CODIGO"), 2));
    q.edit();
    q.setValue(QStringLiteral("KIT_CODIGO"), 20);  // renumbering finds the row by its old code
    q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("VINTE"));
    // The code as read is kept until post(), so the update can find the row under code 2.
    QCOMPARE(q.oldValue(QStringLiteral("KIT_CODIGO")).toInt(), 2);
    q.post();
    q.append();
    q.setValue(QStringLiteral("KIT_CODIGO"), 3);
    q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("TRÊS"));
    q.post();
    QCOMPARE(q.state(), DataSet::State::Browse);
    QVERIFY(q.locate(QStringLiteral("KIT_CODIGO"), 1));
    q.deleteRow();
    t.tr().commit();
    // The ordered derived table makes list() follow the codes: 1 deleted, 2 renumbered to 20 and
    // renamed, 3 inserted.
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select list(KIT_CODIGO || '=' || KIT_NOME) from "
                                                        "(select * from KIT order by KIT_CODIGO)")).toString(),
             QStringLiteral("3=TRÊS,20=VINTE"));
}

void TestQuery::rowChangedOrRemovedByOthers_data()
{
    // outcome is saved, changed or removed, the last two being the DbError kinds; stored is empty
    // when no KIT row is left.
    QTest::addColumn<QString>("others");  // what another connection commits after this one read the row
    QTest::addColumn<bool>("deleteHere");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("stored");  // the row as the other connection sees it afterwards
    const QString change = QStringLiteral("update KIT set KIT_VENDEDOR = 'DELE' where KIT_CODIGO = 1");
    const QString remove = QStringLiteral("delete from KIT where KIT_CODIGO = 1");
    QTest::newRow("nobody else, saved twice") << QString() << false << "saved" << "1=MEU/ANA";
    QTest::newRow("nobody else, deleted") << QString() << true << "saved" << "";
    // The other connection changed a column this one does not touch, yet the save is refused:
    // which columns changed does not matter.
    QTest::newRow("changed, then saved here") << change << false << "changed" << "1=UM/DELE";
    QTest::newRow("changed, then deleted here") << change << true << "changed" << "1=UM/DELE";
    QTest::newRow("deleted, then saved here") << remove << false << "removed" << "";
    QTest::newRow("deleted, then deleted here") << remove << true << "removed" << "";
    // Renumbered elsewhere, the row is no longer found under its old code, so it counts as removed
    // and keeps the other connection's values.
    QTest::newRow("renumbered, then saved here") << "update KIT set KIT_CODIGO = 9 where KIT_CODIGO = 1" << false
                                                 << "removed" << "9=UM/ANA";
    // An update writing the same value still counts as a change.
    QTest::newRow("written back unchanged") << "update KIT set KIT_NOME = KIT_NOME where KIT_CODIGO = 1" << false
                                            << "changed" << "1=UM/ANA";
}

// Two desktops on one database: a row saved or deleted here after another
// connection changed or deleted it is refused, never overwritten in silence.
void TestQuery::rowChangedOrRemovedByOthers()
{
    QFETCH(QString, others);
    QFETCH(bool, deleteHere);
    QFETCH(QString, outcome);
    QFETCH(QString, stored);
    TestDatabase t;
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME, KIT_VENDEDOR) values (1, 'UM', 'ANA')"));
    Query q(&t.db(), &t.tr());
    setKitStatements(q);
    q.open();
    // The version column is read but not visible.
    QVERIFY(!q.fieldDef(q.fieldIndex(Query::versionColumn())).visible);
    if (!others.isEmpty()) {
        auto otherDb = t.openOtherConnection();
        Transaction otherTr(otherDb.get());
        Query w(otherDb.get(), &otherTr);
        w.setSql(others);
        w.exec();
        otherTr.commit();
    }
    // Stays saved unless a DbError is caught below.
    QString got = QStringLiteral("saved");
    try {
        if (deleteHere) {
            q.deleteRow();
        } else {
            q.edit();
            q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("MEU"));
            q.post();
            // Saved again in the same transaction: the version read back is our own.
            q.edit();
            q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("MEU"));
            q.post();
        }
    } catch (const DbError &e) {
        QVERIFY2(e.isChangedByOthers() || e.isRemovedByOthers(), qPrintable(e.message()));
        // Exactly one of the two kinds is reported.
        QVERIFY(!e.isChangedByOthers() || !e.isRemovedByOthers());
        got = e.isChangedByOthers() ? QStringLiteral("changed") : QStringLiteral("removed");
        // The entry stays as the user left it, for the window to decide.
        if (!deleteHere) {
            QCOMPARE(q.state(), DataSet::State::Edit);
            QCOMPARE(q.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("MEU"));
        } else {
            QCOMPARE(q.rowCount(), 1);
        }
    }
    QCOMPARE(got, outcome);
    // Committing after a refusal leaves the other connection's data in place, as stored shows.
    t.tr().commit();
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select list(KIT_CODIGO || '=' || KIT_NOME || '/' || KIT_VENDEDOR) from KIT"))
                 .toString(),
             stored);
    if (outcome == QLatin1String("saved") && !deleteHere) {
        // After the commit the row is saved once more, from the same list.
        q.open();
        // The re-open above read the row's new version, so this save goes through.
        q.edit();
        q.setValue(QStringLiteral("KIT_VENDEDOR"), QStringLiteral("BIA"));
        q.post();
        t.tr().commit();
        QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select KIT_VENDEDOR from KIT")).toString(), QStringLiteral("BIA"));
    }
}

void TestQuery::versionColumnRequired()
{
    TestDatabase t;
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"));
    Query q(&t.db(), &t.tr());
    setKitStatements(q);
    // The select is replaced by one without the version column while the row statements stay, so
    // post() has no version to check and must refuse, naming the column.
    q.setSql(QStringLiteral("select * from KIT"));
    q.open();
    q.edit();
    q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("MEU"));
    try {
        q.post();
        QFAIL("saved without knowing the version read");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(Query::versionColumn()), qPrintable(e.message()));
    }
    // After the rollback the row still reads UM.
    t.tr().rollback();
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select KIT_NOME from KIT")).toString(), QStringLiteral("UM"));
}

void TestQuery::cancelRestoresAndDropsNewRow()
{
    TestDatabase t;
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"));
    Query q(&t.db(), &t.tr());
    setKitStatements(q);
    q.open();
    q.edit();
    q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("OUTRO"));
    // cancel() in edit mode puts back the values as read.
    q.cancel();
    QCOMPARE(q.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("UM"));
    QSignalSpy scrolled(&q, &DataSet::afterScroll);
    // append() adds a row and cancel() removes it again.
    q.append();
    QCOMPARE(q.rowCount(), 2);
    q.cancel();
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(scrolled.count(), 2);  // entering and leaving the new row
    QCOMPARE(q.value(QStringLiteral("KIT_CODIGO")).toInt(), 1);
    t.tr().commit();
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select KIT_NOME from KIT")).toString(), QStringLiteral("UM"));
}

void TestQuery::requiredFieldRefusedBeforeTheDatabase()
{
    TestDatabase t;
    Query q(&t.db(), &t.tr());
    setKitStatements(q);
    // The label set here is the name the error message uses.
    q.fieldSettings(QStringLiteral("KIT_CODIGO")).displayLabel = QStringLiteral("Código:");
    q.open();
    q.append();
    q.setValue(QStringLiteral("KIT_NOME"), QStringLiteral("SEM CÓDIGO"));
    try {
        q.post();
        QFAIL("post without the key went through");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("O campo 'Código:' precisa ter um valor."));
    }
    // The row stays in insert mode so the field can still be filled in.
    QCOMPARE(q.state(), DataSet::State::Insert);
}

void TestQuery::nextCode_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty table") << QStringList{} << 1;
    QTest::newRow("after 1 and 5") << QStringList{"insert into FORNECEDOR (FOR_CODIGO) values (1)",
                                                  "insert into FORNECEDOR (FOR_CODIGO) values (5)"} << 6;
    QTest::newRow("highest deleted") << QStringList{"insert into FORNECEDOR (FOR_CODIGO) values (1)",
                                                    "insert into FORNECEDOR (FOR_CODIGO) values (5)",
                                                    "delete from FORNECEDOR where FOR_CODIGO = 5"} << 2;
}

void TestQuery::nextCode()
{
    QFETCH(QStringList, setup);
    QFETCH(int, expected);
    TestDatabase t;
    if (!setup.isEmpty())
        t.execute(setup);
    Query prox(&t.db(), &t.tr());
    // One above the highest code in use: 0 + 1 on an empty table, 5 + 1 after 1 and 5, and 1 + 1
    // once 5 is deleted, since gaps below the top are not reused.
    prox.setSql(QStringLiteral("select coalesce(max(FOR_CODIGO),0)+1 as maior from FORNECEDOR"));
    prox.open();
    QCOMPARE(prox.field(QStringLiteral("maior")).asInteger(), expected);
}

void TestQuery::engineErrors_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<bool>("reference");
    QTest::newRow("duplicate key") << "insert into KIT (KIT_CODIGO) values (1)" << true << false;
    QTest::newRow("delete referenced kit") << "delete from KIT where KIT_CODIGO = 1" << false << true;
    QTest::newRow("delete referenced product") << "delete from PRODUTOS where PRO_CODIGO = 1" << false << true;
    QTest::newRow("item of missing supply") << "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO) values (99, 1)" << false << true;
}

void TestQuery::engineErrors()
{
    QFETCH(QString, statement);
    QFETCH(bool, unique);
    QFETCH(bool, reference);
    TestDatabase t;
    // Seeded so that each statement hits a constraint: a second KIT 1, deleting a kit or product a
    // supply row refers to, or an item pointing to a missing supply.
    t.execute({QStringLiteral("insert into KIT (KIT_CODIGO) values (1)"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO) values (1)"),
               QStringLiteral("insert into ABASTECER (ABA_CODIGO, KIT_CODIGO) values (1, 1)"),
               QStringLiteral("insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO) values (1, 1)")});
    Query q(&t.db(), &t.tr());
    q.setSql(statement);
    try {
        q.exec();
        QFAIL("the engine accepted it");
    } catch (const DbError &e) {
        QCOMPARE(e.isUniqueViolation(), unique);
        // Each error is classed as exactly the kind the row names, and keeps its engine codes.
        QCOMPARE(e.isForeignKeyViolation(), reference);
        QVERIFY(!e.codes().isEmpty());
        QVERIFY2(!e.message().isEmpty(), "the client's text is kept");
    }
    t.tr().rollback();
    // Only the seeded item remains after the rollback.
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER_PRO")).toInt(), 1);
}

void TestQuery::openingAStatementWithoutRowsRunsNothing()
{
    TestDatabase t;
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("insert into KIT (KIT_CODIGO) values (1)"));
    // open() refuses a statement that yields no rows without running it: nothing is inserted.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY(!q.isActive());
    t.tr().commit();
    QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from KIT")).toInt(), 0);
    q.exec();  // the same statement, run as it should be
    QCOMPARE(q.rowsAffected(), 1);
}

void TestQuery::anEmptyOpeningPreparesWithoutRunning_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("prepares");
    // Run with :c = 1, this one divides by zero.
    QTest::newRow("select") << "select KIT_CODIGO, KIT_NOME, 1 / (select count(*) from KIT where KIT_CODIGO < :c) as UM from KIT"
                            << true;
    // The unknown column fails already at prepare time and the insert is refused as it yields no
    // rows; neither changes the table.
    QTest::newRow("unknown column") << "select NAO_EXISTE from KIT where KIT_CODIGO = :c" << false;
    QTest::newRow("not a select") << "insert into KIT (KIT_CODIGO) values (:c + 1)" << false;
}

void TestQuery::anEmptyOpeningPreparesWithoutRunning()
{
    QFETCH(QString, statement);
    QFETCH(bool, prepares);
    TestDatabase t;
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"));
    Query q(&t.db(), &t.tr());
    q.setSql(statement);
    q.setParam(QStringLiteral("c"), 1);
    if (!prepares) {
        QVERIFY_THROWS_EXCEPTION(DbError, q.openEmpty());
        QVERIFY(!q.isActive());
        t.tr().commit();
        QCOMPARE(t.scalarFromOtherConnection(QStringLiteral("select count(*) from KIT")).toInt(), 1);
        return;
    }
    // openEmpty() prepares only: the field list is known with no row fetched, and the division,
    // which with :c = 1 counts no code below 1 and divides by zero, is never evaluated.
    q.openEmpty();
    QVERIFY(q.isActive());
    QCOMPARE(q.rowCount(), 0);
    QVERIFY(q.eof());
    QStringList names;
    for (const FieldDef &def : q.fieldDefs())
        names << def.name;
    QCOMPARE(names, (QStringList{"KIT_CODIGO", "KIT_NOME", "UM"}));
    q.close();
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());  // run, as openEmpty did not
    // With :c = 2 one code lies below 2, so UM is 1 / 1 = 1.
    q.setParam(QStringLiteral("c"), 2);
    q.open();
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.value(QStringLiteral("UM")).toInt(), 1);
}

void TestQuery::lockedRowFailsAtOnce()
{
    TestDatabase t;
    t.execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"));
    auto other = t.openOtherConnection();
    Transaction otherTr(other.get());
    // The other connection's uncommitted update holds the row until otherTr ends.
    Query holder(other.get(), &otherTr);
    holder.setSql(QStringLiteral("update KIT set KIT_NOME = 'OUTRO' where KIT_CODIGO = 1"));
    holder.exec();

    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("update KIT set KIT_NOME = 'MEU' where KIT_CODIGO = 1"));
    QElapsedTimer clock;
    clock.start();
    try {
        q.exec();
        QFAIL("a locked row was updated");
    } catch (const DbError &e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
    }
    // The conflict is reported in under two seconds instead of waiting for the other transaction
    // to end.
    QVERIFY(clock.elapsed() < 2000);
    t.tr().rollback();
    // Both rollbacks release the row and leave the table as seeded.
    otherTr.rollback();
}

void TestQuery::calculatedAndLookupFields()
{
    TestDatabase t;
    t.execute({QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (3, 'ACME')"),
               QStringLiteral("insert into COMPRAS (COM_CODIGO, FOR_CODIGO, COM_VALOR) values (1, 3, 10)"),
               QStringLiteral("insert into COMPRAS (COM_CODIGO, COM_VALOR) values (2, null)")});
    Query fornecedor(&t.db(), &t.tr());
    fornecedor.setSql(QStringLiteral("select * from FORNECEDOR"));
    fornecedor.open();
    Query compra(&t.db(), &t.tr());
    compra.setSql(QStringLiteral("select * from COMPRAS order by COM_CODIGO"));
    // The lookup shows FOR_NAME of the fornecedor row whose FOR_CODIGO matches this row's
    // FOR_CODIGO.
    compra.addLookupField(QStringLiteral("fornecedor"), QStringLiteral("FOR_CODIGO"), &fornecedor,
                          QStringLiteral("FOR_CODIGO"), QStringLiteral("FOR_NOME"));
    compra.addCalculatedField(QStringLiteral("dobro"), FieldType::Double);
    // Runs for each row; it leaves dobro untouched when COM_VALOR is null, so that row's
    // calculated value stays null.
    compra.setCalcFields([](DataSet &ds) {
        const Field valor = ds.field(QStringLiteral("COM_VALOR"));
        if (!valor.isNull())
            ds.setValue(QStringLiteral("dobro"), valor.asFloat() * 2);
    });
    compra.open();
    QCOMPARE(compra.value(QStringLiteral("fornecedor")).toString(), QStringLiteral("ACME"));
    QCOMPARE(compra.value(QStringLiteral("dobro")).toDouble(), 20.0);
    // The second purchase has no supplier and no value, so both derived fields are null.
    compra.next();
    QVERIFY(compra.value(QStringLiteral("fornecedor")).isNull());
    QVERIFY(compra.value(QStringLiteral("dobro")).isNull());
}

void TestQuery::memoryTableCopiesByName()
{
    TestDatabase t;
    t.execute({QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (1, 'ANEL', 'A1')"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (2, 'BRINCO', 'B2')")});
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("select * from PRODUTOS order by PRO_CODIGO"));
    q.open();
    MemoryTable m;
    // The fourth argument marks the field required, which the failed post below relies on.
    m.addField(QStringLiteral("PRO_CODIGO"), FieldType::Integer, 0, true);
    m.addField(QStringLiteral("PRO_DESCRICAO"), FieldType::String, 100);
    m.addField(QStringLiteral("ABP_QTDE"), FieldType::Integer);
    m.open();
    QVERIFY_THROWS_EXCEPTION(DbError, m.deleteRow());  // nothing to delete
    // Columns are copied by name: ABP_QTDE has no source column and stays null, and source columns
    // without a field here are dropped.
    m.appendFrom(q);
    QCOMPARE(m.rowCount(), 2);
    m.last();
    QCOMPARE(m.value(QStringLiteral("PRO_DESCRICAO")).toString(), QStringLiteral("BRINCO"));
    QVERIFY(m.value(QStringLiteral("ABP_QTDE")).isNull());
    m.append();
    QVERIFY_THROWS_EXCEPTION(DbError, m.post());  // required code missing
    // Text assigned to an integer field is converted, so the stored value is an int.
    m.setValue(QStringLiteral("PRO_CODIGO"), QStringLiteral("3"));
    m.post();
    QCOMPARE(m.value(QStringLiteral("PRO_CODIGO")).typeId(), QMetaType::Int);
    m.emptyTable();
    QCOMPARE(m.rowCount(), 0);
}

void TestQuery::valuesBeyondAFieldAreRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");  // null: refused, the field keeps what it had
    // Values exactly at the ends of the int range are kept; past them, as number, text or double,
    // and a double that overflows or is infinite, are refused.
    QTest::newRow("integer at the top") << int(FieldType::Integer) << QVariant(qlonglong(2147483647)) << QVariant(2147483647);
    QTest::newRow("integer at the bottom") << int(FieldType::Integer) << QVariant(QStringLiteral("-2147483648")) << QVariant(-2147483648LL);
    QTest::newRow("integer beyond, as a number") << int(FieldType::Integer) << QVariant(qlonglong(99999999999)) << QVariant();
    QTest::newRow("integer beyond, as text") << int(FieldType::Integer) << QVariant(QStringLiteral("99999999999")) << QVariant();
    // 4294967296 is 2^32, well past the int range.
    QTest::newRow("integer beyond, as a double") << int(FieldType::Integer) << QVariant(4294967296.0) << QVariant();
    // 320 nines lie above the largest double, about 1.8e308.
    QTest::newRow("double overflowing, as text") << int(FieldType::Double) << QVariant(QString(320, QLatin1Char('9'))) << QVariant();
    QTest::newRow("infinite double") << int(FieldType::Double) << QVariant(std::numeric_limits<double>::infinity()) << QVariant();
}

// Whatever a window hands over, a field never holds a value wrapped or lost.
void TestQuery::valuesBeyondAFieldAreRefused()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    MemoryTable m;
    m.addField(QStringLiteral("F"), FieldType(type));
    m.open();
    m.append();
    // 7 first, so a refused value can be seen to leave the old one in place.
    m.setValue(QStringLiteral("F"), 7);
    if (stored.isNull()) {
        QVERIFY_THROWS_EXCEPTION(DbError, m.setValue(QStringLiteral("F"), value));
        QCOMPARE(m.value(QStringLiteral("F")).toInt(), 7);
    } else {
        m.setValue(QStringLiteral("F"), value);
        // Compared as 64-bit values so the boundary numbers are not narrowed.
        QCOMPARE(m.value(QStringLiteral("F")).toLongLong(), stored.toLongLong());
    }
}

void TestQuery::displayText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const int money = int(FieldType::Double);
    // ",0.00" groups thousands and keeps two decimals, with a dot grouping and a comma before the
    // decimals, as the expectations show; an empty format prints the shortest form with a comma
    // and no grouping.
    QTest::newRow("money") << money << ",0.00" << "" << QVariant(1234.5) << "1.234,50";
    QTest::newRow("null money") << money << ",0.00" << "" << QVariant() << "";
    QTest::newRow("plain double") << money << "" << "" << QVariant(2.5) << "2,5";
    QTest::newRow("plain double, no thousands") << money << "" << "" << QVariant(1234.5) << "1234,5";
    // The stored value holds digits only; the text shows them with the mask's literals.
    QTest::newRow("landline mask") << int(FieldType::String) << "" << "!\\(99\\)9999-9999;0;_" << QVariant("1133334444")
                                   << "(11)3333-4444";
    QTest::newRow("mobile mask") << int(FieldType::String) << "" << "!\\(99\\)99999-9999;0;_" << QVariant("11987654321")
                                 << "(11)98765-4321";
    // A date and time at midnight shows only the date; any other time adds it.
    QTest::newRow("date at midnight") << int(FieldType::DateTime) << "" << "" << QVariant(QDateTime(QDate(2026, 3, 9), QTime(0, 0)))
                                      << "09/03/2026";
    QTest::newRow("date with time") << int(FieldType::DateTime) << "" << "" << QVariant(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)))
                                    << "09/03/2026 14:05:07";
}

void TestQuery::displayText()
{
    QFETCH(int, type);
    QFETCH(QString, format);
    QFETCH(QString, mask);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    MemoryTable m;
    // Size 20 gives the masked strings room.
    m.addField(QStringLiteral("F"), FieldType(type), 20);
    m.fieldSettings(QStringLiteral("F")).displayFormat = format;
    m.fieldSettings(QStringLiteral("F")).editMask = mask;
    m.open();
    m.append();
    m.setValue(QStringLiteral("F"), value);
    m.post();
    QCOMPARE(m.field(QStringLiteral("F")).displayText(), expected);
}

void TestQuery::unreachableDatabaseGivesClientMessage_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    // A missing file must be named in the message; the prefix points to port 9 on the loopback
    // host, and then the host must be named.
    QTest::newRow("missing file") << ".missing" << "" << ".missing";
    // Port 9 (discard) has no Firebird server on a test machine: refused at once.
    QTest::newRow("no server answers") << "" << "127.0.0.1/9:" << "127.0.0.1";
}

void TestQuery::unreachableDatabaseGivesClientMessage()
{
    QFETCH(QString, suffix);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    TestDatabase t;
    Database db;
    // .missing is appended to the working database's connection string, or the prefix put before
    // its file path.
    db.setConnectionString(prefix.isEmpty() ? t.connectionString() + suffix : prefix + t.file());
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select * from KIT"));
    QElapsedTimer clock;
    clock.start();
    try {
        q.open();
        QFAIL("opened a database that cannot be reached");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY(!e.codes().isEmpty());
    }
    // Failing must take under ten seconds and leave the database closed and the transaction
    // inactive.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!db.isOpen());
    QVERIFY(!tr.isActive());
    QVERIFY(!QFile::exists(t.file() + QStringLiteral(".missing")));  // never created on its own
}

// On the test server SYSDBA holds a password of its own: the program's own pair
// is refused there as a wrong password is, in words that say where the right
// ones go.
void TestQuery::wrongPasswordRefusedByServer_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("the program's own") << Paths::databaseUser() << Paths::databasePassword();
    QTest::newRow("the shop's user, a wrong password") << TestDatabase::user() << QStringLiteral("errada");
}

void TestQuery::wrongPasswordRefusedByServer()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    if (TestDatabase::server().isEmpty() || TestDatabase::user() == Paths::databaseUser())
        QSKIP("the embedded engine does not check passwords; the test server has a user of the shop's own");
    TestDatabase t;
    Database db;
    db.setConnectionString(t.connectionString());
    db.setCredentials(user, password);
    try {
        db.open();
        QFAIL("the server accepted a wrong password");
    } catch (const DbError &e) {
        QVERIFY2(e.hasCode(335544472), qPrintable(e.message()));  // isc_login
        // A refused login is also classed as unreachable, beside its own code.
        QVERIFY(e.isUnreachable());
        // The message names the connection string, the user and where the right credentials
        // belong, in that order.
        QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível abrir o banco de dados %1: o servidor recusou o usuário "
                                                       "%2 com a senha dada. O usuário e a senha do banco de dados são os das "
                                                       "chaves usuario e senha da seção [banco] de %3.")
                                            .arg(t.connectionString(), user, Paths::configFileShown())),
                 qPrintable(e.message()));
    }
}

void TestQuery::secondProcessOnEmbeddedFileGetsEngineMessage()
{
    if (!TestDatabase::server().isEmpty())
        QSKIP("a server shares the file between its clients");
    TestDatabase t;
    QProcess other;  // another program holding the same file
    // isql-fb opens the same file with the embedded engine from another process.
    other.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), t.file()});
    QVERIFY(other.waitForStarted());
    other.write("select count(*) from KIT;\n");
    // Waiting for its answer makes sure isql holds the file before this process tries to open it.
    QVERIFY(other.waitForReadyRead(10000));
    try {
        t.db().open();
        QFAIL("two programs opened one embedded file");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("engine instance")), qPrintable(e.message()));
    }
    // Quitting and closing its input let isql exit and release the file.
    other.write("quit;\n");
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(10000));
    t.db().open();  // free again once the other program has gone
    QVERIFY(t.db().isOpen());
}

void TestQuery::namesSortAsPeopleExpect()
{
    TestDatabase t;
    // Inserted out of order. A plain UTF-8 byte order would put ÁLVARO and ÉRICA after ZÉ, as
    // their first bytes lie above those of ASCII letters; the expected order keeps them with A and
    // E.
    const QStringList names{QStringLiteral("ZÉ"), QStringLiteral("ÁLVARO"), QStringLiteral("ALICE"),
                            QStringLiteral("ÉRICA"), QStringLiteral("BRUNO")};
    QStringList inserts;
    for (int i = 0; i < names.size(); ++i)
        inserts << QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (%1, '%2')").arg(i + 1).arg(names[i]);
    t.execute(inserts);
    Query q(&t.db(), &t.tr());
    q.setSql(QStringLiteral("SELECT * FROM FORNECEDOR ORDER BY FOR_NOME"));
    q.open();
    QStringList order;
    for (q.first(); !q.eof(); q.next())
        order << q.field(QStringLiteral("FOR_NOME")).asString();
    QCOMPARE(order, (QStringList{QStringLiteral("ALICE"), QStringLiteral("ÁLVARO"), QStringLiteral("BRUNO"),
                                 QStringLiteral("ÉRICA"), QStringLiteral("ZÉ")}));
    // upper() must also convert the accented letters.
    q.setSql(QStringLiteral("select upper('ação') as u from rdb$database"));
    q.open();
    QCOMPARE(q.value(QStringLiteral("u")).toString(), QStringLiteral("AÇÃO"));
}

void TestQuery::statementsFollowTheDatabaseDialect()
{
    if (!TestDatabase::server().isEmpty())
        QSKIP("the older database is made locally");
    // A database of dialect 3, as an older installation could have restored.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("OLD.FDB"));
    QProcess isql;
    // isql creates the file in dialect 3 from a script on its input; its error output explains a
    // failure in the check below.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-sql_dialect"), QStringLiteral("3")});
    QVERIFY(isql.waitForStarted());
    isql.write(QStringLiteral("create database '%1' user 'SYSDBA' default character set UTF8;\nquit;\n").arg(file).toUtf8());
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(30000));
    QVERIFY2(QFile::exists(file), isql.readAllStandardError().constData());

    TestDatabase current;
    // The working database is dialect 1, where 7/2 gives 3.5; in dialect 3 dividing integers
    // truncates, giving 3.
    for (const auto &[connection, dialect, half] :
         {std::tuple{current.connectionString(), 1, 3.5}, std::tuple{file, 3, 3.0}}) {
        Database db;
        db.setConnectionString(connection);
        db.setCredentials(TestDatabase::user(), TestDatabase::password());
        Transaction tr(&db);
        Query q(&db, &tr);
        q.setSql(QStringLiteral("select 7/2 as r from rdb$database"));
        q.open();
        // The dialect is read from the database once a query has opened it.
        QCOMPARE(db.dialect(), dialect);
        QCOMPARE(q.value(QStringLiteral("r")).toDouble(), half);
        q.close();
        tr.commit();
    }
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
