/*
 * Helpers for window-driving benchmarks: settle flushes pending events and then repaints at once;
 * pressAndRelease sends a press and release pair with key code 0 and only the character as text.
 */
#include "BenchWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace BenchWindows {

void settle(QWidget &w)
{
    QApplication::processEvents();
    w.repaint();
}

void pressAndRelease(QWidget *w, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

}  // namespace BenchWindows
