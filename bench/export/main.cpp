#include "BenchSupport.h"
#include "ClassicFonts.h"
#include "DataGrid.h"
#include "Database.h"
#include "MasterDataLists.h"
#include "Paths.h"
#include "PreviewWindow.h"
#include "ReportRun.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

#include <malloc.h>

// The product list ("&Relatórios" / "&Produtos") to a spreadsheet at a chosen
// scale: from the preview's "Exportar planilha" to the whole file in place,
// - with the preview as it opens (page 1 laid out, the other rows not read yet);
// - with every row read already (the preview lays them out while it waits);
// and how much the process's memory grows while it writes, beside the same for
// a list of a tenth of the rows: the writing must not grow with the rows.
// Also the product window's grid of every product through its context menu's
// export. Beside them, in the same rounds, isql-fb writing the same rows to a
// file; a failing isql-fb stops the benchmark with its error.

namespace {

const QString kList = QStringLiteral("SELECT * FROM PRODUTOS ORDER BY PRO_DESCRICAO");

double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The peak of memory from now on is measured from what is held now, the heap
// freed by earlier work given back first so that it cannot hide a growth.
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Export
{
    double ms = 0;
    double grownMb = 0;  // the peak while writing, above what was held before
};

Export measure(const QString &file, const std::function<QString()> &write)
{
    QFile::remove(file);
    resetPeak();
    const double before = statusMegabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const QString error = write();
    Export e;
    e.ms = clock.nsecsElapsed() / 1e6;
    e.grownMb = statusMegabytes("VmHWM:") - before;
    if (!error.isEmpty())
        BenchSupport::fail(error);
    return e;
}

// The list through its preview, as the menu item opens it; the rows read
// first when asked.
Export fromPreview(MasterDataLists &lists, const QString &sql, bool rowsRead, const QString &file)
{
    lists.QRelatorio.close();
    lists.QRelatorio.setSql(sql);
    lists.QRelatorio.open();
    // As the menu item does: the rows counted, none read for the count.
    Query count(lists.QRelatorio.database(), lists.QRelatorio.transaction());
    count.setSql(QStringLiteral("select count(*) from (%1)").arg(sql));
    count.open();
    lists.ppRLPro.setExpectedRows(count.value(0, 0).toInt());
    auto run = std::make_unique<ReportRun>(lists.ppRLPro);
    run->start();
    PreviewWindow preview(std::move(run), QStringLiteral("Relatório de produtos"));
    if (rowsRead)
        lists.QRelatorio.fetchAll();
    return measure(file, [&] { return preview.exportTo(file) ? QString() : QStringLiteral("the export failed"); });
}

Export fromGrid(Database &db, Transaction &tr, const QString &file)
{
    Query products(&db, &tr);
    products.setSql(kList);
    DataGrid grid;
    grid.setDataSet(&products);
    products.open();
    return measure(file, [&] {
        QString error;
        grid.exportTo(file, &error);
        return error;
    });
}

double reference(const QString &database, const QString &file)
{
    const QString select = QStringLiteral(
        "set heading off; select PRO_CODIGO, PRO_DESCRICAO, PRO_CUSTO, PRO_VALORVENDA from PRODUTOS order by PRO_DESCRICAO;");
    return BenchSupport::timeReference(QStringLiteral("isql-fb"),
                                       {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"),
                                        Paths::databaseUser(), database},
                                       select.toUtf8(), file, file);
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    ClassicFonts::install();
    const auto [scale, rounds, database] = BenchSupport::scaleAndRounds(app.arguments());
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("produtos.csv"));
    const QString isqlFile = dir.filePath(QStringLiteral("isql.txt"));
    const QString tenth = QStringLiteral("SELECT FIRST %1 * FROM PRODUTOS ORDER BY PRO_DESCRICAO").arg(scale.products / 10);

    QVector<double> unread, read, small, grid, isql;
    QVector<double> unreadMb, readMb, smallMb, gridMb;
    qint64 bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // The embedded engine lets one process at a time open the file.
        isql << reference(database, isqlFile);

        Database db;
        db.setConnectionString(database);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
        Transaction tr(&db);
        MasterDataLists lists(&db, &tr);
        const Export a = fromPreview(lists, kList, false, csv);
        bytes = QFileInfo(csv).size();
        tr.commit();  // closes the list: every run reads the rows again
        const Export b = fromPreview(lists, kList, true, csv);
        tr.commit();
        const Export c = fromPreview(lists, tenth, true, csv);
        tr.commit();
        const Export d = fromGrid(db, tr, csv);
        tr.commit();
        db.close();
        unread << a.ms;
        unreadMb << a.grownMb;
        read << b.ms;
        readMb << b.grownMb;
        small << c.ms;
        smallMb << c.grownMb;
        grid << d.ms;
        gridMb << d.grownMb;
    }

    out << "products: " << scale.products << " rows, file " << bytes / 1024 << " KiB (isql-fb's "
        << QFileInfo(isqlFile).size() / 1024 << " KiB)" << Qt::endl;
    out << rounds << " rounds; a shared machine: other work runs beside" << Qt::endl;
    BenchSupport::report(QStringLiteral("product list, preview just opened, to the file in place"), unread);
    BenchSupport::report(QStringLiteral("product list, every row read already"), read);
    BenchSupport::report(QStringLiteral("a tenth of the rows, read already"), small);
    BenchSupport::report(QStringLiteral("product grid, every row through its context menu"), grid);
    BenchSupport::report(QStringLiteral("isql-fb writing the same rows"), isql);
    out << "ratio product list (preview just opened) / isql-fb: " << BenchSupport::median(unread) / BenchSupport::median(isql) << Qt::endl;
    out << "memory grown while writing, medians: preview just opened " << BenchSupport::median(unreadMb)
        << " MB (the rows the list then holds, as its preview does); rows read already " << BenchSupport::median(readMb)
        << " MB; a tenth of the rows " << BenchSupport::median(smallMb) << " MB; grid " << BenchSupport::median(gridMb)
        << " MB (the rows it then holds)" << Qt::endl;
    out << "peak memory of the process: " << BenchSupport::peakMegabytes() << " MB" << Qt::endl;
    Database::shutdownEngine();
    return 0;
}
