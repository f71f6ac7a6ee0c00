#pragma once

#include <QChar>

class QWidget;

// What the benchmarks that drive the program's windows share.
namespace BenchWindows {

// The events pending handled, then the widget painted at once.
void settle(QWidget &w);

// A key pressed and released on the widget, as typing sends them.
void pressAndRelease(QWidget *w, QChar c);

}  // namespace BenchWindows
