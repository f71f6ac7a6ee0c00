/*
 * Tests WriteBatch, which collects statements with named parameters and an optional check, then
 * runs them in order on a database and transaction. add returns each step's index, counted from 0.
 * run returns nothing when every step passes, returns the index of the step whose check failed, or
 * throws DbError for an engine error; the tests expect the batch emptied after a success, a stop
 * and an error. Each test starts from a new LOTE table holding only row 2. Results are read either
 * in the batch's own transaction through ids, or from another connection after a commit, which
 * shows run itself commits nothing.
 */
#include "DbError.h"
#include "Query.h"
#include "TestDatabase.h"
#include "WriteBatch.h"

#include <QtTest>

using Rows = QList<QVariantList>;
using Check = WriteBatch::Check;

// Statements written together: through the server as EXECUTE BLOCKs, on the
// embedded engine one by one; the same rows and the same stops either way.
class TestWriteBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void valuesArriveAsGiven_data();
    void valuesArriveAsGiven();
    void failedCheckStopsTheBatch_data();
    void failedCheckStopsTheBatch();
    void textAddedAgainUnderACheckIsChecked();
    void rowHeldByAnotherTransactionStops();
    void firstRowHeldForAMomentIsWaitedFor_data();
    void firstRowHeldForAMomentIsWaitedFor();
    void engineErrorIsTheStatementsOwn();
    void thousandsOfRowsInOrder();
    void numbersOfARunArriveExactly_data();
    void numbersOfARunArriveExactly();
    void checkInARunStopsAtItsRow_data();
    void checkInARunStopsAtItsRow();

private:
    Rows ids(const QString &column = QStringLiteral("ID")) const;  // a column of every row, in the batch's transaction
    // init recreates this and cleanup drops it, so every test function, and every data row of one,
    // starts from the same single-row table.
    std::unique_ptr<TestDatabase> m_db;
};

void TestWriteBatch::initTestCase()
{
    // Skips the whole case only when a server run is asked for but no server is known; otherwise
    // the tests run on whichever engine TestDatabase opens.
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
}

void TestWriteBatch::init()
{
    m_db = std::make_unique<TestDatabase>();
    // The columns cover the kinds of value the data rows use: integer, double, date, and two
    // texts, with CODIGO keeping leading zeros as text.
    m_db->execute(QStringLiteral("create table LOTE (ID integer not null primary key, INTEIRO integer, VALOR double precision, "
                                 "QUANDO date, TEXTO varchar(40), CODIGO varchar(13))"));
    // Row 2 is the target of the update steps and checks; its INTEIRO of 20 is what the
    // other-connection checks expect to find unchanged.
    m_db->execute(QStringLiteral("insert into LOTE (ID, INTEIRO, CODIGO) values (2, 20, '0002')"));
}

void TestWriteBatch::cleanup() { m_db.reset(); }

Rows TestWriteBatch::ids(const QString &column) const
{
    // Reads in the batch's own transaction, so it sees the batch's uncommitted writes, which
    // another connection would not.
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(QStringLiteral("select %1 from LOTE order by ID").arg(column));
    q.open();
    q.fetchAll();
    Rows rows;
    for (int r = 0; r < q.rowCount(); ++r)
        rows << QVariantList{q.value(r, 0)};
    return rows;
}

