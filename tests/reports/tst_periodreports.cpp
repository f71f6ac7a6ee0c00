/*
 * Builds each of the five period reports (open supplies, settled supplies, purchases, sales and
 * stock) from a small hand-written business or a generated one, and checks what comes out. Each
 * test makes a TestDatabase, fills it with fixture() or DataGenerator::fill, then constructs
 * PeriodReports on its database and transaction; the data must be in place before build runs.
 * build(kind, from, to) opens the matching query and returns a PageSet. Tests then read the query
 * through queryOf, or the pages through findText, placeOf and linesOf. Printed totals are also
 * compared with sums from isql-fb, which needs the test's own connection closed first.
 */
#include "DataGenerator.h"
#include "DisplayFormat.h"
#include "HouseStyle.h"
#include "Isql.h"
#include "PageLines.h"
#include "Paths.h"
#include "PeriodReports.h"
#include "ReportOutput.h"
#include "TestDatabase.h"
#include "TextMetrics.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Kind = PeriodReports::Kind;
// Lets QTest::addColumn<Kind> and QFETCH carry the report kind in data rows; without it the
// data-driven tests would not compile.
Q_DECLARE_METATYPE(Kind)

namespace {

// Page items carry rectangles measured from the paper's edge; expectations below are measured from
// this margin, so every check subtracts it.
constexpr qreal kMargin = 6.35;
// Positions are compared to within a thousandth of a millimetre, so a layout change as small as
// 0.01 mm fails.
constexpr qreal kTolerance = 0.001;
// Expected at the top left of every page and, with the page number on its baseline, on one line of
// the PDF's text.
const QString kProductLine = QStringLiteral("Sistema Quilmark - Gestão de Joias e Lumarel");
// Set with setPrintDate so the heading prints "07/03/2024" whatever day the tests run.
const QDate kPrinted(2024, 3, 7);
// Both ends of this range are inclusive: purchase 1 on 1 March and purchase 3 on 31 March are both
// reported.
const QDate kMarch1(2024, 3, 1);
const QDate kMarch31(2024, 3, 31);

// A small business whose March of 2024 meets every case the reports must get
// right. Kits 1 "MALETA ANA" and 2 "MALETA BIA"; suppliers 1 and 2.
// Products and their stock (bought - sold):
//   1 ANEL      cost 10, price 25: 10 - 2 = 8
//   2 BRINCO    cost 4,  price 10: 25 - 2 = 23
//   3 COLAR     never bought or sold
//   4 PULSEIRA  cost 10, price 5:   1 - 3 = -2
//   5 TIARA     no cost, price 30:  5 - 2 = 3
//   6 CHOKER    cost 12, no price:  4
//   7 BROCHE    cost 20, price 15 (below cost): 3
//   8 ANEL      cost 9,  price 22 (the same description as 1): 2
//   9 PINGENTE  cost 5,  price 12:  1 - 4 = -3
// Purchases: 1 on 1 March (supplier 1), 2 on 10 March (supplier 2), 3 on 31 March
// (supplier 1, no pieces), 4 on 29 February (supplier 2).
// Supplies: 1 kit 1 on 20 February, settled 5 March (item 2 without a recorded
// return); 2 kit 1 on 5 March and 7 kit 1 on 15 March, open; 3 kit 2 on 5 March,
// open; 4 kit 2 on 2 April, open; 5 kit 2 on 12 March, settled 20 March; 6 kit 1
// on 20 March, settled 10 April. Sales: 1 and 2 in March, 3 in April.
QStringList fixture()
{
    // Each string is one statement for TestDatabase::execute, run in this order, parents before
    // their items. The header values match their items: purchase 1 is 10 × 10 + 20 × 4 + 1 × 10 =
    // 190, TIARA's null unit adding nothing; purchase 2 is 4 × 12 + 3 × 20 + 2 × 9 + 1 × 5 = 131.
    return {
        "insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA ANA')",
        "insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'MALETA BIA')",
        "insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'ACME JOIAS')",
        "insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (2, 'BRILHO LTDA')",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (1, 'ANEL', '7890000000001', 10, 25)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (2, 'BRINCO', '7890000000002', 4, 10)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (3, 'COLAR', '7890000000003', 8, 20)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (4, 'PULSEIRA', '7890000000004', 10, 5)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (5, 'TIARA', '7890000000005', null, 30)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (6, 'CHOKER', '7890000000006', 12, null)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (7, 'BROCHE', '7890000000007', 20, 15)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (8, 'ANEL', '7890000000008', 9, 22)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (9, 'PINGENTE', '7890000000009', 5, 12)",
        "insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (1, '2024-03-01', 190, 1)",
        "insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (2, '2024-03-10', 131, 2)",
        "insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (3, '2024-03-31', 0, 1)",
        "insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (4, '2024-02-29', 20, 2)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (1, 1, 10, 10)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (1, 2, 20, 4)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (1, 4, 1, 10)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (1, 5, 5, null)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (2, 6, 4, 12)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (2, 7, 3, 20)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (2, 8, 2, 9)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (2, 9, 1, 5)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (3, 1, 0, 10)",
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (4, 2, 5, 4)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (1, '2024-02-20', '2024-03-05', 1)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (2, '2024-03-05', null, 1)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (3, '2024-03-05', null, 2)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (4, '2024-04-02', null, 2)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (5, '2024-03-12', '2024-03-20', 2)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (6, '2024-03-20', '2024-04-10', 1)",
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (7, '2024-03-15', null, 1)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (1, 1, 3, 25, 1)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (1, 2, 2, 10, null)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (2, 1, 2, 25, null)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (2, 8, 1, 22, null)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (3, 2, 4, 10, null)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (4, 7, 1, 15, null)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (5, 4, 3, 5, 0)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (5, 9, 4, 12, 0)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (6, 5, 2, 30, 0)",
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) values (7, 3, 1, null, null)",
        "insert into SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO) values (1, '2024-03-05', 70, 1)",
        "insert into SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO) values (2, '2024-03-20', 63, 2)",
        "insert into SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO) values (3, '2024-04-10', 60, 1)",
        "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (1, 1, 2, 25)",
        "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (1, 2, 2, 10)",
        "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (2, 4, 3, 5)",
        "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (2, 9, 4, 12)",
        "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (3, 5, 2, 30)",
    };
}

// The stock statement as the business's program wrote it: two correlated sums
// per product, rows in the table's own order.
const QString kCorrelatedStock = QStringLiteral(
    "select p.*,\n"
    "coalesce((select sum(cop_qtde) from compras_pro where pro_codigo=p.pro_codigo),0)\n"
    "-\n"
    "coalesce((select sum(sap_qtde) from saida_pro where pro_codigo=p.pro_codigo),0)\n"
    "as Estoque\n"
    " from produtos p");

// Maps a kind to the query that build fills for it, so data rows can name the query by kind.
// Estoque is listed as a case and then falls out of the switch, so the final return covers it and
// every enum value has a path.
Query &queryOf(PeriodReports &r, Kind kind)
{
    switch (kind) {
    case Kind::Abertos: return r.QAba;
    case Kind::Baixados: return r.QBaixado;
    case Kind::Compras: return r.QCompra;
    case Kind::Saidas: return r.QSaida;
    case Kind::Estoque: break;
    }
    return r.QEstoque;
}

// Same mapping as queryOf, but to the layout object, so a test can set its print date before
// build.
Report &reportOf(PeriodReports &r, Kind kind)
{
    switch (kind) {
    case Kind::Abertos: return r.ppRLAba;
    case Kind::Baixados: return r.ppRLAbaBaixado;
    case Kind::Compras: return r.ppRLCompra;
    case Kind::Saidas: return r.ppRLSaida;
    case Kind::Estoque: break;
    }
    return r.ppRLEstoque;
}

