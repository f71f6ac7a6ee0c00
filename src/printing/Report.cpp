/*
 * Builds a report's bands and groups and runs a ReportLayout over them, either to make pages or to
 * hand each band's printed values to a reader. While either runs, m_running points at that layout,
 * so a print handler calling value() reads the row being laid out; outside a run value() uses the
 * field's own value. Elements are found by name across the fixed bands, the bands that follow them
 * and every group's header and footer.
 */
#include "Report.h"

#include "DataSet.h"
#include "DbError.h"
#include "ReportLayout.h"

Report::Report() = default;

Report::~Report() = default;

ReportGroup &Report::addGroup(const QString &fieldName)
{
    m_groups.push_back(std::make_unique<ReportGroup>(fieldName));
    return *m_groups.back();
}

PageSet Report::layout()
{
    ReportLayout layout(*this, printDate());
    // Reset's destructor clears m_running when the function leaves, also when run() throws
    // DbError, so value() does not keep pointing at a layout that no longer exists.
    m_running = &layout;
    struct Reset { const ReportLayout *&p; ~Reset() { p = nullptr; } } reset{m_running};
    return layout.run();
}

void Report::readBands(BandReader &reader)
{
    ReportLayout layout(*this, printDate());
    m_running = &layout;
    struct Reset { const ReportLayout *&p; ~Reset() { p = nullptr; } } reset{m_running};
    layout.read(reader);
}

ReportElement *Report::find(const QString &elementName) const
{
    // Search order is title, page header, detail, summary, page footer, then each group's header
    // before its footer, in level order; the first element with the name wins.
    for (const ReportBand *band : {&m_title, &m_pageHeader, &m_detail, &m_summary, &m_pageFooter}) {
        if (ReportElement *e = band->find(elementName))
            return e;
    }
    for (const auto &g : m_groups) {
        if (ReportElement *e = g->header().find(elementName))
            return e;
        if (ReportElement *e = g->footer().find(elementName))
            return e;
    }
    return nullptr;
}

void Report::setText(const QString &elementName, const QString &text)
{
    ReportElement *e = find(elementName);
    // In a debug build an unknown name stops at the assertion with the name as message; in a
    // release build the call does nothing.
    Q_ASSERT_X(e, "Report::setText", qPrintable(elementName));
    if (e)
        e->setText(text);
}

QVariant Report::value(const QString &fieldName) const
{
    if (!m_dataSet)
        return QVariant();
    const Field field = m_dataSet->field(fieldName);  // throws for an unknown name
    // During a run the row comes from the layout's current row, not from the data set's own
    // position.
    if (m_running)
        return m_dataSet->value(m_running->currentRow(), m_dataSet->fieldIndex(field.name()));
    return field.value();
}

ReportBand::Condition Report::when(const QString &fieldName, std::function<bool(const QVariant &)> test) const
{
    // The column is looked up on the first call and kept in the mutable capture, so later rows
    // skip the name lookup; -1 marks it as not looked up yet.
    return [this, fieldName, test = std::move(test), column = -1](int row) mutable {
        if (column < 0)
            column = m_dataSet->fieldIndex(m_dataSet->field(fieldName).name());  // throws for an unknown name
        return test(m_dataSet->value(row, column));
    };
}
