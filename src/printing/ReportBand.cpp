/*
 * Builds a band's elements through small factories that all go through add(), which owns each
 * element and returns a reference for chained setup. Bands chain through next(), made on first
 * use, and find() walks that chain.
 */
#include "ReportBand.h"

ReportBand::ReportBand() = default;

ReportBand::~ReportBand() = default;

ReportBand &ReportBand::printWhen(Condition condition)
{
    m_condition = std::move(condition);
    return *this;
}

ReportBand &ReportBand::next()
{
    // Repeated calls on the same band return the same following band; a longer chain needs next()
    // called on the band at its end.
    if (!m_next)
        m_next = std::make_unique<ReportBand>();
    return *m_next;
}

ReportElement &ReportBand::add(ReportElement::Kind kind, const QString &textOrField)
{
    // Elements sit behind unique_ptr, so references already handed out stay valid when the vector
    // grows.
    m_elements.push_back(std::make_unique<ReportElement>(kind, textOrField));
    return *m_elements.back();
}

ReportElement &ReportBand::text(const QString &text) { return add(ReportElement::Kind::Text, text); }

// A variable is an empty Text element with a name, for a print handler to fill through
// Report::setText.
ReportElement &ReportBand::variable(const QString &name) { return add(ReportElement::Kind::Text, QString()).named(name); }

ReportElement &ReportBand::field(const QString &fieldName) { return add(ReportElement::Kind::Field, fieldName); }

ReportElement &ReportBand::sum(const QString &fieldName) { return add(ReportElement::Kind::Sum, fieldName); }

ReportElement &ReportBand::pageDescription() { return add(ReportElement::Kind::PageDescription, QString()); }

ReportElement &ReportBand::date() { return add(ReportElement::Kind::Date, QString()); }

ReportElement &ReportBand::barcode(const QString &fieldName) { return add(ReportElement::Kind::Barcode, fieldName); }

ReportElement &ReportBand::line(qreal x1, qreal x2, qreal y, qreal weightPt)
{
    // The weight goes from points to millimetres: the default 0.75 pt gives 0.75 × 25.4 / 72 ≈
    // 0.265 mm of height.
    return add(ReportElement::Kind::Fill, QString()).at(x1, y).width(x2 - x1).height(weightPt * 25.4 / 72);
}

ReportElement &ReportBand::bar(qreal left, qreal top, qreal width, qreal height, QRgb rgb)
{
    return add(ReportElement::Kind::Fill, QString()).at(left, top).width(width).height(height).color(rgb);
}

ReportElement *ReportBand::find(const QString &name) const
{
    for (const auto &e : m_elements) {
        if (e->name() == name)
            return e.get();
    }
    // After this band's own elements the search goes on into the following band, so a name used in
    // both finds this band's element.
    return m_next ? m_next->find(name) : nullptr;
}
