#include "BackupJob.h"
#include "BenchSupport.h"
#include "JobControl.h"
#include "Paths.h"
#include "Query.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

// A copy as the program makes it (the engine's backup, then the test restore
// into a temporary file, its validation and the count of every table) beside
// gbak -b followed by gbak -c of the same database, in the same rounds; and the
// program's peak memory after a copy of the database without photos and after
// one with them, to see that it does not grow with the database's size.
//
//   bench-backup [--products N] [--rounds N]

namespace {

constexpr int kPhotos = 1000;

DatabaseAccess accessTo(const QString &file)
{
    return DatabaseAccess{file, Paths::databaseUser(), Paths::databasePassword(), Database::defaultTimeout};
}

// Photos on every n-th product, as a shop that photographs part of its stock.
void addPhotos(const QString &file, int photos)
{
    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    Query codes(&db, &tr);
    codes.setSql(QStringLiteral("select PRO_CODIGO from PRODUTOS order by PRO_CODIGO"));
    codes.open();
    codes.fetchAll();
    Query update(&db, &tr);
    update.setSql(QStringLiteral("update PRODUTOS set PRO_FOTO = :f where PRO_CODIGO = :c"));
    QRandomGenerator random(18);
    const int step = std::max(1, codes.rowCount() / std::max(photos, 1));
    for (int i = 0, n = 0; i < codes.rowCount() && n < photos; i += step, ++n) {
        update.setParam(QStringLiteral("f"), BenchSupport::photo(random));
        update.setParam(QStringLiteral("c"), codes.value(i, 0));
        update.exec();
    }
    codes.close();
    tr.commit();
    db.close();
}

double ourCopy(const QString &database, const QString &folder)
{
    QDir(folder).removeRecursively();
    JobControl control;
    QElapsedTimer clock;
    clock.start();
    try {
        BackupJob(accessTo(database)).make(QDir(folder).filePath(QStringLiteral("LUMAREL-2026-01-01-0000.fbk")), control);
    } catch (const DbError &e) {
        BenchSupport::fail(QStringLiteral("the copy failed: %1").arg(e.message()));
    }
    return clock.nsecsElapsed() / 1e6;
}

double gbakBackupAndRestore(const QString &database, const QString &folder)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("gbak.fbk"));
    const QString restored = QDir(folder).filePath(QStringLiteral("gbak.fdb"));
    QFile::remove(restored);
    const QStringList user{QStringLiteral("-user"), Paths::databaseUser()};
    const double ms = BenchSupport::timeReference(QStringLiteral("gbak"), user + QStringList{QStringLiteral("-b"), database, copy}, QByteArray(), copy)
        + BenchSupport::timeReference(QStringLiteral("gbak"), user + QStringList{QStringLiteral("-c"), copy, restored}, QByteArray(), restored);
    QFile::remove(copy);
    QFile::remove(restored);
    return ms;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const BenchSupport::ScaleAndRounds options = BenchSupport::scaleAndRounds(app.arguments());
    const QString generated = options.database;
    // Beside the generated data: copies and restores of it need room a
    // temporary folder in memory may not have.
    QTemporaryDir work(QFileInfo(generated).absolutePath() + QStringLiteral("/backup-XXXXXX"));
    const QString plain = work.filePath(QStringLiteral("SEMFOTOS.FDB"));
    const QString database = work.filePath(QStringLiteral("LUMAREL.FDB"));
    const QString folder = work.filePath(QStringLiteral("copias"));
    if (!QFile::copy(generated, plain) || !QFile::copy(generated, database))
        BenchSupport::fail(QStringLiteral("cannot copy the generated database"));
    QFile(plain).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer clock;
    clock.start();
    addPhotos(database, kPhotos);
    out << options.scale.products << " products, " << kPhotos << " of them with a photo (added in " << clock.elapsed() / 1000 << " s); "
        << QFileInfo(plain).size() / (1024 * 1024) << " MB without the photos, " << QFileInfo(database).size() / (1024 * 1024)
        << " MB with them" << Qt::endl;

    // Memory: the peak after a copy of the smaller database, then after the bigger one.
    ourCopy(plain, folder);
    const double peakSmall = BenchSupport::peakMegabytes();
    ourCopy(database, folder);
    const double peakBig = BenchSupport::peakMegabytes();

    QVector<double> ours;
    QVector<double> reference;
    for (int round = 0; round < options.rounds; ++round) {
        // Taking turns at going first, so that neither always finds the cache warm.
        if (round % 2 == 0) {
            ours << ourCopy(database, folder);
            reference << gbakBackupAndRestore(database, work.path());
        } else {
            reference << gbakBackupAndRestore(database, work.path());
            ours << ourCopy(database, folder);
        }
    }
    BenchSupport::report(QStringLiteral("copy: backup, test restore, validation and row counts"), ours);
    BenchSupport::report(QStringLiteral("gbak -b then gbak -c of the same database"), reference);
    out << "ratio of the medians: " << QString::number(BenchSupport::median(ours) / BenchSupport::median(reference), 'f', 2)
        << " (at most 1.5 wanted)" << Qt::endl;
    out << "peak memory: " << QString::number(peakSmall, 'f', 0) << " MB after the copy of the database without photos, "
        << QString::number(peakBig, 'f', 0) << " MB after the one with them" << Qt::endl;
    Database::shutdownEngine();
    return 0;
}
