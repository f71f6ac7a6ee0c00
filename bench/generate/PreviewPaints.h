#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// Times a report's preview, installed on the application while it opens: the
// first paint of page 1 and, when asked, the paint of the last page after
// turning to it (with the page box as page 1 showed it); then closes it.
class PreviewPaints : public QObject
{
public:
    explicit PreviewPaints(const QElapsedTimer &clock, bool lastPageToo = false)
        : m_clock(clock), m_lastPageToo(lastPageToo)
    {
    }

    double firstPage = 0;  // ms on the clock
    double lastPage = 0;
    QString pageBox;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QElapsedTimer &m_clock;
    bool m_lastPageToo;
};
