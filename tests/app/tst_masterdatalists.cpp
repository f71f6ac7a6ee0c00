/*
 * Tests how MasterDataLists lays out its kit, supplier and product lists. Each test fills a
 * TestDatabase, builds the lists on its database and transaction, and calls one print method with
 * nullptr. Message and report recorders are set up before that call, and the tests read back what
 * they recorded. Data-driven tests share the List enum and print() so the same checks run against
 * all three lists. Page checks walk PageSet items by kind, font, rectangle and alignment, in
 * millimetres, with a tolerance of 0.001.
 */
#include "MasterDataLists.h"
#include "HouseStyle.h"
#include "MessageRecorder.h"
#include "PreviewWindow.h"
#include "ReportOutput.h"
#include "ReportRecorder.h"
#include "TestDatabase.h"
#include "TextMetrics.h"

#include <QListView>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps what would have been shown in the preview.
enum class List { Kits, Suppliers, Products };

// Maps each List value to its print method, always passing nullptr, so the data-driven tests drive
// all three lists the same way.
void print(MasterDataLists &lists, List list)
{
    switch (list) {
    case List::Kits: lists.printKits(nullptr); break;
    case List::Suppliers: lists.printSuppliers(nullptr); break;
    case List::Products: lists.printProducts(nullptr); break;
    }
}

// 103 rows whose names sort apart from their codes: accents sort as people
// expect, and the numbered names run against the codes.
QStringList rows(const QString &insert)
{
    // The insert template takes the code as %1 and the name as %2; each arg() call fills the
    // lowest placeholder still left. Codes 1 to 3 get names that sort last, first and second, with
    // the accented ÁLVARO before BRUNO.
    QStringList statements{insert.arg(1).arg(QStringLiteral("ZULMIRA")), insert.arg(2).arg(QStringLiteral("ÁLVARO")),
                           insert.arg(3).arg(QStringLiteral("BRUNO"))};
    // Each number is 104 - code, padded to three digits, so the names rise as the codes fall: code
    // 4 gets NOME 100 and code 103 gets NOME 001.
    for (int code = 4; code <= 103; ++code)
        statements.append(insert.arg(code).arg(QStringLiteral("NOME %1").arg(104 - code, 3, 10, QLatin1Char('0'))));
    return statements;
}

QStringList sortedNames()
{
    // The 103 names rows() inserts, in the order the lists must print them: ÁLVARO, BRUNO, NOME
    // 001 to NOME 100, then ZULMIRA.
    QStringList names{QStringLiteral("ÁLVARO"), QStringLiteral("BRUNO")};
    for (int n = 1; n <= 100; ++n)
        names.append(QStringLiteral("NOME %1").arg(n, 3, 10, QLatin1Char('0')));
    names.append(QStringLiteral("ZULMIRA"));
    return names;
}

bool isDetail(const PageSet &pages, const PageItem &item)
{
    // List rows are drawn in a 7-point font, which the heading never uses (its sizes are 10, 9 and
    // 8). The font size alone therefore separates detail texts from heading and footer texts.
    return item.kind == PageItem::Kind::Text && pages.font(item.font).pointSizeF() == 7;
}

// Counts exact matches among the texts of one page, so a text drawn twice is caught.
int countOnPage(const PageSet &pages, int page, const QString &text) { return int(pages.texts(page).count(text)); }

// The stored phone numbers are bare digits; the lists must print them as (11)3333-4444 and
// (11)98888-7777.
const QString kSuppliers = QStringLiteral(
    "INSERT INTO FORNECEDOR (FOR_CODIGO, FOR_NOME, FOR_FONE, FOR_CONTATO, FOR_CIDADE, FOR_UF, FOR_BAIRRO) "
    "VALUES (%1, '%2', '1133334444', '11988887777', 'SÃO PAULO', 'SP', 'CENTRO')");
