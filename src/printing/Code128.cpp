/*
 * Encodes a text as Code 128 through libzint's vector output and turns each drawn rectangle into a
 * bar measured in modules, so the caller can scale the bars to any width. moduleCount receives the
 * symbol's total width in modules.
 */
#include "Code128.h"

#include <zint.h>

#include <cmath>
#include <memory>

QVector<Code128::Bar> Code128::encode(const QString &text, int *moduleCount)
{
    // Zeroed first, so every early return leaves a count of zero.
    if (moduleCount)
        *moduleCount = 0;
    if (text.isEmpty())
        return {};
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    const QByteArray data = text.toUtf8();
    if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size()), 0) >= ZINT_ERROR)
        return {};
    // The vector output is scaled; one module is the symbol's width over its modules.
    const float unit = symbol->vector->width / float(symbol->width);
    QVector<Bar> bars;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        bars.append({int(std::lround(r->x / unit)), int(std::lround(r->width / unit))});
    if (moduleCount)
        *moduleCount = symbol->width;
    return bars;
}
