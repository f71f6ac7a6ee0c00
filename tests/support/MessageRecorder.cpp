/*
 * Keeps every box presented, in order, and answers each from the queued answers, oldest first,
 * else Yes.
 */
#include "MessageRecorder.h"

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

bool MessageRecorder::present(QWidget *, MessageBoxes::Kind kind, const QString &title, const QString &text)
{
    m_shown.append({kind, title, text});
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}
