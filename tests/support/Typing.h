#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Types text into a control key by key, accented letters included (QTest's
// key clicks take ASCII only). Each key is pressed and released.
inline void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
