#include "GeneratedRows.h"
#include "PageView.h"
#include "PreviewWindow.h"
#include "Report.h"
#include "ReportRun.h"
#include "ReportViewer.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Three pages: "Página N de 3" on each, "ANEL" twice on page 2 and once on page 3.
PageSet threePages()
{
    PageSet pages;
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    const int f = pages.fontIndex(font);
    const QStringList texts[] = {{"COLAR"}, {"ANEL PRATA", "BRINCO", "anel ouro"}, {"PULSEIRA", "ANEL"}};
    for (int p = 0; p < 3; ++p) {
        PageSet::Page &page = pages.addPage();
        page.append({PageItem::Kind::Text, quint8(f), Qt::AlignRight, 0, QRectF(100, 10, 100, 4), QStringLiteral("Página %1 de 3").arg(p + 1)});
        for (int i = 0; i < texts[p].size(); ++i)
            page.append({PageItem::Kind::Text, quint8(f), Qt::AlignLeft, 0, QRectF(20, 30 + 10 * i, 80, 4), texts[p][i]});
    }
    return pages;
}

// A list of rows, one a line, "Página N de M" on every page.
void listOf(Report &report, DataSet &rows)
{
    report.setDataSet(&rows);
    report.pageHeader().setHeight(10);
    report.pageHeader().pageDescription().endingAt(190, 0);
    report.detail().setHeight(5);
    report.detail().field(QStringLiteral("ID"));
}

}  // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT
private slots:
    void opensMaximizedAtPageWidth();
    void navigation();
    void search();
    void searchFieldTakesTheTypedText();
    void searchShowsOnlyWhatIsOnThePage();
    void keysWorkAsItOpens();
    void thumbnailsFollowThePage();
    void zoom();
    void savesAsPdf();
    void showsPageOneWhileTheRestIsLaidOut();
    void rowsThatCannotBeReadAreSaid();
    void presentIsModal();
};

void TestPreviewWindow::opensMaximizedAtPageWidth()
{
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.windowState() & Qt::WindowMaximized);
    QCOMPARE(preview.windowTitle(), QStringLiteral("teste"));
    QCOMPARE(preview.findChild<QComboBox *>(QStringLiteral("zoomBox"))->currentText(), QStringLiteral("Largura da página"));
    // The page fills the width of the view, with no horizontal scrolling.
    auto *scroll = preview.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
    auto *view = preview.findChild<PageView *>(QStringLiteral("pageView"));
    QVERIFY(view->width() <= scroll->viewport()->width());
    QVERIFY(view->width() > scroll->viewport()->width() - 20);
    QCOMPARE(preview.findChild<QListView *>(QStringLiteral("thumbnails"))->model()->rowCount(), 3);
    QCOMPARE(preview.findChild<QLineEdit *>(QStringLiteral("searchEdit"))->text(), QStringLiteral("<Texto a localizar>"));
    QCOMPARE(preview.currentPage(), 0);
}

void TestPreviewWindow::navigation()
{
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *pageBox = preview.findChild<QSpinBox *>(QStringLiteral("pageBox"));
    QCOMPARE(pageBox->suffix(), QStringLiteral(" de 3"));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(pageBox->value(), 2);
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_PageDown);  // stays on the last page
    QCOMPARE(preview.currentPage(), 2);
    pageBox->setValue(1);
    QCOMPARE(preview.currentPage(), 0);
    auto *thumbnails = preview.findChild<QListView *>(QStringLiteral("thumbnails"));
    thumbnails->setCurrentIndex(thumbnails->model()->index(1, 0));
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(!thumbnails->model()->data(thumbnails->model()->index(1, 0), Qt::DecorationRole).value<QPixmap>().isNull());
}

