/*
 * Checks the report engine end to end with Qt Test: band heights and element offsets become
 * millimetre boxes on pages, and those boxes are painted, written to PDF or sent to a printer.
 * Most tests fill a Rows table or a GeneratedRows set, configure a Report's bands through chained
 * calls, then call layout() or drive a ReportRun. They inspect the resulting PageSet through find,
 * findOne and texts(). The rest render pages with PagePainter and read pixels, or write output
 * through ReportOutput and read it back with the external pdftotext tool, which must be on the
 * path.
 */
#include "Code128.h"
#include "DbError.h"
#include "GeneratedRows.h"
#include "MemoryTable.h"
#include "PagePainter.h"
#include "Report.h"
#include "ReportOutput.h"
#include "ReportRun.h"
#include "TextMetrics.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Positions come from sums of fractional millimetre heights such as 6.35 + 17.2 + 7.9, so exact
// equality could fail on floating-point drift; a thousandth of a millimetre absorbs that.
constexpr qreal kTolerance = 0.001;

// Where a text landed: page and the top-left of its box.
struct Placed
{
    // Stays -1, with a null rect, when findOne finds the text zero times or more than once, so a
    // page comparison then fails.
    int page = -1;
    QRectF rect;
};

// Scans pages in order and each page's items in their stored order, so the result is ordered by
// page first; titleOnFirstPageHeaderAndFooterOnEvery relies on headers[p] being on page p. Only
// Text items with an exactly equal string count, so fills and partial matches are ignored.
QVector<Placed> find(const PageSet &pages, const QString &text)
{
    QVector<Placed> found;
    for (int p = 0; p < pages.pageCount(); ++p) {
        for (const PageItem &item : pages.page(p)) {
            if (item.kind == PageItem::Kind::Text && item.text == text)
                found.append({p, item.rect});
        }
    }
    return found;
}

// A repeated text gives an empty Placed rather than its first hit, so a duplicate shows up as a
// failure instead of passing by chance.
Placed findOne(const PageSet &pages, const QString &text)
{
    const QVector<Placed> found = find(pages, text);
    return found.size() == 1 ? found.first() : Placed{};
}

// A table of rows: an id, a group value, a quantity and a price, with the
// calculated total = quantity × price.
class Rows : public MemoryTable
{
public:
    // The fields are declared before open(). The calculated total is set only when both QTDE and
    // PRECO are non-null, so a row without a price keeps a null total: 2 × 2.25 gives 4.5, but 4
    // with no price gives nothing to sum.
    Rows()
    {
        addField(QStringLiteral("ID"), FieldType::String, 10);
        addField(QStringLiteral("GRUPO"), FieldType::String, 40);
        addField(QStringLiteral("ITEM"), FieldType::String, 10);
        addField(QStringLiteral("QTDE"), FieldType::Integer);
        addField(QStringLiteral("PRECO"), FieldType::Double);
        addCalculatedField(QStringLiteral("total"), FieldType::Double);
        setCalcFields([](DataSet &ds) {
            if (!ds.field(QStringLiteral("QTDE")).isNull() && !ds.field(QStringLiteral("PRECO")).isNull())
                ds.setValue(QStringLiteral("total"), ds.field(QStringLiteral("QTDE")).asInteger() * ds.field(QStringLiteral("PRECO")).asFloat());
        });
        // Opened here so callers can append rows straight after construction.
        open();
    }

    // The defaults leave the group and item as null strings and the quantity and price as invalid
    // variants, which setValue stores as nulls; rows added with only an id therefore have no
    // total.
    void add(const QString &id, const QString &group = QString(), const QVariant &qty = QVariant(),
             const QVariant &price = QVariant(), const QString &item = QString())
    {
        // Each row is framed by append() and post(); the values set between them belong to that
        // new row.
        append();
        setValue(QStringLiteral("ID"), id);
        setValue(QStringLiteral("GRUPO"), group);
        setValue(QStringLiteral("ITEM"), item);
        setValue(QStringLiteral("QTDE"), qty);
        setValue(QStringLiteral("PRECO"), price);
        post();
    }

    // Ids are one-based, R1 to Rcount, so "R" followed by the first page's row count plus one
    // names the first row of page 2.
    void addNumbered(int count)
    {
        for (int i = 1; i <= count; ++i)
            add(QStringLiteral("R%1").arg(i));
    }
};

// Paper 100 × 100 mm without margins keeps the numbers of a table readable.
void smallPaper(Report &report)
{
    // Small enough that band heights of 10 mm divide the page into whole rows.
    report.setPaperSize(QSizeF(100, 100));
    report.setMargins(QMarginsF(0, 0, 0, 0));
}

}  // namespace

// Each private slot is a test function; a slot ending in _data supplies the rows that the slot of
// the same name runs once per row.
class TestReportLayout : public QObject
{
    Q_OBJECT
private slots:
    void pageBreaks_data();
    void pageBreaks();
    void elementPlaces_data();
    void elementPlaces();
    void titleOnFirstPageHeaderAndFooterOnEvery();
    void groupNewPage();
    void groupKeepTogether_data();
    void groupKeepTogether();
    void sumsPerGroupAndSummary();
    void headerStandsForItsRows();
    void bandsChosenByCondition();
    void pageNofM_data();
    void pageNofM();
    void printHandlersRunEachTimeTheyPrint();
    void laidOutAsShownIsLaidOutAtOnce_data();
    void laidOutAsShownIsLaidOutAtOnce();
    void firstPageBeforeTheRowsAreRead();
    void rowsOtherThanExpectedCorrectTheCount_data();
    void rowsOtherThanExpectedCorrectTheCount();
    void noRowsIsOneBlankPage();
    void unknownFieldIsAnError_data();
    void unknownFieldIsAnError();
    void code128_data();
    void code128();
    void barcodeElement();
    void barcodeWiderThanItsBoxIsWhole();
    void painterAlignsAndCuts();
    void cutTextShowsWholeGlyphs_data();
    void cutTextShowsWholeGlyphs();
    void pdfHoldsTheTexts();
    void pdfToAFolderThatDoesNotExist();
    void printerGetsTheChosenPages();
};

