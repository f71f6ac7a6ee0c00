/*
 * Checks the situation of every kit: the pieces it still holds, their sale and cost values, the
 * days since its oldest open supply, whether that exceeds the configured term, and its latest
 * settlement. One test compares the program's query with separate SQL run by isql-fb over
 * generated data. The others check the window grid, its overdue colouring, the printed report, the
 * CSV export and the summary copied to the clipboard. The term comes from a config file in a
 * temporary directory; init() empties that file so each test starts from the default term of 30
 * days.
 */
#include "DataGenerator.h"
#include "DataGrid.h"
#include "Isql.h"
#include "MessageRecorder.h"
#include "PageLines.h"
#include "ReadBack.h"
#include "ReportTable.h"
#include "SpreadsheetWriter.h"
#include "Paths.h"
#include "ReportRecorder.h"
#include "TFSituacaoMaletas.h"
#include "TestDatabase.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ISO date days before today, as the fixture stores dates.
QString daysAgo(int days) { return QDate::currentDate().addDays(-days).toString(Qt::ISODate); }

// Kit 1 "MALETA ANA": supplied 40 days ago, 5 + 2 pieces out (one more came
// back early and is not out); kit 2 "MALETA BIA": supplied 10 days ago, two
// settlements before; kit 3 "MALETA CLEO": nothing out, never supplied.
QStringList fixture()
{
    // Column orders match the extrato fixture. Kit 1 holds 5 rings plus 3 − 1 returned necklaces =
    // 7 pieces, worth 5 × 10 + 2 × 25,5 = 101 at sale and 5 × 4 + 2 × 12 = 44 at cost. Kit 2 holds
    // 1 ring (10 sale, 4 cost), and its latest settlement is SAIDA 2 at 30.
    return {
        "insert into KIT values (1, 'MALETA ANA', 'ANA SOUZA', '11987654321')",
        "insert into KIT values (2, 'MALETA BIA', 'BEATRIZ LIMA', '21912345678')",
        "insert into KIT values (3, 'MALETA CLEO', 'CLÉO ALVES', null)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (1, 'ANEL', '111', 4, 10)",
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (2, 'COLAR', '222', 12, 30)",
        QStringLiteral("insert into ABASTECER values (1, '%1', null, 1)").arg(daysAgo(40)),
        "insert into ABASTECER_PRO values (1, 1, 5, 10, null)",
        "insert into ABASTECER_PRO values (1, 2, 3, 25.5, 1)",
        QStringLiteral("insert into ABASTECER values (2, '%1', '%2', 2)").arg(daysAgo(90), daysAgo(60)),
        "insert into ABASTECER_PRO values (2, 1, 7, 10, 0)",
        QStringLiteral("insert into ABASTECER values (3, '%1', '%2', 2)").arg(daysAgo(59), daysAgo(20)),
        "insert into ABASTECER_PRO values (3, 1, 3, 10, 0)",
        QStringLiteral("insert into ABASTECER values (4, '%1', null, 2)").arg(daysAgo(10)),
        "insert into ABASTECER_PRO values (4, 1, 1, 10, null)",
        QStringLiteral("insert into SAIDA values (1, '%1', 70, 2)").arg(daysAgo(60)),
        QStringLiteral("insert into SAIDA values (2, '%1', 30, 2)").arg(daysAgo(20)),
    };
}

// Replaces the whole config file with text; an empty text leaves no keys at all.
void writeConfig(const QString &text)
{
    QFile file(Paths::configFile());
    // QVERIFY returns from this void helper on failure, so nothing is written to a file that did
    // not open.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// isql-fb prints a null as "<null>"; it becomes 0 so it can be formatted like any other figure.
double number(const QString &word) { return word == QStringLiteral("<null>") ? 0.0 : word.toDouble(); }

}  // namespace

// What each seller holds: the list, its marks, its paper and its summary.
class TestSituacao : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // An empty config means every test that does not write its own sees the default term.
    void init() { writeConfig(QString()); }
    void termFromConfig_data();
    void termFromConfig();
    void figuresEqualIsqlOnAGeneratedBusiness();
    void windowListsOldestSupplyFirstAndMarksTheOverdue();
    void printedWithItsTotals();
    void exportedAsASpreadsheet();
    void summaryCopiedToTheClipboard();