// Each row gives the value to bind and the value expected back; they differ where the column
// changes the kind, as with a date or a long long.
void TestWriteBatch::valuesArriveAsGiven_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("integer") << "INTEIRO" << QVariant(-2147483647) << QVariant(-2147483647);
    // A qlonglong that fits in 32 bits goes into the integer column and reads back as the int 77.
    QTest::newRow("integer from a long long") << "INTEIRO" << QVariant(qlonglong(77)) << QVariant(77);
    QTest::newRow("double") << "VALOR" << QVariant(7.333) << QVariant(7.333);
    // 2 to the 40th, given as a qlonglong into a double column, reads back as the double
    // 1099511627776.
    QTest::newRow("large whole number") << "VALOR" << QVariant(qlonglong(1) << 40) << QVariant(double(qlonglong(1) << 40));
    QTest::newRow("date and time") << "QUANDO" << QVariant(QDateTime(QDate(2026, 12, 1), QTime(13, 45, 10, 250)))
                                   << QVariant(QDateTime(QDate(2026, 12, 1), QTime(13, 45, 10, 250)));
    // A QDate read back from QUANDO comes as a QDateTime at midnight, just as the date-and-time
    // row keeps its time down to the milliseconds.
    QTest::newRow("date") << "QUANDO" << QVariant(QDate(1999, 2, 28)) << QVariant(QDateTime(QDate(1999, 2, 28), QTime(0, 0)));
    QTest::newRow("accents") << "TEXTO" << QVariant(QStringLiteral("ANEL ÁGUA-MARINHA Ç ÕES ü")) << QVariant(QStringLiteral("ANEL ÁGUA-MARINHA Ç ÕES ü"));
    // A quote, a colon and a semicolon would break a statement built by pasting values in, or be
    // read as a parameter name; here they are stored unchanged.
    QTest::newRow("quote and colon") << "TEXTO" << QVariant(QStringLiteral("it's :no; end")) << QVariant(QStringLiteral("it's :no; end"));
    // Empty text stays empty and is not turned into null.
    QTest::newRow("empty text") << "TEXTO" << QVariant(QString(QStringLiteral(""))) << QVariant(QString(QStringLiteral("")));
    QTest::newRow("barcode with leading zeros") << "CODIGO" << QVariant(QStringLiteral("0007")) << QVariant(QStringLiteral("0007"));
    QTest::newRow("null") << "TEXTO" << QVariant() << QVariant();
}

// Each value reaches its column as a parameter, in the same statement as
// other rows whose values of that column differ in kind or are null.
void TestWriteBatch::valuesArriveAsGiven()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    WriteBatch batch(&m_db->db(), &m_db->tr());
    const QString insert = QStringLiteral("insert into LOTE (ID, %1) values (:id, :v)").arg(column);
    batch.add(insert, {{QStringLiteral("id"), 10}, {QStringLiteral("v"), value}});
    // The key is given as ID against :id in the text, and the row 11 expected below shows the name
    // is matched regardless of case; v is left out, so the column is null for this row.
    batch.add(insert, {{QStringLiteral("ID"), 11}});
    batch.add(QStringLiteral("update LOTE set %1 = :v where ID = :id").arg(column), {{QStringLiteral("id"), 2}, {QStringLiteral("v"), value}});
    // No value means no check stopped the batch; the batch holds no steps afterwards.
    QCOMPARE(batch.run(), std::nullopt);
    QCOMPARE(batch.size(), 0);
    // Committed so that another connection can read the rows.
    m_db->tr().commit();
    QCOMPARE(m_db->rowsFromOtherConnection(QStringLiteral("select ID, %1 from LOTE order by ID").arg(column)),
             (Rows{{2, stored}, {10, stored}, {11, QVariant()}}));
}

// Each row puts a different step 1 between the inserts of IDs 1 and 3. The check kind is carried
// as an int and cast back to Check in the test.
void TestWriteBatch::failedCheckStopsTheBatch_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("check");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<Rows>("after");  // the rows in the transaction afterwards
    QTest::addColumn<Rows>("inteiro");  // and their INTEIRO

    // stopped holds the step-0 row 1 and fixture row 2; ran adds row 3 from step 2. The INTEIRO
    // lists run in ID order, with null for the rows the batch inserted.
    const Rows stopped{{1}, {2}};
    const Rows ran{{1}, {2}, {3}};
    const Rows untouched{{QVariant()}, {20}};
    const Rows untouchedAndLast{{QVariant()}, {20}, {QVariant()}};
    // The update of row 2 changes exactly one row, so OneRow passes, the batch runs to the end,
    // and row 2's INTEIRO becomes 0.
    QTest::newRow("one row changed") << "update LOTE set INTEIRO = 0 where ID = :v" << int(Check::OneRow) << QVariant(2) << false << ran
                                     << Rows{{QVariant()}, {0}, {QVariant()}};
    // ID 9 does not exist, so no row changes and OneRow stops the batch at step 1.
    QTest::newRow("no row changed") << "update LOTE set INTEIRO = 0 where ID = :v" << int(Check::OneRow) << QVariant(9) << true << stopped
                                    << untouched;
    // The statement checked stands, for the caller to roll back.
    QTest::newRow("two rows changed") << "update LOTE set INTEIRO = 0 where ID <= :v" << int(Check::OneRow) << QVariant(2) << true << stopped
                                      << Rows{{0}, {0}};
    // The free key 4 passes NoConflict; it is inserted before row 3, but ids orders by ID.
    QTest::newRow("key free") << "insert into LOTE (ID) values (:v)" << int(Check::NoConflict) << QVariant(4) << false << Rows{{1}, {2}, {3}, {4}}
                              << Rows{{QVariant()}, {20}, {QVariant()}, {QVariant()}};
    // Key 2 is already taken by the fixture row, so the insert conflicts and run returns 1 instead
    // of throwing.
    QTest::newRow("key taken") << "insert into LOTE (ID) values (:v)" << int(Check::NoConflict) << QVariant(2) << true << stopped << untouched;
    // A Holds step is a condition, not a statement; ID 1 exists only because step 0 of the same
    // batch inserted it.
    QTest::newRow("condition true, the earlier row seen") << "exists (select 1 from LOTE where ID = :v)" << int(Check::Holds) << QVariant(1)
                                                          << false << ran << untouchedAndLast;
    // The count is 2 at that point (rows 1 and 2), not 5, so the condition is false.
    QTest::newRow("condition false") << "(select count(*) from LOTE) = :v" << int(Check::Holds) << QVariant(5) << true << stopped << untouched;
    // With a null :v the comparison is unknown, and unknown stops the batch just as false does.
    QTest::newRow("condition unknown") << ":v = 1" << int(Check::Holds) << QVariant() << true << stopped << untouched;
    // The same update of the missing row 9, unchecked, changes nothing and lets the batch run on.
    QTest::newRow("no check") << "update LOTE set INTEIRO = 0 where ID = :v" << int(Check::None) << QVariant(9) << false << ran
                              << untouchedAndLast;
}