void TestReportLayout::pageBreaks_data()
{
    // a4 false switches to the 100 mm square page without margins; the two top columns are
    // millimetres from the paper edge.
    QTest::addColumn<bool>("a4");
    QTest::addColumn<qreal>("title");
    QTest::addColumn<qreal>("header");
    QTest::addColumn<qreal>("detail");
    QTest::addColumn<qreal>("footer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::addColumn<qreal>("firstRowTopPage1");
    QTest::addColumn<qreal>("firstRowTopPage2");

    // A4: the body runs from 6.35 to 297 − 6.35 − footer.
    // Supplier list: 6.35 + 17.2 + 7.9 = 31.45; 86 rows end at 280.85 ≤ 281.95.
    // Later pages start at 14.25: 92 rows end at 281.05.
    QTest::newRow("title, header, footer; 200 rows") << true << 17.2 << 7.9 << 2.9 << 8.7 << 200
                                                     << QList<int>{86, 92, 22} << 31.45 << 14.25;
    // 86 + 92 = 178 rows fill two pages exactly, and no third page may follow.
    QTest::newRow("exactly two pages") << true << 17.2 << 7.9 << 2.9 << 8.7 << 178 << QList<int>{86, 92} << 31.45 << 14.25;
    // One row more than two full pages must open a third page holding that row alone.
    QTest::newRow("one row over") << true << 17.2 << 7.9 << 2.9 << 8.7 << 179 << QList<int>{86, 92, 1} << 31.45 << 14.25;
    // Product list: header 23.0 on every page, 87 rows a page (29.35 + 87 × 2.9 = 281.65).
    QTest::newRow("header on every page") << true << 0.0 << 23.0 << 2.9 << 8.7 << 175 << QList<int>{87, 87, 1} << 29.35 << 29.35;
    // 10 rows of 10 mm fill a 100 mm page to the last hundredth: no empty page after.
    QTest::newRow("band ends at the bottom edge") << false << 0.0 << 0.0 << 10.0 << 0.0 << 20 << QList<int>{10, 10} << 0.0 << 0.0;
    // The page-2 top of -1 is never read, because rowsPerPage has a single entry.
    QTest::newRow("one row fits") << false << 0.0 << 0.0 << 10.0 << 0.0 << 1 << QList<int>{1} << 0.0 << -1.0;
    // Title 15 + header 10 puts the first row at 25, and the body ends at 100 − 20 = 80, so page 1
    // takes 5 rows ending at 75. Page 2 starts under the 10 mm header and takes 7 rows, from 10 to
    // 80; 5 + 7 = 12.
    QTest::newRow("small paper with bands") << false << 15.0 << 10.0 << 10.0 << 20.0 << 12 << QList<int>{5, 7} << 25.0 << 10.0;
}

void TestReportLayout::pageBreaks()
{
    QFETCH(bool, a4);
    QFETCH(qreal, title);
    QFETCH(qreal, header);
    QFETCH(qreal, detail);
    QFETCH(qreal, footer);
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(qreal, firstRowTopPage1);
    QFETCH(qreal, firstRowTopPage2);

    // Only the detail carries an element, so the count of texts on a page equals its number of
    // rows.
    Rows data;
    data.addNumbered(rows);
    Report report;
    if (!a4)
        smallPaper(report);
    report.setDataSet(&data);
    report.title().setHeight(title);
    report.pageHeader().setHeight(header);
    report.detail().setHeight(detail);
    // Placed at offset 0,0, so the text's top is the detail band's top, which is what the
    // first-row columns give.
    report.detail().field(QStringLiteral("ID")).at(0, 0).font(7);
    report.pageFooter().setHeight(footer);
    const PageSet pages = report.layout();

    // Sized by the real page count, so a missing or extra page also makes the list comparison
    // fail.
    QList<int> counted(pages.pageCount(), 0);
    for (int p = 0; p < pages.pageCount(); ++p)
        counted[p] = int(pages.texts(p).size());
    QCOMPARE(counted, rowsPerPage);
    QCOMPARE(findOne(pages, QStringLiteral("R1")).page, 0);
    QVERIFY(qAbs(findOne(pages, QStringLiteral("R1")).rect.top() - firstRowTopPage1) < kTolerance);
    // Only when there is a second page: its first row must open page 2 directly under the repeated
    // bands.
    if (rowsPerPage.size() > 1) {
        const Placed second = findOne(pages, QStringLiteral("R%1").arg(rowsPerPage[0] + 1));
        QCOMPARE(second.page, 1);
        QVERIFY(qAbs(second.rect.top() - firstRowTopPage2) < kTolerance);
    }
}

// Each expected box is the A4 margin plus the band's top plus the element's offset. The title text
// at 3.4, 2.9 gives left 9.75 and top 9.25, and with no width it runs to the right margin, 210 −
// 6.35 = 203.65. PRECO ending at 78.3, 2.9 in the detail gives right 84.65 and top 31.45 + 2.9 =
// 34.35, with its left at the margin. The footer label at 36.5, 4.7 gives 42.85 and 281.95 + 4.7 =
// 286.65.
void TestReportLayout::elementPlaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("right");
    QTest::addColumn<int>("alignment");

    // Margin 6.35; title band from 6.35, header from 6.35 + 17.2 = 23.55,
    // detail from 23.55 + 7.9 = 31.45, footer from 297 − 6.35 − 8.7 = 281.95.
    QTest::newRow("fixed text in the title") << "Titulo" << 9.75 << 9.25 << 203.65 << int(Qt::AlignLeft);
    QTest::newRow("right-aligned with a width") << "42" << 8.45 << 31.45 << 18.55 << int(Qt::AlignRight);
    QTest::newRow("right-aligned ending at") << "R$1.234,50" << 6.35 << 34.35 << 84.65 << int(Qt::AlignRight);
    QTest::newRow("date ending at") << "07/03/2024" << 6.35 << 19.85 << 198.95 << int(Qt::AlignRight);
    QTest::newRow("footer label") << "Rodape" << 42.85 << 286.65 << 203.65 << int(Qt::AlignLeft);
}

// A single row with id 42, quantity 1 and price 1234.5 fills the detail, so each expected text
// appears once, on page 1.
void TestReportLayout::elementPlaces()
{
    QFETCH(QString, text);
    QFETCH(qreal, left);
    QFETCH(qreal, top);
    QFETCH(qreal, right);
    QFETCH(int, alignment);

    Rows data;
    data.add(QStringLiteral("42"), QString(), 1, 1234.5);
    Report report;
    report.setDataSet(&data);
    // A fixed print date makes the date element print 07/03/2024 whatever day the test runs.
    report.setPrintDate(QDate(2024, 3, 7));
    report.title().setHeight(17.2);
    report.title().text(QStringLiteral("Titulo")).at(3.4, 2.9);
    report.title().date().endingAt(192.6, 13.5).font(9);
    report.pageHeader().setHeight(7.9);
    report.detail().setHeight(5.8);
    report.detail().field(QStringLiteral("ID")).at(2.1, 0).width(10.1).alignRight().font(7);
    report.detail().field(QStringLiteral("PRECO")).endingAt(78.3, 2.9).format(QStringLiteral("R$#,0.00;(R$#,0.00)")).font(7);
    report.pageFooter().setHeight(8.7);
    report.pageFooter().text(QStringLiteral("Rodape")).at(36.5, 4.7);
    const PageSet pages = report.layout();

    const QVector<Placed> found = find(pages, text);
    QCOMPARE(found.size(), 1);
    // The scan keeps the last item on page 0 with this text, whatever its kind; the size check
    // above has already ensured there is only one such text.
    const PageItem *item = nullptr;
    for (const PageItem &i : pages.page(0)) {
        if (i.text == text)
            item = &i;
    }
    QVERIFY(item);
    QVERIFY2(qAbs(item->rect.left() - left) < kTolerance, qPrintable(QString::number(item->rect.left())));
    QVERIFY2(qAbs(item->rect.top() - top) < kTolerance, qPrintable(QString::number(item->rect.top())));
    QVERIFY2(qAbs(item->rect.right() - right) < kTolerance, qPrintable(QString::number(item->rect.right())));
    // The alignment the engine chose is compared as an int, matching the int column.
    QCOMPARE(int(item->alignment), alignment);
}