// Every row of a query as "column=value" texts, for comparing statements.
QStringList dump(Query &q)
{
    // Rows are read below by index up to rowCount, so every row is fetched first.
    q.fetchAll();
    QStringList rows;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c) {
            const QVariant v = q.value(r, c);
            // A null is written as the word "null", so a NULL and an empty or zero value give
            // different texts and the comparison of two statements notices the difference.
            cells << q.fieldDef(c).name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("null") : v.toString());
        }
        // Cells are joined by one space; callers use this to check that one row is another's cells
        // followed by a space and further columns.
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// Returns the first text item on the zero-based page whose text equals the argument exactly, or
// nullptr. For short texts such as "1" or "2" this is the first such item in page order. The
// pointer refers into the PageSet and is only valid while that set is alive.
const PageItem *findText(const PageSet &pages, int page, const QString &text)
{
    for (const PageItem &item : pages.page(page)) {
        if (item.kind == PageItem::Kind::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

// A figure printed by a report: "R$1.234,50", "(R$1,00)", "12".
double figure(QString text)
{
    const bool negative = text.startsWith(QLatin1Char('('));
    text.remove(QStringLiteral("R$")).remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('.'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return negative ? -text.toDouble() : text.toDouble();
}

// The figures of the one result row of SQL run by isql-fb.
QList<double> isqlFigures(const QString &file, const QString &sql)
{
    // Flattens every word of every result row into one list. isql prints <null> for a sum over no
    // rows or only nulls; it is taken as 0, so it matches a printed R$0,00.
    QList<double> figures;
    for (const QStringList &row : isqlRows(file, sql)) {
        for (const QString &word : row)
            figures << (word == QStringLiteral("<null>") ? 0.0 : word.toDouble());
    }
    return figures;
}

}  // namespace

// Each private slot is a test that QTest runs; a slot ending in _data supplies the rows for the
// test of the same name.
class TestPeriodReports : public QObject
{
    Q_OBJECT

private slots:
    void fieldsOfEachQuery_data();
    void fieldsOfEachQuery();
    void rowsOfThePeriod_data();
    void rowsOfThePeriod();
    void workedOutValues();
    void stockValues_data();
    void stockValues();
    void stockStatementEqualsTheCorrelatedSums();

    void headingAndFooterOnEveryPage_data();
    void headingAndFooterOnEveryPage();
    void openSupplies();
    void settledSupplies();
    void purchases();
    void sales();
    void stock();
    void blocksKeptTogether_data();
    void blocksKeptTogether();
    void onlyDescriptionsAreCut_data();
    void onlyDescriptionsAreCut();
    void withoutRowsOneBlankPage_data();
    void withoutRowsOneBlankPage();
    void stockAsPdf();
    void generatedTotalsEqualIndependentSums();
};

// Expected column names of each query. Columns that a join brings in twice get a "1" suffix, as
// ABA_CODIGO1 and ABP_QTDE1 show. The worked-out client values, such as total, vendido and
// fornecedor, are listed with the database columns.
void TestPeriodReports::fieldsOfEachQuery_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("QAba") << Kind::Abertos
                          << QStringList{"ABA_CODIGO", "ABA_DATA", "ABA_DTBAIXADO", "KIT_CODIGO", "PRO_CODIGO", "ABA_CODIGO1",
                                         "ABP_QTDE", "ABP_VLUNIT", "ABP_DEVOLVIDO", "KIT_NOME", "PRO_DESCRICAO",
                                         "PRO_CODIGOFOR", "total"};
    QTest::newRow("QBaixado") << Kind::Baixados
                              << QStringList{"ABA_CODIGO", "ABA_DATA", "ABA_DTBAIXADO", "KIT_CODIGO", "ABP_QTDE", "PRO_CODIGO",
                                             "ABA_CODIGO1", "ABP_QTDE1", "ABP_VLUNIT", "ABP_DEVOLVIDO", "ABP_VENDIDO",
                                             "ABP_TOTAL", "KIT_NOME", "PRO_DESCRICAO", "PRO_CODBARRA", "total", "vendido"};
    QTest::newRow("QCompra") << Kind::Compras
                             << QStringList{"COM_CODIGO", "COM_DATA", "COM_VALOR", "FOR_CODIGO", "PRO_CODIGO", "COM_CODIGO1",
                                            "COP_QTDE", "COP_VLUNIT", "PRO_DESCRICAO", "PRO_CODIGOFOR", "PRO_FORNECEDORR",
                                            "total_produto", "fornecedor"};
    QTest::newRow("QSaida") << Kind::Saidas
                            << QStringList{"SAI_CODIGO", "SAI_DATA", "SAI_VALOR", "KIT_CODIGO", "PRO_CODIGO", "SAI_CODIGO1",
                                           "PRO_DESCRICAO", "PRO_CODIGOFOR", "KIT_NOME", "SAP_VLUNIT", "SAP_QTDE", "total",
                                           "SCO_VALOR", "KIT_COMISSOES", "COMISSOES", "liquido"};
    // The unquoted alias Estoque comes back as ESTOQUE, since Firebird folds unquoted names to
    // upper case; the last three names are values computed on the client.
    QTest::newRow("QEstoque") << Kind::Estoque
                              << QStringList{"PRO_CODIGO", "PRO_DESCRICAO", "PRO_CODIGOFOR", "PRO_CUSTO", "PRO_VALORVENDA",
                                             "PRO_FOTO", "ESTOQUE", "investimento", "EstoqueLucro", "lucroliquido"};
}

// The names the layouts and anyone reading the rows rely on, with the copies of
// the joined columns numbered.
void TestPeriodReports::fieldsOfEachQuery()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, fields);
    // No fixture is loaded: field definitions come from the statements, so an empty database is
    // enough.
    TestDatabase t;
    PeriodReports reports(&t.db(), &t.tr());
    // The queries are prepared through openQueries, the same way the reports prepare them, before
    // this one is opened on its own.
    reports.openQueries();
    Query &q = queryOf(reports, kind);
    q.open();
    QStringList names;
    for (const FieldDef &def : q.fieldDefs())
        names << def.name;
    // Both lists are sorted so that the order of the columns does not matter. The sort ignores
    // case, but the comparison afterwards still checks the exact spelling of each name.
    names.sort(Qt::CaseInsensitive);
    fields.sort(Qt::CaseInsensitive);
    QCOMPARE(names, fields);
}

// Rows of the fixture that each query returns for a period. Each row is the value of the query's
// first column, which is the supply, purchase or sale code, then "/" and the product code. Stock
// rows are just the product code.
void TestPeriodReports::rowsOfThePeriod_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // "header/product" of every row, in the query's order of headers.
    QTest::addColumn<QStringList>("rows");

    // In March supplies 2 (5 March) and 7 (15 March) are open for kit 1 and supply 3 (5 March) for
    // kit 2. Supplies 1, 5 and 6 have a settlement date, and supply 4 is in April. Ordered by kit,
    // then date, the headers are 2, 7, 3.
    QTest::newRow("open: in the period, by kit and date") << Kind::Abertos << kMarch1 << kMarch31
                                                          << QStringList{"2/1", "2/8", "7/3", "3/2"};
    // A one-day range keeps both supplies made on 5 March, so the end date is inclusive.
    QTest::newRow("open: one day") << Kind::Abertos << QDate(2024, 3, 5) << QDate(2024, 3, 5) << QStringList{"2/1", "2/8", "3/2"};
    QTest::newRow("open: the supply of April") << Kind::Abertos << QDate(2024, 4, 2) << QDate(2024, 4, 30) << QStringList{"4/7"};
    // A start after the end returns nothing; the dates are not swapped.
    QTest::newRow("open: start after end") << Kind::Abertos << kMarch31 << kMarch1 << QStringList{};
    // Settled supplies are chosen by settlement date. Supply 1, made on 20 February and settled on
    // 5 March, is in; supply 6, settled on 10 April, is out.
    QTest::newRow("settled: by settlement date, supplied before") << Kind::Baixados << kMarch1 << kMarch31
                                                                 << QStringList{"1/1", "1/2", "5/4", "5/9"};
    QTest::newRow("settled: one day") << Kind::Baixados << QDate(2024, 3, 20) << QDate(2024, 3, 20) << QStringList{"5/4", "5/9"};
    // Supply 1 was made in February, yet a February range finds nothing, which shows that the
    // supply date is not what selects settled supplies.
    QTest::newRow("settled: supplied in February, settled in March") << Kind::Baixados << QDate(2024, 2, 1)
                                                                     << QDate(2024, 2, 29) << QStringList{};
    QTest::newRow("settled: start after end") << Kind::Baixados << kMarch31 << kMarch1 << QStringList{};
    // Supplier 1's purchases 1 and 3 come before supplier 2's purchase 2. Purchase 3 appears
    // although its item has a quantity of 0, and purchase 4 of 29 February is left out.
    QTest::newRow("purchases: both ends included, by supplier") << Kind::Compras << kMarch1 << kMarch31
                                                                << QStringList{"1/1", "1/2", "1/4", "1/5", "3/1", "2/6", "2/7", "2/8", "2/9"};
    QTest::newRow("purchases: one day") << Kind::Compras << QDate(2024, 2, 29) << QDate(2024, 2, 29) << QStringList{"4/2"};
    QTest::newRow("purchases: start after end") << Kind::Compras << kMarch31 << kMarch1 << QStringList{};
    // The range runs to 30 April so that April's sale 3 joins kit 1's sale 1 before kit 2's sale
    // 2.
    QTest::newRow("sales: by kit") << Kind::Saidas << kMarch1 << QDate(2024, 4, 30)
                                   << QStringList{"1/1", "1/2", "3/5", "2/4", "2/9"};
    QTest::newRow("sales: one day") << Kind::Saidas << QDate(2024, 3, 20) << QDate(2024, 3, 20) << QStringList{"2/4", "2/9"};
    QTest::newRow("sales: start after end") << Kind::Saidas << kMarch31 << kMarch1 << QStringList{};
    // Stock ignores the period: even a reversed range lists all nine products, in table order.
    QTest::newRow("stock: every product, whatever the period") << Kind::Estoque << kMarch31 << kMarch1
                                                               << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
}

