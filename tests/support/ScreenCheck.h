#pragma once

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Whether the screen shows a control as the control stands now: a change
// that was never painted leaves the screen showing what it was before.
inline bool screenShowsCurrent(QWidget *control)
{
    QTest::qWait(20);  // the paints already asked for are done
    QWidget *window = control->window();
    const QPoint at = control->mapTo(window, QPoint(0, 0));
    const QImage onScreen =
        window->screen()->grabWindow(window->winId(), at.x(), at.y(), control->width(), control->height()).toImage();
    const QImage now = control->grab().toImage();
    return onScreen.convertToFormat(QImage::Format_RGB32) == now.convertToFormat(QImage::Format_RGB32);
}