// With 10 mm bands on the 100 mm page, page 1 holds the title 0–10, the header 10–20, rows 20–90
// (7 of them) and the footer 90–100. Later pages hold the header 0–10 and 8 rows, 10–90. So 25
// rows need 7 + 8 + 8 + 2, which is four pages.
void TestReportLayout::titleOnFirstPageHeaderAndFooterOnEvery()
{
    Rows data;
    data.addNumbered(25);
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    report.title().setHeight(10);
    report.title().text(QStringLiteral("Titulo"));
    report.pageHeader().setHeight(10);
    report.pageHeader().text(QStringLiteral("Cabecalho"));
    // A rule across the header's full 100 mm width, 9 mm down.
    report.pageHeader().line(0, 100, 9);
    // A filled rectangle at 10, 2 in the header, 50 mm wide and 4 mm high; its expected rect below
    // adds the header's top on each page.
    report.pageHeader().bar(10, 2, 50, 4);
    report.detail().setHeight(10);
    report.detail().field(QStringLiteral("ID"));
    report.pageFooter().setHeight(10);
    report.pageFooter().text(QStringLiteral("Rodape")).at(0, 2);
    const PageSet pages = report.layout();

    // Page 1: title 0–10, header 10–20, rows 20–90 (7), footer 90; later pages 8 rows.
    QCOMPARE(pages.pageCount(), 4);
    QCOMPARE(find(pages, QStringLiteral("Titulo")).size(), 1);
    QCOMPARE(findOne(pages, QStringLiteral("Titulo")).page, 0);
    const QVector<Placed> headers = find(pages, QStringLiteral("Cabecalho"));
    const QVector<Placed> footers = find(pages, QStringLiteral("Rodape"));
    QCOMPARE(headers.size(), 4);
    QCOMPARE(footers.size(), 4);
    const QList<qreal> headerTops{10, 0, 0, 0};
    for (int p = 0; p < 4; ++p) {
        QCOMPARE(headers[p].page, p);
        QCOMPARE(headers[p].rect.top(), headerTops[p]);
        QCOMPARE(footers[p].page, p);
        // The footer text sits 2 mm into a footer band that starts at 90 on every page.
        QCOMPARE(footers[p].rect.top(), 92.0);
    }
    QCOMPARE(findOne(pages, QStringLiteral("R8")).page, 1);
    QCOMPARE(findOne(pages, QStringLiteral("R8")).rect.top(), 10.0);
    // The rule of the header is a black strip 0.75 pt high, the bar light grey, on each page.
    for (int p = 0; p < pages.pageCount(); ++p) {
        QVector<PageItem> fills;
        // Fills keep the order in which they were added to the band: the rule first, then the bar.
        std::copy_if(pages.page(p).cbegin(), pages.page(p).cend(), std::back_inserter(fills),
                     [](const PageItem &i) { return i.kind == PageItem::Kind::Fill; });
        QCOMPARE(fills.size(), 2);
        // The rule's thickness of 0.75 pt is converted to millimetres: 0.75 × 25.4 / 72 ≈ 0.265
        // mm.
        QVERIFY(qAbs(fills[0].rect.height() - 0.75 * 25.4 / 72) < kTolerance);
        QCOMPARE(fills[0].rect.width(), 100.0);
        QCOMPARE(fills[0].color, qRgb(0, 0, 0));
        QCOMPARE(fills[1].rect, QRectF(10, headerTops[p] + 2, 50, 4));
        QCOMPARE(fills[1].color, qRgb(0xd3, 0xd3, 0xd3));
    }
}

// A group with newPage() must begin each value on a fresh page, yet the first group must not leave
// an empty page before it: the five rows give three pages, not four.
void TestReportLayout::groupNewPage()
{
    Rows data;
    data.add(QStringLiteral("a1"), QStringLiteral("A"));
    data.add(QStringLiteral("a2"), QStringLiteral("A"));
    data.add(QStringLiteral("b1"), QStringLiteral("B"));
    data.add(QStringLiteral("c1"), QStringLiteral("C"));
    data.add(QStringLiteral("c2"), QStringLiteral("C"));
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    report.pageHeader().setHeight(10);
    ReportGroup &group = report.addGroup(QStringLiteral("GRUPO")).newPage();
    group.header().setHeight(5);
    group.header().field(QStringLiteral("GRUPO"));
    group.footer().setHeight(5);
    group.footer().text(QStringLiteral("fim"));
    report.detail().setHeight(5);
    report.detail().field(QStringLiteral("ID"));
    const PageSet pages = report.layout();

    QCOMPARE(pages.pageCount(), 3);
    // Within a page, texts come in band order: the group header's value, the detail ids, then the
    // group footer's fixed text.
    const QStringList expected[] = {{"A", "a1", "a2", "fim"}, {"B", "b1", "fim"}, {"C", "c1", "c2", "fim"}};
    for (int p = 0; p < 3; ++p)
        QCOMPARE(pages.texts(p), expected[p]);
    // Each group starts right under the page header.
    QCOMPARE(findOne(pages, QStringLiteral("B")).rect.top(), 10.0);
    // On page 3 the C header takes 10–15, c1 takes 15–20, c2 starts at 20 and the footer at 25.
    QCOMPARE(findOne(pages, QStringLiteral("c2")).rect.top(), 20.0);
    QCOMPARE(find(pages, QStringLiteral("fim"))[2].rect.top(), 25.0);
}

// Each entry is the page and top of a group header, written with arg() so that whole millimetres
// print without decimals, for example "1:0".
void TestReportLayout::groupKeepTogether_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QList<int>>("groupSizes");
    QTest::addColumn<QStringList>("placesOfHeaders");  // "page:top"

    // Header, detail and footer 10 mm each on a 100 mm page: a group of n rows
    // is n × 10 + 20 high.
    QTest::newRow("second group moves to the next page") << true << QList<int>{5, 3} << QStringList{"0:0", "1:0"};
    QTest::newRow("without keep together it is split") << false << QList<int>{5, 3} << QStringList{"0:0", "0:70"};
    // A one-row group needs 30, exactly the 30 left after the first group ends at 70, so it stays
    // on page 1.
    QTest::newRow("fits exactly in what is left") << true << QList<int>{5, 1} << QStringList{"0:0", "0:70"};
    // A group taller than a page cannot be kept together: it starts where it is.
    QTest::newRow("taller than a page starts in place") << true << QList<int>{2, 11} << QStringList{"0:0", "0:40"};
}

void TestReportLayout::groupKeepTogether()
{
    QFETCH(bool, keep);
    QFETCH(QList<int>, groupSizes);
    QFETCH(QStringList, placesOfHeaders);

    Rows data;
    for (int g = 0; g < groupSizes.size(); ++g) {
        // The ids carry a dash and row number, so findOne("G0") can only match the group header's
        // printed value.
        for (int i = 0; i < groupSizes[g]; ++i)
            data.add(QStringLiteral("G%1-%2").arg(g).arg(i), QStringLiteral("G%1").arg(g));
    }
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    ReportGroup &group = report.addGroup(QStringLiteral("GRUPO"));
    if (keep)
        group.keepTogether();
    group.header().setHeight(10);
    group.header().field(QStringLiteral("GRUPO"));
    group.footer().setHeight(10);
    report.detail().setHeight(10);
    report.detail().field(QStringLiteral("ID"));
    const PageSet pages = report.layout();

    QStringList places;
    for (int g = 0; g < groupSizes.size(); ++g) {
        const Placed p = findOne(pages, QStringLiteral("G%1").arg(g));
        places.append(QStringLiteral("%1:%2").arg(p.page).arg(p.rect.top()));
    }
    QCOMPARE(places, placesOfHeaders);
}

