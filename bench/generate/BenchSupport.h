#pragma once

#include "DataGenerator.h"

#include <QString>
#include <QVector>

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

// Stops the benchmark with this message on standard error (a reference tool
// that failed leaves nothing to compare with).
[[noreturn]] void fail(const QString &message);

double median(QVector<double> samples);
double percentile(QVector<double> samples, double p);  // p in 0..100, nearest rank

// The most memory the process has held so far, in MB.
double peakMegabytes();

// "name: median X ms, p95 Y ms (n runs)" on standard output.
void report(const QString &name, const QVector<double> &millis);

}  // namespace BenchSupport
