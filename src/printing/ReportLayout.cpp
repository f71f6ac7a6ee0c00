/*
 * Lays a Report out over its data set into a PageSet, or, with a BandReader set, hands each
 * non-page band's printed values to the reader instead of drawing. begin() prepares every band
 * once (fonts, columns, sums); step() lays out one row per call, opening pages as bands cross the
 * body bottom, and end() closes with group footers, summary and the last page footer. countPages()
 * runs the same steps without drawing to learn the total for "Página N de M", then restart()
 * rewinds; without that total, end() rewrites the page descriptions afterwards.
 */
#include "ReportLayout.h"

#include "Code128.h"
#include "DataSet.h"
#include "DbError.h"
#include "Report.h"
#include "TextMetrics.h"

#include <QDeadlineTimer>

namespace {

// Tolerance for the millimetre comparisons against the body bottom, so a band that fits exactly is
// not pushed to a new page by rounding.
constexpr qreal kEpsilon = 1e-6;
constexpr qreal kDefaultBarcodeHeight = 10.0;
constexpr qreal kBarModule = 0.152;  // the narrowest bar of a barcode, mm

// True only for a value that converts to a number equal to zero; an invalid or non-numeric value
// is not zero, so blankWhenZero leaves it alone.
bool isZero(const QVariant &v)
{
    bool number = false;
    const double d = v.toDouble(&number);
    return number && d == 0;
}

}  // namespace

ReportLayout::ReportLayout(Report &report, const QDate &printDate)
    : m_report(report), m_data(report.dataSet()), m_printDate(printDate), m_pages(report.paperSize())
{
}

