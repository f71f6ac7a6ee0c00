/*
 * Reads a chosen picture file into memory and decodes it, keeping the original bytes and format.
 * Every failure is reported as a Portuguese message in error. The size limit is checked from the
 * header before decoding. Files that decode are then checked for truncation with a per-format walk
 * over the JPEG segments, the bitmap header sizes or the GIF trailer.
 */
#include "PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

namespace {

quint32 le32(const QByteArray &b, int at)
{
    // Little-endian: the bytes 0x36 0x00 0x00 0x00 give 54.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
         | quint32(quint8(b[at + 3])) << 24;
}

// Walks the segments up to the end-of-image marker; the data of each scan runs
// to the next marker that is neither a stuffed byte nor a restart.
bool jpegComplete(const QByteArray &b)
{
    const qsizetype n = b.size();
    if (n < 4 || quint8(b[0]) != 0xFF || quint8(b[1]) != 0xD8)
        return false;
    qsizetype pos = 2;
    for (;;) {
        while (pos < n && quint8(b[pos]) != 0xFF)
            ++pos;
        while (pos < n && quint8(b[pos]) == 0xFF)
            ++pos;  // fill bytes
        // Reaching the end without finding the end-of-image marker means the file was cut short.
        if (pos >= n)
            return false;
        const quint8 marker = quint8(b[pos++]);
        if (marker == 0xD9)
            return true;
        // These markers stand alone, with no length field after them.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (pos + 2 > n)
            return false;
        // The big-endian length counts its own two bytes, so adding it from the length's position
        // lands just past the segment.
        pos += (quint8(b[pos]) << 8) | quint8(b[pos + 1]);
        if (pos > n)
            return false;
        if (marker == 0xDA) {
            while (pos + 1 < n) {
                const quint8 next = quint8(b[pos + 1]);
                // The scan stops with pos on the 0xFF of the next real marker, which the outer
                // loop then reads.
                if (quint8(b[pos]) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                    break;
                ++pos;
            }
        }
    }
}

// A bitmap holds its rows after the headers; the file must reach the last one.
bool bmpComplete(const QByteArray &b)
{
    if (b.size() < 34 || !b.startsWith("BM"))
        return false;
    const qint64 fileSize = le32(b, 2);
    // A file-size field of 0 is tolerated and skips this check.
    if (fileSize > 0 && b.size() < fileSize)
        return false;
    if (le32(b, 14) < 40)
        return true;  // an old header, without the fields below
    const qint64 offset = le32(b, 10);
    const qint64 width = qint32(le32(b, 18));
    // A negative height marks a top-down bitmap, so its absolute value is used.
    const qint64 height = qAbs(qint64(qint32(le32(b, 22))));
    const qint64 bits = quint8(b[28]) | quint8(b[29]) << 8;
    const quint32 compression = le32(b, 30);
    // Uncompressed and bit-field rows are padded to 4 bytes: 101 pixels at 24 bits give (2424 +
    // 31) / 32 × 4 = 304 bytes per row. Compressed bitmaps use the stored image size.
    const qint64 rows = compression == 0 || compression == 3 ? (width * bits + 31) / 32 * 4 * height : qint64(le32(b, 34));
    return b.size() >= offset + rows;
}

QString refusal(QImageReader::ImageReaderError error, const QString &name)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("O arquivo %1 não foi encontrado.").arg(name);
    case QImageReader::DeviceError:
        return QStringLiteral("Não foi possível ler o arquivo %1.").arg(name);
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("O arquivo %1 não é uma imagem de um tipo conhecido.").arg(name);
    case QImageReader::InvalidDataError:
        return QStringLiteral("O arquivo %1 está danificado: a imagem não pode ser lida.").arg(name);
    default:
        return QStringLiteral("Não foi possível ler a imagem do arquivo %1.").arg(name);
    }
}

}  // namespace

void PictureFile::allowLargePictures()
{
    // Four bytes a pixel, with room for the library's own working copy.
    QImageReader::setAllocationLimit(maxMegapixels * 4 + 64);
}

bool PictureFile::isComplete(const QByteArray &bytes, const QByteArray &format)
{
    const QByteArray f = format.toUpper();
    if (f == "JPEG" || f == "JPG")
        return jpegComplete(bytes);
    if (f == "BMP")
        return bmpComplete(bytes);
    if (f == "GIF")
        return bytes.endsWith(';');  // the trailer
    return true;  // the other readers refuse what is cut short themselves
}

PictureFile PictureFile::read(const QString &path)
{
    PictureFile picture;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that exists but cannot be opened is reported as unreadable rather than missing.
        picture.error = refusal(file.exists() ? QImageReader::DeviceError : QImageReader::FileNotFoundError, name);
        return picture;
    }
    // The whole file is kept in memory so that the same bytes are decoded, checked for
    // completeness and stored.
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The kind of picture follows the file name's extension, or failing that its content.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
    // The format and size are taken before decoding: the size for the limit check, and the format
    // for the completeness check.
    const QByteArray format = reader.format().toUpper();
    const QSize size = reader.size();
    // 10000 × 6000 is 60 million pixels, over 50 million. The Brazilian locale then shows it as
    // "10.000 × 6.000 pixels (60,0 megapixels)".
    if (size.isValid() && qint64(size.width()) * size.height() > qint64(maxMegapixels) * 1000000) {
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        picture.error = QStringLiteral("A imagem do arquivo %1 tem %2 × %3 pixels (%4 megapixels); o limite é de %5 megapixels.")
                            .arg(name, br.toString(size.width()), br.toString(size.height()),
                                 br.toString(double(size.width()) * size.height() / 1e6, 'f', 1), QString::number(maxMegapixels));
        return picture;
    }
    allowLargePictures();
    const QImage image = reader.read();
    if (image.isNull()) {
        picture.error = refusal(reader.error(), name);
        return picture;
    }
    // The completeness check comes after decoding, so a file the library cannot read at all gets
    // the library's own reason.
    if (!isComplete(bytes, format)) {
        picture.error = QStringLiteral("O arquivo %1 está incompleto: ele termina antes do fim da imagem.").arg(name);
        return picture;
    }
    picture.image = image;
    picture.bytes = bytes;
    picture.format = format;
    return picture;
}
