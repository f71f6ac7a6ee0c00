#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariant>

class PictureBox;
class Query;

// How a product's photo is shown wherever it appears: only Windows bitmaps
// and JPEG images are shown; any other stored picture leaves the area blank.
namespace ProductPhoto {

// The picture of stored bytes: read as BMP, failing that as JPEG; else null.
QImage decode(const QByteArray &bytes);

// Clears the area, then reads the photo of the product (through the statement
// holder given) and shows it as a bitmap. Errors leave the area blank, unsaid.
void show(Query &consulta, const QVariant &productCode, PictureBox &area);

}  // namespace ProductPhoto
