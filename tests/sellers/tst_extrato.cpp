/*
 * Checks the statement of a kit: the title, the header with the seller and the commission, the
 * pieces still held, one line per settlement day, and the totals. It also checks a kit with no
 * history, the PDF text and the two windows that open the statement. Each test gets a fresh
 * database filled from fixture() and new recorders, and reads what was shown through them. Every
 * date is relative to today, so days shown such as "12 dias" stay stable whenever the tests run.
 */
#include "DataGrid.h"
#include "KitStatement.h"
#include "LookupCombo.h"
#include "MessageRecorder.h"
#include "PageLines.h"
#include "PdfText.h"
#include "ReportRecorder.h"
#include "TFSituacaoMaletas.h"
#include "TFUntBaixar.h"
#include "TestDatabase.h"

#include <QClipboard>
#include <QPushButton>
#include <QtTest>

namespace {

// ISO date as stored in the database, daysAgo days before today.
QString day(int daysAgo) { return QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate); }
// The same day in the dd/MM/yyyy form the statement prints, so the expected lines can be built
// with it.
QString shown(int daysAgo) { return QDate::currentDate().addDays(-daysAgo).toString(QStringLiteral("dd/MM/yyyy")); }

// Kit 1 "MALETA ANA" (10% now): supplied 12 days ago with 2 products; settled
// 100 days ago (before she had a commission), 60 days ago (at 12.5%) and twice
// 30 days ago (at 10%). Kit 2 "MALETA BIA": nothing ever.
QStringList fixture()
{
    // Column order as used below: ABASTECER is (code, supplied, settled, kit); ABASTECER_PRO is
    // (supply, product, quantity, unit price, returned); SAIDA is (code, date, value, kit);
    // SAIDA_COMISSAO is (settlement, percent, value). Supplies 3 and 4 share one settlement day,
    // and supply 5, with a null settled date, is the one still open.
    return {
        "insert into KIT values (1, 'MALETA ANA', 'ANA SOUZA', '11987654321')",
        "insert into KIT values (2, 'MALETA BIA', 'BEATRIZ LIMA', null)",
        "insert into KIT_COMISSAO values (1, 10)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (1, 'ANEL PRATA', '7890000000001', 4, 10)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (2, 'COLAR DOURADO', '7890000000002', 12, 30)",
        QStringLiteral("insert into ABASTECER values (1, '%1', '%2', 1)").arg(day(130), day(100)),
        "insert into ABASTECER_PRO values (1, 1, 6, 10, 2)",
        QStringLiteral("insert into SAIDA values (1, '%1', 40, 1)").arg(day(100)),
        QStringLiteral("insert into ABASTECER values (2, '%1', '%2', 1)").arg(day(90), day(60)),
        "insert into ABASTECER_PRO values (2, 1, 5, 10, 0)",
        "insert into ABASTECER_PRO values (2, 2, 2, 25.5, 1)",
        QStringLiteral("insert into SAIDA values (2, '%1', 75.5, 1)").arg(day(60)),
        "insert into SAIDA_COMISSAO values (2, 12.5, 9.44)",
        QStringLiteral("insert into ABASTECER values (3, '%1', '%2', 1)").arg(day(59), day(30)),
        "insert into ABASTECER_PRO values (3, 1, 3, 10, 3)",
        QStringLiteral("insert into SAIDA values (3, '%1', 0, 1)").arg(day(30)),
        "insert into SAIDA_COMISSAO values (3, 10, 0)",
        QStringLiteral("insert into ABASTECER values (4, '%1', '%2', 1)").arg(day(45), day(30)),
        "insert into ABASTECER_PRO values (4, 2, 4, 30, 0)",
        QStringLiteral("insert into SAIDA values (4, '%1', 120, 1)").arg(day(30)),
        "insert into SAIDA_COMISSAO values (4, 10, 12)",
        QStringLiteral("insert into ABASTECER values (5, '%1', null, 1)").arg(day(12)),
        "insert into ABASTECER_PRO values (5, 2, 2, 30, null)",
        "insert into ABASTECER_PRO values (5, 1, 3, 10.5, null)",
    };
}

}  // namespace

// The statement of a kit: what the seller holds, every settlement with its
// commission, and the ways to it.
class TestExtrato : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void holdingsAndEverySettlementNewestFirst();
    void kitWithNothingSaysSo();
    void asPdf();
    void fromTheSituationWindow();
    void fromTheSettlementWindow();

private:
    // Recreated by init() for every test, so no test sees another's rows.
    std::unique_ptr<TestDatabase> m_db;
    // Records the messages the code under test shows; the tests read them through texts() and
    // shown().
    std::unique_ptr<MessageRecorder> m_messages;
    // Records the reports opened for viewing; the tests compare its titles.
    std::unique_ptr<ReportRecorder> m_viewer;
};

void TestExtrato::init()
{
    m_db = std::make_unique<TestDatabase>();
    // The fixture must be in place before a statement or window queries it.
    m_db->execute(fixture());
    m_messages = std::make_unique<MessageRecorder>();
    m_viewer = std::make_unique<ReportRecorder>();
}

