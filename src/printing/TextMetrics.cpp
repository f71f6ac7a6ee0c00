#include "TextMetrics.h"

#include <QFontMetricsF>
#include <QImage>

namespace {

constexpr qreal kPixelsPerMm = 100.0;

const QImage &referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kPixelsPerMm * 1000));
        image.setDotsPerMeterY(int(kPixelsPerMm * 1000));
        return image;
    }();
    return device;
}

}  // namespace

qreal TextMetrics::lineHeight(const QFont &font)
{
    return QFontMetricsF(font, &referenceDevice()).height() / kPixelsPerMm;
}

qreal TextMetrics::width(const QFont &font, const QString &text)
{
    return QFontMetricsF(font, &referenceDevice()).horizontalAdvance(text) / kPixelsPerMm;
}
