/*
 * Appends the shared report furniture to the bands it is given: the heading's five elements, two
 * rules, columns as a bold heading over a detail field, and the page footer. The caller gives the
 * positions in millimetres, except the footer's fixed ones.
 */
#include "HouseStyle.h"

#include "ReportBand.h"

const QString HouseStyle::kProductTitle = QStringLiteral("Vantor - Sistema Gestão de Negócios e Estoque");
const QString HouseStyle::kLicensee = QStringLiteral("Ornavia");
const QString HouseStyle::kMakerLine =
    QStringLiteral("Quilmark - Desenvolvimento de Sistemas e Site (11) 3333-4444 - www.quilmark.com.br");

void HouseStyle::addHeading(ReportBand &band, const HeadingPlaces &places, const QString &companyVariable,
                            const QString &titleVariable, std::function<void()> companyPrint,
                            const QString &productTitle)
{
    // The product line and the two variables start at their points; the page description and the
    // date are placed by their right end, so both line up at places.right whatever their width.
    band.text(productTitle).at(places.productTitle.x(), places.productTitle.y()).font(10);
    band.variable(companyVariable).at(places.company.x(), places.company.y()).font(10, true).onPrint(std::move(companyPrint));
    band.variable(titleVariable).at(places.title.x(), places.title.y()).font(10, true);
    band.pageDescription().endingAt(places.right, places.pageTop).font(10, true);
    band.date().endingAt(places.right, places.dateTop).font(9);
}

void HouseStyle::addRules(ReportBand &band, qreal firstTop, qreal secondTop, qreal printableWidth)
{
    band.line(0, printableWidth, firstTop);
    band.line(0, printableWidth, secondTop);
}

void HouseStyle::addColumn(ReportBand &headings, qreal headingTop, ReportBand &detail, const Column &column)
{
    // The values go in first and the heading after; a right-aligned column ends both at left plus
    // width, so left 150 and width 30 end at 180.
    addValues(detail, column);
    ReportElement &heading = headings.text(column.heading).font(8, true);
    if (column.rightAligned)
        heading.endingAt(column.left + column.width, headingTop);
    else
        heading.at(column.left, headingTop);
}

ReportElement &HouseStyle::addValues(ReportBand &detail, const Column &column)
{
    ReportElement &values = detail.field(column.field).at(column.left, 0).width(column.width).font(7).format(column.format);
    if (column.rightAligned)
        values.alignRight();
    return values;
}

void HouseStyle::addFooter(ReportBand &band, qreal ruleLeft, qreal ruleRight)
{
    band.setHeight(8.7);
    band.line(ruleLeft, ruleRight, 3.4);
    band.text(kMakerLine).at(36.5, 4.7).font(10);
}