// A row prints with the band whose condition it meets; a band that does not
// print takes no room, keeping a group together counts only what prints, and
// the sums of a following band are its group's.
void TestReportLayout::bandsChosenByCondition()
{
    Rows data;
    data.add(QStringLiteral("R1"), QStringLiteral("G0"), 1, QVariant(), QStringLiteral("x"));
    data.add(QStringLiteral("R2"), QStringLiteral("G0"), 2);
    data.add(QStringLiteral("R3"), QStringLiteral("G0"), 4, QVariant(), QStringLiteral("x"));
    data.add(QStringLiteral("R4"), QStringLiteral("G1"), 8);
    data.add(QStringLiteral("R5"), QStringLiteral("G1"), 16);
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    // Builds predicates on a field value compared as a string: equal false negates the match. A
    // null ITEM converts to an empty string, so unmarked matches rows with no item as well as
    // other values.
    const auto is = [](const QString &value, bool equal) {
        return [value, equal](const QVariant &v) { return (v.toString() == value) == equal; };
    };
    const auto marked = is(QStringLiteral("x"), true);
    const auto unmarked = is(QStringLiteral("x"), false);
    const auto first = is(QStringLiteral("G0"), true);
    const auto other = is(QStringLiteral("G0"), false);
    ReportGroup &group = report.addGroup(QStringLiteral("GRUPO")).keepTogether();
    group.header().setHeight(10);
    group.header().field(QStringLiteral("GRUPO"));
    // A band of a height with a text and, beside it, a value.
    const auto lay = [](ReportBand &band, qreal height, const QString &text) -> ReportBand & {
        band.setHeight(height);
        band.text(text);
        return band;
    };
    ReportBand &shortLine = lay(report.detail().printWhen(report.when(QStringLiteral("ITEM"), marked)), 10, QStringLiteral("curta"));
    shortLine.field(QStringLiteral("ID")).at(20, 0);
    // next() yields a further band after the short one, with its own condition, so each row prints
    // exactly one of the two detail variants.
    ReportBand &tallLine = lay(shortLine.next().printWhen(report.when(QStringLiteral("ITEM"), unmarked)), 20, QStringLiteral("alta"));
    tallLine.field(QStringLiteral("ID")).at(20, 0);
    ReportBand &small = lay(group.footer().printWhen(report.when(QStringLiteral("GRUPO"), first)), 5, QStringLiteral("F0"));
    small.sum(QStringLiteral("QTDE")).at(20, 0);
    // The same pattern for the group footer: F0 under group G0 and F1 under G1, each summing only
    // its own group's QTDE, which is 1 + 2 + 4 = 7 and 8 + 16 = 24.
    ReportBand &large = lay(small.next().printWhen(report.when(QStringLiteral("GRUPO"), other)), 15, QStringLiteral("F1"));
    large.sum(QStringLiteral("QTDE")).at(20, 0);
    const PageSet pages = report.layout();

    QStringList places;
    for (const char *text : {"G0", "R1", "R2", "R3", "F0", "7", "G1", "R4", "R5", "F1", "24"}) {
        const Placed p = findOne(pages, QLatin1String(text));
        places << QStringLiteral("%1 %2:%3").arg(text).arg(p.page).arg(p.rect.top());
    }
    // G0 takes 10 + 10 + 20 + 10 + 5 = 55; G1, 10 + 20 + 20 + 15 = 65, goes to a page of its own.
    QCOMPARE(places, (QStringList{"G0 0:0", "R1 0:10", "R2 0:20", "R3 0:40", "F0 0:50", "7 0:50",
                                  "G1 1:0", "R4 1:10", "R5 1:30", "F1 1:50", "24 1:50"}));
    // curta prints for the marked rows R1 and R3, and alta for R2, R4 and R5.
    QCOMPARE(find(pages, QStringLiteral("curta")).size(), 2);
    QCOMPARE(find(pages, QStringLiteral("alta")).size(), 3);
}

void TestReportLayout::sumsPerGroupAndSummary()
{
    // The quantities and prices are chosen so the group sums are easy to check: A's total is 1.5 +
    // 4.5, while a3's null total is left out; C's quantities cancel to 0; C's totals are −2 +
    // −0.5.
    Rows data;
    data.add(QStringLiteral("a1"), QStringLiteral("A"), 1, 1.5);
    data.add(QStringLiteral("a2"), QStringLiteral("A"), 2, 2.25);
    data.add(QStringLiteral("a3"), QStringLiteral("A"), 4, QVariant());  // no price: no total
    data.add(QStringLiteral("b1"), QStringLiteral("B"), 3, 1000.0);
    data.add(QStringLiteral("c1"), QStringLiteral("C"), 1, -2.0);
    data.add(QStringLiteral("c2"), QStringLiteral("C"), -1, 0.5);
    Report report;
    report.setDataSet(&data);
    ReportGroup &group = report.addGroup(QStringLiteral("GRUPO"));
    group.footer().setHeight(5);
    group.footer().field(QStringLiteral("GRUPO")).at(0, 0);
    // blankWhenZero only on the group quantity, so C's sum of 0 disappears while the summary
    // quantity keeps its zeroes.
    group.footer().sum(QStringLiteral("QTDE")).endingAt(50, 0).format(QStringLiteral("0")).blankWhenZero();
    group.footer().sum(QStringLiteral("total")).endingAt(100, 0).format(QStringLiteral("R$#,0.00;(R$#,0.00)"));
    report.detail().setHeight(5);
    report.summary().setHeight(5);
    report.summary().text(QStringLiteral("Total Geral"));
    report.summary().sum(QStringLiteral("QTDE")).endingAt(50, 0).format(QStringLiteral("0"));
    report.summary().sum(QStringLiteral("total")).endingAt(100, 0).format(QStringLiteral("R$#,0.00;(R$#,0.00)"));
    // Default A4 paper is used; all eleven texts fit on page 1.
    const PageSet pages = report.layout();

    // Group footers read the group's last row; sums count every row of the group;
    // a zero quantity sum is left blank where asked.
    QCOMPARE(pages.texts(0), (QStringList{"A", "7", "R$6,00",
                                          "B", "3", "R$3.000,00",
                                          "C", "(R$2,50)",
                                          "Total Geral", "10", "R$3.003,50"}));
}

