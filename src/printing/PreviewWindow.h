#pragma once

#include "PageSet.h"

#include <QDialog>
#include <memory>

class PageView;
class QComboBox;
class QLineEdit;
class QListView;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTimer;
class ReportRun;
class ThumbnailModel;

// The screen preview of a report: opens maximized at page width, with page
// thumbnails, page navigation, zoom, text search, printing through the printer
// dialog (its settings are not kept), saving as PDF and, for a report over
// rows, "Exportar planilha": its data to a CSV file. Shown modally. A report
// still being laid out shows its first page at once and lays out the rest a
// little at a time while the window waits for the user; a page asked for
// before its turn, the search, printing and saving wait for it.
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString kSearchPrompt;  // "<Texto a localizar>"

    PreviewWindow(const PageSet &pages, const QString &title, QWidget *parent = nullptr);
    PreviewWindow(std::unique_ptr<ReportRun> run, const QString &title, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    int currentPage() const;  // 0-based
    void goToPage(int page);
    qreal zoom() const;       // 1.0 is the paper's real size on the screen
    // Finds the next place of the search field's text after the last one found,
    // shows its page and marks it; false when the text is nowhere.
    bool findNext();
    void printPages();
    void saveAsPdf();
    // Asks for the file and writes the report's data (ReportTable) to it.
    void exportSpreadsheet();
    // The same to this file; false when it could not. The status bar says how it went.
    bool exportTo(const QString &fileName);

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
    bool layOutTo(int page);  // false when the rows could not be read; the status bar says so
    bool layOutAll();
    void layOutMore();
    void pageCountChanged();

    std::unique_ptr<ReportRun> m_run;
    QTimer *m_layoutTimer = nullptr;
    int m_shownCount = 0;  // the page count the window shows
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
