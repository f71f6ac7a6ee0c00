#pragma once

#include "ReportElement.h"

#include <memory>
#include <vector>

// A horizontal strip of a report with its elements. Elements print in the order
// they were added, so a print handler of an earlier element can set the text of
// a later one.
class ReportBand
{
public:
    static constexpr QRgb kLightGrey = 0xffd3d3d3;

    void setHeight(qreal mm) { m_height = mm; }
    qreal height() const { return m_height; }
    bool isEmpty() const { return m_height <= 0 && m_elements.empty(); }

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
    ReportElement *find(const QString &name) const;

private:
    ReportElement &add(ReportElement::Kind kind, const QString &textOrField);

    qreal m_height = 0;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
};