private:
    QTemporaryDir m_dataDir;
};

void TestSituacao::initTestCase()
{
    // Set before Paths prepares the Firebird environment, so the data and config files of this run
    // are kept in the temporary directory.
    qputenv("QUILMARK_DIR", QFile::encodeName(m_dataDir.path()));
    Paths::prepareFirebirdEnvironment();
}

// The term falls back to 30 whenever the [maletas] prazo key is missing, is not a number, is zero,
// or sits under another section.
void TestSituacao::termFromConfig_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("term");
    QTest::newRow("no key") << "[config]\nimpressora=ARGOX\n" << 30;
    QTest::newRow("given") << "[maletas]\nprazo=45\n" << 45;
    QTest::newRow("not a number") << "[maletas]\nprazo=trinta\n" << 30;
    QTest::newRow("zero") << "[maletas]\nprazo=0\n" << 30;
    QTest::newRow("another section's") << "[config]\nprazo=10\n[maletas]\n" << 30;
}

void TestSituacao::termFromConfig()
{
    QFETCH(QString, config);
    QFETCH(int, term);
    writeConfig(config);
    // The static reader, the window's situation object and the label must all agree on the same
    // term.
    QCOMPARE(KitSituation::configuredTerm(), term);
    TestDatabase t;
    TFSituacaoMaletas w(&t.db(), &t.tr());
    QCOMPARE(w.situacao.term(), term);
    QVERIFY2(w.LPrazo->text().startsWith(QStringLiteral("Prazo: %1 dias.").arg(term)), qPrintable(w.LPrazo->text()));
}

