/*
 * Benchmarks the purchase, supply and settlement windows on a working copy of the generated
 * database, with a second copy of the same data for isql-fb. Answerer answers every message box
 * and ReceiptViewer receives the receipts; both are installed globally while the run lasts. One
 * Transaction is shared throughout and committed between phases. Before the phases begin, the
 * benchmark inserts its own kits and attaches photos to the products it will scan. Each phase
 * drives fresh windows through QTest and their members, times until BenchWindows::settle returns,
 * and reports through BenchSupport; any unexpected state exits with 1.
 */
#include "BenchSupport.h"
#include "BenchWindows.h"
#include "DataGenerator.h"
#include "DataGrid.h"
#include "Database.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "NumericBox.h"
#include "Paths.h"
#include "PreviewWindow.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReportViewer.h"
#include "TFUntAbastecer.h"
#include "TFUntBaixar.h"
#include "TFUntCompra.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

// What the user waits on in the purchase, supply and settlement windows over
// the generated business (a working copy of it, since these windows write):
// opening each window, moving to the next purchase or supply with its items,
// a scanned barcode to its item shown (first scan after opening included, and
// the product whose barcode sorts last), saving a 1,000-item purchase and
// supply, and settling a 1,000-item supply with its receipt. Beside the saves
// and the settlement, isql-fb runs the same statements on a copy of the same data.

namespace {

// Opening runs; it is also the number of supply windows opened in the scan phase.
constexpr int kOpenRuns = 15;
constexpr int kMoveRuns = 60;
// Barcodes scanned and photos written; the first is always the product whose barcode sorts last.
constexpr int kScans = 200;
// Runs of each save and of the settlement; it also sets how many bench kits are inserted,
// kSaveRuns + 3.
constexpr int kSaveRuns = 10;
// Items in each saved purchase or supply and in each settled supply.
constexpr int kItems = 1000;

// Shared by the helpers, which print here before std::exit.
QTextStream out(stdout);

// Answers every message box at once, as a user who reads it would.
class Answerer : public MessageBoxes::Presenter
{
public:
    // Returns true for every box of every kind and keeps its text, so callers can print what a
    // save or settlement said.
    bool present(QWidget *, MessageBoxes::Kind, const QString &, const QString &text) override
    {
        last = text;
        return true;
    }
    // Text of the most recent box, kept until the next box replaces it.
    QString last;
};

// The preview stands in for the user: notes when the receipt reaches it,
// shows its first page and closes.
class ReceiptViewer : public ReportViewer
{
public:
    // reached is taken on entry, once the receipt has been laid out and handed over; shown is
    // taken after a forced repaint of a real preview, so shown minus reached is the time to show
    // the first page.
    void view(QWidget *parent, const QString &title, const PageSet &pages) override
    {
        reached = clock->nsecsElapsed() / 1e6;
        PreviewWindow preview(pages, title, parent);
        preview.show();
        QApplication::processEvents();
        preview.repaint();
        shown = clock->nsecsElapsed() / 1e6;
        preview.close();
    }
    // Set by the caller before each click that leads here; it is dereferenced without a check.
    QElapsedTimer *clock = nullptr;
    double reached = 0;
    double shown = 0;
};

// Focus moves, and with it the picker's lookups, only in the active window.
void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    // A window that never becomes active ends the run with exit code 1.
    if (!QTest::qWaitForWindowActive(&w)) {
        out << "the window did not become active" << Qt::endl;
        std::exit(1);
    }
}

void expect(bool ok, const QString &what)
{
    if (!ok) {
        out << "not as expected: " << what << Qt::endl;
        std::exit(1);
    }
}

// Nanoseconds since start, as fractional milliseconds.
double since(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e6; }

// Runs a statement whose parameters are :p1, :p2, ... in the order given.
void run(Database &db, Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    Query q(&db, &tr);
    q.setSql(sql);
    // Values are bound by position in paramNames, so params must follow the :p1, :p2 order and
    // must not outnumber the names.
    const QStringList names = q.paramNames();
    for (int i = 0; i < params.size(); ++i)
        q.setParam(names[i], params[i]);
    q.exec();
}