// Runs one build and compares the query's rows with the expected list. The comparison holds the
// header order fixed but lets the items of one header come in any order.
void TestPeriodReports::rowsOfThePeriod()
{
    QFETCH(Kind, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    reports.build(kind, from, to);
    Query &q = queryOf(reports, kind);
    const int header = kind == Kind::Estoque ? -1 : 0;  // the first column is the header's code
    // Looked up by name, because the product code's position differs between the queries.
    const int product = q.fieldIndex(QStringLiteral("PRO_CODIGO"));
    q.fetchAll();
    QStringList found;
    for (int r = 0; r < q.rowCount(); ++r) {
        const QString code = q.value(r, product).toString();
        found << (header < 0 ? code : q.value(r, header).toString() + QLatin1Char('/') + code);
    }
    // Headers follow the query's order; the items of one header come in any order.
    auto byHeader = [](QStringList list) {
        // Turns a list into its headers in first-seen order of each run, then "--", then all rows
        // sorted. For example {"2/1","2/8","7/3","3/2"} becomes
        // {"2","7","3","--","2/1","2/8","3/2","7/3"}. A header split into two runs would be listed
        // twice, so each header's rows must be contiguous. Stock codes contain no "/", so there
        // every code is its own header and the full row order is checked.
        QStringList headers;
        for (const QString &row : std::as_const(list)) {
            const QString h = row.section(QLatin1Char('/'), 0, 0);
            if (headers.isEmpty() || headers.last() != h)
                headers << h;
        }
        list.sort();
        return headers + QStringList{QStringLiteral("--")} + list;
    };
    QCOMPARE(byHeader(found), byHeader(rows));
}

// Values worked out on the client: empty when an operand is, the whole supplied
// quantity sold when no return was recorded, the supplier's name looked up.
void TestPeriodReports::workedOutValues()
{
    // One PeriodReports serves several builds in turn; each build below refills its own query
    // before the checks read it.
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    // Moves the query's cursor from the first row to the row whose first column and PRO_CODIGO
    // match, and leaves it there so the value() calls that follow read that row. It returns false
    // at the end of the rows.
    auto row = [](Query &q, int header, int product) {
        q.first();
        while (!q.eof()) {
            if (q.value(q.fieldDef(0).name).toInt() == header && q.value(QStringLiteral("PRO_CODIGO")).toInt() == product)
                return true;
            q.next();
        }
        return false;
    };

    reports.build(Kind::Abertos, kMarch1, kMarch31);
    // Supply 2, product 1: 2 pieces at 25 give a total of 50.
    QVERIFY(row(reports.QAba, 2, 1));
    QCOMPARE(reports.QAba.value(QStringLiteral("total")), QVariant(50.0));
    // Supply 7 carries COLAR with no unit price, so its total is null and not 0.
    QVERIFY(row(reports.QAba, 7, 3));
    QVERIFY(reports.QAba.value(QStringLiteral("total")).isNull());

    reports.build(Kind::Baixados, kMarch1, kMarch31);
    // Supply 1, product 1: 3 taken and 1 returned leave 2 sold, and 2 × 25 = 50.
    QVERIFY(row(reports.QBaixado, 1, 1));
    QCOMPARE(reports.QBaixado.value(QStringLiteral("vendido")).toInt(), 2);
    QCOMPARE(reports.QBaixado.value(QStringLiteral("total")), QVariant(50.0));
    // Product 2 of supply 1 has no recorded return, so all 2 pieces count as sold, and 2 × 10 =
    // 20.
    QVERIFY(row(reports.QBaixado, 1, 2));  // no return recorded
    QVERIFY(reports.QBaixado.value(QStringLiteral("ABP_DEVOLVIDO")).isNull());
    QCOMPARE(reports.QBaixado.value(QStringLiteral("vendido")).toInt(), 2);
    QCOMPARE(reports.QBaixado.value(QStringLiteral("total")), QVariant(20.0));

    reports.build(Kind::Compras, kMarch1, kMarch31);
    // Purchase 1, product 1: 10 × 10 = 100. The supplier's name is found through the purchase's
    // FOR_CODIGO 1.
    QVERIFY(row(reports.QCompra, 1, 1));
    QCOMPARE(reports.QCompra.value(QStringLiteral("total_produto")), QVariant(100.0));
    QCOMPARE(reports.QCompra.value(QStringLiteral("fornecedor")).toString(), QStringLiteral("ACME JOIAS"));
    QVERIFY(row(reports.QCompra, 1, 5));  // no unit price
    QVERIFY(reports.QCompra.value(QStringLiteral("total_produto")).isNull());
    // Purchase 2 belongs to supplier 2, so its rows carry the other name.
    QVERIFY(row(reports.QCompra, 2, 9));
    QCOMPARE(reports.QCompra.value(QStringLiteral("fornecedor")).toString(), QStringLiteral("BRILHO LTDA"));

    reports.build(Kind::Saidas, kMarch1, kMarch31);
    // Sale 2, PINGENTE: 4 × 12 = 48.
    QVERIFY(row(reports.QSaida, 2, 9));
    QCOMPARE(reports.QSaida.value(QStringLiteral("total")), QVariant(48.0));
}

// Expected stock, cost value, price value and profit of single products. Product 1: 8 in stock, 8
// × 10 = 80, 8 × 25 = 200 and 200 − 80 = 120. A product with negative stock prints 0 at cost and
// at price. Its profit is still worked out from the unzeroed values: for PULSEIRA, −2 × 5 − (−2 ×
// 10) = 10. A missing cost or price makes the profit 0, and so does a negative profit.
void TestPeriodReports::stockValues_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("stock");
    QTest::addColumn<double>("investimento");
    QTest::addColumn<double>("estoqueLucro");
    QTest::addColumn<double>("lucroliquido");
    QTest::newRow("bought and sold") << 1 << 8 << 80.0 << 200.0 << 120.0;
    QTest::newRow("never bought or sold") << 3 << 0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("stock -2, cost 10, price 5: profit before the zeros") << 4 << -2 << 0.0 << 0.0 << 10.0;
    QTest::newRow("no cost") << 5 << 3 << 0.0 << 90.0 << 0.0;
    QTest::newRow("no price") << 6 << 4 << 48.0 << 0.0 << 0.0;
    QTest::newRow("price below cost") << 7 << 3 << 60.0 << 45.0 << 0.0;
    QTest::newRow("sold more than bought, price above cost") << 9 << -3 << 0.0 << 0.0 << 0.0;
}

