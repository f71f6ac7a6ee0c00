/*
 * Reads a product's stored photo through a caller's query and shows it in a picture box. Bytes are
 * tried strictly as BMP and then as JPEG, so any other stored format leaves the area blank. The
 * query is closed before and after use, so whatever statement it held is replaced.
 */
#include "ProductPhoto.h"

#include "DbError.h"
#include "PictureBox.h"
#include "PictureFile.h"
#include "Query.h"

#include <QBuffer>
#include <QImageReader>

namespace ProductPhoto {

namespace {

QImage readAs(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the format asked for: a PNG must not pass for a bitmap.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

}  // namespace

QImage decode(const QByteArray &bytes)
{
    // Empty bytes, such as a product with no photo or no matching row, give a null image without
    // calling the image library.
    if (bytes.isEmpty())
        return {};
    PictureFile::allowLargePictures();
    QImage image = readAs(bytes, "BMP");
    if (image.isNull())
        image = readAs(bytes, "JPEG");
    return image;
}

void show(Query &consulta, const QVariant &productCode, PictureBox &area)
{
    area.clearPicture();
    if (productCode.isNull())
        return;
    try {
        // The holder may still be open on an earlier statement, so it is closed before its text is
        // replaced.
        consulta.close();
        consulta.setSql(QStringLiteral("SELECT pro_foto FROM PRODUTOS WHERE PRO_CODIGO = :COD"));
        consulta.setParam(QStringLiteral("COD"), productCode);
        consulta.open();
        // When no row matches, the bytes are empty and the area stays cleared.
        const QByteArray bytes = consulta.currentRow() >= 0 ? consulta.value(QStringLiteral("pro_foto")).toByteArray() : QByteArray();
        consulta.close();
        const QImage image = decode(bytes);
        if (!image.isNull())
            area.setBitmap(image);
    } catch (const DbError &) {
        // A photo that cannot be read is not shown.
    }
}

}  // namespace ProductPhoto
