#pragma once

#include <QFont>
#include <QString>

// Text sizes in millimetres, the same on every device: measured at a fine fixed
// resolution so that screen hinting does not change a layout.
class TextMetrics
{
public:
    static qreal lineHeight(const QFont &font);
    static qreal width(const QFont &font, const QString &text);
};