// Turns a missing field into a DbError; since begin() prepares every band first, a misnamed field
// fails before any page is drawn.
int ReportLayout::columnOf(const QString &fieldName) const
{
    const int column = m_data->fieldIndex(fieldName);
    if (column < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado.").arg(fieldName));
    return column;
}

// Resolves a band once: its height, whether it has anything of its own, its following bands with
// the same part and level, and per element a font index, line height and column. Each Sum element
// gets its own Sum slot tagged with the band's level, so startGroup resets it when a group of that
// level starts; an Integer or BigInt field is summed as a whole number instead of a double.
ReportLayout::PreparedBand ReportLayout::prepare(const ReportBand &band, BandReader::Part part, int level)
{
    PreparedBand prepared;
    prepared.height = band.height();
    prepared.empty = band.isEmpty();
    prepared.part = part;
    prepared.level = level;
    prepared.band = &band;
    if (const ReportBand *following = band.following())
        prepared.following.push_back(prepare(*following, part, level));
    for (const auto &e : band.elements()) {
        Prepared p;
        p.element = e.get();
        if (e->kind() != ReportElement::Kind::Fill) {
            // Every text uses Arial at the element's size; the page set hands back an index for
            // the font, which items store as a quint8.
            QFont font(QStringLiteral("Arial"));
            font.setPointSizeF(e->pointSize());
            font.setBold(e->bold());
            p.font = m_pages.fontIndex(font);
            p.lineHeight = TextMetrics::lineHeight(font);
        }
        switch (e->kind()) {
        case ReportElement::Kind::Field:
        case ReportElement::Kind::Barcode:
            p.column = columnOf(e->fieldName());
            break;
        case ReportElement::Kind::Sum: {
            Sum s;
            s.column = columnOf(e->fieldName());
            s.level = level;
            const FieldType type = m_data->fieldDef(s.column).type;
            s.integer = type == FieldType::Integer || type == FieldType::BigInt;
            p.column = s.column;
            p.sum = int(m_sums.size());
            m_sums.append(s);
            break;
        }
        default:
            break;
        }
        prepared.elements.append(p);
    }
    return prepared;
}

// With an expected count (set by countPages) a row exists when it is below that count, and nothing
// is read. Otherwise rows are fetched in blocks of 1000 until the row is loaded or the data set
// has no more or returns none; asking for row 2500 with 1000 loaded fetches twice.
bool ReportLayout::hasRow(int row)
{
    if (m_expectedRows >= 0)
        return row < m_expectedRows;
    while (row >= m_data->rowCount() && m_data->canFetchMore()) {
        if (m_data->fetchMore(1000) == 0)
            break;
    }
    return row < m_data->rowCount();
}

// Returns the outermost level whose field differs from the previous row, or the group count when
// none differs; row 0 gives 0, so it starts every group. With groups on state and city, a row
// where only the city changes gives 1.
int ReportLayout::changeLevel(int row)
{
    if (row == 0)
        return 0;
    for (int level = 0; level < m_groupColumns.size(); ++level) {
        if (m_data->value(row, m_groupColumns[level]) != m_data->value(row - 1, m_groupColumns[level]))
            return level;
    }
    return int(m_groupColumns.size());
}

// Adds the header, then each detail row at the innermost level or each nested group measured
// recursively, while rows remain and the next row changes only a deeper level or none; the footer
// is measured with the group's last row, and *end gets the first row after the group.
qreal ReportLayout::measureGroup(int level, int row, int *end)
{
    qreal height = heightFor(m_groupHeaders[level], row);
    const bool innermost = level == m_groupColumns.size() - 1;
    int r = row;
    do {
        if (innermost) {
            height += heightFor(m_detail, r);
            ++r;
        } else {
            height += measureGroup(level + 1, r, &r);
        }
    } while (hasRow(r) && changeLevel(r) > level);
    *end = r;
    return height + heightFor(m_groupFooters[level], r - 1);
}

// The band's own part prints when it has height or elements and its condition, if any, holds for
// the row; following bands are judged on their own.
bool ReportLayout::printsOwn(const PreparedBand &band, int row) const
{
    return !band.empty && (!band.band->condition() || band.band->condition()(row));
}

// Non-printing bands count zero: a 5 mm header whose condition fails, followed by a 4 mm band that
// prints, gives 4.
qreal ReportLayout::heightFor(const PreparedBand &band, int row) const
{
    qreal height = printsOwn(band, row) ? band.height : 0;
    for (const PreparedBand &following : band.following)
        height += heightFor(following, row);
    return height;
}

// A page break is only considered when the page already has body, so a group starting at the top
// of a page does not leave a page without body behind it.
void ReportLayout::startGroup(int level, int row)
{
    for (Sum &s : m_sums) {
        if (s.level == level) {
            s.integerTotal = 0;
            s.total = 0;
        }
    }
    const ReportGroup &group = m_report.group(level);
    if (m_pageHasBody) {
        if (group.startsNewPage()) {
            newPage(row);
        } else if (group.keepsTogether()) {
            int end = row;
            const qreal height = measureGroup(level, row, &end);
            // freshBody is the room a new page offers: with body bottom 270, top margin 6.35 and a
            // 20 mm header it is 243.65. The page breaks only when the group overflows here yet
            // fits that room; a 250 mm group stays and splits.
            const qreal freshBody = m_bodyBottom - m_report.margins().top() - m_pageHeader.height;
            if (m_y + height > m_bodyBottom + kEpsilon && height <= freshBody + kEpsilon)
                newPage(row);
        }
    }
    place(m_groupHeaders[level], row);
}

// Every sum takes the row, whatever its level, and null values are skipped. While counting nothing
// is added, since restart() does not reset the sums before the drawing pass.
void ReportLayout::accumulate(int row)
{
    if (m_counting)
        return;
    for (Sum &s : m_sums) {
        const QVariant v = m_data->value(row, s.column);
        if (v.isNull())
            continue;
        if (s.integer)
            s.integerTotal += v.toLongLong();
        else
            s.total += v.toDouble();
    }
}

QVariant ReportLayout::sumValue(const Sum &s) const
{
    return s.integer ? QVariant(s.integerTotal) : QVariant(s.total);
}

// A band that would cross the body bottom starts a new page, but only when the page already has
// body; on a page without body it is drawn where it is. A zero-height band draws without marking
// the page as having body, and each following band may break on its own.
void ReportLayout::place(const PreparedBand &band, int row)
{
    if (printsOwn(band, row)) {
        if (m_pageHasBody && m_y + band.height > m_bodyBottom + kEpsilon)
            newPage(row);
        draw(band, row, m_y);
        m_y += band.height;
        if (band.height > 0)
            m_pageHasBody = true;
    }
    for (const PreparedBand &following : band.following)
        place(following, row);
}

// The open page is closed with its footer drawn at the body bottom; the new page's cursor starts
// at the top margin, with the title only on the first page, above the page header. Pages are
// counted even when drawsPages() adds none.
void ReportLayout::newPage(int row)
{
    if (m_pageOpen)
        finishPage(row);
    ++m_pageCount;
    if (drawsPages())
        m_pages.addPage();
    m_pageOpen = true;
    m_pageHasBody = false;
    m_y = m_report.margins().top();
    if (m_pageCount == 1) {
        draw(m_title, row, m_y);
        m_y += m_title.height;
    }
    draw(m_pageHeader, row, m_y);
    m_y += m_pageHeader.height;
}

void ReportLayout::finishPage(int row)
{
    draw(m_pageFooter, row, m_bodyBottom);
}

// Nothing is drawn while counting, and page bands are skipped while reading. Values are worked out
// in element order, so an earlier print handler can change a later element's text; with a reader,
// every value except page descriptions and fills goes to it in one call per band.
void ReportLayout::draw(const PreparedBand &band, int row, qreal top)
{
    if (m_counting || (m_reader && band.part == BandReader::Part::Page))
        return;
    m_row = row;
    m_printed.clear();
    const qreal left = m_report.margins().left();
    for (const Prepared &p : band.elements) {
        const ReportElement &e = *p.element;
        const QVariant value = printed(p, row);
        if (m_reader) {
            if (e.kind() != ReportElement::Kind::PageDescription && e.kind() != ReportElement::Kind::Fill)
                m_printed.append({&e, value});
            continue;
        }
        switch (e.kind()) {
        case ReportElement::Kind::Text:
            drawText(p, left, top, value.toString());
            break;
        case ReportElement::Kind::Field:
        case ReportElement::Kind::Sum:
            drawText(p, left, top, e.displayFormat().format(value));
            break;
        case ReportElement::Kind::PageDescription:
            // Keeps the page and the index the item will take, so end() can rewrite it once the
            // total is known; before that a single space is drawn, because drawText drops an empty
            // text and there would be no item to rewrite.
            m_pageDescriptions.append({m_pageCount - 1, int(m_pages.page(m_pageCount - 1).size())});
            drawText(p, left, top, m_total > 0 ? pageDescription(m_pageCount - 1) : QStringLiteral(" "));
            break;
        case ReportElement::Kind::Date:
            drawText(p, left, top, DisplayFormat::format(value, QStringLiteral("dd/mm/yyyy")));
            break;
        case ReportElement::Kind::Fill: {
            PageItem item;
            item.kind = PageItem::Kind::Fill;
            item.color = e.fillColor();
            item.rect = QRectF(left + e.left(), top + e.top(), e.widthMm(), e.heightMm());
            m_pages.page(m_pages.pageCount() - 1).append(item);
            break;
        }
        case ReportElement::Kind::Barcode:
            drawBarcode(p, left, top, value.toString());
            break;
        }
    }
    if (m_reader)
        m_reader->band(band.part, band.level, m_printed);
}

// The print handler runs before the value is read, so a handler that sets this element's text is
// seen here. Text and Date return before the zero check; only fields, barcodes and sums are
// blanked by blankWhenZero.
QVariant ReportLayout::printed(const Prepared &p, int row)
{
    const ReportElement &e = *p.element;
    if (e.printHandler())
        e.printHandler()();
    QVariant value;
    switch (e.kind()) {
    case ReportElement::Kind::Text:
        return e.text();
    case ReportElement::Kind::Field:
    case ReportElement::Kind::Barcode:
        value = m_data->value(row, p.column);
        break;
    case ReportElement::Kind::Sum:
        value = sumValue(m_sums[p.sum]);
        break;
    case ReportElement::Kind::Date:
        return m_printDate;
    case ReportElement::Kind::PageDescription:
    case ReportElement::Kind::Fill:
        return {};
    }
    return e.isBlankWhenZero() && isZero(value) ? QVariant() : value;
}

void ReportLayout::drawText(const Prepared &p, qreal left, qreal top, const QString &text)
{
    if (text.isEmpty())
        return;
    const ReportElement &e = *p.element;
    const qreal x = left + e.left();
    // Without a width the text reaches the right margin: on 210 mm paper with 6.35 mm margins, an
    // element 40 mm from the band's edge starts at 46.35 and is 157.3 mm wide.
    const qreal width = e.widthMm() >= 0 ? e.widthMm() : m_report.paperSize().width() - m_report.margins().right() - x;
    PageItem item;
    item.font = quint8(p.font);
    item.alignment = e.alignment();
    item.rect = QRectF(x, top + e.top(), width, e.heightMm() >= 0 ? e.heightMm() : p.lineHeight);
    item.text = text;
    m_pages.page(m_pages.pageCount() - 1).append(item);
}

// Bars are placed in modules of kBarModule from the element's left; the code's text takes one line
// under them, centred across the whole code, and the bars get the rest of the height. The default
// 10 mm with a 3 mm line leaves 7 mm of bars; an empty encoding draws nothing.
void ReportLayout::drawBarcode(const Prepared &p, qreal left, qreal top, const QString &data)
{
    int modules = 0;
    const QVector<Code128::Bar> bars = Code128::encode(data, &modules);
    if (bars.isEmpty())
        return;
    const ReportElement &e = *p.element;
    const qreal x = left + e.left();
    const qreal y = top + e.top();
    const qreal height = e.heightMm() >= 0 ? e.heightMm() : kDefaultBarcodeHeight;
    const qreal barHeight = qMax(0.0, height - p.lineHeight);
    PageSet::Page &page = m_pages.page(m_pages.pageCount() - 1);
    for (const Code128::Bar &bar : bars) {
        PageItem item;
        item.kind = PageItem::Kind::Fill;
        item.rect = QRectF(x + bar.start * kBarModule, y, bar.width * kBarModule, barHeight);
        page.append(item);
    }
    PageItem text;
    text.font = quint8(p.font);
    text.alignment = Qt::AlignHCenter;
    text.rect = QRectF(x, y + barHeight, modules * kBarModule, p.lineHeight);
    text.text = data;
    page.append(text);
}

QString ReportLayout::pageDescription(int page) const
{
    return QStringLiteral("Página %1 de %2").arg(page + 1).arg(pageCount());
}

// Runs once per layout: opens a closed data set, then prepares each level's group bands and the
// fixed bands.
void ReportLayout::begin()
{
    if (m_begun)
        return;
    if (!m_data)
        throw DbError(QStringLiteral("O relatório não tem dados."));
    if (!m_data->isActive())
        m_data->open();

    const int levels = m_report.groupCount();
    for (int level = 0; level < levels; ++level) {
        m_groupColumns.append(columnOf(m_report.group(level).fieldName()));
        m_groupHeaders.append(prepare(m_report.group(level).header(), BandReader::Part::GroupHeader, level));
        m_groupFooters.append(prepare(m_report.group(level).footer(), BandReader::Part::GroupFooter, level));
    }
    m_title = prepare(m_report.title(), BandReader::Part::Page);
    m_pageHeader = prepare(m_report.pageHeader(), BandReader::Part::Page);
    m_detail = prepare(m_report.detail(), BandReader::Part::Detail);
    m_summary = prepare(m_report.summary(), BandReader::Part::Summary);
    m_pageFooter = prepare(m_report.pageFooter(), BandReader::Part::Page);
    // The body ends above the page footer's own height: 297 − 6.35 − 10 gives 280.65 for a 10 mm
    // footer; bands that follow the footer do not count.
    m_bodyBottom = m_report.paperSize().height() - m_report.margins().bottom() - m_pageFooter.height;
    m_begun = true;
}

// Each call lays out one row and returns true; with no row left it ends the report and returns
// false, as every later call does. A data set without rows gets one page with no title, header or
// footer.
bool ReportLayout::step()
{
    if (m_finished)
        return false;
    begin();
    if (!m_started) {
        m_started = true;
        // Without rows there is one blank page.
        if (!hasRow(0)) {
            ++m_pageCount;
            if (drawsPages())
                m_pages.addPage();
            m_finished = true;
            return false;
        }
        newPage(0);
    }
    if (hasRow(m_next)) {
        layOutRow(m_next++);
        return true;
    }
    // The last row is passed so the closing footers and summary print with its values.
    end(m_next - 1);
    return false;
}

// Footers of the changed levels close innermost first with the previous row's values, then headers
// open outermost first for the new row; the row is summed before its detail prints, so a sum in
// the detail includes its own row.
void ReportLayout::layOutRow(int row)
{
    const int levels = int(m_groupColumns.size());
    const int level = changeLevel(row);
    if (row > 0) {
        for (int l = levels - 1; l >= level; --l)
            place(m_groupFooters[l], row - 1);
    }
    for (int l = level; l < levels; ++l)
        startGroup(l, row);
    accumulate(row);
    place(m_detail, row);
}

void ReportLayout::end(int lastRow)
{
    for (qsizetype l = m_groupColumns.size() - 1; l >= 0; --l)
        place(m_groupFooters[l], lastRow);
    place(m_summary, lastRow);
    finishPage(lastRow);
    m_finished = true;
    // The totals match when countPages ran first and the row count did not change, so the
    // descriptions drawn are already right.
    if (m_counting || m_total == m_pageCount)
        return;
    // The page count is known now: the rows were not counted first, or they
    // changed since they were.
    m_total = m_pageCount;
    for (const auto &[page, item] : std::as_const(m_pageDescriptions))
        m_pages.page(page)[item].text = pageDescription(page);
}

// Rewinds the row cursor and page state for another pass; the prepared bands, sums and m_total
// stay as they are.
void ReportLayout::restart()
{
    m_started = m_finished = false;
    m_pageOpen = m_pageHasBody = false;
    m_pageCount = 0;
    m_next = 0;
    m_row = -1;
    m_y = 0;
}

// The pages are moved out, so the layout's own set is left empty-handed; without countPages the
// descriptions get their total in end().
PageSet ReportLayout::run()
{
    while (step()) {
    }
    return std::move(m_pages);
}

// Expected rows are used only without groups, since groups need the rows' values to know where
// headers and footers fall. On a throw the flags are put back before rethrowing; on success the
// total is kept and the cursor rewound.
int ReportLayout::countPages(int expectedRows)
{
    begin();
    m_counting = true;
    m_expectedRows = m_groupColumns.isEmpty() ? expectedRows : -1;
    try {
        while (step()) {
        }
    } catch (...) {
        m_counting = false;
        m_expectedRows = -1;
        throw;
    }
    m_total = m_pageCount;
    m_counting = false;
    m_expectedRows = -1;
    restart();
    return m_total;
}

void ReportLayout::read(BandReader &reader)
{
    m_reader = &reader;
    // Clears m_reader when the function leaves, also on a throw; the reader can stop the walk
    // early through isDone().
    struct Reset
    {
        BandReader *&reader;
        ~Reset() { reader = nullptr; }
    } reset{m_reader};
    while (!reader.isDone() && step()) {
    }
}

void ReportLayout::layOut(int page, const QDeadlineTimer &deadline)
{
    // Stops once the page counts as complete or the rows run out; the deadline is checked only
    // after a row, so a call that has work to do lays out at least one row.
    while (completePages() <= page && step()) {
        if (deadline.hasExpired())
            return;
    }
}
