#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

// Answers the real message boxes as a person would, a moment after each one
// opens, and counts them: for paths where the box's own modal loop matters.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++count;
                dialog->reject();
            }
        });
        m_timer.start();
    }
    int count = 0;

private:
    QTimer m_timer;
};
