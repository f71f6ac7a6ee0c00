#pragma once

#include "MessageBoxes.h"

#include <QList>
#include <QString>

// Stands in for the person at the keyboard: records every message box and
// answers questions from a queue (Yes when the queue is empty).
class MessageRecorder : public MessageBoxes::Presenter
{
public:
    struct Shown
    {
        MessageBoxes::Kind kind;
        QString title;
        QString text;
    };

    MessageRecorder() { MessageBoxes::setPresenter(this); }
    ~MessageRecorder() override { MessageBoxes::setPresenter(nullptr); }

    void answerNext(bool yes) { m_answers.append(yes); }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); }

    bool present(QWidget *parent, MessageBoxes::Kind kind, const QString &title, const QString &text) override;

private:
    QList<Shown> m_shown;
    QList<bool> m_answers;
};
