#include "BenchSupport.h"

#include "Database.h"
#include "Paths.h"
#include "Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include <sys/resource.h>
#include <cstdlib>

namespace BenchSupport {

void prepareWindowedRun()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Paths::prepareFirebirdEnvironment();
}

QString database(const DataScale &scale)
{
    Paths::prepareFirebirdEnvironment();
    QString dir = qEnvironmentVariable("LUMAREL_BENCH_DATA");
    if (dir.isEmpty())
        dir = QStringLiteral(LUMAREL_BUILD_DIR "/bench-data");
    QDir().mkpath(dir);
    const QString file = QStringLiteral("%1/lumarel-%2p-%3k-%4s-%5c-%6a.fdb")
                             .arg(dir)
                             .arg(scale.products)
                             .arg(scale.kits)
                             .arg(scale.suppliers)
                             .arg(scale.purchases)
                             .arg(scale.supplies);
    if (QFile::exists(file)) {
        Database db;
        db.setConnectionString(file);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
        if (!Schema::isCurrent(db)) {
            QTextStream(stdout) << "bringing " << file << " up to this version" << Qt::endl;
            Schema::upgrade(db);
        }
        db.close();
        return file;
    }
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    QTextStream out(stdout);
    out << "generating " << file << Qt::endl;
    QElapsedTimer clock;
    clock.start();
    Database::create(partial, Paths::databaseUser(), Paths::databasePassword());
    {
        // Filled as a database of the business's first version, then brought up
        // to this one the way the program does it for a customer's database.
        Database db;
        db.setConnectionString(partial);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
        Schema::createTables(db);
        DataGenerator::fill(db, scale, [&](const QString &step) { out << "  " << step << Qt::endl; });
        out << "  word index" << Qt::endl;
        Schema::upgrade(db);
        db.close();
    }
    QFile::rename(partial, file);
    out << "generated in " << clock.elapsed() / 1000.0 << " s" << Qt::endl;
    return file;
}

void fail(const QString &message)
{
    QTextStream(stderr) << message << Qt::endl;
    std::exit(1);
}

double percentile(QVector<double> samples, double p)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const int rank = qBound(1, int(std::ceil(p / 100.0 * samples.size())), int(samples.size()));
    return samples[rank - 1];
}

double median(QVector<double> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const int n = int(samples.size());
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void report(const QString &name, const QVector<double> &millis)
{
    QTextStream(stdout) << name << ": median " << QString::number(median(millis), 'f', 1) << " ms, p95 "
                        << QString::number(percentile(millis, 95), 'f', 1) << " ms (" << millis.size() << " runs)"
                        << Qt::endl;
}

}  // namespace BenchSupport
