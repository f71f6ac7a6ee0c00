#pragma once

#include "DataGenerator.h"

#include <QString>
#include <QVector>

// What every benchmark needs: a generated database at a known scale, kept
// between runs, and the statistics quoted in reports.
namespace BenchSupport {

// The path of a database filled at this scale, generated on first use under
// $LUMAREL_BENCH_DATA (default: <build>/bench-data). Nothing may hold it open.
QString database(const DataScale &scale = DataScale());

double median(QVector<double> samples);
double percentile(QVector<double> samples, double p);  // p in 0..100, nearest rank

// "name: median X ms, p95 Y ms (n runs)" on standard output.
void report(const QString &name, const QVector<double> &millis);

}  // namespace BenchSupport