// The step checked stops the batch when its check fails: what ran before it
// stays in the transaction, nothing after it runs, and nothing is committed.
void TestWriteBatch::failedCheckStopsTheBatch()
{
    QFETCH(QString, sql);
    QFETCH(int, check);
    QFETCH(QVariant, value);
    QFETCH(bool, stops);
    QFETCH(Rows, after);
    QFETCH(Rows, inteiro);
    WriteBatch batch(&m_db->db(), &m_db->tr());
    const QString insert = QStringLiteral("insert into LOTE (ID) values (:id)");
    QCOMPARE(batch.add(insert, {{QStringLiteral("id"), 1}}), 0);
    // The check kind is the third argument; the returned index is the number run reports when this
    // step stops the batch.
    QCOMPARE(batch.add(sql, {{QStringLiteral("v"), value}}, Check(check)), 1);
    QCOMPARE(batch.add(insert, {{QStringLiteral("id"), 3}}), 2);
    QCOMPARE(batch.run(), stops ? std::optional<int>(1) : std::nullopt);
    QCOMPARE(ids(), after);
    QCOMPARE(ids(QStringLiteral("INTEIRO")), inteiro);
    // Another connection sees 20 for row 2 in every case, even where a step changed it, so run
    // commits nothing.
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select INTEIRO from LOTE where ID = 2")), QVariant(20));
}

// A text added again under another check is a statement of its own: the
// check asked for holds, even right after the same text unchecked.
void TestWriteBatch::textAddedAgainUnderACheckIsChecked()
{
    WriteBatch batch(&m_db->db(), &m_db->tr());
    const QString update = QStringLiteral("update LOTE set INTEIRO = 0 where ID = :v");
    // The unchecked update of the missing row 9 changes nothing and passes; the same text under
    // OneRow becomes step 1 and stops there.
    batch.add(update, {{QStringLiteral("v"), 9}});
    QCOMPARE(batch.add(update, {{QStringLiteral("v"), 9}}, Check::OneRow), 1);
    batch.add(update, {{QStringLiteral("v"), 2}});
    QCOMPARE(batch.run(), std::optional<int>(1));
    // Row 2 keeps 20, because the stop came before step 2 could set it to 0.
    QCOMPARE(ids(QStringLiteral("INTEIRO")), (Rows{{20}}));
}

