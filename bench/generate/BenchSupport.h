#pragma once

#include "DataGenerator.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class QRandomGenerator;

// What every benchmark needs: a generated database at a known scale, kept
// between runs, and the statistics quoted in reports.
namespace BenchSupport {

// Before the QApplication of a benchmark that shows windows: without a display
// it runs offscreen; the embedded engine gets a lock folder of the user's own.
void prepareWindowedRun();

// The path of a database filled at this scale, generated on first use under
// $LUMAREL_BENCH_DATA (default: <build>/bench-data) and brought up to this
// version as the program does. Nothing may hold it open.
QString database(const DataScale &scale = DataScale());

// A product photo as a phone camera's come out once reduced: a 640 × 480 JPEG
// of about 100 KB, different for each draw.
QByteArray photo(QRandomGenerator &random);

// Stops the benchmark with this message on standard error (a reference tool
// that failed leaves nothing to compare with).
[[noreturn]] void fail(const QString &message);

// Runs a reference tool with `input` on its standard input (its standard output
// to `outputFile` when given) and gives the milliseconds it took; a tool that
// fails, or leaves the file `result` empty, stops the benchmark with its error.
double timeReference(const QString &program, const QStringList &arguments, const QByteArray &input, const QString &result,
                     const QString &outputFile = QString());

// The options of the benchmarks that take a scale and a number of rounds,
// --products (default 100000) and --rounds (default 5), and the database of
// that scale (database()), announced on standard output. A benchmark's options
// of its own (`more`) are taken too, their values in `values` in that order.
struct ScaleAndRounds
{
    DataScale scale;
    int rounds = 5;
    QString database;
};
ScaleAndRounds scaleAndRounds(const QStringList &arguments, const QList<QCommandLineOption> &more = {}, QStringList *values = nullptr);

// The text as an SQL string literal, for the scripts given to isql-fb.
QString sqlText(const QString &s);

double median(QVector<double> samples);
double percentile(QVector<double> samples, double p);  // p in 0..100, nearest rank

// The most memory the process has held so far, in MB.
double peakMegabytes();

// "name: median X ms, p95 Y ms (n runs)" on standard output.
void report(const QString &name, const QVector<double> &millis);

}  // namespace BenchSupport
