/*
 * Shows a report run's pages in a maximized dialog: a toolbar for printing, PDF, spreadsheet
 * export, navigation, search and zoom, a thumbnail list beside the page, and a status bar for
 * messages. An unfinished run is laid out in slices by a zero-interval timer, and any action
 * needing a page or the whole report first calls layOutTo, which reports read errors in the status
 * bar. goToPage and pageChanged keep the page box, the thumbnails and the view in step. Zoom is a
 * fixed factor of the screen's pixels per millimetre, or a mode recomputed on each resize and
 * show.
 */
#include "PreviewWindow.h"

#include "DbError.h"
#include "PageView.h"
#include "ReportOutput.h"
#include "ReportRun.h"
#include "ReportTable.h"
#include "SpreadsheetWriter.h"
#include "TextMetrics.h"
#include "ThumbnailModel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPrintDialog>
#include <QScreen>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QBoxLayout>
#include <climits>

// The prompt is real text in the field, not a placeholder; findNext treats it as no search at all.
const QString PreviewWindow::kSearchPrompt = QStringLiteral("<Texto a localizar>");

namespace {

// Each zoom step multiplies or divides the current zoom by this: from 100% one step in gives 125%,
// two give about 156%.
constexpr qreal kZoomStep = 1.25;

// The prompt leaves the field as the user enters it, by the mouse or the
// keyboard, and comes back when the field is left empty.
class SearchEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // Only the exact prompt text is cleared, so a typed search survives the field losing and
    // regaining focus.
    void focusInEvent(QFocusEvent *event) override
    {
        if (text() == PreviewWindow::kSearchPrompt)
            clear();
        QLineEdit::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (text().isEmpty())
            setText(PreviewWindow::kSearchPrompt);
    }
};

// Where a part of an item's text shows on the page, in millimetres: a text
// wider than its box shows the characters that fit in it whole (as the pages
// are drawn). Empty when the cut hides all of the part.
QRectF shownPart(const PageSet &pages, const PageItem &item, qsizetype pos, qsizetype length)
{
    // The last edge is the text's full width, so edges has one entry more than there are glyphs.
    const QVector<qreal> edges = TextMetrics::glyphEdges(pages.font(item.font), item.text);
    const qreal textWidth = edges.constLast();
    // The same alignment PagePainter applies, so the rectangle found lands on the glyphs as drawn.
    qreal x = item.rect.left();
    if (item.alignment & Qt::AlignRight)
        x = item.rect.right() - textWidth;
    else if (item.alignment & Qt::AlignHCenter)
        x = item.rect.center().x() - textWidth / 2;
    // By default every glyph is drawn; only a text wider than its box is narrowed to the half-open
    // glyph range that wholeGlyphs returns.
    std::pair<qsizetype, qsizetype> drawn(0, edges.size() - 1);
    if (textWidth > item.rect.width())
        drawn = TextMetrics::wholeGlyphs(edges, x, item.rect.left(), item.rect.right());
    // One glyph per character, two characters for one beyond the basic plane.
    qsizetype shownFirst = -1;
    qsizetype shownLast = -1;
    // Walks glyphs and characters together, 'at' being the character index of the current glyph,
    // and stops at the end of the match. A glyph counts only when it is in the match and in the
    // drawn range: for a match at 3 of length 2 with all glyphs drawn, glyphs 3 and 4 count,
    // giving shownFirst 3 and shownLast 5.
    for (qsizetype glyph = 0, at = 0; glyph < edges.size() - 1 && at < pos + length; ++glyph) {
        if (at >= pos && glyph >= drawn.first && glyph < drawn.second) {
            if (shownFirst < 0)
                shownFirst = glyph;
            shownLast = glyph + 1;
        }
        at += item.text.at(at).isHighSurrogate() ? 2 : 1;
    }
    if (shownFirst < 0)
        return {};
    // shownLast is one past the last glyph counted, so edges[shownLast] is that glyph's right
    // edge; the rectangle keeps the item's line top and height.
    return QRectF(x + edges[shownFirst], item.rect.top(), edges[shownLast] - edges[shownFirst], item.rect.height());
}

}  // namespace

// Pages already laid out go through a run of their own, so the rest of the window deals with runs
// alone.
PreviewWindow::PreviewWindow(const PageSet &pages, const QString &title, QWidget *parent)
    : PreviewWindow(std::make_unique<ReportRun>(pages), title, parent)
{
}

