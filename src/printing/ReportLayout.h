#pragma once

#include "PageSet.h"

#include <QDate>
#include <QVector>

class DataSet;
class Report;
class ReportBand;
class ReportElement;

// Lays a report out over its rows into a page set. Bands never stretch, so a
// group's height is known in advance and "keep together" can look ahead.
class ReportLayout
{
public:
    ReportLayout(Report &report, const QDate &printDate);

    PageSet run();
    int currentRow() const { return m_row; }  // the row whose band is printing

private:
    struct Prepared
    {
        ReportElement *element = nullptr;
        int column = -1;  // field, sum and barcode elements
        int font = -1;    // text elements
        int sum = -1;     // index into m_sums
        qreal lineHeight = 0;
    };
    struct PreparedBand
    {
        QVector<Prepared> elements;
        qreal height = 0;
        bool empty = true;
    };
    struct Sum
    {
        int column = -1;
        int level = -1;  // the group whose footer shows it; -1 for the whole report
        bool integer = false;
        qlonglong integerTotal = 0;
        double total = 0;
    };

    PreparedBand prepare(const ReportBand &band, int sumLevel);
    int columnOf(const QString &fieldName) const;
    bool hasRow(int row);
    int changeLevel(int row);  // outermost group whose value differs from the row before
    qreal measureGroup(int level, int row, int *end);
    void startGroup(int level, int row);
    void accumulate(int row);
    void place(const PreparedBand &band, int row);
    void draw(const PreparedBand &band, int row, qreal top);
    void drawText(const Prepared &p, qreal left, qreal top, const QString &text);
    void drawBarcode(const Prepared &p, qreal left, qreal top, const QString &data);
    void newPage(int row);
    void finishPage(int row);
    QVariant sumValue(const Sum &s) const;

    Report &m_report;
    DataSet *m_data;
    QDate m_printDate;
    PageSet m_pages;
    PreparedBand m_title, m_pageHeader, m_detail, m_summary, m_pageFooter;
    QVector<PreparedBand> m_groupHeaders, m_groupFooters;
    QVector<int> m_groupColumns;
    QVector<Sum> m_sums;
    qreal m_bodyBottom = 0;
    qreal m_y = 0;
    bool m_pageOpen = false;
    bool m_pageHasBody = false;
    int m_row = -1;
    QVector<QPair<int, int>> m_pageDescriptions;  // page, item
};
