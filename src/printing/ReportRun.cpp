/*
 * Drives a ReportLayout step by step for the preview, or holds a page set laid out before, which
 * counts as finished with all its pages laid out. During each layout call, the report's m_running
 * points at the layout so that print handlers can ask for the current row.
 */
#include "ReportRun.h"

#include "Report.h"
#include "ReportLayout.h"

#include <QDeadlineTimer>
#include <climits>

ReportRun::ReportRun(Report &report)
    : m_report(&report), m_layout(std::make_unique<ReportLayout>(report, report.printDate()))
{
}

ReportRun::ReportRun(PageSet pages) : m_done(std::move(pages)) {}

ReportRun::~ReportRun() = default;

void ReportRun::start()
{
    if (!m_layout)
        return;
    m_layout->countPages(m_report->expectedRows());
    layOutTo(0);
}

int ReportRun::pageCount() const { return m_layout ? m_layout->pageCount() : m_done.pageCount(); }

const PageSet &ReportRun::pages() const { return m_layout ? m_layout->pages() : m_done; }

bool ReportRun::isFinished() const { return !m_layout || m_layout->isFinished(); }

int ReportRun::laidOutPages() const { return m_layout ? m_layout->completePages() : m_done.pageCount(); }

void ReportRun::layOutTo(int page) { layOut(page, -1); }

void ReportRun::finish() { layOut(INT_MAX, -1); }

bool ReportRun::layOutFor(int milliseconds)
{
    layOut(INT_MAX, milliseconds);
    return isFinished();
}

void ReportRun::layOut(int page, int milliseconds)
{
    // Leaves the report untouched when the page is already whole.
    if (isFinished() || isLaidOut(page))
        return;
    // Print handlers ask the report for the row being printed.
    m_report->m_running = m_layout.get();
    // Clears m_running when the call returns or when DbError leaves it.
    struct Reset
    {
        Report *report;
        ~Reset() { report->m_running = nullptr; }
    } reset{m_report};
    // A negative time means no deadline.
    m_layout->layOut(page, milliseconds < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(milliseconds));
}
