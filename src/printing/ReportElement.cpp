/*
 * Setters for one element, each returning the element itself so the calls chain. The constructor
 * keeps the string as fixed text for a Text element and as a field name for every other kind.
 */
#include "ReportElement.h"

ReportElement::ReportElement(Kind kind, const QString &textOrField) : m_kind(kind)
{
    if (kind == Kind::Text)
        m_text = textOrField;
    else
        m_field = textOrField;
}

ReportElement &ReportElement::at(qreal left, qreal top)
{
    m_left = left;
    m_top = top;
    return *this;
}

ReportElement &ReportElement::endingAt(qreal right, qreal top, qreal width)
{
    // A negative width becomes right itself, so left ends at 0, the band's left edge: endingAt(50,
    // 2) gives left 0 and width 50; endingAt(50, 2, 15) gives left 35 and width 15.
    m_width = width < 0 ? right : width;
    m_left = right - m_width;
    m_top = top;
    m_alignment = Qt::AlignRight;
    return *this;
}

ReportElement &ReportElement::width(qreal mm)
{
    m_width = mm;
    return *this;
}

ReportElement &ReportElement::height(qreal mm)
{
    m_height = mm;
    return *this;
}

ReportElement &ReportElement::alignRight()
{
    m_alignment = Qt::AlignRight;
    return *this;
}

ReportElement &ReportElement::alignCenter()
{
    m_alignment = Qt::AlignHCenter;
    return *this;
}

ReportElement &ReportElement::font(qreal pointSize, bool bold)
{
    m_pointSize = pointSize;
    m_bold = bold;
    return *this;
}

ReportElement &ReportElement::format(const QString &pattern)
{
    // The pattern is turned into a DisplayFormat here, once, rather than at each print.
    m_format = DisplayFormat(pattern);
    return *this;
}

ReportElement &ReportElement::blankWhenZero()
{
    m_blankWhenZero = true;
    return *this;
}

ReportElement &ReportElement::color(QRgb rgb)
{
    m_color = rgb;
    return *this;
}

ReportElement &ReportElement::named(const QString &name)
{
    m_name = name;
    return *this;
}

ReportElement &ReportElement::onPrint(std::function<void()> handler)
{
    // One handler is kept; a later call replaces the earlier one.
    m_onPrint = std::move(handler);
    return *this;
}