// A row another transaction holds stops a statement checked for conflicts at
// once (no wait), and it is undone.
void TestWriteBatch::rowHeldByAnotherTransactionStops()
{
    // A second connection whose uncommitted update holds row 2 until otherTr ends.
    auto other = m_db->openOtherConnection();
    Transaction otherTr(other.get());
    Query held(other.get(), &otherTr);
    held.setSql(QStringLiteral("update LOTE set INTEIRO = 21 where ID = 2"));
    held.exec();

    WriteBatch batch(&m_db->db(), &m_db->tr());
    batch.add(QStringLiteral("insert into LOTE (ID) values (1)"));
    // NoConflict on the held row stops at step 1 without throwing: row 1 from step 0 stays, and
    // row 3 is never inserted.
    batch.add(QStringLiteral("update LOTE set INTEIRO = 22 where ID = 2"), {}, Check::NoConflict);
    batch.add(QStringLiteral("insert into LOTE (ID) values (3)"));
    QCOMPARE(batch.run(), std::optional<int>(1));
    QCOMPARE(ids(), (Rows{{1}, {2}}));
    // Unchecked, the conflict is the engine's error.
    batch.add(QStringLiteral("update LOTE set INTEIRO = 22 where ID = 2"));
    try {
        batch.run();
        QFAIL("the held row was written");
    } catch (const DbError &e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
    }
    // The other hold is released before this transaction commits; the committed row 2 still reads
    // 20, so neither 21 nor 22 reached it.
    otherTr.rollback();
    m_db->tr().commit();
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select INTEIRO from LOTE where ID = 2")), QVariant(20));
}

void TestWriteBatch::firstRowHeldForAMomentIsWaitedFor_data()
{
    QTest::addColumn<int>("releasedAfterMs");  // negative: held throughout
    QTest::addColumn<int>("patienceMs");
    // Released by a rollback at 300 ms, well inside 2000 ms of patience.
    QTest::newRow("let go within the patience") << 300 << 2000;
    // Never released while the batch runs, which gives up after 400 ms.
    QTest::newRow("held beyond it") << -1 << 400;
}

// The other transaction's hold on the first step's row ends as it commits or
// rolls back: the batch waits for that, or gives up, having written nothing.
void TestWriteBatch::firstRowHeldForAMomentIsWaitedFor()
{
    QFETCH(int, releasedAfterMs);
    QFETCH(int, patienceMs);
    auto other = m_db->openOtherConnection();
    Transaction otherTr(other.get());
    Query held(other.get(), &otherTr);
    held.setSql(QStringLiteral("update LOTE set INTEIRO = 21 where ID = 2"));
    held.exec();
    if (releasedAfterMs >= 0)
        QTimer::singleShot(releasedAfterMs, &otherTr, &Transaction::rollback);

    WriteBatch batch(&m_db->db(), &m_db->tr());
    batch.add(QStringLiteral("update LOTE set INTEIRO = 22 where ID = 2"), {}, Check::NoConflict);
    batch.add(QStringLiteral("insert into LOTE (ID) values (3)"));
    QElapsedTimer clock;
    clock.start();
    const std::optional<int> stopped = batch.run(QDeadlineTimer(patienceMs));
    const qint64 waited = clock.elapsed();
    if (releasedAfterMs >= 0) {
        QCOMPARE(stopped, std::nullopt);
        // Waited at least until the release and less than the patience, for example 300 ≤ waited <
        // 2000.
        QVERIFY2(waited >= releasedAfterMs && waited < patienceMs, qPrintable(QString::number(waited)));
        QCOMPARE(ids(), (Rows{{2}, {3}}));
        QCOMPARE(ids(QStringLiteral("INTEIRO")), (Rows{{22}, {QVariant()}}));
    } else {
        // Gives up at step 0, the update of the held row, and reports it as a stop rather than an
        // error.
        QCOMPARE(stopped, std::optional<int>(0));
        QVERIFY2(waited >= patienceMs, qPrintable(QString::number(waited)));
        // Row 3 is absent: the stop came at the first step, so nothing was written.
        QCOMPARE(ids(), (Rows{{2}}));
        // The other transaction lets go only here, after the batch has given up.
        otherTr.rollback();
    }
    QCOMPARE(batch.size(), 0);
}

// An error of the engine is the statement's own, with its codes and the
// values in its text; nothing after it runs, the batch is empty again, and
// the caller rolls back.
void TestWriteBatch::engineErrorIsTheStatementsOwn()
{
    // Only kit 1 exists, so the supply for kit 7 in step 1 breaks the foreign key.
    m_db->execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA')"));
    WriteBatch batch(&m_db->db(), &m_db->tr());
    batch.add(QStringLiteral("insert into LOTE (ID) values (1)"));
    batch.add(QStringLiteral("insert into ABASTECER (ABA_CODIGO, KIT_CODIGO) values (:a, :k)"), {{QStringLiteral("a"), 1}, {QStringLiteral("k"), 7}});
    batch.add(QStringLiteral("insert into LOTE (ID) values (3)"));
    try {
        batch.run();
        QFAIL("a supply of a kit that does not exist was written");
    } catch (const DbError &e) {
        // The error is classed as a foreign-key violation, and its message quotes the value 7
        // taken from the statement's parameters.
        QVERIFY2(e.isForeignKeyViolation(), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível gravar porque o cadastro da maleta de código 7 não existe mais")),
                 qPrintable(e.message()));
    }
    QCOMPARE(batch.size(), 0);
    // Step 2 never ran, so row 3 is absent, while row 1 from step 0 stays until the rollback
    // below.
    QVERIFY(!ids().contains(QVariantList{3}));
    m_db->tr().rollback();
    // The rollback removes the row 1 written by step 0, leaving only the fixture row.
    QCOMPARE(ids(), (Rows{{2}}));
}

