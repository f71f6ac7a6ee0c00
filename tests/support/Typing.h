#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>
#include <QTest>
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

// A person at the keyboard, nothing else: each entry goes to the control that
// has the focus at that moment. A key in angle brackets is pressed by its name
// ("<Enter>", "<Tab>", "<Down>", "<F4>", "<Alt+S>": a button pressed by its
// letter comes up after a moment, which is waited for); anything else is typed.
inline void pressKeys(const QStringList &keys)
{
    for (const QString &entry : keys) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus) {
            QTest::qFail(qPrintable(QStringLiteral("no control has the focus for %1").arg(entry)), __FILE__, __LINE__);
            return;
        }
        if (!entry.startsWith(QLatin1Char('<')) || !entry.endsWith(QLatin1Char('>'))) {
            typeText(focus, entry);
            continue;
        }
        const QKeyCombination key = QKeySequence::fromString(entry.mid(1, entry.size() - 2))[0];
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        if (key.keyboardModifiers() & Qt::AltModifier)
            QTest::qWait(250);
    }
}
