#pragma once

#include "BandReader.h"

#include <QHash>
#include <QString>
#include <QVector>

class Report;
class ReportBand;
class SpreadsheetWriter;

// A report's data as a table, worked out from its bands alone, so that every
// report gives one without code of its own:
//  - a column for each field (and text variable) its group headers and detail
//    print, the outer groups' first, headed by the heading printed above it or,
//    in a group header, by the label printed before it on its line;
//  - a line for each row the detail prints, with the values of its groups; a
//    report whose detail prints nothing has a line for each group of its
//    innermost header that does;
//  - a line for the totals of each group footer and of the summary: the values
//    of the group the footer closes, the footer's label in the first free
//    column after them, and each total under the column of the field it adds.
// The rows are read as the report prints them, in the same order. A band's
// following bands (ReportBand::next) count as part of it.
class ReportTable : private BandReader
{
public:
    // Writes the headings and every line; throws DbError when the rows cannot be
    // read. Stops early once the writer failed.
    static void write(Report &report, SpreadsheetWriter &writer);

private:
    struct Column
    {
        QString field;   // upper case; empty for a text variable
        int level = -1;  // group level of its header; the group count for the detail; -1: totals only
        int format = 0;
        QString heading;
    };
    // Where an element's value goes: its column and the writer's format for it.
    struct Place
    {
        int column = -1;
        int format = 0;
    };

    ReportTable(Report &report, SpreadsheetWriter &writer);

    void addColumns(const ReportBand &first, int level);
    void addColumns(const ReportBand &band, int level, const QVector<const ReportBand *> &above);
    void placeTotals(const ReportBand &first);
    void placeTotalsOf(const ReportBand &band);
    int columnOf(const QString &field) const;
    QString fieldLabel(const QString &field) const;

    void band(Part part, int level, const QVector<Printed> &printed) override;
    bool isDone() const override;
    void writeTotals(int level, const QVector<Printed> &printed);
    void writeLine(const QVector<QVariant> &values, const QVector<int> &formats);

    Report &m_report;
    SpreadsheetWriter &m_writer;
    qreal m_bandWidth = 0;
    QVector<Column> m_columns;
    QHash<const ReportElement *, Place> m_places;
    int m_lineLevel = 0;        // the part whose bands make the lines: a group level, or the group count for the detail
    QVector<QVariant> m_line;   // the values of the line being made
    QVector<int> m_formats;     // the columns' formats
};