PreviewWindow::PreviewWindow(std::unique_ptr<ReportRun> run, const QString &title, QWidget *parent)
    : QDialog(parent), m_run(std::move(run)), m_title(title)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Visualizar") : title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowState(Qt::WindowMaximized);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("previewToolBar"));
    // Each toolbar action gets an object name, a shortcut and a slot, which may be a member
    // function or a lambda since connect takes both.
    auto addAction = [&](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *action = toolBar->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addAction(QStringLiteral("actionPrint"), QStringLiteral("Imprimir"), QKeySequence::Print, &PreviewWindow::printPages);
    addAction(QStringLiteral("actionSavePdf"), QStringLiteral("Salvar PDF"), QKeySequence::Save, &PreviewWindow::saveAsPdf);
    QAction *exportAction = addAction(QStringLiteral("BBExportar"), QStringLiteral("Exportar planilha"), QKeySequence(),
                                      &PreviewWindow::exportSpreadsheet);
    // The toolbar button carries the same name, so it can be found as a widget as well as an
    // action.
    toolBar->widgetForAction(exportAction)->setObjectName(QStringLiteral("BBExportar"));
    exportAction->setVisible(m_run->report() != nullptr);  // pages laid out before have no rows to give
    toolBar->addSeparator();
    addAction(QStringLiteral("actionFirstPage"), QStringLiteral("Primeira"), QKeySequence(Qt::CTRL | Qt::Key_Home),
              [this] { goToPage(0); });
    addAction(QStringLiteral("actionPriorPage"), QStringLiteral("Anterior"), QKeySequence(Qt::Key_PageUp),
              [this] { goToPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setPrefix(QStringLiteral("Página "));
    // Without keyboard tracking the box reports only a finished number, on Enter or when it loses
    // focus, so typing 12 does not jump to page 1 on the way.
    m_pageBox->setKeyboardTracking(false);
    toolBar->addWidget(m_pageBox);
    addAction(QStringLiteral("actionNextPage"), QStringLiteral("Próxima"), QKeySequence(Qt::Key_PageDown),
              [this] { goToPage(currentPage() + 1); });
    addAction(QStringLiteral("actionLastPage"), QStringLiteral("Última"), QKeySequence(Qt::CTRL | Qt::Key_End),
              [this] { goToPage(m_run->pageCount() - 1); });
    toolBar->addSeparator();
    m_search = new SearchEdit(kSearchPrompt, this);
    m_search->setObjectName(QStringLiteral("searchEdit"));
    // The field is one and a half to three times the prompt's width in the window's font.
    m_search->setMinimumWidth(fontMetrics().horizontalAdvance(kSearchPrompt) * 3 / 2);
    m_search->setMaximumWidth(fontMetrics().horizontalAdvance(kSearchPrompt) * 3);
    toolBar->addWidget(m_search);
    addAction(QStringLiteral("actionFind"), QStringLiteral("Localizar"), QKeySequence::FindNext, &PreviewWindow::findNext);
    connect(m_search, &QLineEdit::returnPressed, this, &PreviewWindow::findNext);
    toolBar->addSeparator();
    addAction(QStringLiteral("actionZoomOut"), QStringLiteral("−"), QKeySequence::ZoomOut,
              [this] { setFixedZoom(zoom() / kZoomStep); });
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // The first two entries are modes and the rest fixed percentages; the activated handler below
    // relies on this order.
    m_zoomBox->addItems({QStringLiteral("Largura da página"), QStringLiteral("Página inteira"), QStringLiteral("50%"),
                         QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    toolBar->addWidget(m_zoomBox);
    // Indexes 0 and 1 choose a mode; any other entry loses its trailing '%' and is divided by 100,
    // so '150%' gives a zoom of 1.5.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setZoomMode(ZoomMode::PageWidth);
        else if (index == 1)
            setZoomMode(ZoomMode::WholePage);
        else
            setFixedZoom(m_zoomBox->itemText(index).chopped(1).toDouble() / 100);
    });
    // A typed zoom may carry a '%' or spaces, so '80 %' gives 0.8. Zero, a negative or unreadable
    // text keeps the zoom and writes it back into the box.
    connect(m_zoomBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        QString typed = m_zoomBox->currentText();
        typed.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = typed.trimmed().toDouble(&ok);
        if (ok && percent > 0)
            setFixedZoom(percent / 100);
        else
            setPixelsPerMm(m_view->pixelsPerMm());  // shows the zoom again
    });
    addAction(QStringLiteral("actionZoomIn"), QStringLiteral("+"), QKeySequence::ZoomIn,
              [this] { setFixedZoom(zoom() * kZoomStep); });
    toolBar->addSeparator();
    addAction(QStringLiteral("actionClose"), QStringLiteral("Fechar"), QKeySequence(), &QDialog::accept);

    m_view = new PageView(m_run->pages(), this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    // The thumbnails read the same run as the view; they learn of new pages through pagesLaidOut
    // and pagesChanged.
    m_thumbnailModel = new ThumbnailModel(*m_run, this);
    m_thumbnails = new QListView(this);
    m_thumbnails->setObjectName(QStringLiteral("thumbnails"));
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setWrapping(false);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setUniformItemSizes(true);
    m_thumbnails->setSpacing(6);
    m_thumbnails->setIconSize(m_thumbnailModel->thumbnailSize());
    m_thumbnails->setModel(m_thumbnailModel);
    m_thumbnails->setFixedWidth(ThumbnailModel::kWidth + 48);
    // Choosing a thumbnail moves the view to its page.
    connect(m_thumbnails->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { if (index.isValid()) goToPage(index.row()); });
    // The box counts pages from 1, the view from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { goToPage(page - 1); });

    auto *pagesRow = new QHBoxLayout;
    pagesRow->setSpacing(0);
    pagesRow->addWidget(m_thumbnails);
    pagesRow->addWidget(m_scroll, 1);

    m_status = new QStatusBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addLayout(pagesRow, 1);
    layout->addWidget(m_status);

    // Fills the page box and the thumbnails with the pages counted so far.
    pageCountChanged();
    if (!m_run->isFinished()) {
        m_layoutTimer = new QTimer(this);
        connect(m_layoutTimer, &QTimer::timeout, this, &PreviewWindow::layOutMore);
        // A zero interval fires whenever the event queue is empty, so layout goes on between the
        // user's events until layOutMore stops the timer.
        m_layoutTimer->start(0);
    }

    // Maximized also where no window manager does it.
    resize(screen()->availableGeometry().size());
    // Selects the page shown in the box and in the thumbnail list.
    pageChanged();
    // The page has the keyboard, so that the navigation keys work at once.
    m_scroll->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::currentPage() const { return m_view->page(); }

bool PreviewWindow::layOutTo(int page)
{
    // A page already laid out needs nothing; the result is false only when reading the rows
    // failed.
    if (m_run->isFinished() || m_run->isLaidOut(page))
        return true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool done = true;
    // Whether or not the layout throws, the cursor is restored and the count and thumbnails
    // refreshed, since some pages may have been laid out before the error.
    try {
        m_run->layOutTo(page);
    } catch (const DbError &e) {
        // A read error also stops the background slices, so they do not meet it again.
        if (m_layoutTimer)
            m_layoutTimer->stop();
        m_status->showMessage(QStringLiteral("Não foi possível ler os dados do relatório: %1").arg(e.message()));
        done = false;
    }
    QGuiApplication::restoreOverrideCursor();
    pageCountChanged();
    m_thumbnailModel->pagesLaidOut();
    return done;
}

// INT_MAX asks for every page; printing, PDF and search all need the whole report.
bool PreviewWindow::layOutAll() { return layOutTo(INT_MAX); }

// The rest of the report, a slice at a time between the user's events.
void PreviewWindow::layOutMore()
{
    try {
        // layOutFor returns true once the run is finished, which ends the slices.
        if (m_run->layOutFor(40))
            m_layoutTimer->stop();
    } catch (const DbError &e) {
        m_layoutTimer->stop();
        m_status->showMessage(QStringLiteral("Não foi possível ler os dados do relatório: %1").arg(e.message()));
    }
    pageCountChanged();
    m_thumbnailModel->pagesLaidOut();
}

// The rows may give another count than the one counted first (they changed
// meanwhile): the last page laid out corrects it.
void PreviewWindow::pageCountChanged()
{
    const int count = m_run->pageCount();
    if (count == m_shownCount)
        return;
    m_shownCount = count;
    // Blocked so that setting the range, which may clamp the value, does not move the view to
    // another page.
    const QSignalBlocker blockBox(m_pageBox);
    m_pageBox->setRange(1, count);
    m_pageBox->setSuffix(QStringLiteral(" de %1").arg(count));
    m_thumbnailModel->pagesChanged();
    m_view->update();
    pageChanged();  // the list was drawn anew: the page shown is selected again
}

void PreviewWindow::goToPage(int page)
{
    // Clamped to the pages counted so far; the same page or a failed layout leaves the view as it
    // is.
    page = qBound(0, page, m_run->pageCount() - 1);
    if (page == m_view->page() || !layOutTo(page))
        return;
    m_view->setPage(page);
    // A newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
    pageChanged();
}

void PreviewWindow::pageChanged()
{
    const int page = m_view->page();
    const QSignalBlocker blockBox(m_pageBox);
    m_pageBox->setValue(page + 1);
    // The list hears of it (and repaints); its handler finds the page shown.
    const QModelIndex index = m_thumbnailModel->index(page);
    // setCurrentIndex fires currentChanged, whose handler calls goToPage with the page already
    // shown, which returns at once.
    m_thumbnails->setCurrentIndex(index);
    m_thumbnails->scrollTo(index);
}

// A zoom of 1 shows the page at its real size as the logical DPI gives it: at 96 DPI that is about
// 3.78 pixels per millimetre.
qreal PreviewWindow::zoom() const { return m_view->pixelsPerMm() / screenPixelsPerMm(); }

qreal PreviewWindow::screenPixelsPerMm() const { return logicalDpiX() / 25.4; }

void PreviewWindow::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    applyZoomMode();
}

void PreviewWindow::applyZoomMode()
{
    // The page at page width is taller than the window, so a vertical scroll
    // bar is always there; leave room for it.
    const QSize room = m_scroll->maximumViewportSize()
                       - QSize(m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * PageView::kBorder,
                               2 * PageView::kBorder);
    const QSizeF paper = m_run->pages().paperSize();
    // For example, a viewport 900 pixels wide with a 17-pixel scroll bar leaves 900 − 17 − 24 =
    // 859 pixels, which over 210 mm of paper gives about 4.09 pixels per millimetre.
    const qreal widthFit = room.width() / paper.width();
    // A fixed zoom matches neither branch, so resizing the window keeps a chosen percentage.
    if (m_zoomMode == ZoomMode::PageWidth)
        setPixelsPerMm(widthFit);
    else if (m_zoomMode == ZoomMode::WholePage)
        setPixelsPerMm(qMin(widthFit, room.height() / paper.height()));
}

void PreviewWindow::setFixedZoom(qreal zoom)
{
    m_zoomMode = ZoomMode::Fixed;
    setPixelsPerMm(zoom * screenPixelsPerMm());
}

void PreviewWindow::setPixelsPerMm(qreal pixelsPerMm)
{
    // Every zoom passes through this bound of 0.5 to 40 pixels per millimetre, so zooming past
    // either end stops there and the box shows the bounded value.
    m_view->setPixelsPerMm(qBound(0.5, pixelsPerMm, 40.0));
    // A fixed zoom shows as a rounded percentage of the bounded value; a mode selects its own
    // entry in the box.
    if (m_zoomMode == ZoomMode::Fixed)
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(zoom() * 100)));
    else
        m_zoomBox->setCurrentIndex(m_zoomMode == ZoomMode::PageWidth ? 0 : 1);
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Page width and whole page are recomputed for the new viewport; a fixed zoom stays as it is.
    applyZoomMode();
}

void PreviewWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    applyZoomMode();
}

bool PreviewWindow::findNext()
{
    const QString needle = m_search->text();
    // The whole report is laid out first, since a match may be on any page; an empty field or the
    // prompt searches nothing.
    if (needle.isEmpty() || needle == kSearchPrompt || !layOutAll())
        return false;
    const PageSet &pages = m_run->pages();
    int startPage = currentPage();
    int startItem = 0;
    qsizetype startPos = 0;
    // Searching the same text again, in any letter case, goes on one character after the last hit,
    // so overlapping matches come in turn.
    if (needle.compare(m_hitText, Qt::CaseInsensitive) == 0 && m_hitPage >= 0) {
        startPage = m_hitPage;
        startItem = m_hitItem;
        startPos = m_hitPos + 1;
    }
    // Every page once, starting at the current one, then its beginning again.
    for (int k = 0; k <= pages.pageCount(); ++k) {
        const int page = (startPage + k) % pages.pageCount();
        const PageSet::Page &items = pages.page(page);
        for (int i = k == 0 ? startItem : 0; i < items.size(); ++i) {
            const PageItem &item = items[i];
            if (item.kind != PageItem::Kind::Text)
                continue;
            qsizetype pos = k == 0 && i == startItem ? startPos : 0;
            // Each match is tried in turn; one whose characters are all cut from the drawn text is
            // skipped, as there would be nothing to highlight.
            for (; (pos = item.text.indexOf(needle, pos, Qt::CaseInsensitive)) >= 0; ++pos) {
                const QRectF hit = shownPart(pages, item, pos, needle.size());
                if (hit.isEmpty())
                    continue;
                m_hitText = needle;
                m_hitPage = page;
                m_hitItem = i;
                m_hitPos = pos;
                // Moving to another page clears the view's highlight, so the highlight is set
                // after goToPage.
                goToPage(page);
                m_view->setHighlight(hit);
                const QRect shown = m_view->toWidget(hit);
                // Scrolls so the hit's centre shows, with a margin of half its width plus 50
                // pixels across and 100 pixels up and down.
                m_scroll->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + 50, 100);
                m_status->clearMessage();
                return true;
            }
        }
    }
    // A failed search forgets the last hit, so the next one starts from the current page.
    m_hitPage = -1;
    m_view->setHighlight(QRectF());
    m_status->showMessage(QStringLiteral("Texto não encontrado: %1").arg(needle));
    return false;
}

