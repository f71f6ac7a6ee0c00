#pragma once

#include <QString>

class PageSet;
class QWidget;
class Report;

// Shows a laid-out report to the user. The default viewer is the modal preview
// window; tests install one that keeps the page set.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;
    // Returns when the user is done with the report. The title names it to the
    // user: window title, printer job, file name offered.
    virtual void view(QWidget *parent, const QString &title, const PageSet &pages) = 0;

    static void present(QWidget *parent, const QString &title, const PageSet &pages);
    // Lays the report out as it is shown: the preview opens on page 1 while the
    // rest is laid out; a viewer installed instead gets every page at once.
    // Throws DbError when the rows or the first page cannot be read, before
    // anything is shown.
    static void present(QWidget *parent, const QString &title, Report &report);
    // nullptr restores the preview window.
    static void install(ReportViewer *viewer);
};
