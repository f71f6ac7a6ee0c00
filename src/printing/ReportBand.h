#pragma once

#include "ReportElement.h"

#include <functional>
#include <memory>
#include <vector>

// A horizontal strip of a report with its elements. Elements print in the order
// they were added, so a print handler of an earlier element can set the text of
// a later one.
//
// A group's header or footer, the detail and the summary may print for some
// rows only (printWhen), and may be followed by further bands for the same row
// (next): the layout a row prints with is then chosen by condition, and a
// band that does not print takes no room.
class ReportBand
{
public:
    static constexpr QRgb kLightGrey = 0xffd3d3d3;
    // Whether the band prints for a row: its index in the report's data set.
    using Condition = std::function<bool(int row)>;

    ReportBand();
    ~ReportBand();

    void setHeight(qreal mm) { m_height = mm; }
    qreal height() const { return m_height; }
    // Nothing of its own to print (a band that follows it may have).
    bool isEmpty() const { return m_height <= 0 && m_elements.empty(); }

    ReportBand &printWhen(Condition condition);
    const Condition &condition() const { return m_condition; }
    // The band printed right after this one, made on first use.
    ReportBand &next();
    const ReportBand *following() const { return m_next.get(); }

    ReportElement &text(const QString &text);
    ReportElement &variable(const QString &name);  // a text set by a print handler
    ReportElement &field(const QString &fieldName);
    ReportElement &sum(const QString &fieldName);
    ReportElement &pageDescription();
    ReportElement &date();
    ReportElement &barcode(const QString &fieldName);
    // A horizontal rule from x1 to x2 at y; weight in points.
    ReportElement &line(qreal x1, qreal x2, qreal y, qreal weightPt = 0.75);
    ReportElement &bar(qreal left, qreal top, qreal width, qreal height, QRgb rgb = kLightGrey);

    const std::vector<std::unique_ptr<ReportElement>> &elements() const { return m_elements; }
    // The named element of this band or of a band that follows it.
    ReportElement *find(const QString &name) const;

private:
    ReportElement &add(ReportElement::Kind kind, const QString &textOrField);

    qreal m_height = 0;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
    Condition m_condition;
    std::unique_ptr<ReportBand> m_next;
};