const QString kKits = QStringLiteral(
    "INSERT INTO KIT (KIT_CODIGO, KIT_NOME, KIT_VENDEDOR, KIT_FONE) VALUES (%1, '%2', 'MARIA', '11988887777')");
// Cost 1234.5 must print as R$1.234,50, and the negative sale value must print in brackets as
// (R$1.234,50).
const QString kProducts = QStringLiteral(
    "INSERT INTO PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
    "VALUES (%1, '%2', '7891234567890', 1234.5, -1234.5)");

}  // namespace

// Lets QTest use List as a data column type.
Q_DECLARE_METATYPE(List)

class TestMasterDataLists : public QObject
{
    Q_OBJECT
private slots:
    void listOnThePage_data();
    void listOnThePage();
    void headingInPlace_data();
    void headingInPlace();
    void withoutRowsOneBlankPage_data();
    void withoutRowsOneBlankPage();
    void queryErrorShowsMessageAndNoPreview();
    void productListAsPdf();
    void previewOpensOnPageOneOfAll();
};

// Each row names one list, its insert template, title and query, whether the heading repeats, how
// many rows fit on page 1, where the first row starts, and the first row itself.
void TestMasterDataLists::listOnThePage_data()
{
    QTest::addColumn<List>("list");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("headingOnEveryPage");
    QTest::addColumn<int>("rowsOnFirstPage");
    QTest::addColumn<qreal>("firstRowTop");
    QTest::addColumn<QStringList>("firstRow");
    // Left edge of left-aligned columns, right edge (negated) of right-aligned ones.
    QTest::addColumn<QList<qreal>>("edges");

    // Margins 6.35 mm; the first row sits under the title and header bands.
    QTest::newRow("suppliers") << List::Suppliers << kSuppliers << "Relatório de fornecedor"
                               << "SELECT * FROM FORNECEDOR ORDER BY FOR_NOME" << false << 86 << 6.35 + 17.2 + 7.9
                               << QStringList{"2", "ÁLVARO", "(11)98888-7777", "(11)3333-4444", "SÃO PAULO", "SP"}
                               << QList<qreal>{-18.55, 21.65, 58.25, 79.35, 103.15, 138.35};
    // The first row top is 6.35 + 20.1 + 9.5 = 35.95 mm. For suppliers it is 31.45 mm.
    QTest::newRow("kits") << List::Kits << kKits << "Relatório de maletas"
                          << "SELECT * FROM KIT ORDER BY KIT_NOME" << false << 84 << 6.35 + 20.1 + 9.5
                          << QStringList{"2", "ÁLVARO", "MARIA", "(11)98888-7777"}
                          << QList<qreal>{-18.55, 21.65, 47.05, 67.45};
    // Products repeat their heading on every page, so their first row sits under a single 23.0 mm
    // band at 29.35 mm.
    QTest::newRow("products") << List::Products << kProducts << "Relatório de produtos"
                              << "SELECT * FROM PRODUTOS ORDER BY PRO_DESCRICAO" << true << 87 << 6.35 + 23.0
                              << QStringList{"2", "ÁLVARO", "R$1.234,50", "(R$1.234,50)"}
                              << QList<qreal>{-18.55, 23.85, -67.25, -92.65};
}

