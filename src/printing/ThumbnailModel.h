#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>

class ReportRun;

// Small pictures of the pages for the preview's side list, drawn when the list
// first shows them: a long report has them made for the pages looked at only.
// A page not laid out yet shows blank until it is.
class ThumbnailModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 120;  // pixels

    ThumbnailModel(ReportRun &run, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QSize thumbnailSize() const;
    // The page count changed, and with it "Página N de M" on every page.
    void pagesChanged();
    // More pages were laid out: their pictures replace the blank ones.
    void pagesLaidOut();

private:
    QPixmap blankPage() const;

    ReportRun &m_run;
    int m_laidOut = 0;  // pages whose pictures can be drawn
    mutable QCache<int, QPixmap> m_cache{300};
};
