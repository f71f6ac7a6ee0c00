#pragma once

#include <QVariant>
#include <QVector>

class ReportElement;

// Takes a report's bands as they print, without pages (Report::readBands): the
// group headers, the detail of each row, and the group footers and summary with
// their totals, in the order of the rows. Title, page header and page footer
// are not passed on.
class BandReader
{
public:
    enum class Part { Page, GroupHeader, Detail, GroupFooter, Summary };

    // What one element prints: a text as its text; a field or a sum as its
    // value, null where it prints blank; a date as the date. Page numbers and
    // rules print nothing here.
    struct Printed
    {
        const ReportElement *element = nullptr;
        QVariant value;
    };

    virtual ~BandReader() = default;
    // level: the group's, for a group header or footer.
    virtual void band(Part part, int level, const QVector<Printed> &printed) = 0;
    // The reading stops after the row in which this turns true.
    virtual bool isDone() const { return false; }
};