void TestMasterDataLists::listOnThePage()
{
    QFETCH(List, list);
    QFETCH(QString, insert);
    QFETCH(QString, title);
    QFETCH(QString, sql);
    QFETCH(bool, headingOnEveryPage);
    QFETCH(int, rowsOnFirstPage);
    QFETCH(qreal, firstRowTop);
    QFETCH(QStringList, firstRow);
    QFETCH(QList<qreal>, edges);

    TestDatabase database;
    database.execute(rows(insert));
    MasterDataLists lists(&database.db(), &database.tr());
    // A fixed print date makes the heading date text exactly 07/03/2024.
    lists.ppRLFor.setPrintDate(QDate(2024, 3, 7));
    lists.ppRLKit.setPrintDate(QDate(2024, 3, 7));
    lists.ppRLPro.setPrintDate(QDate(2024, 3, 7));
    MessageRecorder messages;
    ReportRecorder viewer;
    print(lists, list);

    // A successful print shows no message box, and the preview is opened exactly once with the
    // list's title.
    QCOMPARE(messages.shown().size(), 0);
    QCOMPARE(viewer.titles, QStringList{title});
    const PageSet &pages = viewer.shown.first();
    // 103 rows need two pages in every list.
    QCOMPARE(pages.pageCount(), 2);

    // Rows in name order, every one once.
    QStringList names;
    QList<int> rowsPerPage{0, 0};
    for (int p = 0; p < pages.pageCount(); ++p) {
        for (const PageItem &item : pages.page(p)) {
            // A row's name is the detail text whose left edge lies on the name column, edges[1].
            // Reading pages in order gives the names in print order and counts the rows per page:
            // for suppliers that is 86 on page 1, leaving 17 for page 2.
            if (isDetail(pages, item) && qAbs(item.rect.left() - edges[1]) < 0.001) {
                names.append(item.text);
                ++rowsPerPage[p];
            }
        }
    }
    QCOMPARE(names, sortedNames());
    QCOMPARE(rowsPerPage[0], rowsOnFirstPage);

    // The first row's columns: values, formats and places.
    QStringList values;
    QList<qreal> places;
    for (const PageItem &item : pages.page(0)) {
        // The first row is every detail text whose top equals firstRowTop. Right-aligned texts
        // record their negated right edge, so each value can be matched against the signed edges
        // column.
        if (isDetail(pages, item) && qAbs(item.rect.top() - firstRowTop) < 0.001) {
            values.append(item.text);
            places.append(item.alignment & Qt::AlignRight ? -item.rect.right() : item.rect.left());
        }
    }
    QCOMPARE(values, firstRow);
    // Telephone numbers are never cut by their box.
    for (const PageItem &item : pages.page(0)) {
        // A phone number fits its box when its measured width in the item's font is no wider than
        // the item rectangle.
        if (isDetail(pages, item) && item.text.startsWith(QStringLiteral("(11)")))
            QVERIFY2(TextMetrics::width(pages.font(item.font), item.text) <= item.rect.width(), qPrintable(item.text));
    }
    QCOMPARE(places.size(), edges.size());
    for (int i = 0; i < edges.size(); ++i)
        QVERIFY2(qAbs(places[i] - edges[i]) < 0.001, qPrintable(QStringLiteral("column %1: %2").arg(i).arg(places[i])));

    // The heading: on the first page only, or on every page for products; the
    // column headings and the maker's footer on every page.
    const int second = headingOnEveryPage ? 1 : 0;
    for (const QString &text : {HouseStyle::kProductTitle, QStringLiteral("Ornavia"), title, QStringLiteral("07/03/2024")}) {
        QCOMPARE(countOnPage(pages, 0, text), 1);
        QCOMPARE(countOnPage(pages, 1, text), second);
    }
    // The page counter belongs to the heading, so page 2 has one only when the heading repeats.
    QCOMPARE(countOnPage(pages, 0, QStringLiteral("Página 1 de 2")), 1);
    QCOMPARE(countOnPage(pages, 1, QStringLiteral("Página 2 de 2")), second);
    for (int p = 0; p < 2; ++p) {
        // Column headings and the maker's footer are checked on both pages whatever the list.
        QCOMPARE(countOnPage(pages, p, QStringLiteral("Código")), 1);
        QCOMPARE(countOnPage(pages, p, HouseStyle::kMakerLine), 1);
    }

    // The query stays open on the list until something else closes it.
    QVERIFY(lists.QRelatorio.isActive());
    QCOMPARE(lists.QRelatorio.sql(), sql);
}