// Checks one product's stock and the three computed values against the data row.
void TestPeriodReports::stockValues()
{
    QFETCH(int, product);
    QFETCH(int, stock);
    QFETCH(double, investimento);
    QFETCH(double, estoqueLucro);
    QFETCH(double, lucroliquido);
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    // Invalid dates are passed because stock ignores the period.
    reports.build(Kind::Estoque, QDate(), QDate());
    // locate leaves the cursor on the product, so the value() calls read its row.
    QVERIFY(reports.QEstoque.locate(QStringLiteral("PRO_CODIGO"), product));
    QCOMPARE(reports.QEstoque.value(QStringLiteral("ESTOQUE")).toInt(), stock);
    QCOMPARE(reports.QEstoque.value(QStringLiteral("investimento")).toDouble(), investimento);
    QCOMPARE(reports.QEstoque.value(QStringLiteral("EstoqueLucro")).toDouble(), estoqueLucro);
    QCOMPARE(reports.QEstoque.value(QStringLiteral("lucroliquido")).toDouble(), lucroliquido);
}

// The stock statement sums the movements in one pass; it must give what the two
// correlated sums per product give: the same rows, values and types, in the
// same order, on the fixture's edge cases and on a generated business.
void TestPeriodReports::stockStatementEqualsTheCorrelatedSums()
{
    // Checks the stock statement against kCorrelatedStock, first on the fixture and then on a
    // generated business.
    TestDatabase t;
    t.execute(fixture());
    // A purchase item with a null quantity for product 9; both statements must still give it 1 − 4
    // = −3, since a null quantity adds nothing to the sum.
    t.execute(QStringLiteral("insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (3, 9, null, 5)"));
    PeriodReports reports(&t.db(), &t.tr());
    Query correlated(&t.db(), &t.tr());
    correlated.setSql(kCorrelatedStock);
    // Reopens both statements, then checks three things: the stock query has exactly the three
    // computed columns more; the shared columns agree in name and type; and each of its rows
    // starts with the correlated row followed by a space, so values and row order agree.
    auto compare = [&] {
        reports.QEstoque.close();
        reports.QEstoque.open();
        correlated.close();
        correlated.open();
        QCOMPARE(reports.QEstoque.fieldCount(), correlated.fieldCount() + 3);  // the three worked-out values
        for (int c = 0; c < correlated.fieldCount(); ++c) {
            QCOMPARE(reports.QEstoque.fieldDef(c).name, correlated.fieldDef(c).name);
            QCOMPARE(int(reports.QEstoque.fieldDef(c).type), int(correlated.fieldDef(c).type));
        }
        const QStringList ours = dump(reports.QEstoque);
        QStringList theirs = dump(correlated);
        QCOMPARE(ours.size(), theirs.size());
        for (int r = 0; r < ours.size(); ++r)
            QVERIFY2(ours[r].startsWith(theirs[r] + QLatin1Char(' ')), qPrintable(ours[r] + QStringLiteral("\n") + theirs[r]));
    };
    // A failed QCOMPARE inside the lambda only returns from the lambda, so the test checks for a
    // failure here and stops.
    compare();
    if (QTest::currentTestFailed())
        return;

    // A second, separate database with thousands of products. Only rows are compared on it; the
    // column names and types were already checked on the fixture.
    TestDatabase generated;
    DataScale scale;
    scale.products = 3000;
    scale.kits = 12;
    scale.suppliers = 20;
    scale.purchases = 600;
    scale.supplies = 1500;
    DataGenerator::fill(generated.db(), scale);
    PeriodReports onGenerated(&generated.db(), &generated.tr());
    Query correlatedOnGenerated(&generated.db(), &generated.tr());
    correlatedOnGenerated.setSql(kCorrelatedStock);
    onGenerated.QEstoque.open();
    correlatedOnGenerated.open();
    const QStringList ours = dump(onGenerated.QEstoque);
    const QStringList theirs = dump(correlatedOnGenerated);
    // Both statements must give exactly one row per product, so a join may neither lose nor repeat
    // a product.
    QCOMPARE(ours.size(), scale.products);
    QCOMPARE(theirs.size(), scale.products);
    for (int r = 0; r < ours.size(); ++r)
        QVERIFY2(ours[r].startsWith(theirs[r] + QLatin1Char(' ')), qPrintable(ours[r] + QStringLiteral("\n") + theirs[r]));
}

// Page counts for March on the fixture: two kits of open supplies, two settled supplies, two
// suppliers and two kits of sales; the stock fits one page. The footer rule runs from margin to
// margin across the 210 mm width of the paper.
void TestPeriodReports::headingAndFooterOnEveryPage_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("title");
    // The footer rule's ends, from the paper's edge.
    QTest::addColumn<qreal>("ruleLeft");
    QTest::addColumn<qreal>("ruleRight");
    QTest::newRow("open supplies") << Kind::Abertos << 2 << "Relatório de Abastecimentos:" << kMargin << 210 - kMargin;
    QTest::newRow("settled supplies") << Kind::Baixados << 2 << "Relatório de Abastecimentos baixados" << kMargin << 210 - kMargin;
    QTest::newRow("purchases") << Kind::Compras << 2 << "Relatório de compra" << kMargin << 210 - kMargin;
    QTest::newRow("sales") << Kind::Saidas << 2 << "Relatório de vendas das maletas" << kMargin << 210 - kMargin;
    QTest::newRow("stock: the rule indented 3.4 mm") << Kind::Estoque << 1 << "Relatório de estoque" << kMargin + 3.4
                                                     << 210 - kMargin - 3.4;
}

// Checks the fixed texts of every page of a report, with their position, size and weight, and then
// the footer rule.
void TestPeriodReports::headingAndFooterOnEveryPage()
{
    QFETCH(Kind, kind);
    QFETCH(int, pages);
    QFETCH(QString, title);
    QFETCH(qreal, ruleLeft);
    QFETCH(qreal, ruleRight);
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    // The print date is set before build so that the printed date is known.
    reportOf(reports, kind).setPrintDate(kPrinted);
    const PageSet set = reports.build(kind, kMarch1, kMarch31);
    QCOMPARE(set.pageCount(), pages);
    QCOMPARE(PeriodReports::title(kind), title);

    struct Expected
    {
        QString text;
        // 197.3 is the printable width, 210 − 2 × 6.35, so the page number and the date end at the
        // right margin. 284.3 is the printable height, 297 − 2 × 6.35, and the maker line stands
        // 8.7 − 4.7 mm above it.
        qreal edge;  // left edge, or right edge of right-aligned texts, from the margin
        qreal top;   // from the margin
        qreal size;
        bool bold;
    };
    for (int p = 0; p < pages; ++p) {
        // The page number counts from 1 and carries the total, e.g. "Página 2 de 2".
        const QString page = QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages);
        const QString date = QStringLiteral("07/03/2024");
        for (const Expected &e : {Expected{kProductLine, 0, 0.8, 10, false}, Expected{QStringLiteral("Ornavia"), 0, 5.3, 10, true},
                                  Expected{title, 0, 10.8, 10, true}, Expected{page, 197.3, 0.8, 10, true},
                                  Expected{date, 197.3, 10.8, 9, false}, Expected{HouseStyle::kMakerLine, 36.5, 284.3 - 8.7 + 4.7, 10, false}}) {
            const PageItem *item = findText(set, p, e.text);
            QVERIFY2(item, qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(e.text)));
            // Right-aligned texts are placed by their right edge, so that a change in text width
            // does not move the expected value.
            const qreal edge = (item->alignment & Qt::AlignRight ? item->rect.right() : item->rect.left()) - kMargin;
            QVERIFY2(qAbs(edge - e.edge) < kTolerance, qPrintable(QStringLiteral("%1 at %2").arg(e.text).arg(edge)));
            QVERIFY2(qAbs(item->rect.top() - kMargin - e.top) < kTolerance, qPrintable(e.text));
            QCOMPARE(set.font(item->font).pointSizeF(), e.size);
            QCOMPARE(set.font(item->font).bold(), e.bold);
        }
        // The footer's rule: the lowest line of the page.
        const PageItem *rule = nullptr;
        // The rule is taken to be the Fill item lying lowest on the page; the heading's fills lie
        // above it.
        for (const PageItem &item : set.page(p)) {
            if (item.kind == PageItem::Kind::Fill && (!rule || item.rect.top() > rule->rect.top()))
                rule = &item;
        }
        QVERIFY(rule);
        // Unlike the texts, the rule is measured from the paper's edge: 297 − 6.35 − 8.7 + 3.4 =
        // 285.35 mm from the top, with its ends checked against ruleLeft and ruleRight.
        QVERIFY(qAbs(rule->rect.top() - (297 - kMargin - 8.7 + 3.4)) < kTolerance);
        QVERIFY(qAbs(rule->rect.left() - ruleLeft) < kTolerance);
        QVERIFY(qAbs(rule->rect.right() - ruleRight) < kTolerance);
    }
}

