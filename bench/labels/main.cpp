/*
 * Benchmarks the label window with a batch loaded straight into its item table. The batch is
 * printed fifty times as PPLA to a file port, previewed ten times up to the paint of page 1, laid
 * out ten times alone, and printed ten times through a viewer that writes PDF. Each phase first
 * sets the radio button that picks the output and then calls the window's print handler. The sizes
 * of the port file, the label table and the PDF are printed before the timings.
 */
#include "BenchSupport.h"
#include "PdfViewer.h"
#include "PreviewPaints.h"
#include "ClassicFonts.h"
#include "Database.h"
#include "LabelSheet.h"
#include "MemoryTable.h"
#include "Paths.h"
#include "Query.h"
#include "ReportViewer.h"
#include "TFUntEtiqueta.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

// A batch of 1,000 labels (50 products of the generator's data, 20 labels
// each) in the label window, from "&Imprimir" to: the PPLA bytes of the whole
// batch written to the printer's port (a file); the sheet's preview showing
// page 1; the whole sheet written as PDF.

namespace {

constexpr int kProducts = 50;
constexpr int kLabelsEach = 20;
constexpr int kPplaRuns = 50;
constexpr int kPreviewRuns = 10;
constexpr int kPdfRuns = 10;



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
    // The port is a file in the temporary directory, and its size is read once after the last PPLA
    // run.
    const QString port = dir.filePath(QStringLiteral("etiquetas.prn"));

    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    TFUntEtiqueta window(&db, &tr, port);
    window.show();
    QApplication::processEvents();

    // The batch as a purchase of 50 products with 20 pieces each would bring it.
    Query products(&db, &tr);
    // The selected columns have the same names as RMDItens's fields, so each value is set by its
    // column's name, and Pro_Qtde then asks for 20 labels of each product.
    products.setSql(QStringLiteral("select first %1 PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA from PRODUTOS order by PRO_CODIGO")
                        .arg(kProducts));
    products.open();
    // All rows are fetched before rowCount bounds the loop.
    products.fetchAll();
    for (int row = 0; row < products.rowCount(); ++row) {
        window.RMDItens->append();
        for (int column = 0; column < products.fieldCount(); ++column)
            window.RMDItens->setValue(products.fieldDef(column).name, products.value(row, column));
        window.RMDItens->setValue(QStringLiteral("Pro_Qtde"), kLabelsEach);
        window.RMDItens->post();
    }
    // The count is kept before close, for the summary line.
    const int lines = products.rowCount();
    products.close();

    QVector<double> ppla;
    window.RBArgox->setChecked(true);
    for (int i = 0; i < kPplaRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.BBImprimirClick();
        ppla << clock.nsecsElapsed() / 1e6;
    }
    const qint64 pplaBytes = QFileInfo(port).size();
    // The label table is read after the PPLA runs: 50 products of 20 labels each give 1,000 rows.
    const int labels = window.RMDImp->rowCount();

    window.RBOutras->setChecked(true);
    QVector<double> firstPage;
    for (int i = 0; i < kPreviewRuns; ++i) {
        QElapsedTimer clock;
        // The watcher holds the clock by reference, so the clock is declared first and started
        // only after the filter is installed; the filter is removed once the click returns, so
        // only this run's paints are timed.
        PreviewPaints watcher(clock);
        app.installEventFilter(&watcher);
        clock.start();
        window.BBImprimirClick();
        app.removeEventFilter(&watcher);
        firstPage << watcher.firstPage;
    }

    QVector<double> layout, toPdf;
    const QString pdf = dir.filePath(QStringLiteral("etiquetas.pdf"));
    for (int i = 0; i < kPdfRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Lays out the sheet alone, outside any viewer, to separate that layout from writing the
        // PDF; each page set is dropped at the end of its run.
        const PageSet pages = window.sheet->ppRLEtiqueta.layout();
        layout << clock.nsecsElapsed() / 1e6;
    }
    PdfViewer viewer(pdf);
    // With PdfViewer installed, the print handler's preview goes to the PDF file rather than to a
    // window; it is uninstalled after the runs.
    ReportViewer::install(&viewer);
    for (int i = 0; i < kPdfRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.BBImprimirClick();
        toPdf << clock.nsecsElapsed() / 1e6;
    }
    ReportViewer::install(nullptr);

    out << "batch: " << lines << " products, " << labels << " labels; PPLA " << pplaBytes
        << " bytes; sheet " << viewer.pages << " pages, PDF " << QFileInfo(pdf).size() / 1024 << " KiB" << Qt::endl;
    BenchSupport::report(QStringLiteral("Imprimir to the PPLA of 1,000 labels written to the port"), ppla);
    BenchSupport::report(QStringLiteral("Imprimir to the sheet's preview showing page 1"), firstPage);
    BenchSupport::report(QStringLiteral("  the sheet's layout alone"), layout);
    BenchSupport::report(QStringLiteral("Imprimir to the whole sheet as PDF"), toPdf);
    return 0;
}