void TestReportLayout::headerStandsForItsRows()
{
    // Open supplies: the item line is the header of the innermost group and the
    // detail prints nothing, so repeated items print once while the kit total
    // counts every row.
    Rows data;
    data.add(QStringLiteral("1"), QStringLiteral("K1"), 2, 10.0, QStringLiteral("ANEL"));
    data.add(QStringLiteral("2"), QStringLiteral("K1"), 3, 10.0, QStringLiteral("ANEL"));
    data.add(QStringLiteral("3"), QStringLiteral("K1"), 1, 5.0, QStringLiteral("BRINCO"));
    data.add(QStringLiteral("4"), QStringLiteral("K2"), 4, 5.0, QStringLiteral("BRINCO"));
    Report report;
    report.setDataSet(&data);
    ReportGroup &kit = report.addGroup(QStringLiteral("GRUPO"));
    kit.header().setHeight(4);
    kit.header().field(QStringLiteral("GRUPO"));
    kit.footer().setHeight(4);
    kit.footer().sum(QStringLiteral("QTDE")).endingAt(60, 0).format(QStringLiteral("0"));
    // The inner group on ITEM breaks each time the item changes within a kit, including when the
    // kit changes, as with BRINCO in K1 and then in K2.
    ReportGroup &item = report.addGroup(QStringLiteral("ITEM"));
    item.header().setHeight(2.9);
    item.header().field(QStringLiteral("ITEM")).at(24.9, 0);
    // The header shows the QTDE of its group's first row: ANEL prints 2, not 3, even though the
    // kit footer counts both rows.
    item.header().field(QStringLiteral("QTDE")).endingAt(62.2, 0).format(QStringLiteral("0"));
    const PageSet pages = report.layout();

    QCOMPARE(pages.texts(0), (QStringList{"K1", "ANEL", "2", "BRINCO", "1", "6", "K2", "BRINCO", "4", "4"}));
    // Lines follow each other without gaps left by the empty detail.
    QCOMPARE(findOne(pages, QStringLiteral("6")).rect.top(), 6.35 + 4 + 2 * 2.9);
}

// On the 100 mm page the 10 mm header leaves room for 9 rows of 10 mm, so 19 rows need 9 + 9 + 1,
// three pages.
void TestReportLayout::pageNofM_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("descriptions");

    // 9 rows a page under a 10 mm header.
    QTest::newRow("one page") << 9 << QStringList{"Página 1 de 1"};
    QTest::newRow("three pages") << 19 << QStringList{"Página 1 de 3", "Página 2 de 3", "Página 3 de 3"};
}

void TestReportLayout::pageNofM()
{
    QFETCH(int, rows);
    QFETCH(QStringList, descriptions);

    Rows data;
    data.addNumbered(rows);
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    report.pageHeader().setHeight(10);
    // The description ends at the page's right edge and is asked for in bold, which the font check
    // below reads back.
    report.pageHeader().pageDescription().endingAt(100, 0).font(10, true);
    // The detail has height but no element, so the only texts are the page descriptions, one per
    // page.
    report.detail().setHeight(10);
    const PageSet pages = report.layout();

    QStringList found;
    for (int p = 0; p < pages.pageCount(); ++p)
        found += pages.texts(p);
    QCOMPARE(found, descriptions);
    // The first item on page 0 is the description; its font index is looked up in the page set's
    // font table.
    QCOMPARE(pages.font(pages.page(0).first().font).bold(), true);
}

void TestReportLayout::printHandlersRunEachTimeTheyPrint()
{
    Rows data;
    data.add(QStringLiteral("1"), QString(), QVariant(), QVariant(), QStringLiteral("ANEL"));
    // A blank item trims to empty, so this row's label is set to an empty string and no text for
    // it appears in the expected list.
    data.add(QStringLiteral("2"), QString(), QVariant(), QVariant(), QStringLiteral(" "));
    data.add(QStringLiteral("3"), QString(), QVariant(), QVariant(), QStringLiteral("COLAR"));
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    int headerPrints = 0;
    report.pageHeader().setHeight(10);
    // The first variable's handler sets both; the second stands after it.
    report.pageHeader().variable(QStringLiteral("VEmp")).onPrint([&] {
        ++headerPrints;
        report.setText(QStringLiteral("VEmp"), QStringLiteral("Ornavia"));
        report.setText(QStringLiteral("VTit"), QStringLiteral("Relatório %1").arg(headerPrints));
    });
    report.pageHeader().variable(QStringLiteral("VTit")).at(0, 5);
    // 10 mm header + two 45 mm details fill the 100 mm page exactly, so the third row moves to
    // page 2 and the header prints twice.
    report.detail().setHeight(45);
    // A mark printed only for rows with a description, as on the label sheet.
    report.detail().text(QString()).named(QStringLiteral("ppLabel1")).onPrint([&] {
        const QString d = report.value(QStringLiteral("ITEM")).toString().trimmed();
        report.setText(QStringLiteral("ppLabel1"), d.isEmpty() ? QString() : QStringLiteral("3 X"));
    });
    const PageSet pages = report.layout();

    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(headerPrints, 2);
    // Page 1 holds rows 1 and 2, but row 2's label is empty, so only one "3 X" is listed per page.
    QCOMPARE(pages.texts(0), (QStringList{"Ornavia", "Relatório 1", "3 X"}));
    QCOMPARE(pages.texts(1), (QStringList{"Ornavia", "Relatório 2", "3 X"}));
}

// The report a run lays out page by page for the preview: "Página N de M", a
// handler on every page header, a group per seven rows when asked.
void reportOver(Report &report, DataSet &data, bool groups, bool keepTogether, int *headerPrints)
{
    smallPaper(report);
    report.setDataSet(&data);
    report.title().setHeight(10);
    report.title().text(QStringLiteral("Título"));
    report.pageHeader().setHeight(10);
    report.pageHeader().pageDescription().endingAt(100, 0);
    // Each header print increments the caller's counter before the text is built, so page 1's
    // header reads "Cabeçalho 1".
    report.pageHeader().variable(QStringLiteral("VTit")).at(0, 5).onPrint([&report, headerPrints] {
        report.setText(QStringLiteral("VTit"), QStringLiteral("Cabeçalho %1").arg(++*headerPrints));
    });
    if (groups) {
        ReportGroup &group = report.addGroup(QStringLiteral("GRUPO"));
        if (keepTogether)
            group.keepTogether();
        group.header().setHeight(5);
        group.header().field(QStringLiteral("GRUPO"));
        group.footer().setHeight(5);
        group.footer().text(QStringLiteral("fim"));
    }
    report.detail().setHeight(5);
    report.detail().field(QStringLiteral("ID"));
    report.pageFooter().setHeight(5);
    report.pageFooter().text(QStringLiteral("rodapé"));
    report.summary().setHeight(5);
    report.summary().text(QStringLiteral("Total"));
}

// Collects every page's texts so that two whole layouts can be compared in one QCOMPARE.
QList<QStringList> textsOf(const PageSet &pages)
{
    QList<QStringList> texts;
    for (int p = 0; p < pages.pageCount(); ++p)
        texts << pages.texts(p);
    return texts;
}

void TestReportLayout::laidOutAsShownIsLaidOutAtOnce_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<bool>("keepTogether");
    // When true the run is told the row count up front through setExpectedRows; otherwise it has
    // to count by reading.
    QTest::addColumn<bool>("expected");  // the caller says how many rows come
    QTest::newRow("counted from the rows expected") << 500 << false << false << true;
    QTest::newRow("counted by reading the rows") << 500 << false << false << false;
    QTest::newRow("groups are counted by reading the rows") << 500 << true << false << true;
    QTest::newRow("groups kept together") << 500 << true << true << false;
    QTest::newRow("no rows") << 0 << false << false << true;
    QTest::newRow("one page") << 3 << true << false << false;
}

