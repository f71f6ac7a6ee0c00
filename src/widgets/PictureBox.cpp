/*
 * A label that holds a QImage, plus the bytes and format of the file it came from when there is
 * one. setBitmap drops any bytes and marks the image as BMP. setPictureFile keeps the file as
 * given. showImage draws the image, shrunk to the area when it is larger. toBytes returns the kept
 * file bytes, or encodes the image as BMP.
 */
#include "PictureBox.h"

#include <QBuffer>
#include <QImageWriter>

PictureBox::PictureBox(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
}

void PictureBox::clearPicture()
{
    m_image = QImage();
    m_bytes.clear();
    m_format.clear();
    clear();
}

void PictureBox::setBitmap(const QImage &image)
{
    m_image = image;
    m_bytes.clear();
    m_format = image.isNull() ? QByteArray() : QByteArrayLiteral("BMP");
    showImage();
}

void PictureBox::setPictureFile(const QImage &image, const QByteArray &bytes, const QByteArray &format)
{
    m_image = image;
    m_bytes = bytes;
    m_format = format.toUpper();
    showImage();
}

void PictureBox::showImage()
{
    if (m_image.isNull()) {
        clear();
        return;
    }
    // A large photo is shown from a copy of the area's size, not from a second full-size one.
    const QSize area = contentsRect().size();
    // Before layout the area may be invalid; the full image is then shown as it is.
    const bool larger = area.isValid() && (m_image.width() > area.width() || m_image.height() > area.height());
    // The aspect ratio is ignored, matching the stretch that setScaledContents applies anyway.
    setPixmap(QPixmap::fromImage(larger ? m_image.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : m_image));
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (!m_image.isNull())
        showImage();
}

QByteArray PictureBox::toBytes() const
{
    if (m_image.isNull())
        return {};
    // A loaded file's bytes come back unchanged, not re-encoded.
    if (!m_bytes.isEmpty())
        return m_bytes;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // A bitmap is encoded as BMP into memory.
    QImageWriter writer(&buffer, "BMP");
    writer.write(m_image);
    return out;
}
