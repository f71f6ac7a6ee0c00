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

class DataSet;
class ReportLayout;

// A banded report over the rows of a data set: A4 portrait with 6.35 mm margins
// unless set otherwise; a title band on the first page only, above the page
// header; groups nested in the order added; detail, summary and page footer.
// layout() makes the page set in two passes, so "Página N de M" is known on the
// first page; ReportViewer shows it.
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

    // Lays the report out over the data set (opening it when closed). Throws
    // DbError when reading rows fails or a field does not exist.
    PageSet layout();

    // For print handlers: sets the text of a named element; gives the value of a
    // field in the row being printed (the data set's current row outside a layout).
    void setText(const QString &elementName, const QString &text);
    QVariant value(const QString &fieldName) const;

private:
    friend class ReportLayout;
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
    const ReportLayout *m_running = nullptr;
};