// Many rows, of several statements and checks, more than one block holds.
void TestWriteBatch::thousandsOfRowsInOrder()
{
    // 3000 inserts, each followed by a checked update, plus the closing Holds make 6001 steps.
    constexpr int kRows = 3000;
    WriteBatch batch(&m_db->db(), &m_db->tr());
    for (int i = 0; i < kRows; ++i) {
        batch.add(QStringLiteral("insert into LOTE (ID, INTEIRO, VALOR, TEXTO) values (:id, :i, :r, :t)"),
                  {{QStringLiteral("id"), 100 + i},
                   {QStringLiteral("i"), i},
                   {QStringLiteral("r"), i % 3 ? QVariant(i / 4.0) : QVariant()},
                   {QStringLiteral("t"), QStringLiteral("LINHA %1 — ÇÃO").arg(i)}});
        // Each update touches exactly the row inserted just before it, so every OneRow check
        // passes and INTEIRO ends as i + 1.
        batch.add(QStringLiteral("update LOTE set INTEIRO = INTEIRO + 1 where ID = :id"), {{QStringLiteral("id"), 100 + i}}, Check::OneRow);
    }
    // The 3000 new rows plus fixture row 2 make 3001 rows when this final check runs.
    batch.add(QStringLiteral("(select count(*) from LOTE) = :n"), {{QStringLiteral("n"), kRows + 1}}, Check::Holds);
    QCOMPARE(batch.run(), std::nullopt);
    m_db->tr().commit();
    // The sum of i + 1 for i from 0 to 2999 is 3000·3001/2 = 4501500; the non-null VALOR count is
    // 3000 − 1000 = 2000. The text check sums the engine's char_length against QString::size of
    // the same texts.
    QCOMPARE(m_db->rowsFromOtherConnection(QStringLiteral("select count(*), sum(INTEIRO), sum(VALOR), count(VALOR), "
                                                          "sum(char_length(TEXTO)) from LOTE where ID >= 100")),
             (Rows{{kRows, kRows * (kRows + 1) / 2, [] {
                        double sum = 0;
                        for (int i = 0; i < kRows; ++i)
                            sum += i % 3 ? i / 4.0 : 0;
                        return sum;
                    }(),
                    kRows - kRows / 3, [] {
                        int chars = 0;
                        for (int i = 0; i < kRows; ++i)
                            chars += int(QStringLiteral("LINHA %1 — ÇÃO").arg(i).size());
                        return chars;
                    }()}}));
}

void TestWriteBatch::numbersOfARunArriveExactly_data()
{
    QTest::addColumn<QVariantList>("values");

    // Prices with short decimal forms, including zero and a negative.
    QTest::newRow("prices") << QVariantList{19.9, 0.1, 12.5, 1234.567, -0.05, 99999999.99, 0.0, 7.0};
    // Whole numbers that a double holds exactly, up to 2 to the 52nd.
    QTest::newRow("whole numbers as doubles") << QVariantList{1.0, -3.0, 1e14, double(qlonglong(1) << 52)};
    QTest::newRow("with nulls and integers") << QVariantList{QVariant(), 2.25, QVariant(7), QVariant(), qlonglong(-40)};
    // No short decimal form: the whole run goes as each value's own parameter.
    QTest::newRow("a third among prices") << QVariantList{19.9, 1.0 / 3.0, 0.7};
    // Negative zero must come back with its sign bit, which only the bytewise comparison below can
    // see.
    QTest::newRow("tiny, huge and negative zero") << QVariantList{1e-7, 1e300, -0.0, 2.5};
    // 32-bit integers at both ends of the range go into the double column, with a null among them.
    QTest::newRow("integers only") << QVariantList{0, -2147483647, 2147483647, QVariant(), 5};
}