// Page by page or all at once, the pages are the same, and every handler runs
// as often; the first page already says how many there are.
void TestReportLayout::laidOutAsShownIsLaidOutAtOnce()
{
    QFETCH(int, rows);
    QFETCH(bool, groups);
    QFETCH(bool, keepTogether);
    QFETCH(bool, expected);

    // Two separate data sets and reports keep the reading position and the handler counters of the
    // whole layout apart from those of the run.
    GeneratedRows allData(rows);
    Report all;
    int allPrints = 0;
    reportOver(all, allData, groups, keepTogether, &allPrints);
    const PageSet whole = all.layout();

    GeneratedRows shownData(rows);
    Report shown;
    int shownPrints = 0;
    reportOver(shown, shownData, groups, keepTogether, &shownPrints);
    if (expected)
        shown.setExpectedRows(rows);
    ReportRun run(shown);
    // start() must come before pageCount(), pages() or any layOutTo call; it fixes the page count
    // and lays out the first pages.
    run.start();
    QCOMPARE(run.pageCount(), whole.pageCount());
    // Counting the pages ran no handler: only the pages begun printed their header.
    QCOMPARE(shownPrints, rows > 0 ? run.pages().pageCount() : 0);
    if (rows > 0)
        QVERIFY(run.pages().texts(0).contains(QStringLiteral("Página 1 de %1").arg(whole.pageCount())));
    // Jumps ahead seven pages at a time, so later pages are laid out without each one having been
    // asked for first.
    for (int page = 1; page < whole.pageCount(); page += 7) {
        run.layOutTo(page);
        QVERIFY(run.isLaidOut(page));
        QCOMPARE(run.pages().texts(page), whole.texts(page));
    }
    // Repeated until it reports true; only after that must the run's pages and handler count match
    // the one-shot layout.
    while (!run.layOutFor(1)) {
    }
    QCOMPARE(textsOf(run.pages()), textsOf(whole));
    QCOMPARE(shownPrints, allPrints);
}

// Page 1 of a long list needs the rows of page 1 only when the caller tells how
// many rows come.
void TestReportLayout::firstPageBeforeTheRowsAreRead()
{
    // With 5 mm rows, page 1 fits 15 rows between title, header and footer, and later pages 17, so
    // 100000 rows make about 5883 pages, well over 5000.
    GeneratedRows data(100000);
    Report report;
    int prints = 0;
    reportOver(report, data, false, false, &prints);
    report.setExpectedRows(100000);
    ReportRun run(report);
    run.start();
    // Page 1 needs 15 rows; the bound allows reading up to 1001 rows, but not the whole set.
    QVERIFY(data.fetched() <= 1001);
    QVERIFY(run.pageCount() > 5000);
    QVERIFY(run.pages().texts(0).contains(QStringLiteral("Página 1 de %1").arg(run.pageCount())));
    // After start() the remaining pages are still to be laid out.
    QVERIFY(!run.isFinished());
}

void TestReportLayout::rowsOtherThanExpectedCorrectTheCount_data()
{
    QTest::addColumn<int>("expected");
    QTest::newRow("fewer rows than expected") << 900;
    QTest::newRow("more rows than expected") << 100;
}

// Rows added or deleted between the count and the reading change the page
// count: the last page laid out corrects "de M" on every page.
void TestReportLayout::rowsOtherThanExpectedCorrectTheCount()
{
    QFETCH(int, expected);
    GeneratedRows data(500);
    Report report;
    int prints = 0;
    reportOver(report, data, false, false, &prints);
    // 900 rows promised but 500 delivered, or 100 promised and 500 delivered, both make the first
    // estimate wrong.
    report.setExpectedRows(expected);
    ReportRun run(report);
    run.start();
    const int counted = run.pageCount();
    // finish() lays out everything left; afterwards pageCount() must report the real count, and
    // every page's description must use it.
    run.finish();
    const int pages = run.pages().pageCount();
    QVERIFY(counted != pages);
    QCOMPARE(run.pageCount(), pages);
    for (int p = 0; p < pages; ++p)
        QVERIFY(run.pages().texts(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages)));
}

void TestReportLayout::noRowsIsOneBlankPage()
{
    Rows data;
    Report report;
    report.setDataSet(&data);
    report.title().setHeight(17.2);
    report.title().text(QStringLiteral("Titulo"));
    report.pageHeader().setHeight(7.9);
    report.pageHeader().pageDescription();
    report.detail().setHeight(2.9);
    report.detail().field(QStringLiteral("ID"));
    report.pageFooter().setHeight(8.7);
    report.pageFooter().line(0, 100, 3);
    // With no rows nothing prints at all: the title, the header's description and the footer's
    // rule are all left out, giving one empty page.
    const PageSet pages = report.layout();
    QCOMPARE(pages.pageCount(), 1);
    QVERIFY(pages.page(0).isEmpty());
}

void TestReportLayout::unknownFieldIsAnError_data()
{
    QTest::addColumn<bool>("inCondition");
    QTest::newRow("a field printed") << false;
    // Not a condition that is never true: a misspelt name would hide its band.
    QTest::newRow("a band's condition") << true;
}

// Configuring an unknown name does not throw; the DbError must come out of layout(), the only call
// wrapped by the check.
void TestReportLayout::unknownFieldIsAnError()
{
    QFETCH(bool, inCondition);
    Rows data;
    data.addNumbered(1);
    Report report;
    report.setDataSet(&data);
    if (inCondition)
        report.detail().printWhen(report.when(QStringLiteral("NAO_EXISTE"), [](const QVariant &v) { return v.isNull(); })).text(QStringLiteral("x"));
    else
        report.detail().field(QStringLiteral("NAO_EXISTE"));
    QVERIFY_THROWS_EXCEPTION(DbError, report.layout());
}

// Module counts: "123456789012" packs into 6 code-C pairs, 11 + 66 + 11 + 13 = 101. "ABC" is 3
// code-B symbols, 68. "1234567" is one B digit, a switch symbol and 3 C pairs: 11 + 44 + 11 + 11 +
// 13 = 90.
void TestReportLayout::code128_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("modules");

    // start 11 + 11 per symbol + check 11 + stop 13.
    QTest::newRow("digits in code set C") << "123456789012" << 11 + 6 * 11 + 11 + 13;
    QTest::newRow("letters in code set B") << "ABC" << 11 + 3 * 11 + 11 + 13;
    QTest::newRow("odd digits: one in B, then C") << "1234567" << 11 + 4 * 11 + 11 + 11 + 13;
    QTest::newRow("empty") << "" << 0;
}