void TestExtrato::cleanup()
{
    // Released in the reverse order of creation, so the database goes last.
    m_viewer.reset();
    m_messages.reset();
    m_db.reset();
}

void TestExtrato::holdingsAndEverySettlementNewestFirst()
{
    KitStatement statement(&m_db->db(), &m_db->tr());
    // open() chooses the kit and layout() turns it into pages; the fixture fits on one page.
    const PageSet pages = statement.open(1).layout();
    QCOMPARE(statement.title(), QStringLiteral("Extrato da maleta MALETA ANA"));
    QCOMPARE(pages.pageCount(), 1);
    QVERIFY(pages.texts(0).contains(QStringLiteral("Extrato da maleta MALETA ANA")));
    // "12 dias" is the age of open supply 5, supplied 12 days ago.
    QCOMPARE(linesOf(pages, QStringLiteral("Maleta:")), QStringList{QStringLiteral("1: Maleta:|MALETA ANA|Abastecida em:|%1 (12 dias)").arg(shown(12))});
    QCOMPARE(linesOf(pages, QStringLiteral("Vendedor:")), QStringList{QStringLiteral("1: Vendedor:|ANA SOUZA|Comissão:|10%")});
    // The stored digits are printed with the area code in parentheses and a hyphen.
    QCOMPARE(linesOf(pages, QStringLiteral("Telefone:")), QStringList{QStringLiteral("1: Telefone:|(11)98765-4321")});

    // What she holds, in the order it was supplied.
    QCOMPARE(linesOf(pages, QStringLiteral("PEÇAS COM A VENDEDORA")), QStringList{QStringLiteral("1: PEÇAS COM A VENDEDORA")});
    QCOMPARE(linesOf(pages, QStringLiteral("Código")), QStringList{QStringLiteral("1: Código|Descrição|Quantidade|Preço|Valor")});
    // Open supply 5: 3 × R$10,50 = R$31,50. The unit price is the one on the supply line, not the
    // product's sale price of 10.
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000001")), QStringList{QStringLiteral("1: 7890000000001|ANEL PRATA|3|R$10,50|R$31,50")});
    // 2 × R$30,00 = R$60,00, from the same open supply.
    QCOMPARE(linesOf(pages, QStringLiteral("7890000000002")), QStringList{QStringLiteral("1: 7890000000002|COLAR DOURADO|2|R$30,00|R$60,00")});

    // A line per settlement day, newest first: the two settlements of one day together.
    QCOMPARE(linesOf(pages, QStringLiteral("Data")),
             QStringList{QStringLiteral("1: Data|Fornecidas|Devolvidas|Vendidas|Valor vendido|Comissão|Líquido")});
    // Gathered in the order 30, 60, 100 days so the comparison also fixes which line belongs to
    // which day.
    QStringList settlements;
    for (int d : {30, 60, 100})
        settlements << linesOf(pages, shown(d));
    // 30 days ago is supplies 3 and 4 merged: 3 + 4 supplied, 3 + 0 returned, 4 sold, 0 + 120 =
    // R$120,00, commission 0 + 12. The 60-day line is 5 + 2 supplied, 1 returned, 6 sold, R$75,50
    // at 12.5% = R$9,44 and 75,50 − 9,44 = 66,06.
    QCOMPARE(settlements, (QStringList{QStringLiteral("1: %1|7|3|4|R$120,00|R$12,00|R$108,00").arg(shown(30)),
                                       QStringLiteral("1: %1|7|1|6|R$75,50|R$9,44|R$66,06").arg(shown(60)),
                                       QStringLiteral("1: %1|6|2|4|R$40,00|R$40,00").arg(shown(100))}));
    // Only the texts that are bare dates remain, so their positions give the order of the
    // settlement lines on the page.
    const QStringList dates = pages.texts(0).filter(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")));
    QCOMPARE(dates.indexOf(shown(30)) < dates.indexOf(shown(60)), true);
    QCOMPARE(dates.indexOf(shown(60)) < dates.indexOf(shown(100)), true);
    // The first Total is the open pieces (3 + 2 = 5, 31,50 + 60,00 = 91,50). The second sums the
    // three settlement lines: 20 supplied, 6 returned, 14 sold, R$235,50, commission 12,00 + 9,44
    // = 21,44, net 214,06.
    QCOMPARE(linesOf(pages, QStringLiteral("Total")), (QStringList{QStringLiteral("1: Total|5|R$91,50"),
                                                                   QStringLiteral("1: Total|20|6|14|R$235,50|R$21,44|R$214,06")}));
    // The commission column of the settlement without one is empty, not zero.
    QCOMPARE(linesOf(pages, shown(100)).first().count(QStringLiteral("R$")), 2);
}

// A kit with no supply, no settlement and no commission still gets its header lines, with a
// wording for each missing part.
void TestExtrato::kitWithNothingSaysSo()
{
    KitStatement statement(&m_db->db(), &m_db->tr());
    const PageSet pages = statement.open(2).layout();
    QCOMPARE(linesOf(pages, QStringLiteral("Maleta:")),
             QStringList{QStringLiteral("1: Maleta:|MALETA BIA|Abastecida em:|nenhum abastecimento em aberto")});
    QCOMPARE(linesOf(pages, QStringLiteral("Vendedor:")), QStringList{QStringLiteral("1: Vendedor:|BEATRIZ LIMA|Comissão:|nenhuma")});
    const QStringList texts = pages.texts(0);
    QVERIFY(texts.contains(QStringLiteral("Nenhuma peça com a vendedora.")));
    QVERIFY(texts.contains(QStringLiteral("Nenhum acerto feito.")));
    // With nothing to add up, no Total line is printed.
    QVERIFY(!texts.contains(QStringLiteral("Total")));

    // Opening a kit code that does not exist throws DbError instead of producing an empty
    // statement.
    QVERIFY_THROWS_EXCEPTION(DbError, statement.open(99));
}

void TestExtrato::asPdf()
{
    KitStatement statement(&m_db->db(), &m_db->tr());
    const PageSet pages = statement.open(1).layout();
    // pdfText renders the same pages under the title and gives back their text, with columns
    // separated by spaces.
    const QString text = pdfText(pages, statement.title());
    for (const QString &expected : {QStringLiteral("Extrato da maleta MALETA ANA"), QStringLiteral("PEÇAS COM A VENDEDORA"),
                                    QStringLiteral("ACERTOS"), QStringLiteral("Página 1 de 1")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));
    // The patterns allow any run of spaces between columns, because the PDF text keeps the column
    // gaps.
    for (const QString &pattern : {QStringLiteral("7890000000001 +ANEL PRATA +3 +R\\$10,50 +R\\$31,50"),
                                   QStringLiteral("%1 +7 +1 +6 +R\\$75,50 +R\\$9,44 +R\\$66,06").arg(shown(60)),
                                   QStringLiteral("Total +20 +6 +14 +R\\$235,50 +R\\$21,44 +R\\$214,06")})
        QVERIFY2(text.contains(QRegularExpression(pattern)), qPrintable(pattern + QStringLiteral("\n---\n") + text));
}

// The situation window opens a statement both from its button and from a double click on a row, in
// that order, with no message shown.
void TestExtrato::fromTheSituationWindow()
{
    TFSituacaoMaletas w(&m_db->db(), &m_db->tr());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Kit 1 comes first because it has the only supply; kit 2, never supplied, follows it.
    QCOMPARE(w.situacao.QSituacao.value(QStringLiteral("KIT_NOME")).toString(), QStringLiteral("MALETA ANA"));
    // Row 1 is kit 2, so the button opens its statement first.
    w.situacao.QSituacao.moveTo(1);
    QTest::mouseClick(w.BBExtrato, Qt::LeftButton);
    const QRect row = w.DBGSituacao->visualRect(w.DBGSituacao->dataModel()->index(0, 0));
    // The single click selects the first row before the double click, which opens the statement of
    // that row's kit.
    QTest::mouseClick(w.DBGSituacao->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(w.DBGSituacao->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(m_viewer->titles, (QStringList{QStringLiteral("Extrato da maleta MALETA BIA"), QStringLiteral("Extrato da maleta MALETA ANA")}));
    QVERIFY(m_messages->shown().isEmpty());
}

// The settlement window asks for a kit first, then opens the statement and copies a summary of the
// open supply.
void TestExtrato::fromTheSettlementWindow()
{
    TFUntBaixar w(&m_db->db(), &m_db->tr());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.BBExtrato, Qt::LeftButton);
    // With no kit chosen the button only warns and opens nothing.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Selecione uma maleta!")});
    QVERIFY(m_viewer->titles.isEmpty());
    // Cleared so the later comparison holds only the copy message.
    m_messages->clear();

    // The lookup takes the kit code as text.
    w.DBLCKit->setValue(QStringLiteral("1"));
    QTest::mouseClick(w.BBExtrato, Qt::LeftButton);
    QCOMPARE(m_viewer->titles, QStringList{QStringLiteral("Extrato da maleta MALETA ANA")});
    QTest::mouseClick(w.BBCopiar, Qt::LeftButton);
    // The same figures as the statement: 5 pieces worth R$91,50 from the supply made 12 days ago.
    const QString summary = QStringLiteral("Maleta: MALETA ANA\nVendedor: ANA SOUZA\nAbastecida em: %1 (12 dias)\n"
                                           "Peças: 5\nValor: R$ 91,50").arg(shown(12));
    QCOMPARE(QGuiApplication::clipboard()->text(), summary);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Copiado para a área de transferência:\n\n") + summary});
    // The settlement's own lists are as they were.
    QCOMPARE(w.RMDAbaItens->rowCount(), 2);
}

// Runs the tests inside an application object, which the windows and the clipboard require.
QTEST_MAIN(TestExtrato)
#include "tst_extrato.moc"
