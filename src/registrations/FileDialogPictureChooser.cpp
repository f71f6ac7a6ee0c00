/*
 * Builds the filter for the open-picture dialog from the listed kinds whose formats the image
 * library can read. A kind whose format is missing is left out of both the combined entry and its
 * own entry.
 */
#include "FileDialogPictureChooser.h"

#include <QFileDialog>
#include <QImageReader>

QString FileDialogPictureChooser::filter()
{
    struct Kind
    {
        const char *format;
        const char *title;
        QStringList patterns;
    };
    const QList<Kind> kinds{
        {"jpeg", "Imagens JPEG", {"*.jpg", "*.jpeg"}},
        {"bmp", "Bitmaps", {"*.bmp"}},
        {"png", "Imagens PNG", {"*.png"}},
        {"gif", "Imagens GIF", {"*.gif"}},
        {"tiff", "Imagens TIFF", {"*.tif", "*.tiff"}},
        {"ico", "Ícones", {"*.ico"}},
    };
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList all;
    QStringList each;
    for (const Kind &k : kinds) {
        if (!readable.contains(k.format))
            continue;
        all += k.patterns;
        each << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(k.title), k.patterns.join(QLatin1Char(' ')));
    }
    // With only JPEG and PNG readable this gives "Todas as imagens (*.jpg *.jpeg *.png);;Imagens
    // JPEG (*.jpg *.jpeg);;Imagens PNG (*.png)".
    return QStringLiteral("Todas as imagens (%1);;%2").arg(all.join(QLatin1Char(' ')), each.join(QStringLiteral(";;")));
}

QString FileDialogPictureChooser::choosePicture(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Selecione a Lumarel"), QString(), filter());
}
