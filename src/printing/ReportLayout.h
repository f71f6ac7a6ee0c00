#pragma once

#include "BandReader.h"
#include "PageSet.h"

#include <QDate>
#include <QVector>
#include <vector>

class DataSet;
class QDeadlineTimer;
class Report;
class ReportBand;
class ReportElement;

// Lays a report out over its rows into a page set, a row at a time, so that the
// first pages can be shown while the rest is laid out. Bands never stretch, so a
// group's height is known in advance and "keep together" can look ahead, and the
// number of pages can be counted first without drawing anything.
class ReportLayout
{
public:
    ReportLayout(Report &report, const QDate &printDate);

    // Every page at once.
    PageSet run();

    // Counts the pages without drawing, so that "Página N de M" is written right
    // on the first page: from expectedRows when the report has no groups (no row
    // is read), else by reading every row. When the rows laid out afterwards
    // give another count (they changed meanwhile), the last page corrects every
    // page's count.
    int countPages(int expectedRows);
    // Lays out rows until page `page` (0-based) is complete, everything is, or
    // the deadline passes. Throws DbError when reading rows fails.
    void layOut(int page, const QDeadlineTimer &deadline);
    bool isFinished() const { return m_finished; }
    int completePages() const { return m_finished ? m_pageCount : qMax(0, m_pageCount - 1); }
    int pageCount() const { return m_total > 0 ? m_total : m_pageCount; }  // counted, or laid out
    const PageSet &pages() const { return m_pages; }

    // Goes through the rows as run() does, without pages: each band that is
    // placed goes to the reader with what its elements print. Throws DbError.
    void read(BandReader &reader);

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
        BandReader::Part part = BandReader::Part::Page;
        int level = -1;
        const ReportBand *band = nullptr;  // for its condition
        std::vector<PreparedBand> following;
    };
    struct Sum
    {
        int column = -1;
        int level = -1;  // the group whose footer shows it; -1 for the whole report
        bool integer = false;
        qlonglong integerTotal = 0;
        double total = 0;
    };

    void begin();
    bool step();  // the next row, or the end; false when nothing is left
    void layOutRow(int row);
    void end(int lastRow);
    void restart();
    // level: the group whose header or footer the band is (the sums' scope); -1 for the rest.
    PreparedBand prepare(const ReportBand &band, BandReader::Part part, int level = -1);
    int columnOf(const QString &fieldName) const;
    bool hasRow(int row);
    int changeLevel(int row);  // outermost group whose value differs from the row before
    qreal measureGroup(int level, int row, int *end);
    bool printsOwn(const PreparedBand &band, int row) const;
    qreal heightFor(const PreparedBand &band, int row) const;  // with the bands that follow
    void startGroup(int level, int row);
    void accumulate(int row);
    void place(const PreparedBand &band, int row);
    // Draws a band's elements on the page or, reading bands, passes what they
    // print on to the reader.
    void draw(const PreparedBand &band, int row, qreal top);
    // What an element prints in a row, its print handler run first (see BandReader::Printed).
    QVariant printed(const Prepared &p, int row);
    bool drawsPages() const { return !m_counting && !m_reader; }
    void drawText(const Prepared &p, qreal left, qreal top, const QString &text);
    void drawBarcode(const Prepared &p, qreal left, qreal top, const QString &data);
    QString pageDescription(int page) const;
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
    bool m_begun = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_counting = false;   // counting pages: nothing is drawn, no print handler runs
    BandReader *m_reader = nullptr;  // reading the bands: no page is drawn
    QVector<BandReader::Printed> m_printed;
    int m_expectedRows = -1;   // while counting a report without groups
    int m_total = 0;           // the pages counted first; 0 when not counted
    int m_pageCount = 0;
    bool m_pageOpen = false;
    bool m_pageHasBody = false;
    int m_next = 0;  // the next row to lay out
    int m_row = -1;
    QVector<QPair<int, int>> m_pageDescriptions;  // page, item
};
