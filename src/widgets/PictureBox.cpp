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
    if (m_image.isNull())
        clear();
    else
        setPixmap(QPixmap::fromImage(m_image));
}

QByteArray PictureBox::toBytes() const
{
    if (m_image.isNull())
        return {};
    if (!m_bytes.isEmpty())
        return m_bytes;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    writer.write(m_image);
    return out;
}