void TestReportLayout::code128()
{
    QFETCH(QString, data);
    QFETCH(int, modules);
    // Starts at -1 so an encode that never writes the count fails the comparison.
    int count = -1;
    const QVector<Code128::Bar> bars = Code128::encode(data, &count);
    QCOMPARE(count, modules);
    if (modules == 0) {
        QVERIFY(bars.isEmpty());
        return;
    }
    // Every symbol has three bars; the stop has four. Bars start at 0 and end at the last module.
    const int symbols = (modules - 13) / 11;
    QCOMPARE(bars.size(), symbols * 3 + 4);
    QCOMPARE(bars.first().start, 0);
    // The last bar ends on the last module, since the stop pattern ends in a bar.
    QCOMPARE(bars.last().start + bars.last().width, modules);
    int black = 0;
    for (const Code128::Bar &b : bars)
        black += b.width;
    // A known property of Code 128 patterns: each symbol, and the stop, covers an even number of
    // black modules, so their sum is even too.
    QCOMPARE(black % 2, 0);  // every symbol has an even count of black modules
}

// The second row has an empty id, and it must add neither bars nor text, so only the first row's
// 28 bars are on page 1.
void TestReportLayout::barcodeElement()
{
    Rows data;
    data.add(QStringLiteral("123456789012"));
    data.add(QString());
    Report report;
    report.setDataSet(&data);
    report.detail().setHeight(12.7);
    report.detail().barcode(QStringLiteral("ID")).at(4.2, 0).width(24.3).height(7.7).font(5);
    const PageSet pages = report.layout();

    QVector<QRectF> bars;
    QRectF text;
    for (const PageItem &item : pages.page(0)) {
        if (item.kind == PageItem::Kind::Fill)
            bars.append(item.rect);
        else if (item.text == QStringLiteral("123456789012"))
            text = item.rect;
    }
    QCOMPARE(bars.size(), (1 + 6 + 1) * 3 + 4);  // start, six pairs of digits, check, stop
    // 6.35 margin + 4.2 offset; with 101 modules of 0.152 mm the code ends 15.352 mm later, inside
    // the 24.3 mm box.
    const qreal left = 6.35 + 4.2;
    QVERIFY(qAbs(bars.first().left() - left) < kTolerance);
    QVERIFY(qAbs(bars.last().right() - (left + 101 * 0.152)) < kTolerance);
    for (const QRectF &bar : bars) {
        QVERIFY(bar.width() >= 0.152 - kTolerance);
        QVERIFY(qAbs(bar.bottom() - text.top()) < kTolerance);  // the code sits right under the bars
    }
    // The 7.7 mm height covers the bars and the printed code together, so the text ends at 6.35 +
    // 7.7 = 14.05.
    QVERIFY(qAbs(text.bottom() - (6.35 + 7.7)) < kTolerance);
    QCOMPARE(pages.texts(0), QStringList{"123456789012"});  // an empty code prints nothing
}

// A barcode keeps its narrowest bar whatever its box: squeezed or cut it would not scan.
void TestReportLayout::barcodeWiderThanItsBoxIsWhole()
{
    Rows data;
    // Start + 13 symbols + check makes 15 × 11, plus 13 for the stop, which is 178 modules; at
    // 0.152 mm that runs past the 24.3 mm box.
    data.add(QStringLiteral("BRINCOARGOLA9"));  // 13 characters of code set B: 178 modules, 27.06 mm
    Report report;
    report.setDataSet(&data);
    report.detail().setHeight(12.7);
    report.detail().barcode(QStringLiteral("ID")).at(4.2, 0).width(24.3).height(7.7).font(5);
    const PageSet pages = report.layout();
    qreal right = 0;
    int bars = 0;
    for (const PageItem &item : pages.page(0)) {
        if (item.kind == PageItem::Kind::Fill) {
            right = qMax(right, item.rect.right());
            ++bars;
            QVERIFY(item.rect.width() >= 0.152 - kTolerance);
        }
    }
    QCOMPARE(bars, 15 * 3 + 4);  // start, 13 characters, check, stop
    // The last bar ends at the full width counted from the box's left, which shows the bars were
    // neither scaled nor cut.
    QVERIFY(qAbs(right - (6.35 + 4.2 + 178 * 0.152)) < kTolerance);
    const Placed code = findOne(pages, QStringLiteral("BRINCOARGOLA9"));
    // The text box must be at least as wide as the code measured in the page set's font 0, so the
    // code under the bars is not cut either.
    QVERIFY(code.rect.width() >= TextMetrics::width(pages.font(0), QStringLiteral("BRINCOARGOLA9")));
}

void TestReportLayout::painterAlignsAndCuts()
{
    Rows data;
    data.add(QStringLiteral("1234"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QVariant(), QVariant(), QStringLiteral("ANEL"));
    Report report;
    smallPaper(report);
    report.setDataSet(&data);
    report.detail().setHeight(30);
    report.detail().field(QStringLiteral("ID")).endingAt(50, 0).font(10);
    report.detail().field(QStringLiteral("GRUPO")).at(10, 10).width(20).font(10);
    report.detail().field(QStringLiteral("ITEM")).at(60, 20).width(30).alignCenter().font(10);
    const PageSet pages = report.layout();

    // At 20 pixels per millimetre the 2000-pixel image covers the whole 100 mm page.
    constexpr qreal pxPerMm = 20;
    QImage image(2000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PagePainter::paint(painter, pages, 0, QPointF(0, 0), pxPerMm);
    }
    // For a strip of pixel rows, finds the first and last columns with any pixel darker than
    // mid-grey and returns them in millimetres, with the end exclusive. A strip with no ink
    // returns −0.05 for both, which fails the checks below.
    auto inkColumns = [&](int top, int bottom) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = top; y < bottom; ++y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return std::make_pair(first / pxPerMm, (last + 1) / pxPerMm);
    };
    // The right-aligned number ends at 50 mm (its last glyph's side bearing aside).
    const auto number = inkColumns(0, int(9 * pxPerMm));
    QVERIFY2(number.second <= 50.0 && number.second > 49.5, qPrintable(QString::number(number.second)));
    // The long text starts at 10 mm and is cut at its box's right edge, 30 mm.
    const auto letters = inkColumns(int(10 * pxPerMm), int(19 * pxPerMm));
    QVERIFY2(letters.first >= 9.9 && letters.first < 10.5, qPrintable(QString::number(letters.first)));
    // The 26 letters are far wider than 20 mm, so the ink must stop at or before 30 but come close
    // to it.
    QVERIFY2(letters.second <= 30.0 && letters.second > 27.0, qPrintable(QString::number(letters.second)));
    // The centred text stands about the middle of its box, 75 mm.
    const auto centred = inkColumns(int(20 * pxPerMm), int(29 * pxPerMm));
    const qreal middle = (centred.first + centred.second) / 2;
    QVERIFY2(qAbs(middle - 75.0) < 0.3 && centred.second - centred.first > 5, qPrintable(QString::number(middle)));
}

void TestReportLayout::cutTextShowsWholeGlyphs_data()
{
    // Four box widths, all narrower than the text, each with left, right and centred alignment:
    // twelve rows.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<qreal>("boxWidth");
    const QList<qreal> widths{17.3, 20.0, 23.75, 31.1};
    for (const qreal w : widths) {
        QTest::addRow("left, %.2f mm", w) << int(Qt::AlignLeft) << w;
        QTest::addRow("right, %.2f mm", w) << int(Qt::AlignRight) << w;
        QTest::addRow("centred, %.2f mm", w) << int(Qt::AlignHCenter) << w;
    }
}