namespace {

// Where a text stands: its left edge, or for a right-aligned one its right
// edge, in millimetres from the left margin; its size with "b" for bold.
QString placeOf(const PageSet &pages, const PageItem &item)
{
    // Describes a text as "edge size" with the edge rounded to 0.1 mm. Right-aligned texts get a
    // ".." prefix and bold ones a "b" suffix. A right-aligned 7-point bold text whose right edge
    // is 63.35 mm from the paper's edge gives "..57.0 7b".
    const bool right = item.alignment & Qt::AlignRight;
    const qreal edge = (right ? item.rect.right() : item.rect.left()) - kMargin;
    const QFont &font = pages.font(item.font);
    return QStringLiteral("%1%2 %3%4")
        .arg(right ? QStringLiteral("..") : QString())
        .arg(edge, 0, 'f', 1)
        .arg(font.pointSizeF())
        .arg(font.bold() ? QStringLiteral("b") : QString());
}

QString placeOf(const PageSet &pages, int page, const QString &text)
{
    // An absent text gives "missing", so a failed comparison names what was not found instead of
    // dereferencing null.
    const PageItem *item = findText(pages, page, text);
    return item ? placeOf(pages, *item) : QStringLiteral("missing");
}

// Where a heading in Arial 8 bold placed at 'left' ends: right-aligned figures
// of the column end there.
QString under(const QString &heading, qreal left, qreal size, bool bold = false)
{
    // The font is always that of the headings; size and bold describe the figure under them and
    // only go into the suffix. The result is the right-aligned form whose edge is left plus the
    // heading's measured width.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    font.setBold(true);
    return QStringLiteral("..%1 %2%3").arg(left + TextMetrics::width(font, heading), 0, 'f', 1).arg(size).arg(bold ? QStringLiteral("b") : QString());
}

}  // namespace

// A page per kit, a block per supply date with its own total; every item on a
// line of its own, two of the same description included.
void TestPeriodReports::openSupplies()
{
    // Open supplies of March: kit 1 has two dates and kit 2 has one, and all three blocks fit on
    // two pages.
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(Kind::Abertos, kMarch1, kMarch31);
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(linesOf(pages, QStringLiteral("MALETA")),
             (QStringList{"1: MALETA|MALETA ANA|Data|05/03/2024", "1: MALETA|MALETA ANA|Data|15/03/2024",
                          "2: MALETA|MALETA BIA|Data|05/03/2024"}));
    // Products 1 and 8 are both ANEL, yet each keeps a line of its own with its own price.
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000001")), QStringList{"1: 7890000000001|ANEL|2|R$25,00|R$50,00"});
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000008")), QStringList{"1: 7890000000008|ANEL|1|R$22,00|R$22,00"});
    // COLAR has no unit price, so its line ends at the quantity: null values print no text at all.
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000003")), QStringList{"1: 7890000000003|COLAR|1"});
    // Block totals: 2 + 1 = 3 pieces and 50 + 22 = 72 on 5 March; COLAR's 1 piece with a null
    // total sums to R$0,00; kit 2 has 4 × 10 = 40.
    QCOMPARE(linesOf(pages, QStringLiteral("Total:")), (QStringList{"1: Total:|3|R$72,00", "1: Total:|1|R$0,00", "2: Total:|4|R$40,00"}));

    QCOMPARE(placeOf(pages, 0, QStringLiteral("MALETA")), QStringLiteral("0.0 7b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("MALETA ANA")), QStringLiteral("11.1 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("05/03/2024")), QStringLiteral("57.7 7"));
    // Only the size and weight of "Data" are pinned; its position is not checked.
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Data")).section(' ', 1), QStringLiteral("8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("PRODUTOS")), QStringLiteral("84.1 7b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Cód. de barra")), QStringLiteral("0.0 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Produto")), QStringLiteral("24.9 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Quantidade")), QStringLiteral("62.2 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Valor unitário")), QStringLiteral("82.8 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Valor Total")), QStringLiteral("111.4 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("7890000000001")), QStringLiteral("0.0 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("ANEL")), QStringLiteral("24.9 7"));
    // The first "2" on the page is ANEL's quantity, right-aligned to end where the "Quantidade"
    // heading ends.
    QCOMPARE(placeOf(pages, 0, QStringLiteral("2")), under(QStringLiteral("Quantidade"), 62.2, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$25,00")), under(QStringLiteral("Valor unitário"), 82.8, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$50,00")), under(QStringLiteral("Valor Total"), 111.4, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Total:")), QStringLiteral("..57.0 7b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("3")), under(QStringLiteral("Quantidade"), 62.2, 7, true));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$72,00")), under(QStringLiteral("Valor Total"), 111.4, 7, true));
    // The grey bar behind "PRODUTOS".
    const PageItem *produtos = findText(pages, 0, QStringLiteral("PRODUTOS"));
    bool grey = false;
    // The bar counts if any light-grey fill on the page contains the centre of the "PRODUTOS"
    // text.
    for (const PageItem &item : pages.page(0))
        grey = grey || (item.kind == PageItem::Kind::Fill && item.color == ReportBand::kLightGrey && item.rect.contains(produtos->rect.center()));
    QVERIFY(grey);
}

// A page per settled supply; items without a recorded return show no returned
// quantity and sell all they took; a total per supply and one of them all.
void TestPeriodReports::settledSupplies()
{
    // Settled supplies of March: supply 1 of kit 1 and supply 5 of kit 2, one page each. The date
    // shown is the supply date, 20/02 and 12/03, and not the settlement date.
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(Kind::Baixados, kMarch1, kMarch31);
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(linesOf(pages, QStringLiteral("MALETA:")),
             (QStringList{"1: MALETA:|MALETA ANA|Data:|20/02/2024", "2: MALETA:|MALETA BIA|Data:|12/03/2024"}));
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000001")), QStringList{"1: 7890000000001|ANEL|3|R$25,00|1|2|R$50,00"});
    // BRINCO has no recorded return, so no returned figure is printed: quantity 2, price, sold 2
    // and total 20.
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000002")), QStringList{"1: 7890000000002|BRINCO|2|R$10,00|2|R$20,00"});
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000009")), QStringList{"2: 7890000000009|PINGENTE|4|R$12,00|0|4|R$48,00"});
    // Supply 1: 3 + 2 = 5 taken, 1 returned (the null adds nothing), 4 sold and 50 + 20 = 70.
    // Supply 5: 3 + 4 = 7 taken, none returned, and 15 + 48 = 63.
    QCOMPARE(linesOf(pages, QStringLiteral("Total por maleta")),
             (QStringList{"1: Total por maleta|5|1|4|R$70,00", "2: Total por maleta|7|0|7|R$63,00"}));
    // The grand total appears once, on the last page: 5 + 7 = 12 taken, 1 returned, 11 sold and
    // R$133,00.
    QCOMPARE(linesOf(pages, QStringLiteral("Total geral")), QStringList{"2: Total geral|12|1|11|R$133,00"});

    QCOMPARE(placeOf(pages, 0, QStringLiteral("MALETA:")), QStringLiteral("3.4 7b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("MALETA ANA")), QStringLiteral("14.6 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("20/02/2024")), QStringLiteral("60.1 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("PRODUTOS")), QStringLiteral("84.1 7b"));
    // Settled supplies indent their columns by 3.4 mm more than open supplies do, e.g. the barcode
    // at 3.4 instead of 0.0.
    const QList<std::pair<QString, qreal>> headings{{"Cód. de barra", 3.4}, {"Produto", 28.3}, {"Quantidade", 66.4},
                                                    {"Valor unitário", 86.3}, {"Qtde devolvido", 110.3},
                                                    {"Qtde vendido", 139.4}, {"Total", 176.2}};
    for (const auto &[heading, left] : headings)
        QCOMPARE(placeOf(pages, 0, heading), QStringLiteral("%1 8b").arg(left, 0, 'f', 1));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("7890000000001")), QStringLiteral("3.4 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("ANEL")), QStringLiteral("28.3 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("3")), under(QStringLiteral("Quantidade"), 66.4, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$25,00")), under(QStringLiteral("Valor unitário"), 86.3, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("1")), under(QStringLiteral("Qtde devolvido"), 110.3, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$50,00")), under(QStringLiteral("Total"), 176.2, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Total por maleta")), QStringLiteral("35.2 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$70,00")), under(QStringLiteral("Total"), 176.2, 8, true));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("Total geral")), QStringLiteral("38.9 8b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("11")), under(QStringLiteral("Qtde vendido"), 139.4, 8, true));
    // The sold quantities are figures of their own, under their heading.
    const PageItem *sold = nullptr;
    // Both ANEL and BRINCO sold 2, so the loop keeps the last "2" lying more than 140 mm from the
    // margin, past the returned column.
    for (const PageItem &item : pages.page(0)) {
        if (item.text == QStringLiteral("2") && item.rect.left() - kMargin > 140)
            sold = &item;
    }
    QVERIFY(sold);
    QCOMPARE(placeOf(pages, *sold), under(QStringLiteral("Qtde vendido"), 139.4, 7));
    // Pinning the left edge as well as the right edge fixes the width of the box the sold figure
    // is right-aligned in.
    QVERIFY(qAbs(sold->rect.left() - kMargin - 143.1) < kTolerance);
}

