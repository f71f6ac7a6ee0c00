#pragma once

#include <QString>

class PageSet;
class QWidget;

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
    // nullptr restores the preview window.
    static void install(ReportViewer *viewer);
};
