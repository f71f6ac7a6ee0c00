#include "PagePainter.h"

#include "PageSet.h"
#include "TextMetrics.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>

namespace {

// Finding a font costs more than drawing a page of text: keep the few a report
// uses at the sizes it is drawn.
QRawFont rawFont(const QFont &font, qreal pixelsPerMm)
{
    static QHash<QPair<QString, qreal>, QRawFont> cache;
    const QPair<QString, qreal> key(font.key(), pixelsPerMm);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() > 64)
        cache.clear();
    return *cache.insert(key, TextMetrics::rawFont(font, pixelsPerMm));
}

}  // namespace

void PagePainter::paint(QPainter &painter, const PageSet &pages, int page, QPointF origin, qreal pixelsPerMm)
{
    QVector<QRawFont> fonts;
    for (const QFont &font : pages.fonts())
        fonts.append(rawFont(font, pixelsPerMm));
    auto toDevice = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.x() * pixelsPerMm, origin.y() + mm.y() * pixelsPerMm,
                      mm.width() * pixelsPerMm, mm.height() * pixelsPerMm);
    };

    painter.save();
    painter.setPen(Qt::black);
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    QGlyphRun run;
    for (const PageItem &item : pages.page(page)) {
        QRectF r = toDevice(item.rect);
        if (item.kind == PageItem::Kind::Fill) {
            // A thin rule stays visible at small zooms.
            r.setHeight(qMax(r.height(), 1.0));
            r.setWidth(qMax(r.width(), 1.0));
            painter.fillRect(r, QColor::fromRgba(item.color));
            continue;
        }
        const QRawFont &font = fonts[item.font];
        const qreal width = TextMetrics::layout(font, item.text, &glyphs, &positions);
        qreal x = r.left();
        if (item.alignment & Qt::AlignRight)
            x = r.right() - width;
        else if (item.alignment & Qt::AlignHCenter)
            x = r.center().x() - width / 2;
        if (width > r.width()) {
            // A text wider than its box is cut at its edges, between whole glyphs.
            QVector<qreal> edges;
            edges.reserve(positions.size() + 1);
            for (const QPointF &p : std::as_const(positions))
                edges.append(p.x());
            edges.append(width);
            const auto [first, last] = TextMetrics::wholeGlyphs(edges, x, r.left(), r.right());
            glyphs = glyphs.mid(first, last - first);
            positions = positions.mid(first, last - first);
        }
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(x, r.top() + font.ascent()), run);
        run.clear();  // leaves the glyph lists unshared for the next text
    }
    painter.restore();
}