// A barcode typed or scanned into the picker, ended by Enter.
void type(ProductPicker *picker, const QString &barcode)
{
    // Focus goes to the field first, so the Enter key reaches it and triggers the lookup as a
    // scanner's Enter would.
    picker->ECodigo->setFocus();
    picker->ECodigo->setText(barcode);
    QTest::keyClick(picker->ECodigo, Qt::Key_Return);
}

// isql-fb on a file of its own: the same statements as a whole process, and the
// process that only attaches and leaves, to tell the statements' own share.
struct IsqlTimes
{
    // One sample per run for the script and one for the bare attach, paired by index.
    QVector<double> whole;
    QVector<double> bare;
};

double isqlOnce(const QString &file, const QString &script)
{
    // Times a whole isql-fb process, from start through attach, statements and exit. The script
    // goes in on standard input, and closing the write channel ends that input so the process can
    // finish; waitForFinished(-1) waits without a limit.
    QProcess isql;
    QElapsedTimer clock;
    clock.start();
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(), QStringLiteral("-password"),
                                           Paths::databasePassword(), QStringLiteral("-ch"), QStringLiteral("UTF8"), file});
    if (!isql.waitForStarted()) {
        out << "isql-fb did not start: " << isql.errorString() << Qt::endl;
        std::exit(1);
    }
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    // The time is taken before standard error is read, so reading it is not counted.
    const double ms = since(clock);
    const QByteArray errors = isql.readAllStandardError();
    // A non-zero exit code, or any non-blank text on standard error, ends the run.
    if (isql.exitCode() != 0 || !errors.trimmed().isEmpty()) {
        out << "isql-fb failed: " << errors << Qt::endl;
        std::exit(1);
    }
    return ms;
}

