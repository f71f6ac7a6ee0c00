/*
 * Checks Commission's arithmetic and storage directly on the database classes, without any window.
 * Amounts are Currency values counted in ticks of ten-thousandths, and percentages are ints in
 * hundredths of a percent, so rounding and parsing are checked as whole numbers against fixed
 * expected cents. The storage tests write through Query and WriteBatch inside a TestDatabase
 * transaction and read the result back through another connection. The last test builds an earlier
 * database with Schema::createTables and watches Schema::upgrade add the references only once no
 * other connection holds uncommitted kit rows.
 */
#include "Commission.h"
#include "Database.h"
#include "DbError.h"
#include "Paths.h"
#include "Query.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Transaction.h"
#include "WriteBatch.h"

#include <QTemporaryDir>
#include <QtTest>

using Rows = QList<QVariantList>;

// The seller's commission: its arithmetic, its two tables and how a database
// of an earlier version gets them.
class TestCommission : public QObject
{
    Q_OBJECT

private slots:
    // Prepares the Firebird environment once, before any test runs.
    void initTestCase() { Paths::prepareFirebirdEnvironment(); }
    void rounding_data();
    void rounding();
    void percentages_data();
    void percentages();
    void keptAndBookedInTheCallersTransaction();
    void earlierDatabaseGetsTheTablesThenTheirReferences();
};

void TestCommission::rounding_data()
{
    QTest::addColumn<qint64>("totalTicks");  // ten-thousandths, as the settlement adds them up
    QTest::addColumn<int>("hundredths");     // of a percent
    QTest::addColumn<qint64>("cents");
    // The returned ticks must equal the expected cents × 100: 10% of 1,000,000 ticks (100.00) is
    // 100,000 ticks, or 1000 cents.
    QTest::newRow("10% of 100.00") << qint64(1000000) << 1000 << qint64(1000);
    QTest::newRow("half a cent rounds up: 5% of 0.10") << qint64(1000) << 500 << qint64(1);
    QTest::newRow("just under half a cent: 4.99% of 0.10") << qint64(1000) << 499 << qint64(0);
    QTest::newRow("12.5% of 0.04 is half a cent") << qint64(400) << 1250 << qint64(1);
    // 1.15 × 50 / 100 in binary floating point is 0.57499999999999996: to the cent 0.57.
    QTest::newRow("50% of 1.15 is 0.575: 0.58") << qint64(11500) << 5000 << qint64(58);
    QTest::newRow("half a cent at 0.01%: 50.00") << qint64(500000) << 1 << qint64(1);
    // 121.166 × 10% = 12.1166, which rounds to 12.12.
    QTest::newRow("a total with four decimals: 10% of 121.166") << qint64(1211660) << 1000 << qint64(1212);
    QTest::newRow("33.33% of 2.50 is 0.83325") << qint64(25000) << 3333 << qint64(83);
    QTest::newRow("100% of 12.3456") << qint64(123456) << 10000 << qint64(1235);
    QTest::newRow("0% of 999.99") << qint64(9999900) << 0 << qint64(0);
    QTest::newRow("nothing sold") << qint64(0) << 1000 << qint64(0);
    // 9,999,999.99 × 0.9999 = 9,998,999.990001, which is 999,899,999 cents.
    QTest::newRow("99.99% of 9,999,999.99") << qint64(99999999900) << 9999 << qint64(999899999);
    // −0.10 at 5% is −0.005, and that half cent goes to −1, away from zero.
    QTest::newRow("a total below zero rounds away from zero") << qint64(-1000) << 500 << qint64(-1);
}

void TestCommission::rounding()
{
    QFETCH(qint64, totalTicks);
    QFETCH(int, hundredths);
    QFETCH(qint64, cents);
    // Comparing ticks against cents × 100 also fails any result that does not land on a whole
    // cent.
    QCOMPARE(Commission::of(Currency::fromTicks(totalTicks), hundredths).ticks(), cents * 100);
}

void TestCommission::percentages_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<int>("hundredths");  // -1: refused
    QTest::addColumn<QString>("printed");
    QTest::newRow("none") << 0.0 << 0 << "0";
    QTest::newRow("whole") << 10.0 << 1000 << "10";
    QTest::newRow("one decimal") << 12.5 << 1250 << "12,5";
    QTest::newRow("two decimals") << 7.25 << 725 << "7,25";
    QTest::newRow("the least") << 0.01 << 1 << "0,01";
    // 33.33 has no exact double, yet it still reads as 3333.
    QTest::newRow("not exact in binary") << 33.33 << 3333 << "33,33";
    QTest::newRow("all of it") << 100.0 << 10000 << "100";
    // Each refused value comes back empty, and its printed text is not checked.
    QTest::newRow("three decimals") << 12.345 << -1 << "";
    QTest::newRow("below zero") << -0.01 << -1 << "";
    QTest::newRow("above 100") << 100.01 << -1 << "";
}

void TestCommission::percentages()
{
    QFETCH(double, typed);
    QFETCH(int, hundredths);
    QFETCH(QString, printed);
    const std::optional<int> read = Commission::hundredths(typed);
    // A refused value has no result, and value_or shows it as −1.
    QCOMPARE(read.value_or(-1), hundredths);
    // percentText prints with a decimal comma and no trailing zeros: 1250 gives "12,5" and 1000
    // gives "10".
    if (read)
        QCOMPARE(Commission::percentText(*read), printed);
}

