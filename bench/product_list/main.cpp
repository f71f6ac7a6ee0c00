#include "BenchSupport.h"
#include "PdfViewer.h"
#include "PreviewPaints.h"
#include "ClassicFonts.h"
#include "Database.h"
#include "MasterDataLists.h"
#include "Paths.h"
#include "ReportOutput.h"
#include "ReportViewer.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>


// The product list ("&Relatórios" / "&Produtos") at a chosen scale: from the menu
// item to the preview painting page 1 (with the page count it shows), then to
// its last page painted; from the menu item to a PDF of every page, with where
// the time goes; the peak memory of the process. Beside it, in the same rounds,
// the same rows turned into a PDF by isql-fb, enscript and ps2pdf; a failing
// reference stops the benchmark with its error.

namespace {




// The reference route, each tool's failure stopping the benchmark.
double referencePdf(const QString &file, const QString &pdf)
{
    const QString select = QStringLiteral(
        "set heading off; select PRO_CODIGO, PRO_DESCRICAO, PRO_CUSTO, PRO_VALORVENDA from PRODUTOS order by PRO_DESCRICAO;");
    const QString script = QStringLiteral("set -o pipefail; echo '%1' | isql-fb -q -user %2 %3 | enscript -q -B -f Courier7 -o - "
                                          "| ps2pdf - %4")
                               .arg(select, Paths::databaseUser(), file, pdf);
    return BenchSupport::timeReference(QStringLiteral("bash"), {QStringLiteral("-c"), script}, QByteArray(), pdf);
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    ClassicFonts::install();
    const auto [scale, rounds, file] = BenchSupport::scaleAndRounds(app.arguments());
    QTextStream out(stdout);
    out << "platform: " << QGuiApplication::platformName() << Qt::endl;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("produtos.pdf"));
    const QString otherPdf = dir.filePath(QStringLiteral("enscript.pdf"));

    QVector<double> firstPage, lastPage, toPdf, fetch, layout, write, other;
    QString pageBox;
    int pages = 0;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        // The embedded engine lets one process at a time open the file.
        other << referencePdf(file, otherPdf);

        Database db;
        db.setConnectionString(file);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
        Transaction tr(&db);
        MasterDataLists lists(&db, &tr);
        {
            QElapsedTimer clock;
            PreviewPaints watcher(clock, true);
            app.installEventFilter(&watcher);
            clock.start();
            lists.printProducts(nullptr);
            app.removeEventFilter(&watcher);
            if (watcher.lastPage == 0)
                BenchSupport::fail(QStringLiteral("the preview did not show the product list"));
            firstPage << watcher.firstPage;
            lastPage << watcher.lastPage;
            pageBox = watcher.pageBox;
            tr.commit();  // closes QRelatorio: every run reads the rows again
        }
        {
            PdfViewer viewer(pdf);
            ReportViewer::install(&viewer);
            QElapsedTimer clock;
            clock.start();
            lists.printProducts(nullptr);
            toPdf << clock.nsecsElapsed() / 1e6;
            ReportViewer::install(nullptr);
            pages = viewer.pages;
            rows = lists.QRelatorio.rowCount();
            tr.commit();
        }
        {
            // Where the time goes: the rows, the layout, the PDF.
            QElapsedTimer clock;
            clock.start();
            lists.QRelatorio.setSql(QStringLiteral("SELECT * FROM PRODUTOS ORDER BY PRO_DESCRICAO"));
            lists.QRelatorio.open();
            lists.QRelatorio.fetchAll();
            fetch << clock.nsecsElapsed() / 1e6;
            clock.restart();
            const PageSet set = lists.ppRLPro.layout();
            layout << clock.nsecsElapsed() / 1e6;
            clock.restart();
            QString error;
            if (!ReportOutput::writePdf(set, pdf, QString(), &error))
                BenchSupport::fail(error);
            write << clock.nsecsElapsed() / 1e6;
            tr.commit();
        }
        db.close();
    }

    out << "products: " << rows << " rows, " << pages << " pages, PDF " << QFileInfo(pdf).size() / 1024
        << " KiB (enscript route " << QFileInfo(otherPdf).size() / 1024 << " KiB)" << Qt::endl;
    out << "page 1 showed \"" << pageBox << "\"" << Qt::endl;
    out << rounds << " rounds; a shared machine: other work runs beside" << Qt::endl;
    BenchSupport::report(QStringLiteral("menu item to the preview painting page 1"), firstPage);
    BenchSupport::report(QStringLiteral("menu item to the preview painting the last page"), lastPage);
    BenchSupport::report(QStringLiteral("menu item to a PDF of every page"), toPdf);
    BenchSupport::report(QStringLiteral("  of which: open and fetch the rows"), fetch);
    BenchSupport::report(QStringLiteral("  of which: layout to pages"), layout);
    BenchSupport::report(QStringLiteral("  of which: write the PDF"), write);
    BenchSupport::report(QStringLiteral("isql-fb | enscript | ps2pdf, same rows"), other);
    out << "PDF ratio lumarel / enscript route: " << BenchSupport::median(toPdf) / BenchSupport::median(other) << Qt::endl;
    out << "peak memory of the process: " << BenchSupport::peakMegabytes() << " MB" << Qt::endl;
    Database::shutdownEngine();
    return 0;
}
