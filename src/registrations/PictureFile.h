#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture file chosen for a product's photo, read whole or not at all: a
// file the picture library can read only in part (cut short) is refused, and
// so is a picture beyond the size limit; the library's complaints are told in
// Portuguese. The bytes are kept as they are, to be stored as the file was.
class PictureFile
{
public:
    // The largest picture taken, in millions of pixels (8000 × 6000 fits).
    static constexpr int maxMegapixels = 50;

    static PictureFile read(const QString &path);

    // Lets the picture library decode pictures up to the limit (its own default
    // stops at about 33 million pixels); called before any photo is read.
    static void allowLargePictures();

    // Whether the bytes hold the whole picture: a JPEG, bitmap or GIF cut short
    // still decodes, with its missing part grey or blank.
    static bool isComplete(const QByteArray &bytes, const QByteArray &format);

    QImage image;
    QByteArray bytes;
    QByteArray format;  // "JPEG", "BMP", "PNG", ...
    QString error;      // why the file was refused; empty when it was read
};
