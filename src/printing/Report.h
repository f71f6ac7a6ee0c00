#pragma once

#include "PageSet.h"
#include "ReportBand.h"
#include "ReportGroup.h"

#include <QDate>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class BandReader;
class DataSet;
class ReportLayout;

// A banded report over the rows of a data set: A4 portrait with 6.35 mm margins
// unless set otherwise; a title band on the first page only, above the page
// header; groups nested in the order added; detail, summary and page footer.
// layout() makes the whole page set, with "Página N de M" on every page;
// ReportViewer shows it, or shows the first pages while the rest is laid out
// (ReportRun).
class Report
{
public:
    Report();
    ~Report();

    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }
    DataSet *dataSet() const { return m_dataSet; }

    void setPaperSize(QSizeF mm) { m_paper = mm; }
    QSizeF paperSize() const { return m_paper; }
    void setMargins(const QMarginsF &mm) { m_margins = mm; }
    QMarginsF margins() const { return m_margins; }

    ReportBand &title() { return m_title; }
    ReportBand &pageHeader() { return m_pageHeader; }
    ReportBand &detail() { return m_detail; }
    ReportBand &summary() { return m_summary; }
    ReportBand &pageFooter() { return m_pageFooter; }
    ReportGroup &addGroup(const QString &fieldName);
    int groupCount() const { return int(m_groups.size()); }
    ReportGroup &group(int level) { return *m_groups[level]; }

    // The date the date elements print; today unless set.
    void setPrintDate(const QDate &date) { m_printDate = date; }
    QDate printDate() const { return m_printDate.isValid() ? m_printDate : QDate::currentDate(); }

    // How many rows the data set is about to give, when the caller can tell at
    // once (a count): a report without groups then counts its pages without
    // reading the rows and shows its first page before they are all read.
    // -1 (the default): the rows are read to count the pages.
    void setExpectedRows(int rows) { m_expectedRows = rows; }
    int expectedRows() const { return m_expectedRows; }

    // Lays the report out over the data set (opening it when closed). Throws
    // DbError when reading rows fails or a field does not exist.
    PageSet layout();
    // Goes through the rows as layout() does, without pages, handing every
    // group header, detail, group footer and summary to the reader with what it
    // prints. Throws DbError as layout() does.
    void readBands(BandReader &reader);

    // For print handlers: sets the text of a named element; gives the value of a
    // field in the row being printed (the data set's current row outside a layout).
    void setText(const QString &elementName, const QString &text);
    QVariant value(const QString &fieldName) const;

    // A condition for ReportBand::printWhen: the test of a field of the row.
    ReportBand::Condition when(const QString &fieldName, std::function<bool(const QVariant &)> test) const;

private:
    friend class ReportLayout;
    friend class ReportRun;
    ReportElement *find(const QString &elementName) const;

    DataSet *m_dataSet = nullptr;
    QSizeF m_paper{210, 297};
    QMarginsF m_margins{6.35, 6.35, 6.35, 6.35};
    ReportBand m_title;
    ReportBand m_pageHeader;
    ReportBand m_detail;
    ReportBand m_summary;
    ReportBand m_pageFooter;
    std::vector<std::unique_ptr<ReportGroup>> m_groups;
    QDate m_printDate;
    int m_expectedRows = -1;
    const ReportLayout *m_running = nullptr;
};
