#pragma once

#include "ReportBand.h"

// Rows with the same value of a field, with a header before them and a footer
// after them. A header that prints data stands for its rows: with an empty
// detail band, rows whose group value repeats print as one line while the sums
// still count every row.
class ReportGroup
{
public:
    explicit ReportGroup(const QString &fieldName) : m_field(fieldName) {}

    QString fieldName() const { return m_field; }

    ReportGroup &newPage() { m_newPage = true; return *this; }        // each group starts a page
    ReportGroup &keepTogether() { m_keepTogether = true; return *this; }  // on one page when it fits
    bool startsNewPage() const { return m_newPage; }
    bool keepsTogether() const { return m_keepTogether; }

    ReportBand &header() { return m_header; }
    ReportBand &footer() { return m_footer; }
    const ReportBand &header() const { return m_header; }
    const ReportBand &footer() const { return m_footer; }

private:
    QString m_field;
    bool m_newPage = false;
    bool m_keepTogether = false;
    ReportBand m_header;
    ReportBand m_footer;
};