// Pieces out, their values, the days since the supply, the overdue mark and
// the last settlement of every kit, against SQL of its own run by isql-fb.
void TestSituacao::figuresEqualIsqlOnAGeneratedBusiness()
{
    // A term of 20 days makes some generated kits overdue and others not.
    writeConfig(QStringLiteral("[maletas]\nprazo=20\n"));
    TestDatabase t;
    // 12 generated kits plus kit 99, added below, give the 13 rows expected.
    DataScale scale;
    scale.products = 500;
    scale.kits = 12;
    scale.suppliers = 5;
    scale.purchases = 30;
    scale.supplies = 300;
    DataGenerator::fill(t.db(), scale);
    // A kit never supplied, a kit with a second, older open supply, and pieces
    // back before the settlement.
    t.execute({QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (99, 'MALETA NOVA')"),
               QStringLiteral("insert into ABASTECER values (999, '%1', null, 3)").arg(daysAgo(75)),
               QStringLiteral("insert into ABASTECER_PRO values (999, 7, 4, 12.35, null)"),
               QStringLiteral("update ABASTECER_PRO set ABP_DEVOLVIDO = 1 where ABA_CODIGO = (select max(ABA_CODIGO) from ABASTECER"
                              " where KIT_CODIGO = 5 and ABA_DTBAIXADO is null) and ABP_QTDE > 1")});

    KitSituation situation(&t.db(), &t.tr());
    QCOMPARE(situation.term(), 20);
    situation.open();
    Query &q = situation.QSituacao;
    q.fetchAll();
    // fetchAll() loads every row first so that rowCount() is the full count.
    QCOMPARE(q.rowCount(), 13);
    struct Line
    {
        // Invalid for a kit with no open supply.
        QDate supplied;
        // Pieces, sale value, cost value, days ("-" when never supplied) and latest settlement
        // value, as text so they compare directly with the isql-fb output.
        QStringList figures;
    };
    // Keyed by kit code, so the rows can be matched with the isql-fb rows, which are ordered by
    // code.
    QMap<int, Line> program;
    QList<QDate> order;
    int overdue = 0;
    for (int r = 0; r < q.rowCount(); ++r) {
        q.moveTo(r);
        const QDate supplied = q.field(QStringLiteral("ABA_DATA")).asDateTime().date();
        order << supplied;
        const bool late = q.field(QStringLiteral("ATRASADA")).asInteger() == 1;
        overdue += late;
        // Overdue only when the days strictly exceed the term: a supply exactly 20 days old is
        // still on time.
        QCOMPARE(late, supplied.isValid() && supplied.daysTo(QDate::currentDate()) > 20);
        QCOMPARE(q.field(QStringLiteral("SITUACAO")).asString(),
                 supplied.isValid() ? (late ? QStringLiteral("ATRASADA") : QStringLiteral("EM DIA")) : QString());
        program.insert(q.field(QStringLiteral("KIT_CODIGO")).asInteger(),
                       {supplied, {q.field(QStringLiteral("PECAS")).asString(), QString::number(q.field(QStringLiteral("VALOR_VENDA")).asFloat(), 'f', 2),
                                   QString::number(q.field(QStringLiteral("VALOR_CUSTO")).asFloat(), 'f', 2),
                                   supplied.isValid() ? q.field(QStringLiteral("DIAS")).asString() : QStringLiteral("-"),
                                   QString::number(q.field(QStringLiteral("SAI_VALOR")).asFloat(), 'f', 2)}});
    }
    // Oldest supply first; the kit never supplied last.
    QVERIFY(!order.last().isValid());
    // The last entry, the never-supplied kit, is left out; every date before it must not decrease.
    for (int i = 1; i + 1 < order.size(); ++i)
        QVERIFY(order[i - 1] <= order[i]);
    // At least one overdue kit and not all 12, so both branches of the mark are exercised.
    QVERIFY(overdue > 0 && overdue < 12);
    // Kit 3 got an extra open supply 75 days ago, so its days count from that older supply.
    QCOMPARE(program.value(3).supplied, QDate::currentDate().addDays(-75));  // the older open supply counts

    t.db().close();  // isql-fb needs the file to itself
    // Open supplies of the kit in the outer query; it is shared by the pieces and the sale value
    // subqueries.
    const QString held = QStringLiteral("from ABASTECER_PRO i join ABASTECER a on a.ABA_CODIGO = i.ABA_CODIGO "
                                        "where a.KIT_CODIGO = k.KIT_CODIGO and a.ABA_DTBAIXADO is null");
    // Columns: code, pieces held (quantity minus returned, with null returned taken as 0), their
    // sale value, their cost, days since the oldest open supply, and the value of the settlement
    // with the highest code on the kit's latest settlement date.
    const QList<QStringList> rows = isqlRows(t.file(), QStringLiteral(
        "select k.KIT_CODIGO, "
        "(select coalesce(sum(i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)), 0) %1), "
        "(select coalesce(sum((i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)) * i.ABP_VLUNIT), 0) %1), "
        "(select coalesce(sum((i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)) * p.PRO_CUSTO), 0) "
        "  from ABASTECER_PRO i join ABASTECER a on a.ABA_CODIGO = i.ABA_CODIGO join PRODUTOS p on p.PRO_CODIGO = i.PRO_CODIGO "
        "  where a.KIT_CODIGO = k.KIT_CODIGO and a.ABA_DTBAIXADO is null), "
        "(select datediff(day from min(a.ABA_DATA) to cast('today' as date)) from ABASTECER a "
        "  where a.KIT_CODIGO = k.KIT_CODIGO and a.ABA_DTBAIXADO is null), "
        "(select s.SAI_VALOR from SAIDA s where s.KIT_CODIGO = k.KIT_CODIGO and s.SAI_CODIGO = "
        "  (select max(x.SAI_CODIGO) from SAIDA x where x.KIT_CODIGO = k.KIT_CODIGO and x.SAI_DATA = "
        "    (select max(y.SAI_DATA) from SAIDA y where y.KIT_CODIGO = k.KIT_CODIGO))) "
        "from KIT k order by k.KIT_CODIGO").arg(held));
    // One row per kit, including kit 99 with no supply.
    QCOMPARE(rows.size(), 13);
    for (const QStringList &row : rows) {
        QCOMPARE(row.size(), 6);
        // Pieces and days go through number() and are rounded to whole integers, and money is
        // fixed to 2 decimals, so the isql-fb output has the same form as the program's figures.
        const QStringList sql{QString::number(qRound64(number(row[1]))), QString::number(number(row[2]), 'f', 2),
                              QString::number(number(row[3]), 'f', 2),
                              row[4] == QStringLiteral("<null>") ? QStringLiteral("-") : QString::number(qRound64(number(row[4]))),
                              QString::number(number(row[5]), 'f', 2)};
        QCOMPARE(program.value(row[0].toInt()).figures, sql);
    }
}