void reportIsql(const QString &name, const IsqlTimes &t)
{
    BenchSupport::report(QStringLiteral("isql-fb %1, whole process").arg(name), t.whole);
    BenchSupport::report(QStringLiteral("isql-fb attach and quit only"), t.bare);
    // This is the difference of the medians, not the median of the per-run differences: 480 ms
    // whole and 130 ms bare print 350.0.
    out << "  isql-fb statements alone, by medians: "
        << QString::number(BenchSupport::median(t.whole) - BenchSupport::median(t.bare), 'f', 1) << " ms" << Qt::endl;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    // The default scale, which is also the data every other part of this run assumes.
    const DataScale scale;
    const QString source = BenchSupport::database(scale);
    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("LUMAREL.FDB"));
    const QString isqlFile = work.filePath(QStringLiteral("ISQL.FDB"));
    // Two separate files, so the windows' writes and isql-fb's writes start from the same data
    // without touching each other.
    QFile::copy(source, file);
    QFile::copy(source, isqlFile);
    out << "database: working copy of " << source << " (" << scale.products << " products, " << scale.purchases
        << " purchases, " << scale.supplies << " supplies)" << Qt::endl;

    Answerer answers;
    // Installed before any window exists, so no box ever waits for a user.
    MessageBoxes::setPresenter(&answers);
    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);

    // Kits of our own: one without any supply for the scans, one per supply
    // saved, and one whose open supply is settled again and again.
    const int firstKit = scale.kits + 1;
    for (int k = 0; k < kSaveRuns + 3; ++k)
        run(db, tr, QStringLiteral("insert into KIT values (:p1, :p2, 'BENCH', null)"),
            {firstKit + k, QStringLiteral("ZZ BENCH %1").arg(k, 2, 10, QLatin1Char('0'))});
    // Photos of about 100 KB for the products scanned, as a shop has them.
    QRandomGenerator random(scale.seed);
    QStringList scanned;
    QList<int> scannedCodes;
    scannedCodes << scale.products;  // the barcode that sorts last, and the last row of the list
    while (scannedCodes.size() < kScans)
        scannedCodes << 1 + int(random.bounded(scale.products));
    const QByteArray picture = BenchSupport::photo(random);
    for (int code : std::as_const(scannedCodes)) {
        scanned << DataGenerator::barcode(code);
        run(db, tr, QStringLiteral("update PRODUTOS set PRO_FOTO = :p1 where PRO_CODIGO = :p2"), {picture, code});
    }
    // Committed, so the windows opened next see the new kits and the photos.
    tr.commit();
    out << "photos of " << picture.size() / 1024 << " KB on the " << kScans << " products scanned" << Qt::endl;

    // ---------------------------------------------------------------- opening
    out << "\nopening each window, to its lists painted (" << kOpenRuns << " runs; attached already)" << Qt::endl;
    // make returns a new window; each run times construction, show and settle, then deletes the
    // window before committing.
    auto opening = [&](const QString &name, auto make) {
        QVector<double> samples;
        for (int i = 0; i < kOpenRuns; ++i) {
            QElapsedTimer clock;
            clock.start();
            auto *w = make();
            w->show();
            BenchWindows::settle(*w);
            samples << since(clock);
            delete w;
            tr.commit();  // the main window reconnects after each
        }
        BenchSupport::report(name, samples);
    };
    opening(QStringLiteral("purchases"), [&] { return new TFUntCompra(&db, &tr); });
    opening(QStringLiteral("kit supply"), [&] { return new TFUntAbastecer(&db, &tr); });
    opening(QStringLiteral("kit settlement"), [&] { return new TFUntBaixar(&db, &tr); });

    // ---------------------------------------------------------------- moving
    out << "\nmoving to the next row of the list, to its items painted (" << kMoveRuns << " runs)" << Qt::endl;
    {
        TFUntCompra w(&db, &tr);
        w.show();
        BenchWindows::settle(w);
        QVector<double> samples;
        for (int i = 0; i < kMoveRuns; ++i) {
            QElapsedTimer clock;
            clock.start();
            // The time runs until the items grid settles, so it covers loading the new purchase's
            // items as well as the move.
            w.QCompra->next();
            BenchWindows::settle(*w.GridItensCom);
            samples << since(clock);
        }
        // rowCount is read after the loop, so it is the item count of the last purchase reached.
        BenchSupport::report(QStringLiteral("next purchase (%1 items on the last)").arg(w.RMDComItens->rowCount()), samples);
    }
    tr.commit();
    {
        TFUntAbastecer w(&db, &tr);
        w.show();
        w.DBLCKit->setValue(QStringLiteral("1"));
        BenchWindows::settle(w);
        QVector<double> samples;
        // Stops before moving past the end: rowCount counts the rows fetched so far, and one more
        // row is allowed while canFetchMore says rows remain. With 3 supplies all fetched, i takes
        // 0 and 1, so there are two moves.
        for (int i = 0; i < kMoveRuns && i + 1 < w.QAba->rowCount() + (w.QAba->canFetchMore() ? 1 : 0); ++i) {
            QElapsedTimer clock;
            clock.start();
            w.QAba->next();
            BenchWindows::settle(*w.GridItensKit);
            samples << since(clock);
        }
        // The count printed is the number of rows fetched once the moves are done.
        BenchSupport::report(QStringLiteral("next supply of kit 1 (%1 supplies)").arg(w.QAba->rowCount()), samples);
    }
    tr.commit();

    // ---------------------------------------------------------------- scans
    out << "\na barcode scanned (code, Enter) to its item painted in the list (" << kScans << " products, "
        << "the first the one whose barcode sorts last)" << Qt::endl;
    {
        QVector<double> first;
        QVector<double> all;
        // Each run opens a fresh supply window on the scan kit and starts a new supply, so every
        // run contributes one first scan after opening.
        for (int i = 0; i < kOpenRuns; ++i) {
            TFUntAbastecer w(&db, &tr);
            showActive(w);
            w.DBLCKit->setValue(QString::number(firstKit));
            QTest::mouseClick(w.BBNovo, Qt::LeftButton);
            BenchWindows::settle(w);
            // Run 0 scans all 200 barcodes and the other runs scan one each; the first scan of
            // each run goes to first and the rest go to all.
            const int scans = i == 0 ? kScans : 1;
            for (int s = 0; s < scans; ++s) {
                QElapsedTimer clock;
                clock.start();
                // (s + i) % kScans: run 0 starts at scanned[0], the barcode that sorts last; run 3
                // scans only scanned[3].
                type(w.picker, scanned[(s + i) % kScans]);
                BenchWindows::settle(*w.GridItensKit);
                (s == 0 ? first : all) << since(clock);
            }
            // Rows are compared with the distinct barcodes scanned, so a barcode drawn twice must
            // not make a second row.
            expect(w.RMDAbaItens->rowCount() == QSet<QString>(scanned.begin(), scanned.begin() + scans).size(),
                   QStringLiteral("one item per product scanned"));
            // Cancelled rather than saved, leaving the kit without a supply for the next run.
            QTest::mouseClick(w.bbCancela, Qt::LeftButton);
        }
        BenchSupport::report(QStringLiteral("supply, first scan after the window opens"), first);
        BenchSupport::report(QStringLiteral("supply, every further scan"), all);
        BenchSupport::report(QStringLiteral("supply, all scans pooled"), first + all);
    }
    tr.commit();
    {
        QVector<double> samples;
        TFUntCompra w(&db, &tr);
        showActive(w);
        QTest::mouseClick(w.BBNovo, Qt::LeftButton);
        BenchWindows::settle(w);
        for (int s = 0; s < kScans; ++s) {
            QElapsedTimer clock;
            clock.start();
            type(w.picker, scanned[s]);  // looked up, photo shown; the purchase waits for the button
            // The confirm click adds the item, and its time is part of each sample.
            QTest::mouseClick(w.BBConfPro, Qt::LeftButton);
            BenchWindows::settle(*w.GridItensCom);
            samples << since(clock);
        }
        // All 200 barcodes were scanned here, so the expected count is their distinct number.
        expect(w.RMDComItens->rowCount() == QSet<QString>(scanned.begin(), scanned.end()).size(), QStringLiteral("the purchase's items"));
        QTest::mouseClick(w.bbCancela, Qt::LeftButton);
        BenchSupport::report(QStringLiteral("purchase, scan then the confirm button (first scan included)"), samples);
    }
    tr.commit();

    // ---------------------------------------------------------------- saves
    out << "\nsaving " << kItems << " items with the header, commit included (" << kSaveRuns << " runs)" << Qt::endl;
    {
        QVector<double> purchase;
        QVector<double> supply;
        // Each run fills a new purchase of 1,000 items straight into its item table, then a supply
        // of the same products on its own kit, and times only the Salva clicks.
        for (int i = 0; i < kSaveRuns; ++i) {
            TFUntCompra c(&db, &tr);
            c.show();
            QTest::mouseClick(c.BBNovo, Qt::LeftButton);
            for (int p = 1; p <= kItems; ++p) {
                c.RMDComItens->append();
                // p * 37 % products + 1: with 100,000 products, p = 1 gives 38 and p = 1,000 gives
                // 37,001, so all 1,000 codes differ.
                c.RMDComItens->setValue(QStringLiteral("PRO_CODIGO"), p * 37 % scale.products + 1);
                c.RMDComItens->setValue(QStringLiteral("COP_QTDE"), 3);
                c.RMDComItens->setValue(QStringLiteral("COP_VLUNIT"), 12.5);
                c.RMDComItens->post();
            }
            // Settled before the clock starts, so painting the filled grid is not counted in the
            // save.
            BenchWindows::settle(c);
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(c.bbSalva, Qt::LeftButton);
            purchase << since(clock);
            // A non-empty answer is printed, so any message shown around the save can be read in
            // the output.
            if (!answers.last.isEmpty())
                out << "  " << answers.last << Qt::endl;

            TFUntAbastecer a(&db, &tr);
            a.show();
            // Run 0 uses kit 202 and run 9 uses kit 211, so each run has a kit of its own.
            a.DBLCKit->setValue(QString::number(firstKit + 1 + i));
            QTest::mouseClick(a.BBNovo, Qt::LeftButton);
            for (int p = 1; p <= kItems; ++p) {
                a.RMDAbaItens->append();
                a.RMDAbaItens->setValue(QStringLiteral("PRO_CODIGO"), p * 37 % scale.products + 1);
                a.RMDAbaItens->setValue(QStringLiteral("ABA_CODIGO"), a.cod);
                a.RMDAbaItens->setValue(QStringLiteral("ABP_QTDE"), 2);
                a.RMDAbaItens->setValue(QStringLiteral("ABP_VLUNIT"), 19.9);
                a.RMDAbaItens->post();
            }
            BenchWindows::settle(a);
            clock.restart();
            QTest::mouseClick(a.bbSalva, Qt::LeftButton);
            supply << since(clock);
            if (!answers.last.isEmpty())
                out << "  " << answers.last << Qt::endl;
        }
        BenchSupport::report(QStringLiteral("purchase of 1,000 items, Salva to lists shown again"), purchase);
        BenchSupport::report(QStringLiteral("supply of 1,000 items, Salva to lists shown again"), supply);
    }
    tr.commit();
    {
        IsqlTimes t;
        for (int i = 0; i < kSaveRuns; ++i) {
            // Codes run from 900,000, one per run; the script inserts the header, deletes any
            // items under that code, inserts 1,000 items with the same product codes as the
            // windows' saves, and commits.
            const int code = 900000 + i;
            QString script = QStringLiteral("insert into COMPRAS values (%1, '2026-12-12', 37500, 1);\n"
                                            "delete from COMPRAS_PRO where COM_CODIGO = %1;\n").arg(code);
            for (int p = 1; p <= kItems; ++p)
                script += QStringLiteral("insert into COMPRAS_PRO values (%1, %2, 3, 12.5);\n").arg(code).arg(p * 37 % scale.products + 1);
            script += QStringLiteral("commit;\n");
            t.whole << isqlOnce(isqlFile, script);
            // A bare attach follows each whole run, so the two samples alternate under the same
            // conditions.
            t.bare << isqlOnce(isqlFile, QStringLiteral("quit;\n"));
        }
        reportIsql(QStringLiteral("the same purchase of 1,000 items"), t);
    }

    // ---------------------------------------------------------------- settlement
    out << "\nsettling a kit's supply of " << kItems << " items (" << kSaveRuns << " runs)" << Qt::endl;
    {
        // Kit 212 with the default scale; a new open supply is put on it for each run.
        const int kit = firstKit + kSaveRuns + 1;
        ReceiptViewer viewer;
        ReportViewer::install(&viewer);
        QVector<double> commit;
        QVector<double> receipt;
        QVector<double> scans;
        for (int i = 0; i < kSaveRuns; ++i) {
            // Codes run from 800,000; each supply and its 1,000 items are committed before the
            // window opens, so the window finds them.
            const int supply = 800000 + i;
            run(db, tr, QStringLiteral("insert into ABASTECER values (:p1, '2026-12-01', null, :p2)"), {supply, kit});
            for (int p = 1; p <= kItems; ++p)
                run(db, tr, QStringLiteral("insert into ABASTECER_PRO values (:p1, :p2, 1, 0.1, null)"), {supply, p * 97 % scale.products + 1});
            tr.commit();
            TFUntBaixar w(&db, &tr);
            showActive(w);
            BenchWindows::settle(w);
            // The kit is chosen only after the window has settled, and the window settles again so
            // its items are loaded before the scans.
            w.DBLCKit->setValue(QString::number(kit));
            BenchWindows::settle(w);
            // Twenty pieces come back, scanned.
            for (int s = 0; s < 20; ++s) {
                // s * 37 % rowCount: with 1,000 rows, s = 0 to 19 pick rows 0, 37, up to 703, all
                // distinct, so twenty different items each get one piece back.
                const int row = s * 37 % w.RMDAbaItens->rowCount();
                const QString barcode = w.RMDAbaItens->value(row, w.RMDAbaItens->fieldIndex(QStringLiteral("PRO_CODIGOFOR"))).toString();
                QElapsedTimer clock;
                clock.start();
                type(w.picker, barcode);
                BenchWindows::settle(*w.GridItensKit);
                scans << since(clock);
            }
            // The sum of ABP_DEVOLVIDO over all rows must be the twenty scans.
            int returned = 0;
            for (int r = 0; r < w.RMDAbaItens->rowCount(); ++r)
                returned += w.RMDAbaItens->value(r, w.RMDAbaItens->fieldIndex(QStringLiteral("ABP_DEVOLVIDO"))).toInt();
            expect(returned == 20, QStringLiteral("twenty pieces back"));
            QElapsedTimer clock;
            clock.start();
            // The clock is handed to the viewer before the click, so reached and shown are
            // measured from this run's start.
            viewer.clock = &clock;
            QTest::mouseClick(w.bbSalva, Qt::LeftButton);
            // Any message other than the success text is printed.
            if (answers.last != QStringLiteral("Baixa realizada com Sucesso !!!"))
                out << "  " << answers.last << Qt::endl;
            // commit is the time from the click to the receipt reaching the viewer; receipt is the
            // time the preview then needed to show page 1.
            commit << viewer.reached;
            receipt << viewer.shown - viewer.reached;
        }
        ReportViewer::install(nullptr);
        BenchSupport::report(QStringLiteral("settlement, a scan to its returned count painted (first scans included)"), scans);
        BenchSupport::report(QStringLiteral("Baixar to the commit done and the receipt laid out"), commit);
        BenchSupport::report(QStringLiteral("then the receipt's first page shown in the preview"), receipt);
    }
    {
        IsqlTimes t;
        for (int i = 0; i < kSaveRuns; ++i) {
            // Codes run from 700,000 on kit 1; the setup of each supply runs as its own isql-fb
            // process and is not timed.
            const int supply = 700000 + i;
            QString setup = QStringLiteral("insert into ABASTECER values (%1, '2026-12-01', null, 1);\n").arg(supply);
            for (int p = 1; p <= kItems; ++p)
                setup += QStringLiteral("insert into ABASTECER_PRO values (%1, %2, 1, 0.1, null);\n").arg(supply).arg(p * 97 % 50000 + 1);
            isqlOnce(isqlFile, setup + QStringLiteral("commit;\n"));
            // The timed script settles the header if it is still open, zeroes each item's returned
            // count, reads the next SAIDA code, and writes a sale of 1,000 items under 600,000 + i
            // before committing.
            QString script = QStringLiteral("update ABASTECER set ABA_DTBAIXADO = '2026-12-12' where ABA_CODIGO = %1 and ABA_DTBAIXADO is null;\n").arg(supply);
            for (int p = 1; p <= kItems; ++p)
                script += QStringLiteral("update ABASTECER_PRO set ABP_DEVOLVIDO = 0 where ABA_CODIGO = %1 and PRO_CODIGO = %2;\n")
                              .arg(supply).arg(p * 97 % 50000 + 1);
            script += QStringLiteral("select coalesce(max(SAI_CODIGO),0)+1 from SAIDA;\n"
                                     "insert into SAIDA values (%1, '2026-12-12', 100, 1);\n").arg(600000 + i);
            for (int p = 1; p <= kItems; ++p)
                script += QStringLiteral("insert into SAIDA_PRO values (%1, %2, 1, 0.1);\n").arg(600000 + i).arg(p * 97 % 50000 + 1);
            script += QStringLiteral("commit;\n");
            t.whole << isqlOnce(isqlFile, script);
            t.bare << isqlOnce(isqlFile, QStringLiteral("quit;\n"));
        }
        reportIsql(QStringLiteral("the same settlement writes"), t);
    }
    // The presenter is removed and the connection closed before the engine shuts down.
    MessageBoxes::setPresenter(nullptr);
    db.close();
    Database::shutdownEngine();
    return 0;
}
