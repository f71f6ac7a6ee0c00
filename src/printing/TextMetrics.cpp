/*
 * Turns texts into glyph runs at a given device resolution and measures them in millimetres.
 * rawFont scales an unhinted font to pixels and layout places the glyphs one after another by
 * their design advances. The millimetre helpers lay out at a fixed 100 pixels per millimetre and
 * divide back, so their results do not depend on the device. wholeGlyphs then uses the edges from
 * glyphEdges to pick the glyphs that fit in a box.
 */
#include "TextMetrics.h"

namespace {

constexpr qreal kReferencePixelsPerMm = 100.0;

}  // namespace

QRawFont TextMetrics::rawFont(const QFont &font, qreal pixelsPerMm)
{
    QFont unhinted = font;
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(unhinted);
    // Points become millimetres, then pixels: a 12 point font is 12 × 25.4 / 72 ≈ 4.23 mm, so
    // about 423 pixels at the reference 100 pixels per millimetre.
    raw.setPixelSize(font.pointSizeF() * 25.4 / 72 * pixelsPerMm);
    return raw;
}

qreal TextMetrics::layout(const QRawFont &font, const QString &text, QVector<quint32> *glyphs, QVector<QPointF> *positions)
{
    int count = int(text.size());
    glyphs->resize(count);
    // When the font cannot map the characters, the text is treated as empty: no glyphs and a width
    // of 0.
    if (!font.glyphIndexesForChars(text.constData(), count, glyphs->data(), &count))
        count = 0;
    // The call sets count to the number of glyphs it produced, which can differ from the number of
    // characters given.
    glyphs->resize(count);
    QVector<QPointF> advances(count);
    font.advancesForGlyphIndexes(glyphs->constData(), advances.data(), count, QRawFont::UseDesignMetrics);
    positions->resize(count);
    qreal x = 0;
    for (int i = 0; i < count; ++i) {
        (*positions)[i] = QPointF(x, 0);
        x += advances[i].x();
    }
    return x;
}

qreal TextMetrics::lineHeight(const QFont &font)
{
    const QRawFont raw = rawFont(font, kReferencePixelsPerMm);
    return (raw.ascent() + raw.descent()) / kReferencePixelsPerMm;
}

qreal TextMetrics::width(const QFont &font, const QString &text)
{
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    return layout(rawFont(font, kReferencePixelsPerMm), text, &glyphs, &positions) / kReferencePixelsPerMm;
}

QVector<qreal> TextMetrics::glyphEdges(const QFont &font, const QString &text)
{
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    const qreal width = layout(rawFont(font, kReferencePixelsPerMm), text, &glyphs, &positions);
    QVector<qreal> edges;
    edges.reserve(positions.size() + 1);
    for (const QPointF &p : positions)
        edges.append(p.x() / kReferencePixelsPerMm);
    edges.append(width / kReferencePixelsPerMm);
    return edges;
}

std::pair<qsizetype, qsizetype> TextMetrics::wholeGlyphs(const QVector<qreal> &edges, qreal x, qreal left, qreal right)
{
    constexpr qreal kSlack = 1e-6;  // a glyph ending on the edge itself fits, whatever the rounding
    const qsizetype glyphs = edges.size() - 1;
    qsizetype first = 0;
    // With edges {0, 2, 4, 6}, x = 10, left 11 and right 15: glyph 0 starts at 10, left of the
    // box, so first is 1; glyph 1 ends at 14 and fits, glyph 2 ends at 16 and does not, so the
    // result is {1, 2}.
    while (first < glyphs && x + edges[first] < left - kSlack)
        ++first;
    qsizetype last = first;
    while (last < glyphs && x + edges[last + 1] <= right + kSlack)
        ++last;
    return {first, last};
}
