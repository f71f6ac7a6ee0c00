#pragma once

#include "PageSet.h"

#include <memory>

class Report;
class ReportLayout;

// A report being laid out for the screen: start() counts the pages and lays out
// the first, the rest follows as it is asked for (layOutTo) or a little at a
// time (layOutFor), so that the preview shows page 1 of a long list at once.
// Print handlers run in the order of the pages, each once, as in
// Report::layout(). A page set laid out before runs finished.
class ReportRun
{
public:
    explicit ReportRun(Report &report);
    explicit ReportRun(PageSet pages);
    ~ReportRun();

    // Counts the pages and lays out the first. Throws DbError.
    void start();

    // The report laid out; nullptr for a page set laid out before.
    Report *report() const { return m_report; }

    // The number of pages: counted by start(), laid out once finished.
    int pageCount() const;
    // The pages laid out so far; page(i) is whole once layOutTo(i) returned.
    const PageSet &pages() const;
    bool isFinished() const;
    int laidOutPages() const;  // whole pages laid out so far
    bool isLaidOut(int page) const { return page < laidOutPages(); }

    // Lays out up to page `page` (0-based), or everything. Throw DbError.
    void layOutTo(int page);
    void finish();
    // Lays out for about this long; true when everything is laid out.
    bool layOutFor(int milliseconds);

private:
    void layOut(int page, int milliseconds);

    Report *m_report = nullptr;
    std::unique_ptr<ReportLayout> m_layout;
    PageSet m_done;
};
