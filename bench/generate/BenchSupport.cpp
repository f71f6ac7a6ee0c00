/*
 * Shared helpers for the benchmarks: finding or building a generated database for a scale, making
 * photo bytes, running and timing an external reference tool, parsing the common options, and
 * summarizing timings. scaleAndRounds parses the options and then calls database(). That call
 * reuses an existing file, upgrading its schema when it is not current, or else generates a new
 * one under a ".part" name and renames it only once it is filled and upgraded. median and
 * percentile each sort their own copy of the samples, and report prints both for one series.
 */
#include "BenchSupport.h"

#include "Database.h"
#include "Paths.h"
#include "Schema.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include <sys/resource.h>
#include <cstdlib>

namespace BenchSupport {

void prepareWindowedRun()
{
    // The offscreen platform is forced only when neither a display nor an explicit platform is
    // set, so a choice the user made wins. It has to run before the QApplication is built, because
    // Qt reads QT_QPA_PLATFORM when the application object is created.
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
    // Every scale field and the word style go into the name, so each distinct scale gets its own
    // cached file. For example, 1000 products, 2 kits, 3 suppliers, 4 purchases, 5 supplies and
    // shop words end in "-1000p-2k-3s-4c-5a-shop.fdb".
    const QString file = QStringLiteral("%1/lumarel-%2p-%3k-%4s-%5c-%6a%7.fdb")
                             .arg(dir)
                             .arg(scale.products)
                             .arg(scale.kits)
                             .arg(scale.suppliers)
                             .arg(scale.purchases)
                             .arg(scale.supplies)
                             .arg(scale.words == DataScale::Words::Shop ? QStringLiteral("-shop") : QString());
    // An existing file is reused rather than regenerated; only its schema is brought up to date.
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
    // Generation writes to a separate .part file and renames it at the end. An interrupted run
    // therefore never leaves a half-filled file under the final name, which the existence check
    // above would accept. A stale .part left by such a run is removed first.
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

QByteArray photo(QRandomGenerator &random)
{
    // The base colour is drawn once. Each pixel then adds an x or y gradient plus noise of 0..63,
    // wrapped with & 255, so the JPEG has detail to encode rather than a flat colour, and every
    // call gives different bytes.
    QImage image(640, 480, QImage::Format_RGB32);
    const QRgb base = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = random.bounded(64);
            line[x] = qRgb((qRed(base) + x / 3 + n) & 255, (qGreen(base) + y / 3 + n) & 255, (qBlue(base) + n) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return bytes;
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
    // Nearest rank: with 5 samples and p = 95, ceil(4.75) = 5 picks the largest; p = 50 gives
    // ceil(2.5) = 3, the middle one. The bound keeps p = 0 on the first sample and p above 100 on
    // the last.
    const int rank = qBound(1, int(std::ceil(p / 100.0 * samples.size())), int(samples.size()));
    return samples[rank - 1];
}

double timeReference(const QString &program, const QStringList &arguments, const QByteArray &input, const QString &result,
                     const QString &outputFile)
{
    // The result file is removed first so that the size check below cannot be passed by the output
    // of an earlier run.
    QFile::remove(result);
    QProcess p;
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    if (!p.waitForStarted())
        fail(QStringLiteral("%1 did not start: %2").arg(program, p.errorString()));
    // The input is written even when it is empty, and the channel is closed so a tool reading
    // standard input sees its end.
    p.write(input);
    p.closeWriteChannel();
    // Waits at most 1800000 ms; the measured time includes starting the process.
    p.waitForFinished(1800000);
    const double ms = clock.nsecsElapsed() / 1e6;
    // A crash, a nonzero exit code, or a result file that is empty or missing all count as
    // failure; QFileInfo reports size 0 for a missing file.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || QFileInfo(result).size() == 0)
        fail(QStringLiteral("the reference %1 %2 failed (exit %3):\n%4")
                 .arg(program, arguments.join(QLatin1Char(' ')))
                 .arg(p.exitCode())
                 .arg(QString::fromUtf8(p.readAllStandardError())));
    return ms;
}

ScaleAndRounds scaleAndRounds(const QStringList &arguments, const QList<QCommandLineOption> &more, QStringList *values)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("products"), QStringLiteral("scale (default 100000)"), QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds (default 5)"), QStringLiteral("N"), QStringLiteral("5")});
    parser.addOptions(more);
    parser.process(arguments);
    ScaleAndRounds options;
    // The values of the extra options are appended to *values in the same order as more.
    for (const QCommandLineOption &o : more)
        *values << parser.value(o);
    options.scale.products = parser.value(QStringLiteral("products")).toInt();
    options.rounds = parser.value(QStringLiteral("rounds")).toInt();
    // Only products comes from the command line; the rest of the scale keeps DataScale's defaults.
    // The database may be generated here, before any timing starts.
    options.database = database(options.scale);
    QTextStream(stdout) << "database: " << options.database << " (" << options.scale.products << " products)" << Qt::endl;
    return options;
}

// Embedded quotes are doubled: O'BRIEN becomes 'O''BRIEN'.
QString sqlText(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

double median(QVector<double> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const int n = int(samples.size());
    // An even count averages the two middle values: {1, 3, 5, 9} gives (3 + 5) / 2 = 4.
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes and is the peak since the process started, so the result
    // never decreases between calls.
    return usage.ru_maxrss / 1024.0;
}

void report(const QString &name, const QVector<double> &millis)
{
    QTextStream(stdout) << name << ": median " << QString::number(median(millis), 'f', 1) << " ms, p95 "
                        << QString::number(percentile(millis, 95), 'f', 1) << " ms (" << millis.size() << " runs)"
                        << Qt::endl;
}

}  // namespace BenchSupport
