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
    // Texts of one font on one line go to the device as one run: a device that
    // writes (PDF, printer) pays a little for every run it is given.
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    QVector<quint32> lineGlyphs;
    QVector<QPointF> linePositions;
    int lineFont = -1;
    qreal lineBaseline = 0;
    QGlyphRun run;
    auto flush = [&] {
        if (lineGlyphs.isEmpty())
            return;
        run.setRawFont(fonts[lineFont]);
        run.setGlyphIndexes(lineGlyphs);
        run.setPositions(linePositions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        run.clear();
        lineGlyphs.clear();
        linePositions.clear();
    };
    for (const PageItem &item : pages.page(page)) {
        QRectF r = toDevice(item.rect);
        if (item.kind == PageItem::Kind::Fill) {
            flush();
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
        qsizetype first = 0;
        qsizetype last = glyphs.size();
        if (width > r.width()) {
            // A text wider than its box is cut at its edges, between whole glyphs.
            QVector<qreal> edges;
            edges.reserve(positions.size() + 1);
            for (const QPointF &p : std::as_const(positions))
                edges.append(p.x());
            edges.append(width);
            std::tie(first, last) = TextMetrics::wholeGlyphs(edges, x, r.left(), r.right());
        }
        const qreal baseline = r.top() + font.ascent();
        if (item.font != lineFont || baseline != lineBaseline) {
            flush();
            lineFont = item.font;
            lineBaseline = baseline;
        }
        for (qsizetype i = first; i < last; ++i) {
            lineGlyphs.append(glyphs[i]);
            linePositions.append(QPointF(x + positions[i].x(), baseline + positions[i].y()));
        }
    }
    flush();
    painter.restore();
}
