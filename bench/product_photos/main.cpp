/*
 * Copies the generated database into a temporary directory and writes a generated photo into the
 * first kPhotos products by description, committing before any timing starts. It then times the
 * product window kOpenRuns times, from its construction until BenchWindows::settle returns, each
 * time on a freshly reopened attachment. Last, it times moving the window's QCad list one row
 * ahead until the window settles, counting the moves after which Image1 holds a picture. One
 * Database and Transaction serve every step.
 */
#include "BenchSupport.h"
#include "BenchWindows.h"
#include "Database.h"
#include "DataGrid.h"
#include "Paths.h"
#include "PictureBox.h"
#include "Query.h"
#include "TFCadProdutos.h"
#include "Transaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

// The product window over the generated business with photos: opening it, and
// moving to the next row of its list with the photo shown (about 100 KB JPEGs,
// as a phone camera's pictures come out once reduced).

namespace {

// Also the divisor of the average photo size, and one more than the number of row moves timed.
constexpr int kPhotos = 120;
constexpr int kOpenRuns = 10;

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Photos go into a copy: the shared generated database stays as generated.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LUMAREL.FDB"));
    if (!QFile::copy(BenchSupport::database(), file)) {
        out << "cannot copy the generated database" << Qt::endl;
        return 1;
    }
    // Makes the copy writable by its owner before the updates write photos into it.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    {
        Query first(&db, &tr);
        first.setSql(QStringLiteral("select first %1 PRO_CODIGO from PRODUTOS order by PRO_DESCRICAO").arg(kPhotos));
        first.open();
        first.fetchAll();
        Query update(&db, &tr);
        update.setSql(QStringLiteral("update PRODUTOS set PRO_FOTO = :f where PRO_CODIGO = :c"));
        // A fixed seed gives the same photo bytes on every run.
        QRandomGenerator r(7);
        qint64 total = 0;
        for (int i = 0; i < first.rowCount(); ++i) {
            const QByteArray bytes = BenchSupport::photo(r);
            total += bytes.size();
            update.setParam(QStringLiteral("f"), bytes);
            update.setParam(QStringLiteral("c"), first.value(i, 0));
            update.exec();
        }
        first.close();
        tr.commit();
        out << kPhotos << " photos of " << total / kPhotos / 1024 << " KB on average, on the first products of the list" << Qt::endl;
    }

    QVector<double> opening;
    for (int i = 0; i < kOpenRuns; ++i) {
        db.close();  // as the main window leaves it after the previous window
        db.open();
        QElapsedTimer clock;
        clock.start();
        // Built inside the timed span and destroyed at the end of each pass, so each run opens a
        // new window.
        TFCadProdutos w(&db, &tr);
        w.show();
        BenchWindows::settle(w);
        opening << clock.nsecsElapsed() / 1e6;
    }
    BenchSupport::report(QStringLiteral("opening the product window, list and first photo shown"), opening);

    TFCadProdutos w(&db, &tr);
    w.show();
    BenchWindows::settle(w);
    auto *list = w.findChild<Query *>(QStringLiteral("QCad"));
    auto *picture = w.findChild<PictureBox *>(QStringLiteral("Image1"));
    QVector<double> moving;
    int shown = 0;
    // Starting at 1 gives kPhotos - 1 = 119 moves after the row the window opens on.
    for (int i = 1; i < kPhotos; ++i) {
        QElapsedTimer clock;
        clock.start();
        list->next();
        BenchWindows::settle(w);
        moving << clock.nsecsElapsed() / 1e6;
        // A move counts as shown only when the picture box is not empty after settling.
        shown += picture->isEmpty() ? 0 : 1;
    }
    BenchSupport::report(QStringLiteral("next row with its photo shown (%1 of %2 with a photo)").arg(shown).arg(moving.size()), moving);
    tr.commit();
    db.close();
    Database::shutdownEngine();
    return 0;
}
