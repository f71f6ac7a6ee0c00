#pragma once

#include "PageSet.h"

#include <QDialog>

class PageView;
class QComboBox;
class QLineEdit;
class QListView;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class ThumbnailModel;

// The screen preview of a report: opens maximized at page width, with page
// thumbnails, page navigation, zoom, text search, printing through the printer
// dialog (its settings are not kept) and saving as PDF. Shown modally.
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString kSearchPrompt;  // "<Texto a localizar>"

    PreviewWindow(const PageSet &pages, const QString &title, QWidget *parent = nullptr);

    int currentPage() const;  // 0-based
    void goToPage(int page);
    qreal zoom() const;       // 1.0 is the paper's real size on the screen
    // Finds the next place of the search field's text after the last one found,
    // shows its page and marks it; false when the text is nowhere.
    bool findNext();
    void printPages();
    void saveAsPdf();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class ZoomMode { PageWidth, WholePage, Fixed };

    void setZoomMode(ZoomMode mode);
    void setFixedZoom(qreal zoom);
    void setPixelsPerMm(qreal pixelsPerMm);
    void applyZoomMode();
    void pageChanged();
    qreal screenPixelsPerMm() const;

    PageSet m_pages;
    QString m_title;
    PageView *m_view;
    QScrollArea *m_scroll;
    QListView *m_thumbnails;
    ThumbnailModel *m_thumbnailModel;
    QSpinBox *m_pageBox;
    QComboBox *m_zoomBox;
    QLineEdit *m_search;
    QStatusBar *m_status;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    // The last search hit: page, item, position in the item's text.
    int m_hitPage = -1;
    int m_hitItem = -1;
    qsizetype m_hitPos = -1;
    QString m_hitText;
};
