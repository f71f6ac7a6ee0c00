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
    void rowHeldByAnotherTransactionStops();
    void engineErrorIsTheStatementsOwn();
    void thousandsOfRowsInOrder();

private:
    Rows ids() const;  // in the batch's transaction
    std::unique_ptr<TestDatabase> m_db;
};

void TestWriteBatch::initTestCase()
{
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
}

void TestWriteBatch::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->execute(QStringLiteral("create table LOTE (ID integer not null primary key, INTEIRO integer, VALOR double precision, "
                                 "QUANDO date, TEXTO varchar(40), CODIGO varchar(13))"));
    m_db->execute(QStringLiteral("insert into LOTE (ID, INTEIRO, CODIGO) values (2, 20, '0002')"));
}

void TestWriteBatch::cleanup() { m_db.reset(); }

Rows TestWriteBatch::ids() const
{
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(QStringLiteral("select ID from LOTE order by ID"));
    q.open();
    q.fetchAll();
    Rows rows;
    for (int r = 0; r < q.rowCount(); ++r)
        rows << QVariantList{q.value(r, 0)};
    return rows;
}

void TestWriteBatch::valuesArriveAsGiven_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("integer") << "INTEIRO" << QVariant(-2147483647) << QVariant(-2147483647);
    QTest::newRow("integer from a long long") << "INTEIRO" << QVariant(qlonglong(77)) << QVariant(77);
    QTest::newRow("double") << "VALOR" << QVariant(7.333) << QVariant(7.333);
    QTest::newRow("large whole number") << "VALOR" << QVariant(qlonglong(1) << 40) << QVariant(double(qlonglong(1) << 40));
    QTest::newRow("date and time") << "QUANDO" << QVariant(QDateTime(QDate(2026, 12, 1), QTime(13, 45, 10, 250)))
                                   << QVariant(QDateTime(QDate(2026, 12, 1), QTime(13, 45, 10, 250)));
    QTest::newRow("date") << "QUANDO" << QVariant(QDate(1999, 2, 28)) << QVariant(QDateTime(QDate(1999, 2, 28), QTime(0, 0)));
    QTest::newRow("accents") << "TEXTO" << QVariant(QStringLiteral("ANEL ÁGUA-MARINHA Ç ÕES ü")) << QVariant(QStringLiteral("ANEL ÁGUA-MARINHA Ç ÕES ü"));
    QTest::newRow("quote and colon") << "TEXTO" << QVariant(QStringLiteral("it's :no; end")) << QVariant(QStringLiteral("it's :no; end"));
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
    batch.add(insert, {{QStringLiteral("ID"), 11}});
    batch.add(QStringLiteral("update LOTE set %1 = :v where ID = :id").arg(column), {{QStringLiteral("id"), 2}, {QStringLiteral("v"), value}});
    QCOMPARE(batch.run(), std::nullopt);
    QCOMPARE(batch.size(), 0);
    m_db->tr().commit();
    QCOMPARE(m_db->rowsFromOtherConnection(QStringLiteral("select ID, %1 from LOTE order by ID").arg(column)),
             (Rows{{2, stored}, {10, stored}, {11, QVariant()}}));
}

void TestWriteBatch::failedCheckStopsTheBatch_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("check");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<Rows>("after");  // the rows in the transaction afterwards

    const Rows stopped{{1}, {2}};
    const Rows ran{{1}, {2}, {3}};
    QTest::newRow("one row changed") << "update LOTE set INTEIRO = 0 where ID = :v" << int(Check::OneRow) << QVariant(2) << false << ran;
    QTest::newRow("no row changed") << "update LOTE set INTEIRO = 0 where ID = :v" << int(Check::OneRow) << QVariant(9) << true << stopped;
    QTest::newRow("two rows changed") << "update LOTE set INTEIRO = 0 where ID <= :v" << int(Check::OneRow) << QVariant(2) << true << stopped;
    QTest::newRow("key free") << "insert into LOTE (ID) values (:v)" << int(Check::NoConflict) << QVariant(4) << false << Rows{{1}, {2}, {3}, {4}};
    QTest::newRow("key taken") << "insert into LOTE (ID) values (:v)" << int(Check::NoConflict) << QVariant(2) << true << stopped;
    QTest::newRow("condition true, the earlier row seen") << "exists (select 1 from LOTE where ID = :v)" << int(Check::Holds) << QVariant(1)
                                                          << false << ran;
    QTest::newRow("condition false") << "(select count(*) from LOTE) = :v" << int(Check::Holds) << QVariant(5) << true << stopped;
    QTest::newRow("condition unknown") << ":v = 1" << int(Check::Holds) << QVariant() << true << stopped;
    QTest::newRow("no check") << "update LOTE set INTEIRO = 0 where ID = :v" << int(Check::None) << QVariant(9) << false << ran;
}