// Positions, fonts and rules for page 1 of each list, with the footer the same for all.
void TestMasterDataLists::headingInPlace_data()
{
    QTest::addColumn<List>("list");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QStringList>("texts");
    // Left edge of left-aligned texts, right edge (negated) of right-aligned ones;
    // tops; fonts as point size with "b" for bold. Millimetres from the paper's corner.
    QTest::addColumn<QList<qreal>>("edges");
    QTest::addColumn<QList<qreal>>("tops");
    QTest::addColumn<QStringList>("fonts");
    // Rules of page 1 as "top:left-right".
    QTest::addColumn<QStringList>("rules");

    const QString maker = HouseStyle::kMakerLine;
    const QString product = HouseStyle::kProductTitle;
    // Every list: margins of 6.35 mm and the maker's footer band of 8.7 mm at the
    // foot, its rule at 3.4 mm from 3.4 to 192.9 mm, its line at 36.5 mm, 4.7 mm down.
    const QString footerRule = QStringLiteral("285.35:9.75-199.25");
    QTest::newRow("suppliers: title band 17.2, header 7.9")
        << List::Suppliers << kSuppliers
        << QStringList{product, "Ornavia", "Relatório de fornecedor", "Página 1 de 2", "07/03/2024",
                       "Código", "Nome", "Contato", "Telefone", "Cidade", "UF", maker}
        << QList<qreal>{9.75, 9.75, 9.75, -198.95, -198.95, -18.55, 21.65, 58.25, 79.35, 103.15, 138.35, 42.85}
        << QList<qreal>{9.25, 13.75, 19.35, 9.25, 19.85, 26.45, 26.45, 26.45, 26.45, 26.45, 26.45, 286.65}
        << QStringList{"10", "10b", "10b", "10b", "9", "8b", "8b", "8b", "8b", "8b", "8b", "10"}
        << QStringList{"25.95:6.35-203.65", "30.65:6.35-203.65", footerRule};
    QTest::newRow("kits: title band 20.1, header 9.5")
        << List::Kits << kKits
        << QStringList{product, "Ornavia", "Relatório de maletas", "Página 1 de 2", "07/03/2024",
                       "Código", "Maleta", "Vendedor", "Telefone", maker}
        << QList<qreal>{8.45, 9.25, 8.45, -198.15, -198.15, -18.55, 21.65, 47.05, 67.45, 42.85}
        << QList<qreal>{10.85, 15.65, 22.25, 10.85, 22.25, 32.25, 32.25, 32.25, 32.25, 286.65}
        << QStringList{"10", "10b", "10b", "10b", "9", "8b", "8b", "8b", "8b", "10"}
        << QStringList{"32.05:6.35-203.65", "35.75:6.35-203.65", footerRule};
    QTest::newRow("products: header 23.0")
        << List::Products << kProducts
        << QStringList{product, "Ornavia", "Relatório de produtos", "Página 1 de 2", "07/03/2024",
                       "Código", "Descrição", "Custo", "Valor venda", maker}
        << QList<qreal>{11.35, 11.35, 11.35, -200.55, -200.55, -18.55, 23.85, -67.25, -92.65, 42.85}
        << QList<qreal>{7.15, 11.65, 17.15, 7.15, 17.15, 24.65, 24.65, 24.65, 24.65, 286.65}
        << QStringList{"10", "10b", "10b", "10b", "9", "8b", "8b", "8b", "8b", "10"}
        << QStringList{"23.85:6.35-203.65", "28.05:6.35-203.65", footerRule};
}

