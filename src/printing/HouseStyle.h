#pragma once

#include <QPointF>
#include <QString>
#include <functional>

class ReportBand;
class ReportElement;

// The heading, column and footer conventions every printed report of the system
// follows: the product line, the licensee and the report's title on the left,
// the page and the date on the right, column headings between two rules, and
// the maker's line at the foot of each page.
class HouseStyle
{
public:
    static const QString kProductTitle;  // "Vantor - Sistema Gestão de Negócios e Estoque"
    static const QString kLicensee;      // "Ornavia"
    static const QString kMakerLine;     // the maker's name, telephone and web address

    // Where a report puts its heading, in millimetres within the band.
    struct HeadingPlaces
    {
        QPointF productTitle;
        QPointF company;
        QPointF title;
        qreal right = 0;  // where the page and the date end
        qreal pageTop = 0;
        qreal dateTop = 0;
    };

    // The heading: the product line (Arial 10), the company-name variable and the
    // title variable (Arial 10 bold), "Página N de M" (Arial 10 bold) and the date
    // (Arial 9). The company variable's print handler runs each time it prints and
    // sets both variables.
    static void addHeading(ReportBand &band, const HeadingPlaces &places, const QString &companyVariable,
                           const QString &titleVariable, std::function<void()> companyPrint,
                           const QString &productTitle = kProductTitle);

    // Rules of 0.75 pt across the printable width at these tops.
    static void addRules(ReportBand &band, qreal firstTop, qreal secondTop, qreal printableWidth);

    struct Column
    {
        QString heading;
        QString field;
        qreal left = 0;
        qreal width = 0;
        bool rightAligned = false;
        QString format;
    };
    // A column: its heading (Arial 8 bold) in 'headings' at headingTop, over the
    // field (Arial 7) at the top of 'detail'. A right-aligned column's heading ends
    // where its values end.
    static void addColumn(ReportBand &headings, qreal headingTop, ReportBand &detail, const Column &column);
    // The column's values alone, in another band of the same layout.
    static ReportElement &addValues(ReportBand &detail, const Column &column);

    // The foot of every page: 8.7 mm, a rule at 3.4 mm (from 3.4 to 192.9 mm unless
    // given) and the maker's line (Arial 10) at 36.5 mm, 4.7 mm from the band's top.
    static void addFooter(ReportBand &band, qreal ruleLeft = 3.4, qreal ruleRight = 192.9);
};
