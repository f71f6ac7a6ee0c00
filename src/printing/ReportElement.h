#pragma once

#include "DisplayFormat.h"

#include <QColor>
#include <QString>
#include <functional>

// One element of a band, placed in millimetres from the band's left and top
// edges. Set up with chained calls: band.field("PRO_CUSTO").at(45.0, 0).width(15.9)
// .alignRight().font(7).format("R$#,0.00;(R$#,0.00)").
class ReportElement
{
public:
    enum class Kind {
        Text,             // fixed text, or a variable whose text a print handler sets
        Field,            // value of a field of the current row
        Sum,              // sum of a field over the band's scope: its group, or the report
        PageDescription,  // "Página N de M"
        Date,             // the date the report is printed
        Fill,             // filled rectangle: rules and shaded bars
        Barcode,          // Code 128 of a field with the code printed under the bars; a code wider
                          // than the element's width runs past it, whole, for a cut one would not scan
    };

    ReportElement(Kind kind, const QString &textOrField);

    ReportElement &at(qreal left, qreal top);
    // Right-aligned, its text ending at 'right'; without a width it may reach
    // back to the band's left edge.
    ReportElement &endingAt(qreal right, qreal top, qreal width = -1);
    ReportElement &width(qreal mm);
    ReportElement &height(qreal mm);
    ReportElement &alignRight();
    ReportElement &alignCenter();
    ReportElement &font(qreal pointSize, bool bold = false);
    ReportElement &format(const QString &pattern);
    ReportElement &blankWhenZero();
    ReportElement &color(QRgb rgb);
    ReportElement &named(const QString &name);
    // Runs each time the element is about to print; it may change texts.
    ReportElement &onPrint(std::function<void()> handler);

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    QString fieldName() const { return m_field; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    qreal left() const { return m_left; }
    qreal top() const { return m_top; }
    qreal widthMm() const { return m_width; }    // -1: up to the band's right edge
    qreal heightMm() const { return m_height; }  // -1: the font's line height
    Qt::Alignment alignment() const { return m_alignment; }
    qreal pointSize() const { return m_pointSize; }
    bool bold() const { return m_bold; }
    const DisplayFormat &displayFormat() const { return m_format; }
    bool isBlankWhenZero() const { return m_blankWhenZero; }
    QRgb fillColor() const { return m_color; }
    const std::function<void()> &printHandler() const { return m_onPrint; }

private:
    Kind m_kind;
    QString m_name;
    QString m_field;
    QString m_text;
    qreal m_left = 0;
    qreal m_top = 0;
    qreal m_width = -1;
    qreal m_height = -1;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_pointSize = 10;
    bool m_bold = false;
    DisplayFormat m_format;
    bool m_blankWhenZero = false;
    QRgb m_color = 0xff000000;
    std::function<void()> m_onPrint;
};