// Looks up each expected text on page 1 and checks its signed edge, top, Arial family and
// size-plus-bold string. It then lists the rules drawn on page 1 and compares them with the
// expected ones.
void TestMasterDataLists::headingInPlace()
{
    QFETCH(List, list);
    QFETCH(QString, insert);
    QFETCH(QStringList, texts);
    QFETCH(QList<qreal>, edges);
    QFETCH(QList<qreal>, tops);
    QFETCH(QStringList, fonts);
    QFETCH(QStringList, rules);

    TestDatabase database;
    database.execute(rows(insert));
    MasterDataLists lists(&database.db(), &database.tr());
    for (Report *report : {&lists.ppRLFor, &lists.ppRLKit, &lists.ppRLPro})
        report->setPrintDate(QDate(2024, 3, 7));
    ReportRecorder viewer;
    print(lists, list);
    QCOMPARE(viewer.shown.size(), 1);
    const PageSet &pages = viewer.shown.first();

    for (int i = 0; i < texts.size(); ++i) {
        const PageItem *found = nullptr;
        // The loop keeps the last item with the text, so if a text appears more than once the last
        // one drawn is checked.
        for (const PageItem &item : pages.page(0)) {
            if (item.kind == PageItem::Kind::Text && item.text == texts[i])
                found = &item;
        }
        QVERIFY2(found, qPrintable(texts[i]));
        const qreal edge = found->alignment & Qt::AlignRight ? -found->rect.right() : found->rect.left();
        QVERIFY2(qAbs(edge - edges[i]) < 0.001, qPrintable(QStringLiteral("%1: edge %2").arg(texts[i]).arg(edge)));
        QVERIFY2(qAbs(found->rect.top() - tops[i]) < 0.001, qPrintable(QStringLiteral("%1: top %2").arg(texts[i]).arg(found->rect.top())));
        const QFont &font = pages.font(found->font);
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        // QString::number drops a zero fraction, so an 8-point bold font reads "8b" and a 10-point
        // plain one reads "10".
        QCOMPARE(QString::number(font.pointSizeF()) + (font.bold() ? QStringLiteral("b") : QString()), fonts[i]);
    }

    QStringList drawn;
    for (const PageItem &item : pages.page(0)) {
        // Every fill item on the page is taken as a rule and must be 0.75 pt high, about 0.265 mm.
        // Rules are compared in drawing order, rounded to two decimals.
        if (item.kind == PageItem::Kind::Fill) {
            QVERIFY(qAbs(item.rect.height() - 0.75 * 25.4 / 72) < 0.001);  // 0.75 pt
            drawn.append(QStringLiteral("%1:%2-%3").arg(item.rect.top(), 0, 'f', 2).arg(item.rect.left(), 0, 'f', 2)
                             .arg(item.rect.right(), 0, 'f', 2));
        }
    }
    QCOMPARE(drawn, rules);
}

void TestMasterDataLists::withoutRowsOneBlankPage_data()
{
    QTest::addColumn<List>("list");
    QTest::newRow("kits") << List::Kits;
    QTest::newRow("suppliers") << List::Suppliers;
    QTest::newRow("products") << List::Products;
}

// With an empty table every list still opens the preview once, on one page with no items and no
// message box.
void TestMasterDataLists::withoutRowsOneBlankPage()
{
    QFETCH(List, list);
    TestDatabase database;
    MasterDataLists lists(&database.db(), &database.tr());
    MessageRecorder messages;
    ReportRecorder viewer;
    print(lists, list);
    QCOMPARE(messages.shown().size(), 0);
    QCOMPARE(viewer.shown.size(), 1);
    QCOMPARE(viewer.shown.first().pageCount(), 1);
    QVERIFY(viewer.shown.first().page(0).isEmpty());
}

// The query cannot run, so printing must show one error message naming the file and no preview.
void TestMasterDataLists::queryErrorShowsMessageAndNoPreview()
{
    TestDatabase database;
    QTemporaryDir elsewhere;
    database.db().close();
    // The path lies inside a new, empty temporary directory, so the file does not exist.
    database.db().setConnectionString(elsewhere.filePath(QStringLiteral("NAOEXISTE.FDB")));
    MasterDataLists lists(&database.db(), &database.tr());
    MessageRecorder messages;
    ReportRecorder viewer;
    lists.printProducts(nullptr);
    QCOMPARE(viewer.shown.size(), 0);
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Error);
    QVERIFY2(messages.lastText().contains(QStringLiteral("NAOEXISTE.FDB")), qPrintable(messages.lastText()));
}

