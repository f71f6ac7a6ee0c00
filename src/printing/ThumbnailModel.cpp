/*
 * Gives the preview's side list one row per page of a report run, with the page number as text and
 * a picture as decoration. Pictures are painted on request and kept in a cache of up to 300 pages.
 * A page that is not laid out yet gets an uncached blank, so its real picture is drawn once
 * pagesLaidOut signals it. pagesChanged drops every cached picture, because a new page count
 * changes every page.
 */
#include "ThumbnailModel.h"

#include "PagePainter.h"
#include "PageSet.h"
#include "ReportRun.h"

#include <QPainter>

ThumbnailModel::ThumbnailModel(ReportRun &run, QObject *parent)
    : QAbstractListModel(parent), m_run(run), m_laidOut(run.laidOutPages())
{
}

int ThumbnailModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_run.pageCount(); }

QSize ThumbnailModel::thumbnailSize() const
{
    const QSizeF paper = m_run.pages().paperSize();
    // The height follows the paper's proportions: paper 210 wide and 297 high gives 120 × 297 /
    // 210 ≈ 169.7, truncated to 169 pixels.
    return QSize(kWidth, int(kWidth * paper.height() / paper.width()));
}

void ThumbnailModel::pagesChanged()
{
    beginResetModel();
    m_cache.clear();
    m_laidOut = m_run.laidOutPages();
    endResetModel();
}

void ThumbnailModel::pagesLaidOut()
{
    const int before = m_laidOut;
    // Clamped so the rows signalled never pass the list's last row. If 3 pages were laid out
    // before and 7 are now, rows 3 to 6 are repainted.
    m_laidOut = qMin(m_run.laidOutPages(), m_run.pageCount());
    if (m_laidOut > before)
        emit dataChanged(index(before), index(m_laidOut - 1), {Qt::DecorationRole});
}

QPixmap ThumbnailModel::blankPage() const
{
    QPixmap blank(thumbnailSize());
    blank.fill(Qt::white);
    QPainter painter(&blank);
    painter.setPen(Qt::gray);
    painter.drawRect(blank.rect().adjusted(0, 0, -1, -1));
    return blank;
}

QVariant ThumbnailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_run.pageCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::number(index.row() + 1);
    if (role != Qt::DecorationRole)
        return QVariant();
    if (const QPixmap *cached = m_cache.object(index.row()))
        return *cached;
    if (!m_run.isLaidOut(index.row()))
        return blankPage();
    const PageSet &pages = m_run.pages();
    QImage image(thumbnailSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The scale maps the paper's width onto kWidth pixels.
        PagePainter::paint(painter, pages, index.row(), QPointF(0, 0), kWidth / pages.paperSize().width());
        painter.setPen(Qt::gray);
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    // The cache takes ownership of the pixmap and may delete it later, so a copy is returned.
    m_cache.insert(index.row(), pixmap);
    return *pixmap;
}
