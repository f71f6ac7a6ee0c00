#pragma once

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>

#include <utility>

// Texts as glyphs of a font at a size in device pixels per millimetre, placed
// by the font's design advances: the same widths on the screen, the printer
// and PDF, and no text shaping, which would cost more than all the rest when a
// report has hundreds of thousands of texts.
class TextMetrics
{
public:
    static QRawFont rawFont(const QFont &font, qreal pixelsPerMm);

    // The glyphs of a text and where each starts, from the text's start; returns
    // the text's width.
    static qreal layout(const QRawFont &font, const QString &text, QVector<quint32> *glyphs, QVector<QPointF> *positions);

    // In millimetres.
    static qreal lineHeight(const QFont &font);
    static qreal width(const QFont &font, const QString &text);
    // Where each glyph of a text starts and, last, where the final one ends (one
    // value more than glyphs), in millimetres from the text's start.
    static QVector<qreal> glyphEdges(const QFont &font, const QString &text);

    // A text set from x that is wider than its box, from left to right, shows
    // the glyphs lying in the box whole and never part of one: the glyphs
    // [first, last) of those edges (in any one unit) that do.
    static std::pair<qsizetype, qsizetype> wholeGlyphs(const QVector<qreal> &edges, qreal x, qreal left, qreal right);
};