// Kit 1 is overdue at 40 days against the default 30, kit 2 is on time at 10, and kit 3 has only
// zero figures and blank cells.
void TestSituacao::windowListsOldestSupplyFirstAndMarksTheOverdue()
{
    TestDatabase t;
    t.execute(fixture());
    TFSituacaoMaletas w(&t.db(), &t.tr());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Situação das maletas"));
    // The grid's model is read instead of the painted cells, so the checks use the displayed text.
    DataSetModel *model = w.DBGSituacao->dataModel();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, (QStringList{"Maleta", "Vendedor", "Telefone", "Abastecida em", "Dias", "Situação", "Peças",
                                  "Valor venda", "Valor custo", "Último acerto", "Valor do acerto"}));
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->data(model->index(r, c), Qt::DisplayRole).toString();
        shown << cells.join(QLatin1Char('|'));
    }
    const QString longAgo = QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
    const QString lately = QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy"));
    const QString settled = QDate::currentDate().addDays(-20).toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(shown, (QStringList{
                        QStringLiteral("MALETA ANA|ANA SOUZA|(11)98765-4321|%1|40|ATRASADA|7|R$ 101,00|R$ 44,00||").arg(longAgo),
                        QStringLiteral("MALETA BIA|BEATRIZ LIMA|(21)91234-5678|%1|10|EM DIA|1|R$ 10,00|R$ 4,00|%2|R$ 30,00").arg(lately, settled),
                        QStringLiteral("MALETA CLEO|CLÉO ALVES|||||0|R$ 0,00|R$ 0,00||")}));

    // The overdue kit's row is red on light red, the others as any row.
    w.DBGSituacao->clearSelection();
    // Gives the grid time to repaint before it is grabbed.
    QTest::qWait(50);
    const QImage grid = w.DBGSituacao->viewport()->grab().toImage();
    // Samples a pixel just inside the left edge of the "Dias" cell, away from its text.
    const auto background = [&](int row) {
        const QRect cell = w.DBGSituacao->visualRect(model->index(row, 4));
        return QColor(grid.pixel(cell.left() + 2, cell.center().y()));
    };
    QCOMPARE(background(0), QColor(0xf4, 0xc7, 0xc3));
    QVERIFY(background(1) != QColor(0xf4, 0xc7, 0xc3));
    QVERIFY(background(2) != QColor(0xf4, 0xc7, 0xc3));
}

// The print button sends one report to the viewer, titled with the term, holding the rows and the
// totals with the overdue count.
void TestSituacao::printedWithItsTotals()
{
    TestDatabase t;
    t.execute(fixture());
    ReportRecorder viewer;
    TFSituacaoMaletas w(&t.db(), &t.tr());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.BBImprimir, Qt::LeftButton);
    // Without a prazo key the term in the title is the default 30.
    QCOMPARE(viewer.titles, QStringList{QStringLiteral("Situação das maletas (prazo de 30 dias)")});
    const PageSet &pages = viewer.shown.first();
    QCOMPARE(pages.pageCount(), 1);
    const QString longAgo = QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(linesOf(pages, QStringLiteral("MALETA ANA")),
             QStringList{QStringLiteral("1: MALETA ANA|ANA SOUZA|(11)98765-4321|%1|40|ATRASADA|7|R$101,00|R$44,00").arg(longAgo)});
    // The printed line has no cells for the blank phone, date, days and situation.
    QCOMPARE(linesOf(pages, QStringLiteral("MALETA CLEO")), QStringList{QStringLiteral("1: MALETA CLEO|CLÉO ALVES|0|R$0,00|R$0,00")});
    // 7 + 1 + 0 pieces, 101 + 10 + 0 sale, 44 + 4 + 0 cost.
    QCOMPARE(linesOf(pages, QStringLiteral("Totais")), QStringList{QStringLiteral("1: Totais|8|R$111,00|R$48,00")});
    QCOMPARE(linesOf(pages, QStringLiteral("Maletas atrasadas:")), QStringList{QStringLiteral("1: Maletas atrasadas:|1")});
    // The overdue line lies on its bar, and only that one.
    int bars = 0;
    // Each fill item with the overdue colour is a bar behind an overdue line; the test checks
    // every "ATRASADA" text against it.
    for (const PageItem &item : pages.page(0)) {
        if (item.kind == PageItem::Kind::Fill && item.color == 0xfff4c7c3) {
            ++bars;
            for (const PageItem &text : pages.page(0)) {
                if (text.text == QStringLiteral("ATRASADA"))
                    QVERIFY(qAbs(text.rect.top() - item.rect.top()) < 0.01);
            }
        }
    }
    // Only kit 1 is overdue, so only one bar is drawn.
    QCOMPARE(bars, 1);
}

