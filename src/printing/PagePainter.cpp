#include "PagePainter.h"

#include "PageSet.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace {

QString fitted(const QFontMetricsF &metrics, const QString &text, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    qsizetype low = 0, high = text.size() - 1;  // the longest prefix that fits
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low);
}

}  // namespace

void PagePainter::paint(QPainter &painter, const PageSet &pages, int page, QPointF origin, qreal pixelsPerMm)
{
    // Fonts are given in points; scale them to this device and zoom.
    const qreal deviceDpi = painter.device()->logicalDpiY();
    QVector<QFont> fonts;
    QVector<QFontMetricsF> metrics;
    for (QFont font : pages.fonts()) {
        font.setPointSizeF(font.pointSizeF() * pixelsPerMm * 25.4 / deviceDpi);
        fonts.append(font);
        metrics.append(QFontMetricsF(font, painter.device()));
    }
    auto toDevice = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.x() * pixelsPerMm, origin.y() + mm.y() * pixelsPerMm,
                      mm.width() * pixelsPerMm, mm.height() * pixelsPerMm);
    };

    painter.save();
    painter.setPen(Qt::black);
    int currentFont = -1;
    for (const PageItem &item : pages.page(page)) {
        QRectF r = toDevice(item.rect);
        if (item.kind == PageItem::Kind::Fill) {
            // A thin rule stays visible at small zooms.
            r.setHeight(qMax(r.height(), 1.0));
            r.setWidth(qMax(r.width(), 1.0));
            painter.fillRect(r, QColor::fromRgba(item.color));
            continue;
        }
        if (item.font != currentFont) {
            currentFont = item.font;
            painter.setFont(fonts[currentFont]);
        }
        painter.drawText(r, int(item.alignment | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                         fitted(metrics[currentFont], item.text, r.width()));
    }
    painter.restore();
}