// A page per supplier, a block per purchase with the supplier's name and its
// total; a purchase of no pieces leaves its quantity total blank.
void TestPeriodReports::purchases()
{
    // Purchases of March, one page per supplier: ACME JOIAS with purchases 1 and 3, and BRILHO
    // LTDA with purchase 2.
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(Kind::Compras, kMarch1, kMarch31);
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(linesOf(pages, QStringLiteral("Código")),
             (QStringList{"1: Código|1|Data|01/03/2024|Valor|R$190,00|Fornecedor|ACME JOIAS",
                          "1: Código|3|Data|31/03/2024|Valor|R$0,00|Fornecedor|ACME JOIAS",
                          "2: Código|2|Data|10/03/2024|Valor|R$131,00|Fornecedor|BRILHO LTDA"}));
    // TIARA was bought without a unit price, so its line shows only the quantity.
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000005")), QStringList{"1: 7890000000005|TIARA|5"});
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000002")), QStringList{"1: 7890000000002|BRINCO|20|R$4,00|R$80,00"});
    // Purchase 1 totals 10 + 20 + 1 + 5 = 36 pieces. Purchase 3 has 0 pieces, so its quantity
    // total is not printed and only R$0,00 remains.
    QCOMPARE(linesOf(pages, QStringLiteral("Total:")), (QStringList{"1: Total:|36|R$190,00", "1: Total:|R$0,00", "2: Total:|10|R$131,00"}));
    QCOMPARE(linesOf(pages, QStringLiteral("Total por Fornecedor")),
             (QStringList{"1: Total por Fornecedor|36|R$190,00", "2: Total por Fornecedor|10|R$131,00"}));
    // 36 pieces from supplier 1 and 4 + 3 + 2 + 1 = 10 from supplier 2 give 46 pieces; 190 + 131 =
    // 321.
    QCOMPARE(linesOf(pages, QStringLiteral("Total Geral")), QStringList{"2: Total Geral|46|R$321,00"});

    QCOMPARE(placeOf(pages, 0, QStringLiteral("COMPRA")), QStringLiteral("5.0 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("01/03/2024")), QStringLiteral("38.1 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("ACME JOIAS")), QStringLiteral("102.7 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("PRODUTOS")), QStringLiteral("5.0 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Cód. Barra")), QStringLiteral("5.0 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Descrição")), QStringLiteral("35.5 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Quantidade")), QStringLiteral("..81.8 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Vlr. Unitário")), QStringLiteral("..102.7 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Total")), QStringLiteral("..124.1 8b"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("7890000000002")), QStringLiteral("5.0 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("BRINCO")), QStringLiteral("35.5 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("20")), QStringLiteral("..81.8 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$4,00")), QStringLiteral("..102.7 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$80,00")), QStringLiteral("..124.1 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("Total por Fornecedor")), QStringLiteral("..60.0 7b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("46")), QStringLiteral("..81.8 7b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("R$321,00")), QStringLiteral("..124.1 7b"));
    // The first "1" on the page is purchase 1's code. It is right-aligned in a box whose left edge
    // is also pinned.
    const PageItem *code = findText(pages, 0, QStringLiteral("1"));
    QVERIFY(code);
    QVERIFY(code->alignment & Qt::AlignRight);
    QVERIFY(qAbs(code->rect.left() - kMargin - 16.9) < kTolerance);
    const PageItem *value = findText(pages, 0, QStringLiteral("R$190,00"));
    QVERIFY(value->alignment & Qt::AlignRight);
    QVERIFY(qAbs(value->rect.left() - kMargin - 60.3) < kTolerance);
}

// A page per kit, a block per sale; the report's own title.
void TestPeriodReports::sales()
{
    // Sales up to 30 April, one page per kit: kit 1 has sales 1 and 3, kit 2 has sale 2.
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(Kind::Saidas, kMarch1, QDate(2024, 4, 30));
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(linesOf(pages, QStringLiteral("Código")),
             (QStringList{"1: Código|1|Data|05/03/2024|Valor|R$70,00|Maleta|MALETA ANA",
                          "1: Código|3|Data|10/04/2024|Valor|R$60,00|Maleta|MALETA ANA",
                          "2: Código|2|Data|20/03/2024|Valor|R$63,00|Maleta|MALETA BIA"}));
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000009")), QStringList{"2: 7890000000009|PINGENTE|4|R$12,00|R$48,00"});
    // Pieces 2 + 2 + 2 from kit 1 and 3 + 4 from kit 2 give 13; 70 + 60 + 63 = 193.
    QCOMPARE(linesOf(pages, QStringLiteral("Total Geral")), QStringList{"2: Total Geral|13|R$193,00"});
    // Sales print no per-sale total line, unlike purchases.
    QCOMPARE(findText(pages, 0, QStringLiteral("Total:")), nullptr);

    QCOMPARE(placeOf(pages, 0, QStringLiteral("Saída")), QStringLiteral("5.0 8b"));
    // Unlike the purchase code, the sale code is left-aligned.
    QCOMPARE(placeOf(pages, 0, QStringLiteral("1")), QStringLiteral("15.3 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("05/03/2024")), QStringLiteral("38.1 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("MALETA ANA")), QStringLiteral("95.8 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("PRODUTOS")), QStringLiteral("81.1 8b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("R$48,00")), QStringLiteral("..124.1 7"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("R$193,00")), QStringLiteral("..124.1 7b"));
    const PageItem *value = findText(pages, 0, QStringLiteral("R$70,00"));
    QVERIFY(value->alignment & Qt::AlignRight);
    QVERIFY(qAbs(value->rect.left() - kMargin - 60.9) < kTolerance);
}