// The overdue and the other kits in the same columns, the totals under theirs.
void TestSituacao::exportedAsASpreadsheet()
{
    TestDatabase t;
    t.execute(fixture());
    // Exports straight from the situation object, without the window.
    KitSituation situation(&t.db(), &t.tr());
    situation.open();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("situacao.csv"));
    SpreadsheetWriter writer(file);
    ReportTable::write(situation.report(), writer);
    // commit() writes the file; on failure its message is printed with the test failure.
    QVERIFY2(writer.commit(), qPrintable(writer.errorMessage()));
    const QString longAgo = QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
    const QString lately = QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy"));
    const QString settled = QDate::currentDate().addDays(-20).toString(QStringLiteral("dd/MM/yyyy"));
    // Money is written without the R$ sign, and each row gets the same 12 columns. The totals row
    // carries the overdue label in its first cell and the count 1 under the last column.
    QCOMPARE(ReadBack::csv(file),
             (QList<QStringList>{
                 {"Maleta", "Vendedor", "Telefone", "Abastecida", "Dias", "Situação", "Peças", "Valor venda", "Valor custo",
                  "Últ. acerto", "Valor", "Maletas atrasadas"},
                 {"MALETA ANA", "ANA SOUZA", "(11)98765-4321", longAgo, "40", "ATRASADA", "7", "101,00", "44,00", "", "", ""},
                 {"MALETA BIA", "BEATRIZ LIMA", "(21)91234-5678", lately, "10", "EM DIA", "1", "10,00", "4,00", settled, "30,00", ""},
                 {"MALETA CLEO", "CLÉO ALVES", "", "", "", "", "0", "0,00", "0,00", "", "", ""},
                 {"Totais Maletas atrasadas:", "", "", "", "", "", "8", "111,00", "48,00", "", "", "1"}}));
}

// The button copies the current row's summary and shows it in a message; moving the row changes
// what is copied.
void TestSituacao::summaryCopiedToTheClipboard()
{
    TestDatabase t;
    t.execute(fixture());
    MessageRecorder messages;
    TFSituacaoMaletas w(&t.db(), &t.tr());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString longAgo = QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
    const QString expected = QStringLiteral("Maleta: MALETA ANA\nVendedor: ANA SOUZA\nAbastecida em: %1 (40 dias)\n"
                                            "Peças: 7\nValor: R$ 101,00").arg(longAgo);
    QTest::mouseClick(w.BBCopiar, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Copiado para a área de transferência:\n\n") + expected});

    // Row 2 is kit 3, which has no open supply, so its summary says so with zero pieces and value.
    w.situacao.QSituacao.moveTo(2);
    QTest::mouseClick(w.BBCopiar, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Maleta: MALETA CLEO\nVendedor: CLÉO ALVES\nAbastecida em: nenhum abastecimento em aberto\n"
                            "Peças: 0\nValor: R$ 0,00"));
}

// Runs the tests inside an application object, which the windows and the clipboard require.
QTEST_MAIN(TestSituacao)
#include "tst_situacao.moc"
