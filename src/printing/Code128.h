#pragma once

#include <QString>
#include <QVector>

// Code 128 bars of a text, code sets chosen by libzint from the data.
class Code128
{
public:
    struct Bar
    {
        int start;  // in modules (narrowest bar widths) from the left
        int width;
    };

    // Empty when the text is empty or cannot be encoded.
    static QVector<Bar> encode(const QString &text, int *moduleCount = nullptr);
};