void TestPreviewWindow::search()
{
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *edit = preview.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    auto *view = preview.findChild<PageView *>(QStringLiteral("pageView"));
    QVERIFY(!preview.findNext());  // the prompt is not searched for

    edit->setText(QStringLiteral("anel"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(preview.currentPage(), 1);
    const QRectF first = view->highlight();
    QCOMPARE(first.top(), 30.0);
    QCOMPARE(first.left(), 20.0);
    QVERIFY(first.width() > 5 && first.width() < 15);  // the word, not the whole line
    // Next: the lower-case one on the same page, then page 3, then round to the first.
    QVERIFY(preview.findNext());
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(view->highlight().top(), 50.0);
    QVERIFY(preview.findNext());
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(preview.findNext());
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(view->highlight(), first);

    edit->setText(QStringLiteral("RELÓGIO"));
    QVERIFY(!preview.findNext());
    QVERIFY(view->highlight().isEmpty());
    QCOMPARE(preview.findChild<QStatusBar *>()->currentMessage(), QStringLiteral("Texto não encontrado: RELÓGIO"));
}

void TestPreviewWindow::searchFieldTakesTheTypedText()
{
    // However the user enters the field, what they type is searched, not the
    // prompt with the text after it.
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    auto *edit = preview.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("pulseira"));
    QCOMPARE(edit->text(), QStringLiteral("pulseira"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(preview.currentPage(), 2);
}

void TestPreviewWindow::searchShowsOnlyWhatIsOnThePage()
{
    // A text cut at its box: a word past the cut is not on the page.
    PageSet pages;
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7);
    const int f = pages.fontIndex(font);
    pages.addPage().append({PageItem::Kind::Text, quint8(f), Qt::AlignLeft, 0, QRectF(20, 30, 18, 3),
                            QStringLiteral("ANEL PRATA COM ZIRCÔNIA")});
    pages.addPage().append({PageItem::Kind::Text, quint8(f), Qt::AlignLeft, 0, QRectF(20, 40, 60, 3),
                            QStringLiteral("BRINCO COM ZIRCÔNIA")});
    PreviewWindow preview(pages, QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *edit = preview.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    auto *view = preview.findChild<PageView *>(QStringLiteral("pageView"));

    edit->setText(QStringLiteral("zircônia"));
    QVERIFY(preview.findNext());
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(view->highlight().top(), 40.0);
    QVERIFY(preview.findNext());  // round again to the same one
    QCOMPARE(preview.currentPage(), 1);

    // A word the cut goes through is marked up to its last character left whole.
    edit->setText(QStringLiteral("COM"));
    preview.goToPage(0);
    QVERIFY(preview.findNext());
    QCOMPARE(preview.currentPage(), 0);
    QVERIFY(view->highlight().left() > 20.0);
    QVERIFY2(view->highlight().right() <= 38.0, qPrintable(QString::number(view->highlight().right())));
}

void TestPreviewWindow::keysWorkAsItOpens()
{
    // The page, not a field, has the keyboard at first: the navigation keys
    // turn the pages at once.
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 1);
}

void TestPreviewWindow::thumbnailsFollowThePage()
{
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *thumbnails = preview.findChild<QListView *>(QStringLiteral("thumbnails"));
    // The list repaints the pictures whose selection changes when it is told so.
    QSignalSpy selectionChanged(thumbnails->selectionModel(), &QItemSelectionModel::selectionChanged);
    preview.goToPage(2);
    QCOMPARE(selectionChanged.count(), 1);
    const QModelIndexList selected = thumbnails->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 2);
    // The list stands right beside the page, without a gap between them.
    auto *scroll = preview.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
    const int listRight = thumbnails->mapTo(&preview, QPoint(thumbnails->width(), 0)).x();
    const int pageLeft = scroll->mapTo(&preview, QPoint(0, 0)).x();
    QVERIFY2(pageLeft - listRight <= 8, qPrintable(QStringLiteral("%1 %2").arg(listRight).arg(pageLeft)));
}

// A long list opens on page 1 with its page count; the rest is laid out while
// the window waits, and a page asked for before its turn is laid out at once.
void TestPreviewWindow::showsPageOneWhileTheRestIsLaidOut()
{
    GeneratedRows rows(3000);
    Report report;
    listOf(report, rows);
    report.setExpectedRows(3000);
    auto run = std::make_unique<ReportRun>(report);
    run->start();
    const int pages = run->pageCount();
    PreviewWindow preview(std::move(run), QStringLiteral("Lista"));
    QVERIFY(rows.fetched() < 3000);
    auto *box = preview.findChild<QSpinBox *>(QStringLiteral("pageBox"));
    QCOMPARE(box->maximum(), pages);
    QCOMPARE(box->text(), QStringLiteral("Página 1 de %1").arg(pages));
    auto *thumbnails = preview.findChild<QListView *>(QStringLiteral("thumbnails"));
    QCOMPARE(thumbnails->model()->rowCount(), pages);

    preview.goToPage(pages - 1);
    QCOMPARE(preview.currentPage(), pages - 1);
    QCOMPARE(rows.fetched(), 3000);
    QCOMPARE(box->text(), QStringLiteral("Página %1 de %1").arg(pages));

    // Left alone, the window lays out the rest by itself.
    GeneratedRows more(3000);
    Report second;
    listOf(second, more);
    second.setExpectedRows(3000);
    auto secondRun = std::make_unique<ReportRun>(second);
    secondRun->start();
    PreviewWindow waiting(std::move(secondRun), QStringLiteral("Lista"));
    waiting.show();
    QTRY_COMPARE(more.fetched(), 3000);
    // The search finds what is on the last page.
    auto *search = waiting.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    search->setText(QStringLiteral("R3000"));
    QVERIFY(waiting.findNext());
    QCOMPARE(waiting.currentPage(), pages - 1);
}

// Rows that cannot be read while the rest is laid out are said in the status
// bar; the pages laid out stay.
void TestPreviewWindow::rowsThatCannotBeReadAreSaid()
{
    GeneratedRows rows(3000, 2000);
    Report report;
    listOf(report, rows);
    report.setExpectedRows(3000);
    auto run = std::make_unique<ReportRun>(report);
    run->start();
    PreviewWindow preview(std::move(run), QStringLiteral("Lista"));
    preview.show();
    auto *status = preview.findChild<QStatusBar *>();
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Não foi possível ler os dados do relatório: conexão perdida"));
    QVERIFY(preview.findChild<QListView *>(QStringLiteral("thumbnails"))->model()->rowCount() > 1);
    preview.goToPage(3);
    QCOMPARE(preview.currentPage(), 3);
}

void TestPreviewWindow::zoom()
{
    PreviewWindow preview(threePages(), QStringLiteral("teste"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *box = preview.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    auto *view = preview.findChild<PageView *>(QStringLiteral("pageView"));
    box->setCurrentIndex(box->findText(QStringLiteral("100%")));
    emit box->activated(box->currentIndex());
    QVERIFY(qAbs(preview.zoom() - 1.0) < 1e-9);
    QCOMPARE(view->width(), int(210 * preview.logicalDpiX() / 25.4) + 2 * PageView::kBorder);
    QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(qAbs(preview.zoom() - 1.25) < 1e-9);
    QCOMPARE(box->currentText(), QStringLiteral("125%"));
    box->lineEdit()->setText(QStringLiteral("80"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QVERIFY(qAbs(preview.zoom() - 0.8) < 1e-9);
    box->setCurrentIndex(1);
    emit box->activated(1);
    auto *scroll = preview.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
    QTRY_VERIFY(view->height() <= scroll->viewport()->height());  // the whole page in sight, once the scroll bars settle
}

void TestPreviewWindow::savesAsPdf()
{
    // The file dialog offers the report's title; a name typed without the
    // extension gets it.
    QTemporaryDir dir;
    PreviewWindow preview(threePages(), QStringLiteral("Relatório de produtos"));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QString offered;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        offered = dialog->selectedFiles().value(0);
        dialog->selectFile(dir.filePath(QStringLiteral("produtos")));
        static_cast<QDialog *>(dialog)->accept();  // as the Save button does
    });
    preview.saveAsPdf();
    QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("Relatório de produtos.pdf"));
    const QString file = dir.filePath(QStringLiteral("produtos.pdf"));
    QCOMPARE(preview.findChild<QStatusBar *>()->currentMessage(),
             QStringLiteral("Arquivo gravado: %1").arg(QDir::toNativeSeparators(file)));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished());
    const QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages[1].contains(QStringLiteral("Página 2 de 3")));
    QVERIFY(pages[2].contains(QStringLiteral("PULSEIRA")));
}

void TestPreviewWindow::presentIsModal()
{
    // The caller goes on only when the preview closes.
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        wasModal = qobject_cast<PreviewWindow *>(w) != nullptr;
        if (w)
            w->close();
    });
    ReportViewer::present(nullptr, QStringLiteral("teste"), threePages());
    QVERIFY(wasModal);
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
