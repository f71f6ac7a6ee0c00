#include "ReportTable.h"

#include "DataSet.h"
#include "Report.h"
#include "SpreadsheetWriter.h"
#include "TextMetrics.h"

namespace {

constexpr qreal kSameLine = 1.0;  // mm between the tops of texts on one line

using Kind = ReportElement::Kind;

// A fixed text: a label or a heading.
bool isLabel(const ReportElement &e)
{
    return e.kind() == Kind::Text && e.name().isEmpty() && !e.text().trimmed().isEmpty();
}

// What prints a row's or a group's data: fields, sums, barcodes and the text
// variables print handlers set.
bool isData(const ReportElement &e)
{
    switch (e.kind()) {
    case Kind::Field: case Kind::Sum: case Kind::Barcode:
        return true;
    case Kind::Text:
        return !e.name().isEmpty();
    default:
        return false;
    }
}

struct Span
{
    qreal left = 0;
    qreal right = 0;
};

qreal overlap(const Span &a, const Span &b) { return qMin(a.right, b.right) - qMax(a.left, b.left); }

// Where a label's letters stand, from the band's left.
Span inkOf(const ReportElement &e, qreal bandWidth)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(e.pointSize());
    font.setBold(e.bold());
    const qreal width = TextMetrics::width(font, e.text());
    const qreal box = e.widthMm() >= 0 ? e.widthMm() : bandWidth - e.left();
    if (e.alignment() & Qt::AlignRight)
        return {e.left() + box - width, e.left() + box};
    if (e.alignment() & Qt::AlignHCenter)
        return {e.left() + (box - width) / 2, e.left() + (box + width) / 2};
    return {e.left(), e.left() + width};
}

// Where a value's column runs: its box, or without a width up to the next value
// on its line.
Span boxOf(const ReportElement &e, const ReportBand &band, qreal bandWidth)
{
    if (e.widthMm() >= 0)
        return {e.left(), e.left() + e.widthMm()};
    qreal right = bandWidth;
    for (const auto &other : band.elements()) {
        if (isData(*other) && qAbs(other->top() - e.top()) <= kSameLine && other->left() > e.left())
            right = qMin(right, other->left());
    }
    return {e.left(), right};
}

// The column headings of a band: its lowest line of labels below all its data.
QVector<const ReportElement *> headingLine(const ReportBand &band)
{
    qreal dataBottom = -1;
    qreal lowest = -1;
    for (const auto &e : band.elements()) {
        if (isData(*e))
            dataBottom = qMax(dataBottom, e->top());
    }
    for (const auto &e : band.elements()) {
        if (isLabel(*e) && e->top() > dataBottom + kSameLine / 2)
            lowest = qMax(lowest, e->top());
    }
    QVector<const ReportElement *> line;
    for (const auto &e : band.elements()) {
        if (isLabel(*e) && lowest >= 0 && e->top() >= lowest - kSameLine)
            line.append(e.get());
    }
    return line;
}

QString headingText(const ReportElement &label)
{
    QString text = label.text().trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

}  // namespace

void ReportTable::write(Report &report, SpreadsheetWriter &writer)
{
    if (report.dataSet() && !report.dataSet()->isActive())
        report.dataSet()->open();  // the field labels, for columns without a heading
    ReportTable table(report, writer);
    QVector<int> formats(table.m_columns.size(), 0);
    QVector<QVariant> headings;
    for (const Column &c : std::as_const(table.m_columns))
        headings.append(c.heading);
    table.writeLine(headings, formats);
    report.readBands(table);
}

ReportTable::ReportTable(Report &report, SpreadsheetWriter &writer) : m_report(report), m_writer(writer)
{
    m_bandWidth = report.paperSize().width() - report.margins().left() - report.margins().right();
    const int groups = report.groupCount();
    for (int level = 0; level < groups; ++level)
        addColumns(report.group(level).header(), level);
    addColumns(report.detail(), groups);
    m_lineLevel = -1;
    for (const Column &c : std::as_const(m_columns))
        m_lineLevel = qMax(m_lineLevel, c.level);
    for (int level = 0; level < groups; ++level)
        placeTotals(report.group(level).footer());
    placeTotals(report.summary());
    m_line.resize(m_columns.size());
    for (const Column &c : std::as_const(m_columns))
        m_formats.append(c.format);
}

// The columns of a group header (level) or of the detail (the group count),
// with the bands that follow it: a field they print again keeps its column.
void ReportTable::addColumns(const ReportBand &first, int level)
{
    // Headings stand above the values, in the header of an outer group, the page
    // header or the title.
    QVector<const ReportBand *> above;
    const auto addChain = [&above](const ReportBand &band) {
        for (const ReportBand *b = &band; b; b = b->following())
            above.append(b);
    };
    for (int outer = level - 1; outer >= 0; --outer)
        addChain(m_report.group(outer).header());
    addChain(m_report.pageHeader());
    addChain(m_report.title());

    for (const ReportBand *b = &first; b; b = b->following())
        addColumns(*b, level, above);
}