// One line per product under headings that repeat on every page, and the value
// of the whole stock: nothing below zero counts.
void TestPeriodReports::stock()
{
    // Products 10 to 100 are added so that the stock runs to 100 lines and needs a second page.
    // They have no barcode and have never been bought, so they add nothing to the totals.
    TestDatabase t;
    t.execute(fixture());
    QStringList more;
    for (int code = 10; code <= 100; ++code)
        more << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CUSTO, PRO_VALORVENDA) values (%1, 'P%1', 1, 2)").arg(code);
    t.execute(more);
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(Kind::Estoque, QDate(), QDate());
    QCOMPARE(pages.pageCount(), 2);
    for (int p = 0; p < 2; ++p) {
        // The column headings are repeated at the same places on each page.
        QCOMPARE(placeOf(pages, p, QStringLiteral("Código")), QStringLiteral("2.1 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Descrição")), QStringLiteral("15.3 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Custo")), QStringLiteral("..60.9 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Valor venda")), QStringLiteral("..86.3 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Estoque")), QStringLiteral("..105.8 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Investimento")), QStringLiteral("..129.6 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Lucro em estoque")), QStringLiteral("..159.3 8b"));
        QCOMPARE(placeOf(pages, p, QStringLiteral("Lucro liquido")), QStringLiteral("..182.8 8b"));
    }
    // PULSEIRA's negative stock prints R$0,00 at cost and at price, but R$10,00 of profit, as
    // worked out in stockValues.
    QCOMPARE(linesOf(pages, QStringLiteral("PULSEIRA")), QStringList{"1: 4|PULSEIRA|R$10,00|R$5,00|-2|R$0,00|R$0,00|R$10,00"});
    // TIARA has no cost, so its line has no cost text; its value at cost prints as R$0,00.
    QCOMPARE(linesOf(pages, QStringLiteral("TIARA")), QStringList{"1: 5|TIARA|R$30,00|3|R$0,00|R$90,00|R$0,00"});
    QCOMPARE(linesOf(pages, QStringLiteral("COLAR")), QStringList{"1: 3|COLAR|R$8,00|R$20,00|0|R$0,00|R$0,00|R$0,00"});
    // 298 at cost, 609 at price, 294 of profit from the fixture; nothing of the 91 unbought.
    QCOMPARE(linesOf(pages, QStringLiteral("Totais")), QStringList{"2: Totais|R$298,00|R$609,00|R$294,00"});

    QCOMPARE(placeOf(pages, 0, QStringLiteral("PULSEIRA")), QStringLiteral("17.5 7"));
    // The first "4" on the page is PULSEIRA's code, right-aligned under "Código".
    QCOMPARE(placeOf(pages, 0, QStringLiteral("4")), under(QStringLiteral("Código"), 2.1, 7));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("-2")), QStringLiteral("..105.8 7"));
    QCOMPARE(placeOf(pages, 0, QStringLiteral("R$90,00")), QStringLiteral("..159.3 7"));
    // The totals appear only on the last page, in bold, under their columns.
    QCOMPARE(placeOf(pages, 1, QStringLiteral("Totais")), QStringLiteral("..105.8 8b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("R$298,00")), QStringLiteral("..129.6 8b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("R$609,00")), QStringLiteral("..159.3 8b"));
    QCOMPARE(placeOf(pages, 1, QStringLiteral("R$294,00")), QStringLiteral("..182.8 8b"));
}

// For each report, the first text of a block's header and the left edge of the barcodes of the
// block's items.
void TestPeriodReports::blocksKeptTogether_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("header");  // the first text of a block's header
    QTest::addColumn<qreal>("itemLeft");   // where the barcodes of its items stand
    QTest::newRow("open supplies, per date") << Kind::Abertos << "MALETA" << 0.0;
    QTest::newRow("purchases") << Kind::Compras << "COMPRA" << 5.0;
    QTest::newRow("sales") << Kind::Saidas << "Saída" << 5.0;
}

// A block starts on a new page rather than leave its items on the next one.
void TestPeriodReports::blocksKeptTogether()
{
    // Uses a generated business large enough for many blocks and pages. Every barcode-like text
    // (13 characters beginning "789", at the item column) must be on the page of the last header
    // seen before it, so no block's items start on a later page than its header.
    QFETCH(Kind, kind);
    QFETCH(QString, header);
    QFETCH(qreal, itemLeft);
    TestDatabase t;
    DataScale scale;
    scale.products = 500;
    scale.kits = 2;
    scale.suppliers = 2;
    scale.purchases = 200;
    scale.supplies = 400;
    DataGenerator::fill(t.db(), scale);
    // Generated supplies may be settled; clearing every settlement date makes each of the two kits
    // hold many dated blocks.
    if (kind == Kind::Abertos)  // every supply open, so each kit has many dates
        t.execute(QStringLiteral("update ABASTECER set ABA_DTBAIXADO = null"));
    PeriodReports reports(&t.db(), &t.tr());
    // The range covers every generated date.
    const PageSet pages = reports.build(kind, QDate(2000, 1, 1), QDate(2100, 1, 1));
    int blocks = 0;
    int blockPage = -1;
    int pagesWithTwoBlocks = 0;
    for (int p = 0; p < pages.pageCount(); ++p) {
        int onThisPage = 0;
        for (const PageItem &item : pages.page(p)) {
            if (item.kind != PageItem::Kind::Text)
                continue;
            if (item.text == header) {
                ++blocks;
                ++onThisPage;
                blockPage = p;
            } else if (item.text.size() == 13 && item.text.startsWith(QStringLiteral("789"))
                       && qAbs(item.rect.left() - kMargin - itemLeft) < kTolerance) {
                QVERIFY2(blockPage == p, qPrintable(QStringLiteral("%1 on page %2, its block on page %3").arg(item.text).arg(p + 1).arg(blockPage + 1)));
            }
        }
        if (onThisPage > 1)
            ++pagesWithTwoBlocks;
    }
    // These guard against a pass that proves nothing: there must be many blocks and several pages,
    // and more than two pages must hold two blocks or more, so the test is not met by one block
    // per page.
    QVERIFY(blocks > 20);
    QVERIFY(pages.pageCount() > 2);
    QVERIFY(pagesWithTwoBlocks > 2);
}

// Left edge of the product description column in each report, the one place a text may be cut.
void TestPeriodReports::onlyDescriptionsAreCut_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qreal>("descriptions");  // where the product descriptions stand
    QTest::newRow("open supplies") << Kind::Abertos << 24.9;
    QTest::newRow("settled supplies") << Kind::Baixados << 28.3;
    QTest::newRow("purchases") << Kind::Compras << 35.5;
    QTest::newRow("sales") << Kind::Saidas << 35.5;
    QTest::newRow("stock") << Kind::Estoque << 17.5;
}

// A text wider than its box loses its last glyphs: a long description may, but a
// heading, a label, a code, a date, a quantity or a sum of three years of a
// business never does.
void TestPeriodReports::onlyDescriptionsAreCut()
{
    // A text counts as cut when its measured width in its own font exceeds its box. Every cut text
    // must start at the description column.
    QFETCH(Kind, kind);
    QFETCH(qreal, descriptions);
    TestDatabase t;
    DataScale scale;
    scale.products = 1000;
    scale.kits = 6;
    scale.suppliers = 8;
    scale.purchases = 300;
    scale.supplies = 600;
    DataGenerator::fill(t.db(), scale);
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(kind, QDate(2000, 1, 1), QDate(2100, 1, 1));
    QVERIFY(pages.pageCount() > 1);
    int cut = 0;
    for (int p = 0; p < pages.pageCount(); ++p) {
        for (const PageItem &item : pages.page(p)) {
            if (item.kind != PageItem::Kind::Text || TextMetrics::width(pages.font(item.font), item.text) <= item.rect.width())
                continue;
            QVERIFY2(qAbs(item.rect.left() - kMargin - descriptions) < kTolerance,
                     qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(item.text)));
            ++cut;
        }
    }
    QVERIFY(cut > 0);  // the generated descriptions are long
}

void TestPeriodReports::withoutRowsOneBlankPage_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("open supplies") << Kind::Abertos;
    QTest::newRow("settled supplies") << Kind::Baixados;
    QTest::newRow("purchases") << Kind::Compras;
    QTest::newRow("sales") << Kind::Saidas;
    QTest::newRow("stock") << Kind::Estoque;
}

// With an empty database each report gives exactly one page with no items at all, so not even the
// heading or the footer is drawn.
void TestPeriodReports::withoutRowsOneBlankPage()
{
    QFETCH(Kind, kind);
    TestDatabase t;
    PeriodReports reports(&t.db(), &t.tr());
    const PageSet pages = reports.build(kind, kMarch1, kMarch31);
    QCOMPARE(pages.pageCount(), 1);
    QVERIFY(pages.page(0).isEmpty());
}