// A text wider than its box, drawn, is exactly a run of its characters drawn
// whole where the text puts them, inside the box, and no character more would
// fit: never part of a glyph.
void TestReportLayout::cutTextShowsWholeGlyphs()
{
    QFETCH(int, alignment);
    QFETCH(qreal, boxWidth);
    const QString text = QStringLiteral("ANEL DOURADO COM ZIRCÔNIA WMQ");
    // At 10 pt the text is wider than every box in the data, which the check below confirms before
    // relying on it.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    QVERIFY(TextMetrics::width(font, text) > boxWidth);
    constexpr qreal pxPerMm = 10;
    const QRectF box(80, 5, boxWidth, 5);
    // Renders one text item into a 200 × 15 mm image at 10 px/mm, registering the font in a fresh
    // page set so that the item's font index is valid.
    const auto draw = [&](const QString &shown, Qt::Alignment align, const QRectF &rect) {
        PageSet pages;
        const int f = pages.fontIndex(font);
        pages.addPage().append({PageItem::Kind::Text, quint8(f), align, 0, rect, shown});
        QImage image(int(200 * pxPerMm), int(15 * pxPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PagePainter::paint(painter, pages, 0, QPointF(0, 0), pxPerMm);
        return image;
    };
    const QImage cut = draw(text, Qt::Alignment(alignment), box);

    // Bounds of every non-white pixel, antialiasing included, which must lie inside the box, with
    // the right edge exclusive.
    int inkLeft = cut.width();
    int inkRight = -1;
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            if (cut.pixel(x, y) != qRgb(255, 255, 255)) {
                inkLeft = qMin(inkLeft, x);
                inkRight = qMax(inkRight, x);
            }
        }
    }
    QVERIFY2(inkLeft >= box.left() * pxPerMm && inkRight < box.right() * pxPerMm,
             qPrintable(QStringLiteral("ink from %1 to %2 px").arg(inkLeft).arg(inkRight)));

    // Where each character starts on the page, as the painter lays the text out at this scale.
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    // Lays out the text the way the painter does at this scale; widthPx is its full width in
    // pixels and positions gives each character's pen position.
    const qreal widthPx = TextMetrics::layout(TextMetrics::rawFont(font, pxPerMm), text, &glyphs, &positions);
    QCOMPARE(positions.size(), text.size());
    // The text's start on the page: at the box's left, its right minus the width, or its centre
    // minus half the width, as the painter aligns it.
    qreal start = box.left() * pxPerMm;
    if (alignment == Qt::AlignRight)
        start = box.right() * pxPerMm - widthPx;
    else if (alignment == Qt::AlignHCenter)
        start = box.center().x() * pxPerMm - widthPx / 2;
    // Millimetre x where character n starts, or where the text ends when n equals its length.
    const auto edge = [&](qsizetype characters) {
        return (start + (characters < positions.size() ? positions[characters].x() : widthPx)) / pxPerMm;
    };
    qsizetype from = -1;
    qsizetype to = -1;
    // Starting from the earliest first character and, for each, the longest run first, looks for a
    // run that fits the box and, drawn alone and uncut at its own position, gives an image equal
    // to the cut one pixel for pixel.
    for (qsizetype f = 0; f < text.size() && from < 0; ++f) {
        for (qsizetype t = text.size(); t > f && from < 0; --t) {
            const qreal width = edge(t) - edge(f);
            if (width <= boxWidth + kTolerance
                && draw(text.mid(f, t - f), Qt::AlignLeft, QRectF(edge(f), box.top(), width + 1, box.height())) == cut) {
                from = f;
                to = t;
            }
        }
    }
    QVERIFY2(from >= 0, "what shows is not a run of whole characters");
    // No more characters would fit: the one before the run starts left of the box, and the one
    // after it ends right of the box.
    QVERIFY2(from == 0 || edge(from - 1) < box.left(), qPrintable(text.mid(from, to - from)));
    QVERIFY2(to == text.size() || edge(to + 1) > box.right(), qPrintable(text.mid(from, to - from)));
    // Left alignment must keep the first character, and right alignment the last.
    if (alignment == Qt::AlignLeft)
        QCOMPARE(from, 0);
    if (alignment == Qt::AlignRight)
        QCOMPARE(to, text.size());
}

void TestReportLayout::pdfHoldsTheTexts()
{
    Rows data;
    for (int i = 1; i <= 100; ++i)
        data.add(QStringLiteral("R%1").arg(i), QStringLiteral("Descrição %1").arg(i), i, i * 1.5);
    Report report;
    report.setDataSet(&data);
    report.pageHeader().setHeight(10);
    report.pageHeader().pageDescription().endingAt(190, 0);
    report.detail().setHeight(5);
    report.detail().field(QStringLiteral("GRUPO")).at(0, 0).width(40);
    report.detail().field(QStringLiteral("total")).endingAt(80, 0).format(QStringLiteral("R$#,0.00;(R$#,0.00)"));
    const PageSet pages = report.layout();
    // On A4 the body is 284.3 mm, and after the 10 mm header 54 rows of 5 mm fit, so 100 rows take
    // two pages.
    QCOMPARE(pages.pageCount(), 2);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("relatorio.pdf"));
    QString error;
    QVERIFY(ReportOutput::writePdf(pages, file, QStringLiteral("Teste"), &error));
    QProcess pdftotext;
    // -layout keeps each line's elements on one output line, so the description and its total can
    // be matched together.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished());
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("Página 1 de 2")));
    QVERIFY(text.contains(QStringLiteral("Página 2 de 2")));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Descrição 100 +R\\$15.000,00"))));
    // pdftotext ends each page with a form feed, so two form feeds mean two pages.
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
}

// Writing into a folder that does not exist must fail, set an error message with this prefix, and
// leave no file behind.
void TestReportLayout::pdfToAFolderThatDoesNotExist()
{
    PageSet pages;
    pages.addPage();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nao/existe.pdf"));
    QString error;
    QVERIFY(!ReportOutput::writePdf(pages, file, QString(), &error));
    QVERIFY(error.startsWith(QStringLiteral("Não foi possível gravar o arquivo")));
    QVERIFY(!QFile::exists(file));
}

void TestReportLayout::printerGetsTheChosenPages()
{
    PageSet pages;
    QFont font(QStringLiteral("Arial"));
    const int f = pages.fontIndex(font);
    for (int p = 1; p <= 3; ++p)
        pages.addPage().append({PageItem::Kind::Text, quint8(f), Qt::AlignLeft, 0, QRectF(20, 20, 100, 5), QStringLiteral("Folha %1").arg(p)});

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("impresso.pdf")));
    // Only pages 2 and 3 of three are chosen; the printed PDF must hold just those two, in order.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    QVERIFY(ReportOutput::print(pages, printer));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished());
    // Splits at the form feeds that end each page, skipping the empty piece after the last one.
    const QStringList printed = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed[0].trimmed(), QStringLiteral("Folha 2"));
    QCOMPARE(printed[1].trimmed(), QStringLiteral("Folha 3"));
}

// Creates the application and runs every slot; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