void ReportTable::addColumns(const ReportBand &band, int level, const QVector<const ReportBand *> &above)
{
    for (const auto &element : band.elements()) {
        const ReportElement &e = *element;
        if (!isData(e))
            continue;
        const int same = e.fieldName().isEmpty() ? -1 : columnOf(e.fieldName());
        if (same >= 0 && m_columns[same].level == level) {
            m_places.insert(&e, {same, m_columns[same].format});
            continue;
        }
        const Span box = boxOf(e, band, m_bandWidth);
        const ReportElement *heading = nullptr;
        // In a group header, the label before the value on its line.
        if (level < m_report.groupCount()) {
            qreal nearest = -1;
            for (const auto &label : band.elements()) {
                if (!isLabel(*label) || qAbs(label->top() - e.top()) > kSameLine)
                    continue;
                const qreal end = inkOf(*label, m_bandWidth).right;
                if (end <= box.left + kSameLine && end > nearest) {
                    nearest = end;
                    heading = label.get();
                }
            }
        }
        // Else the heading above it that shares the most of its width.
        for (qsizetype b = 0; !heading && b < above.size(); ++b) {
            qreal most = 0;
            for (const ReportElement *label : headingLine(*above[b])) {
                const qreal shared = overlap(inkOf(*label, m_bandWidth), box);
                if (shared > most) {
                    most = shared;
                    heading = label;
                }
            }
        }
        Column column;
        column.level = level;
        column.field = e.fieldName().toUpper();
        column.format = m_writer.addFormat(e.displayFormat().pattern());
        column.heading = heading ? headingText(*heading) : e.kind() == Kind::Text ? e.name() : fieldLabel(e.fieldName());
        m_places.insert(&e, {int(m_columns.size()), column.format});
        m_columns.append(column);
    }
}

// The totals of a footer, and of the bands that follow it, go under the column
// of their field; a field that has none gets one of its own at the end.
void ReportTable::placeTotals(const ReportBand &first)
{
    for (const ReportBand *band = &first; band; band = band->following())
        placeTotalsOf(*band);
}

void ReportTable::placeTotalsOf(const ReportBand &band)
{
    for (const auto &element : band.elements()) {
        const ReportElement &e = *element;
        if (e.kind() != Kind::Sum && e.kind() != Kind::Field)
            continue;
        int column = columnOf(e.fieldName());
        if (column < 0) {
            Column extra;
            extra.field = e.fieldName().toUpper();
            extra.heading = fieldLabel(e.fieldName());
            column = int(m_columns.size());
            m_columns.append(extra);
        }
        m_places.insert(&e, {column, m_writer.addFormat(e.displayFormat().pattern())});
    }
}

// The last column of the field: the detail's, where a group header prints it too.
int ReportTable::columnOf(const QString &field) const
{
    for (qsizetype c = m_columns.size() - 1; c >= 0; --c) {
        if (!m_columns[c].field.isEmpty() && m_columns[c].field == field.toUpper())
            return int(c);
    }
    return -1;
}

QString ReportTable::fieldLabel(const QString &field) const
{
    const DataSet *data = m_report.dataSet();
    const int column = data ? data->fieldIndex(field) : -1;
    return column >= 0 ? data->fieldDef(column).label() : field;
}

void ReportTable::band(Part part, int level, const QVector<Printed> &printed)
{
    switch (part) {
    case Part::GroupHeader:
    case Part::Detail: {
        for (const Printed &p : printed) {
            const auto place = m_places.constFind(p.element);
            if (place != m_places.constEnd())
                m_line[place->column] = p.value;
        }
        const int lineLevel = part == Part::Detail ? m_report.groupCount() : level;
        if (lineLevel == m_lineLevel)
            writeLine(m_line, m_formats);
        break;
    }
    case Part::GroupFooter:
        writeTotals(level, printed);
        break;
    case Part::Summary:
        writeTotals(-1, printed);
        break;
    case Part::Page:
        break;
    }
}

bool ReportTable::isDone() const { return !m_writer.isOk(); }

// A footer's line: the values of the groups it closes (none for the summary),
// its totals under their columns and its label in the first free column after
// the groups'. A footer without totals or fields makes no line.
void ReportTable::writeTotals(int level, const QVector<Printed> &printed)
{
    QVector<QVariant> values(m_columns.size());
    QVector<bool> taken(m_columns.size(), false);
    QVector<int> formats = m_formats;
    int first = 0;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const int columnLevel = m_columns[c].level;
        if (columnLevel >= 0 && columnLevel <= level && columnLevel < m_report.groupCount()) {
            values[c] = m_line[c];
            taken[c] = true;
            first = int(c) + 1;
        }
    }
    bool placed = false;
    QStringList label;
    for (const Printed &p : printed) {
        const auto place = m_places.constFind(p.element);
        if (place != m_places.constEnd()) {
            values[place->column] = p.value;
            formats[place->column] = place->format;
            taken[place->column] = true;
            placed = true;
        } else if (p.element->kind() == Kind::Text && !p.value.toString().trimmed().isEmpty()) {
            label.append(p.value.toString().trimmed());
        }
    }
    if (!placed)
        return;
    for (qsizetype c = first; !label.isEmpty() && c < m_columns.size(); ++c) {
        if (!taken[c]) {
            values[c] = label.join(QLatin1Char(' '));
            formats[c] = 0;
            break;
        }
    }
    writeLine(values, formats);
}

void ReportTable::writeLine(const QVector<QVariant> &values, const QVector<int> &formats)
{
    for (qsizetype c = 0; c < values.size(); ++c)
        m_writer.addValue(values[c], formats[c]);
    m_writer.endRow();
}
