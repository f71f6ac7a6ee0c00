#pragma once

#include <QImage>
#include <QLabel>

// A picture area that stretches its picture to its size (a large one is drawn
// from a copy of the area's size) and remembers what
// kind of picture it holds: a bitmap (a camera frame, or a photo shown from
// the database) is written out as a BMP file; a picture loaded from a file
// keeps that file's bytes and format.
class PictureBox : public QLabel
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    bool isEmpty() const { return m_image.isNull(); }
    QImage image() const { return m_image; }
    QByteArray format() const { return m_format; }  // "BMP", "JPEG", "PNG", ...

    void clearPicture();
    void setBitmap(const QImage &image);
    // A picture read from a file: its bytes are kept as they are.
    void setPictureFile(const QImage &image, const QByteArray &bytes, const QByteArray &format);

    // The picture as the bytes of a file of its own format; empty for no picture.
    QByteArray toBytes() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage();

    QImage m_image;
    QByteArray m_bytes;   // of a picture file; empty for a bitmap
    QByteArray m_format;
};