void PreviewWindow::printPages()
{
    if (!layOutAll())
        return;
    const PageSet &pages = m_run->pages();
    // A fresh printer each time: what the user chooses is not kept.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    // The paper size comes from the page set in millimetres, so the dialog opens on the report's
    // paper.
    printer.setPageSize(QPageSize(pages.paperSize(), QPageSize::Millimeter));
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // The range offered covers every page, all of them laid out by layOutAll above.
    dialog.setMinMax(1, pages.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = ReportOutput::print(pages, printer);
    QGuiApplication::restoreOverrideCursor();
    m_status->showMessage(printed ? QStringLiteral("Relatório enviado para a impressora.")
                                  : QStringLiteral("Não foi possível imprimir o relatório."));
}

void PreviewWindow::saveAsPdf()
{
    if (!layOutAll())
        return;
    // The dialog proposes the report's title as the file name in the user's documents folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como PDF"),
                                                    QDir(folder).filePath(m_title + QStringLiteral(".pdf")),
                                                    QStringLiteral("Arquivos PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // A name without the extension gets '.pdf'; the check ignores case, so 'report.PDF' is kept as
    // it is.
    if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".pdf");
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool written = ReportOutput::writePdf(m_run->pages(), fileName, m_title, &error);
    QGuiApplication::restoreOverrideCursor();
    // On failure the status bar shows writePdf's own message.
    m_status->showMessage(written ? QStringLiteral("Arquivo gravado: %1").arg(QDir::toNativeSeparators(fileName)) : error);
}

void PreviewWindow::exportSpreadsheet()
{
    // No layout is needed here: the spreadsheet is written from the report itself, not from the
    // laid-out pages.
    const QString chosen = QFileDialog::getSaveFileName(this, SpreadsheetWriter::kCaption,
                                                        SpreadsheetWriter::proposedFile(m_title), SpreadsheetWriter::kFilter);
    if (!chosen.isEmpty())
        exportTo(SpreadsheetWriter::withSuffix(chosen));
}

bool PreviewWindow::exportTo(const QString &fileName)
{
    Report *report = m_run->report();
    // A run made from pages alone has no report and exports nothing.
    if (!report)
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    SpreadsheetWriter writer(fileName);
    try {
        // Reading the rows may throw a DbError, and a failed commit gives the writer's message
        // instead; either way the cursor is restored and the status bar tells the outcome.
        ReportTable::write(*report, writer);
        if (!writer.commit())
            failure = writer.errorMessage();
    } catch (const DbError &e) {
        failure = QStringLiteral("Não foi possível ler os dados do relatório: %1").arg(e.message());
    }
    QGuiApplication::restoreOverrideCursor();
    m_status->showMessage(failure.isEmpty() ? QStringLiteral("Planilha gravada: %1").arg(QDir::toNativeSeparators(fileName)) : failure);
    return failure.isEmpty();
}