// What a printer or a PDF gets: the stock report read back from the file.
void TestPeriodReports::stockAsPdf()
{
    // Writes the fixture's stock report to PDF, reads it back with pdftotext, and looks for whole
    // lines.
    TestDatabase t;
    t.execute(fixture());
    PeriodReports reports(&t.db(), &t.tr());
    reports.ppRLEstoque.setPrintDate(kPrinted);
    const PageSet pages = reports.build(Kind::Estoque, QDate(), QDate());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("estoque.pdf"));
    QString error;
    QVERIFY2(ReportOutput::writePdf(pages, file, PeriodReports::title(Kind::Estoque), &error), qPrintable(error));
    QProcess pdftotext;
    // -layout keeps texts of one baseline on one line and "-" sends the text to standard output.
    // If pdftotext cannot start or exceeds 30 seconds, the wait fails and so does the test.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QStringList lines = text.split(QLatin1Char('\n'));
    // Layout pads columns with runs of spaces; simplified collapses them, so the expected lines
    // use single spaces.
    for (QString &line : lines)
        line = line.simplified();
    // The page number shares the product line's baseline and the date shares the title's, so each
    // pair reads as one line. ANEL of code 8: 2 × 9 = 18, 2 × 22 = 44 and 44 − 18 = 26.
    for (const QString &expected :
         {kProductLine + QStringLiteral(" Página 1 de 1"), QStringLiteral("Ornavia"), QStringLiteral("Relatório de estoque 07/03/2024"),
          QStringLiteral("Código Descrição Custo Valor venda Estoque Investimento Lucro em estoque Lucro liquido"),
          QStringLiteral("4 PULSEIRA R$10,00 R$5,00 -2 R$0,00 R$0,00 R$10,00"),
          QStringLiteral("8 ANEL R$9,00 R$22,00 2 R$18,00 R$44,00 R$26,00"),
          QStringLiteral("Totais R$298,00 R$609,00 R$294,00"), HouseStyle::kMakerLine})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));
}

// The totals the reports print for a generated business are the sums that SQL
// of its own, run by isql-fb over the same tables, gives.
void TestPeriodReports::generatedTotalsEqualIndependentSums()
{
    // Compares the totals printed for a generated business with sums written independently in SQL
    // and run by isql-fb on the same database file.
    TestDatabase t;
    DataScale scale;
    scale.products = 2000;
    scale.kits = 10;
    scale.suppliers = 15;
    scale.purchases = 400;
    scale.supplies = 900;
    DataGenerator::fill(t.db(), scale);

    PeriodReports reports(&t.db(), &t.tr());
    Query newest(&t.db(), &t.tr());
    // Firebird names an unaliased max() column MAX.
    newest.setSql(QStringLiteral("select max(ABA_DATA) from ABASTECER"));
    newest.open();
    const QDate to = newest.field(QStringLiteral("MAX")).asDateTime().date();
    // A year ending on the newest supply date. If the newest supply is on 15 June 2023, the period
    // runs from 16 June 2022, and both ends are inclusive.
    const QDate from = to.addYears(-1).addDays(1);
    newest.close();

    // What the reports print, summed where they print a total per block only.
    auto totals = [](const PageSet &pages, const QString &label) {
        // Sums the figures of every printed line carrying the label, position by position. The
        // page prefix and the label are dropped first. "1: Total:|3|R$72,00" and "2:
        // Total:|4|R$40,00" give {7, 112}.
        const QStringList lines = linesOf(pages, label);
        QList<double> sums;
        for (const QString &line : lines) {
            const QStringList figures = line.section(QStringLiteral(": "), 1).split(QLatin1Char('|')).mid(1);
            for (int i = 0; i < figures.size(); ++i) {
                if (sums.size() <= i)
                    sums << 0;
                sums[i] += figure(figures[i]);
            }
        }
        return sums;
    };
    const QList<double> open = totals(reports.build(Kind::Abertos, from, to), QStringLiteral("Total:"));
    const QList<double> settled = totals(reports.build(Kind::Baixados, from, to), QStringLiteral("Total geral"));
    const QList<double> bought = totals(reports.build(Kind::Compras, from, to), QStringLiteral("Total Geral"));
    const QList<double> sold = totals(reports.build(Kind::Saidas, from, to), QStringLiteral("Total Geral"));
    const QList<double> stock = totals(reports.build(Kind::Estoque, from, to), QStringLiteral("Totais"));
    // The open and settled totals must exist and be positive, so the comparison below cannot pass
    // on empty reports.
    QVERIFY(!open.isEmpty() && open[0] > 0);
    QVERIFY(!settled.isEmpty() && settled[0] > 0);

    t.db().close();  // isql-fb needs the file to itself
    // SQL's between includes both ends, like the reports' ranges; dates are given in ISO form.
    const QString period = QStringLiteral("between '%1' and '%2'").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    // Open supplies are chosen by supply date, among those without a settlement date.
    const QList<double> openSql = isqlFigures(t.file(), QStringLiteral(
        "select sum(i.ABP_QTDE), sum(i.ABP_QTDE * i.ABP_VLUNIT) from ABASTECER_PRO i join ABASTECER a on a.ABA_CODIGO = i.ABA_CODIGO "
        "where a.ABA_DTBAIXADO is null and a.ABA_DATA %1").arg(period));
    // Settled supplies are chosen by settlement date. sum skips a null return, while the sold
    // quantity counts a null return as 0, as the report does.
    const QList<double> settledSql = isqlFigures(t.file(), QStringLiteral(
        "select sum(i.ABP_QTDE), sum(i.ABP_DEVOLVIDO), sum(i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)), "
        "sum((i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)) * i.ABP_VLUNIT) "
        "from ABASTECER_PRO i join ABASTECER a on a.ABA_CODIGO = i.ABA_CODIGO where a.ABA_DTBAIXADO %1").arg(period));
    const QList<double> boughtSql = isqlFigures(t.file(), QStringLiteral(
        "select sum(i.COP_QTDE), sum(i.COP_QTDE * i.COP_VLUNIT) from COMPRAS_PRO i join COMPRAS c on c.COM_CODIGO = i.COM_CODIGO "
        "where c.COM_DATA %1").arg(period));
    const QList<double> soldSql = isqlFigures(t.file(), QStringLiteral(
        "select sum(i.SAP_QTDE), sum(i.SAP_QTDE * i.SAP_VLUNIT) from SAIDA_PRO i join SAIDA s on s.SAI_CODIGO = i.SAI_CODIGO "
        "where s.SAI_DATA %1").arg(period));
    // Stock ignores the period. Each product's value at cost, value at price and profit count only
    // when above 0, as the report prints them. A null cost or price makes the product's value
    // null, so iif yields 0.
    const QList<double> stockSql = isqlFigures(t.file(), QStringLiteral(
        "select sum(iif(q * c > 0, q * c, 0)), sum(iif(q * v > 0, q * v, 0)), sum(iif(q * v - q * c > 0, q * v - q * c, 0)) "
        "from (select p.PRO_CUSTO as c, p.PRO_VALORVENDA as v, "
        "(select coalesce(sum(COP_QTDE), 0) from COMPRAS_PRO b where b.PRO_CODIGO = p.PRO_CODIGO) - "
        "(select coalesce(sum(SAP_QTDE), 0) from SAIDA_PRO s where s.PRO_CODIGO = p.PRO_CODIGO) as q from PRODUTOS p)"));

    // Printed to the cent; the generated prices have at most two decimals.
    auto compare = [](const char *report, const QList<double> &printed, const QList<double> &sql) {
        // The message lists both sides to two decimals, so a failure shows every figure.
        QString both = QString::fromLatin1(report) + QStringLiteral(": printed");
        for (double d : printed)
            both += QLatin1Char(' ') + QString::number(d, 'f', 2);
        both += QStringLiteral(", SQL");
        for (double d : sql)
            both += QLatin1Char(' ') + QString::number(d, 'f', 2);
        // The sides match only with the same number of figures, each within a cent.
        bool same = printed.size() == sql.size();
        for (int i = 0; same && i < printed.size(); ++i)
            same = qAbs(printed[i] - sql[i]) < 0.01;
        QVERIFY2(same, qPrintable(both));
    };
    compare("open supplies", open, openSql);
    compare("settled supplies", settled, settledSql);
    compare("purchases", bought, boughtSql);
    compare("sales", sold, soldSql);
    compare("stock", stock, stockSql);
}

// QTEST_MAIN supplies main(), which runs every private slot, each _data slot before its test.
QTEST_MAIN(TestPeriodReports)
#include "tst_periodreports.moc"
