#include "ThumbnailModel.h"

#include "PagePainter.h"
#include "PageSet.h"

#include <QPainter>

ThumbnailModel::ThumbnailModel(const PageSet &pages, QObject *parent) : QAbstractListModel(parent), m_pages(pages) {}

int ThumbnailModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_pages.pageCount(); }

QSize ThumbnailModel::thumbnailSize() const
{
    const QSizeF paper = m_pages.paperSize();
    return QSize(kWidth, int(kWidth * paper.height() / paper.width()));
}

QVariant ThumbnailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pages.pageCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::number(index.row() + 1);
    if (role != Qt::DecorationRole)
        return QVariant();
    if (const QPixmap *cached = m_cache.object(index.row()))
        return *cached;
    QImage image(thumbnailSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PagePainter::paint(painter, m_pages, index.row(), QPointF(0, 0), kWidth / m_pages.paperSize().width());
        painter.setPen(Qt::gray);
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    m_cache.insert(index.row(), pixmap);
    return *pixmap;
}
