#pragma once

#include <QPointF>

class PageSet;
class QPainter;

// The one way pages are drawn: on the screen, on the printer and into PDF.
class PagePainter
{
public:
    // Draws a page with its top-left corner at 'origin' (device pixels), at
    // 'pixelsPerMm' device pixels per millimetre. Texts wider than their box are
    // cut at its edges, between whole glyphs.
    static void paint(QPainter &painter, const PageSet &pages, int page, QPointF origin, qreal pixelsPerMm);
};