// Writes the recorded product list to PDF and reads it back with pdftotext. If pdftotext cannot be
// run, waitForFinished returns false and the test fails.
void TestMasterDataLists::productListAsPdf()
{
    TestDatabase database;
    database.execute(rows(kProducts));
    MasterDataLists lists(&database.db(), &database.tr());
    ReportRecorder viewer;
    lists.printProducts(nullptr);
    QCOMPARE(viewer.shown.size(), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("produtos.pdf"));
    QString error;
    QVERIFY2(ReportOutput::writePdf(viewer.shown.first(), file, viewer.titles.first(), &error), qPrintable(error));
    QProcess pdftotext;
    // -layout keeps the columns on one line, and the "-" argument sends the text to standard
    // output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished());
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so splitting on it gives one part per page.
    // SkipEmptyParts drops the empty part after the last one.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (int p = 0; p < 2; ++p) {
        QVERIFY(pages[p].contains(HouseStyle::kProductTitle));
        QVERIFY(pages[p].contains(QStringLiteral("Relatório de produtos")));
        QVERIFY(pages[p].contains(QStringLiteral("Página %1 de 2").arg(p + 1)));
        QVERIFY(pages[p].contains(QRegularExpression(QStringLiteral("Código +Descrição +Custo +Valor venda"))));
        QVERIFY(pages[p].contains(HouseStyle::kMakerLine));
    }
    // ÁLVARO, code 2, opens page 1. ZULMIRA, code 1, sorts last and so ends up on page 2.
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("\\b2 +ÁLVARO +R\\$1\\.234,50 +\\(R\\$1\\.234,50\\)"))));
    QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("\\b1 +ZULMIRA +R\\$1\\.234,50 +\\(R\\$1\\.234,50\\)"))));
}

// QTEST_MAIN provides the application object for the widgets that the last test inspects. The moc
// include supplies the slot metadata for this file's test class.
QTEST_MAIN(TestMasterDataLists)
#include "tst_masterdatalists.moc"

// The real preview opens on page 1, which already says how many pages the
// list has, before the rest of the list is laid out.
void TestMasterDataLists::previewOpensOnPageOneOfAll()
{
    // Unlike the other tests, this one creates no ReportRecorder. The timer below expects a
    // PreviewWindow to be the active modal widget while printProducts runs.
    TestDatabase database;
    QStringList inserts;
    for (int code = 1; code <= 2500; ++code)
        inserts << kProducts.arg(code).arg(QStringLiteral("PRODUTO %1").arg(code, 4, 10, QLatin1Char('0')));
    database.execute(inserts);
    MasterDataLists lists(&database.db(), &database.tr());
    MessageRecorder messages;
    QString pageBox;
    // The -1 defaults stay if no PreviewWindow was active, which makes the checks below fail.
    int thumbnails = -1;
    int read = -1;  // rows read when page 1 shows
    // A zero timeout runs the lambda once the event loop turns, which here happens inside the
    // preview's modal loop. The lambda reads the page box, the thumbnail count and the rows
    // fetched so far, then closes the preview so printProducts returns.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        pageBox = preview->findChild<QSpinBox *>(QStringLiteral("pageBox"))->text();
        thumbnails = preview->findChild<QListView *>(QStringLiteral("thumbnails"))->model()->rowCount();
        read = lists.QRelatorio.rowCount();
        preview->close();
    });
    lists.printProducts(nullptr);
    QCOMPARE(messages.shown().size(), 0);
    // 87 products a page.
    QCOMPARE(pageBox, QStringLiteral("Página 1 de 29"));
    QCOMPARE(thumbnails, 29);
    // Fewer than 2500 rows fetched shows that page 1 was shown before the query had read every
    // row.
    QVERIFY(read < 2500);
}
