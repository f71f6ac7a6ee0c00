#include "ProductSearch.h"
#include "Query.h"
#include "TestDatabase.h"

#include <QtTest>

// The search by index (STARTING WITH) must list exactly what the LIKE search
// lists, in the same order, for every text without wildcards.
class TestProductSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRowsAsLike_data();
    void sameRowsAsLike();
    void wildcardsUseLike_data();
    void wildcardsUseLike();

private:
    // Description, code pairs in list order.
    QList<QPair<QString, int>> rows(const QString &sql, const QString &desc, const QString &barcode);
    std::unique_ptr<TestDatabase> m_db;
};

void TestProductSearch::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    const QList<QPair<QString, QString>> products{
        {"ANEL DOURADO", "7890000000011"}, {"ANEL", "ANEL"}, {"ANEL ", "X1"}, {"ANELÃO", "X2"},
        {"anel minúsculo", "X3"}, {"Anel Misto", "X4"}, {"ÁGUA MARINHA", "X5"}, {"AGUA MARINHA", "X6"},
        {"ÂNCORA", "X7"}, {"ANCORA", "X8"}, {"BRINCO ANEL", "ANELXXXXXXXXX"}, {"COLAR 50%", "X9"},
        {"COLAR_FINO", "X10"}, {"COLAR", "COLAR"}, {"ÇAPATO", "X11"}, {"ZZZ FIM", "X12"},
        {"", "EMPTYDESC"}, {"  ESPAÇOS", "X13"}, {"ANEL DOURADO", "X14"}, {"ÉPICO", "X15"},
        {"ß STRASSE", "X16"}, {"ÆON", "X17"}, {"ﬁNO", "X18"}, {"A", "X19"},
    };
    QStringList statements;
    int code = 1;
    for (const auto &[desc, barcode] : products)
        statements << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (%1, '%2', '%3')")
                          .arg(code++).arg(desc, barcode);
    statements << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (%1, null, 'ANEL')").arg(code++);
    statements << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (%1, null, null)").arg(code++);
    m_db->execute(statements);
}

void TestProductSearch::cleanupTestCase() { m_db.reset(); }

QList<QPair<QString, int>> TestProductSearch::rows(const QString &sql, const QString &desc, const QString &barcode)
{
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(sql);
    q.setParam(QStringLiteral("desc"), desc);
    q.setParam(QStringLiteral("codigofor"), barcode);
    q.open();
    q.fetchAll();
    QList<QPair<QString, int>> out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append({q.value(r, q.fieldIndex(QStringLiteral("PRO_DESCRICAO"))).toString(),
                    q.value(r, q.fieldIndex(QStringLiteral("PRO_CODIGO"))).toInt()});
    q.close();
    return out;
}

void TestProductSearch::sameRowsAsLike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedCount");  // guards against both lists being wrong the same way
    QTest::newRow("empty: every described product and the empty barcode") << "" << 24;
    QTest::newRow("one letter") << "A" << 9;
    QTest::newRow("prefix") << "ANEL" << 6;
    QTest::newRow("trailing space: the barcode comparison pads") << "ANEL " << 5;
    QTest::newRow("lower case") << "anel" << 1;
    QTest::newRow("mixed case") << "Anel" << 1;
    QTest::newRow("accented") << "ÁG" << 1;
    QTest::newRow("unaccented twin") << "AG" << 1;
    QTest::newRow("circumflex") << "ÂN" << 1;
    QTest::newRow("cedilla") << "Ç" << 1;
    QTest::newRow("late prefix") << "ZZ" << 1;
    QTest::newRow("nothing") << "QQ" << 0;
    QTest::newRow("leading spaces") << "  ES" << 1;
    QTest::newRow("space alone") << " " << 1;
    QTest::newRow("full description") << "ANEL DOURADO" << 2;
    QTest::newRow("barcode") << "7890000000011" << 1;
    QTest::newRow("barcode that is also a prefix") << "COLAR" << 3;
    QTest::newRow("20 characters against a 13-character barcode") << "ANELXXXXXXXXXYYYYYYY" << 1;
    QTest::newRow("sharp s") << "ß" << 1;
    QTest::newRow("ligature ae") << "Æ" << 1;
    QTest::newRow("ligature fi") << "ﬁ" << 1;
    QTest::newRow("expanded ligature does not match") << "FI" << 0;
    QTest::newRow("quote") << "D'" << 0;
    QTest::newRow("backslash") << "\\" << 0;
}

void TestProductSearch::sameRowsAsLike()
{
    QFETCH(QString, text);
    QFETCH(int, expectedCount);
    QVERIFY(!ProductSearch::hasWildcards(text));
    const auto like = rows(ProductSearch::likeSql(), text + QLatin1Char('%'), text.left(13));
    const auto prefix = rows(ProductSearch::prefixSql(), text, text.left(13));
    QCOMPARE(prefix, like);
    QCOMPARE(like.size(), expectedCount);
}

void TestProductSearch::wildcardsUseLike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("percent inside") << "%ANEL" << QList<int>{11, 2, 3, 1, 19, 4};
    QTest::newRow("underscore") << "COLAR_" << QList<int>{12, 13};
    QTest::newRow("percent at the end") << "ÂN%" << QList<int>{9};
}

void TestProductSearch::wildcardsUseLike()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    QVERIFY(ProductSearch::hasWildcards(text));
    Query q(&m_db->db(), &m_db->tr());
    ProductSearch::prepare(q, text);
    QCOMPARE(q.sql(), ProductSearch::likeSql());
    q.open();
    q.fetchAll();
    QList<int> got;
    for (int r = 0; r < q.rowCount(); ++r)
        got << q.value(r, q.fieldIndex(QStringLiteral("PRO_CODIGO"))).toInt();
    std::sort(got.begin(), got.end());
    std::sort(codes.begin(), codes.end());
    QCOMPARE(got, codes);
}

QTEST_GUILESS_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
