#include "BenchSupport.h"
#include "ClassicFonts.h"
#include "Database.h"
#include "MasterDataLists.h"
#include "PageView.h"
#include "Paths.h"
#include "PreviewWindow.h"
#include "ReportOutput.h"
#include "ReportViewer.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

// The product list at the generator's scale: from the menu item to the preview
// showing page 1 and then the last page, and from the menu item to a PDF file
// of every page; beside the same rows turned into a PDF by isql-fb, enscript
// and ps2pdf.

namespace {

constexpr int kPreviewRuns = 5;
constexpr int kPdfRuns = 3;

// Times the preview's first paint of page 1, then turns to the last page and
// times its paint, then closes the preview.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(const QElapsedTimer &clock) : m_clock(clock) {}
    double firstPage = 0;
    double lastPage = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || watched->objectName() != QStringLiteral("pageView"))
            return false;
        auto *view = static_cast<PageView *>(watched);
        auto *preview = static_cast<PreviewWindow *>(view->window());
        if (firstPage == 0 && view->page() == 0) {
            firstPage = m_clock.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, preview, [preview] { preview->goToPage(1 << 30); });
        } else if (firstPage > 0 && lastPage == 0 && view->page() > 0) {
            // Let this paint finish before taking the time.
            QTimer::singleShot(0, preview, [this, preview] {
                lastPage = m_clock.nsecsElapsed() / 1e6;
                preview->accept();
            });
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

// Writes what the menu item would have shown into a PDF file.
class PdfViewer : public ReportViewer
{
public:
    explicit PdfViewer(const QString &file) : m_file(file) {}
    int pages = 0;
    void view(QWidget *, const QString &title, const PageSet &set) override
    {
        QString error;
        if (!ReportOutput::writePdf(set, m_file, title, &error))
            QTextStream(stderr) << error << Qt::endl;
        pages = set.pageCount();
    }

private:
    QString m_file;
};

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double timeShell(const QString &script)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("bash"), {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), script});
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        QTextStream(stderr) << "failed: " << script << "\n" << p.readAllStandardError() << Qt::endl;
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    ClassicFonts::install();
    QTextStream out(stdout);
    const QString file = BenchSupport::database();
    out << "database: " << file << Qt::endl;
    out << "platform: " << QGuiApplication::platformName() << Qt::endl;
    QTemporaryDir dir;

    // The other route first: the embedded engine lets one process at a time open the file.
    const QString isql = QStringLiteral("isql-fb -q -user %1 %2").arg(Paths::databaseUser(), file);
    const QString select = QStringLiteral(
        "set heading off; select PRO_CODIGO, PRO_DESCRICAO, PRO_CUSTO, PRO_VALORVENDA from PRODUTOS order by PRO_DESCRICAO;");
    const QString otherPdf = dir.filePath(QStringLiteral("enscript.pdf"));
    QVector<double> other;
    for (int i = 0; i < kPdfRuns; ++i) {
        other << timeShell(QStringLiteral("echo '%1' | %2 | enscript -q -B -f Courier7 -o - | ps2pdf - %3")
                               .arg(select, isql, otherPdf));
    }

    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    MasterDataLists lists(&db, &tr);

    QVector<double> firstPage, lastPage;
    for (int i = 0; i < kPreviewRuns; ++i) {
        QElapsedTimer clock;
        PaintWatcher watcher(clock);
        app.installEventFilter(&watcher);
        clock.start();
        lists.printProducts(nullptr);
        app.removeEventFilter(&watcher);
        firstPage << watcher.firstPage;
        lastPage << watcher.lastPage;
        tr.commit();  // closes QRelatorio: every run reads the rows again
    }

    // Where the time goes: the rows, the layout, the PDF.
    QVector<double> fetch, layout, write;
    const QString pdf = dir.filePath(QStringLiteral("produtos.pdf"));
    for (int i = 0; i < kPdfRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        lists.QRelatorio.close();
        lists.QRelatorio.setSql(QStringLiteral("SELECT * FROM PRODUTOS ORDER BY PRO_DESCRICAO"));
        lists.QRelatorio.open();
        lists.QRelatorio.fetchAll();
        fetch << clock.nsecsElapsed() / 1e6;
        clock.restart();
        const PageSet pages = lists.ppRLPro.layout();
        layout << clock.nsecsElapsed() / 1e6;
        clock.restart();
        QString error;
        ReportOutput::writePdf(pages, pdf, QString(), &error);
        write << clock.nsecsElapsed() / 1e6;
        tr.commit();
    }

    QVector<double> toPdf;
    PdfViewer viewer(pdf);
    int rows = 0;
    ReportViewer::install(&viewer);
    for (int i = 0; i < kPdfRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        lists.printProducts(nullptr);
        toPdf << clock.nsecsElapsed() / 1e6;
        rows = lists.QRelatorio.rowCount();
        tr.commit();
    }
    ReportViewer::install(nullptr);

    out << "products: " << rows << " rows, " << viewer.pages << " pages, PDF "
        << QFileInfo(pdf).size() / 1024 << " KiB (enscript route " << QFileInfo(otherPdf).size() / 1024 << " KiB)" << Qt::endl;
    BenchSupport::report(QStringLiteral("menu item to preview showing page 1"), firstPage);
    BenchSupport::report(QStringLiteral("menu item to preview showing the last page"), lastPage);
    BenchSupport::report(QStringLiteral("menu item to PDF of every page"), toPdf);
    BenchSupport::report(QStringLiteral("  of which: open and fetch the rows"), fetch);
    BenchSupport::report(QStringLiteral("  of which: layout to pages"), layout);
    BenchSupport::report(QStringLiteral("  of which: write the PDF"), write);
    BenchSupport::report(QStringLiteral("isql-fb | enscript | ps2pdf, same rows"), other);
    out << "PDF ratio lumarel / enscript route: " << BenchSupport::median(toPdf) / BenchSupport::median(other) << Qt::endl;
    out << "peak memory: " << peakMegabytes() << " MB" << Qt::endl;
    return 0;
}