// Rows of numbers of one statement travel together: each arrives as the very
// number given, to the last bit of a double, in its row.
void TestWriteBatch::numbersOfARunArriveExactly()
{
    QFETCH(QVariantList, values);
    constexpr int kCopies = 300;  // more than one packed parameter holds
    WriteBatch batch(&m_db->db(), &m_db->tr());
    for (int copy = 0; copy < kCopies; ++copy) {
        for (int i = 0; i < values.size(); ++i)
            batch.add(QStringLiteral("insert into LOTE (ID, VALOR) values (:id, :v)"),
                      {{QStringLiteral("id"), 100 + copy * values.size() + i}, {QStringLiteral("v"), values[i]}});
    }
    QCOMPARE(batch.run(), std::nullopt);
    m_db->tr().commit();
    const Rows stored = m_db->rowsFromOtherConnection(QStringLiteral("select ID, VALOR from LOTE where ID >= 100 order by ID"));
    QCOMPARE(stored.size(), kCopies * values.size());
    for (int r = 0; r < stored.size(); ++r) {
        // Ordering by ID puts stored row r back at list entry r mod n.
        const QVariant &given = values[r % values.size()];
        const QVariant &back = stored[r][1];
        QCOMPARE(back.isNull(), given.isNull());
        if (given.isNull())
            continue;
        const double expected = given.toDouble();
        const double got = back.toDouble();
        // Compares bytes rather than using ==, so -0.0 stored as 0.0, or a change in the last bit,
        // fails.
        QVERIFY2(std::memcmp(&expected, &got, sizeof got) == 0,
                 qPrintable(QStringLiteral("row %1: %2 stored as %3").arg(r).arg(expected, 0, 'g', 17).arg(got, 0, 'g', 17)));
    }
}

void TestWriteBatch::checkInARunStopsAtItsRow_data()
{
    QTest::addColumn<int>("missing");  // the row of the run with nothing to update
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("middle") << 1234;
    // 2999 is the last row of the run.
    QTest::newRow("last") << 2999;
}

// In a run of updates each checked for its one row, the row missing stops the
// batch at its own step: the rows before it are written, none after it.
void TestWriteBatch::checkInARunStopsAtItsRow()
{
    QFETCH(int, missing);
    constexpr int kRows = 3000;
    // 60 x 50 rows: a recursive query goes at most 1,024 deep.
    m_db->execute(QStringLiteral("insert into LOTE (ID, INTEIRO) "
                                 "with recursive a as (select 0 n from RDB$DATABASE union all select n + 1 from a where n < 59), "
                                 "b as (select 0 m from RDB$DATABASE union all select m + 1 from b where m < 49) "
                                 "select 100 + n * 50 + m, 0 from a cross join b where n * 50 + m <> %1")
                      .arg(missing));
    WriteBatch batch(&m_db->db(), &m_db->tr());
    // Step 0 is unchecked, so the checked update for row i is step 1 + i.
    batch.add(QStringLiteral("update LOTE set INTEIRO = 1 where ID = 2"));
    for (int i = 0; i < kRows; ++i)
        batch.add(QStringLiteral("update LOTE set INTEIRO = :n where ID = :id"), {{QStringLiteral("id"), 100 + i}, {QStringLiteral("n"), i + 1}},
                  Check::OneRow);
    // The missing row is i = missing, so the stop lands at step 1 + missing; the middle case stops
    // at 1235.
    QCOMPARE(batch.run(), std::optional<int>(1 + missing));
    Query q(&m_db->db(), &m_db->tr());
    // coalesce turns the null sum and max of no rows into 0, for the case where the very first row
    // is missing.
    q.setSql(QStringLiteral("select count(*), coalesce(sum(INTEIRO), 0), coalesce(max(ID), 0) from LOTE where INTEIRO > 0 and ID >= 100"));
    q.open();
    // Only the rows before the missing one were written, with INTEIRO 1 to missing; for missing 2
    // that is 2 rows, sum 3 and highest ID 101.
    QCOMPARE(q.value(0, 0).toInt(), missing);
    QCOMPARE(q.value(0, 1).toLongLong(), qlonglong(missing) * (missing + 1) / 2);
    QCOMPARE(q.value(0, 2).toInt(), missing > 0 ? 100 + missing - 1 : 0);
}

QTEST_MAIN(TestWriteBatch)
#include "tst_writebatch.moc"