// The step checked stops the batch when its check fails: what ran before it
// stays in the transaction, nothing after it runs.
void TestWriteBatch::failedCheckStopsTheBatch()
{
    QFETCH(QString, sql);
    QFETCH(int, check);
    QFETCH(QVariant, value);
    QFETCH(bool, stops);
    QFETCH(Rows, after);
    WriteBatch batch(&m_db->db(), &m_db->tr());
    const QString insert = QStringLiteral("insert into LOTE (ID) values (:id)");
    QCOMPARE(batch.add(insert, {{QStringLiteral("id"), 1}}), 0);
    QCOMPARE(batch.add(sql, {{QStringLiteral("v"), value}}, Check(check)), 1);
    QCOMPARE(batch.add(insert, {{QStringLiteral("id"), 3}}), 2);
    QCOMPARE(batch.run(), stops ? std::optional<int>(1) : std::nullopt);
    QCOMPARE(ids(), after);
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select INTEIRO from LOTE where ID = 2")), QVariant(20));
}

// A row another transaction holds stops a statement checked for conflicts at
// once (no wait), and it is undone.
void TestWriteBatch::rowHeldByAnotherTransactionStops()
{
    auto other = m_db->openOtherConnection();
    Transaction otherTr(other.get());
    Query held(other.get(), &otherTr);
    held.setSql(QStringLiteral("update LOTE set INTEIRO = 21 where ID = 2"));
    held.exec();

    WriteBatch batch(&m_db->db(), &m_db->tr());
    batch.add(QStringLiteral("insert into LOTE (ID) values (1)"));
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
    otherTr.rollback();
    m_db->tr().commit();
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select INTEIRO from LOTE where ID = 2")), QVariant(20));
}

// An error of the engine is the statement's own, with its codes and the
// values in its text; nothing after it runs, the batch is empty again, and
// the caller rolls back.
void TestWriteBatch::engineErrorIsTheStatementsOwn()
{
    m_db->execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA')"));
    WriteBatch batch(&m_db->db(), &m_db->tr());
    batch.add(QStringLiteral("insert into LOTE (ID) values (1)"));
    batch.add(QStringLiteral("insert into ABASTECER (ABA_CODIGO, KIT_CODIGO) values (:a, :k)"), {{QStringLiteral("a"), 1}, {QStringLiteral("k"), 7}});
    batch.add(QStringLiteral("insert into LOTE (ID) values (3)"));
    try {
        batch.run();
        QFAIL("a supply of a kit that does not exist was written");
    } catch (const DbError &e) {
        QVERIFY2(e.isForeignKeyViolation(), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível gravar porque o cadastro da maleta de código 7 não existe mais")),
                 qPrintable(e.message()));
    }
    QCOMPARE(batch.size(), 0);
    QVERIFY(!ids().contains(QVariantList{3}));
    m_db->tr().rollback();
    QCOMPARE(ids(), (Rows{{2}}));
}

// Many rows, of several statements and checks, more than one block holds.
void TestWriteBatch::thousandsOfRowsInOrder()
{
    constexpr int kRows = 3000;
    WriteBatch batch(&m_db->db(), &m_db->tr());
    for (int i = 0; i < kRows; ++i) {
        batch.add(QStringLiteral("insert into LOTE (ID, INTEIRO, VALOR, TEXTO) values (:id, :i, :r, :t)"),
                  {{QStringLiteral("id"), 100 + i},
                   {QStringLiteral("i"), i},
                   {QStringLiteral("r"), i % 3 ? QVariant(i / 4.0) : QVariant()},
                   {QStringLiteral("t"), QStringLiteral("LINHA %1 — ÇÃO").arg(i)}});
        batch.add(QStringLiteral("update LOTE set INTEIRO = INTEIRO + 1 where ID = :id"), {{QStringLiteral("id"), 100 + i}}, Check::OneRow);
    }
    batch.add(QStringLiteral("(select count(*) from LOTE) = :n"), {{QStringLiteral("n"), kRows + 1}}, Check::Holds);
    QCOMPARE(batch.run(), std::nullopt);
    m_db->tr().commit();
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

QTEST_MAIN(TestWriteBatch)
#include "tst_writebatch.moc"
