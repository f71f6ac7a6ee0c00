#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>

class PageSet;

// Small pictures of the pages for the preview's side list, drawn when the list
// first shows them: a long report has them made for the pages looked at only.
class ThumbnailModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 120;  // pixels

    ThumbnailModel(const PageSet &pages, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QSize thumbnailSize() const;

private:
    const PageSet &m_pages;
    mutable QCache<int, QPixmap> m_cache{300};
};