// A kit's percentage is given, changed and taken away; a sale's commission is
// written in the transaction of the sale, and goes with it when it is undone.
void TestCommission::keptAndBookedInTheCallersTransaction()
{
    TestDatabase t;
    t.execute({QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA ANA')"),
               QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'MALETA BIA')")});
    Query q(&t.db(), &t.tr());
    // Setting a kit that already has a percentage replaces it, and nullopt removes the row, so
    // after these four calls only kit 1 with 33.33 remains.
    Commission::setForKit(q, 1, 1250);
    Commission::setForKit(q, 2, 300);
    Commission::setForKit(q, 1, 3333);
    Commission::setForKit(q, 2, std::nullopt);
    t.tr().commit();
    QCOMPARE(t.rowsFromOtherConnection(QStringLiteral("select KIT_CODIGO, KCO_PERCENTUAL from KIT_COMISSAO")), (Rows{{1, 33.33}}));
    QCOMPARE(Commission::ofKit(q, 1).value_or(-1), 3333);
    QVERIFY(!Commission::ofKit(q, 2));

    // Inserts a sale and, only when its kit has a percentage, books the commission in a WriteBatch
    // on the same transaction; run() returning nullopt means the batch succeeded.
    const auto sale = [&](int code, int kit, qint64 ticks) {
        q.setSql(QStringLiteral("insert into SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO) values (:c, '2024-03-05', :v, :k)"));
        q.setParam(QStringLiteral("c"), code);
        q.setParam(QStringLiteral("v"), double(ticks) / Currency::kScale);
        q.setParam(QStringLiteral("k"), kit);
        q.exec();
        if (const std::optional<int> percent = Commission::ofKit(q, kit)) {
            WriteBatch batch(&t.db(), &t.tr());
            const Commission::Booked booked = Commission::addTo(batch, code, *percent, Currency::fromTicks(ticks));
            QCOMPARE(booked.hundredths, *percent);
            QCOMPARE(batch.run(), std::nullopt);
        }
    };
    sale(1, 1, 25000);  // 33.33% of 2.50
    sale(2, 2, 25000);  // no commission
    t.tr().commit();
    // Sale 3 is rolled back, and its commission goes with it, so ofSale finds nothing for it.
    sale(3, 1, 1000000);
    t.tr().rollback();
    QCOMPARE(t.rowsFromOtherConnection(QStringLiteral("select SAI_CODIGO, SCO_PERCENTUAL, SCO_VALOR from SAIDA_COMISSAO")),
             (Rows{{1, 33.33, 0.83}}));
    const std::optional<Commission::Booked> booked = Commission::ofSale(q, 1);
    QVERIFY(booked);
    QCOMPARE(booked->hundredths, 3333);
    // 33.33% of 2.50 is 0.83325, stored as 0.83, which is 8300 ticks.
    QCOMPARE(booked->value.ticks(), qint64(8300));
    QVERIFY(!Commission::ofSale(q, 2));
    QVERIFY(!Commission::ofSale(q, 3));
}

// The tables come at once; their references wait while another connection
// writes to the tables they refer to, and come at a later upgrade.
void TestCommission::earlierDatabaseGetsTheTablesThenTheirReferences()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ANTIGO.FDB"));
    Database::create(file, Paths::databaseUser(), Paths::databasePassword());
    const auto connect = [&file](Database &db) {
        db.setConnectionString(file);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    };
    Database db;
    connect(db);
    Schema::createTables(db);
    QVERIFY(!Schema::isCurrent(db));

    {
        // A second connection holding an uncommitted KIT insert makes upgrade throw DbError and
        // leaves the schema not current.
        Database other;  // another desktop saving a kit, not committed yet
        connect(other);
        Transaction otherTr(&other);
        Query kits(&other, &otherTr);
        kits.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA ANA')"));
        kits.exec();
        QVERIFY_THROWS_EXCEPTION(DbError, Schema::upgrade(db));
        QVERIFY(!Schema::isCurrent(db));
        QVERIFY(!Schema::upgradeTakesLong(db));  // the word index was built
        // The program works with the tables meanwhile.
        Transaction tr(&db);
        Query q(&db, &tr);
        // Kit 7 does not exist, yet its percentage can be set because the reference is not there
        // yet.
        Commission::setForKit(q, 7, 1000);
        QCOMPARE(Commission::ofKit(q, 7).value_or(-1), 1000);
        tr.rollback();
        // Committing the other transaction lets the next upgrade succeed.
        otherTr.commit();
    }
    Schema::upgrade(db);
    QVERIFY(Schema::isCurrent(db));
    Transaction tr(&db);
    Query q(&db, &tr);
    // A commission refers to its kit or sale, and the kit takes its percentage along.
    QVERIFY_THROWS_EXCEPTION(DbError, Commission::setForKit(q, 7, 1000));
    tr.rollback();
    q.setSql(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (7, 'MALETA')"));
    q.exec();
    Commission::setForKit(q, 7, 1000);
    // Deleting the kit removes its KIT_COMISSAO row as well, leaving a count of 0.
    q.setSql(QStringLiteral("delete from KIT where KIT_CODIGO = 7"));
    q.exec();
    q.setSql(QStringLiteral("select count(*) from KIT_COMISSAO"));
    q.open();
    QCOMPARE(q.value(0, 0).toInt(), 0);
    q.close();
    // No sale 1 exists, so a commission for it is refused.
    q.setSql(QStringLiteral("insert into SAIDA_COMISSAO values (1, 10, 1)"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.exec());
    tr.rollback();
    db.close();
}

QTEST_MAIN(TestCommission)
#include "tst_commission.moc"
