/*
 * Shows a report or a page set in a modal preview window, unless a viewer was installed, in which
 * case that viewer gets them; for a report, it gets the pages of report.layout().
 */
#include "ReportViewer.h"

#include "PreviewWindow.h"
#include "Report.h"
#include "ReportRun.h"

#include <QGuiApplication>

namespace {

ReportViewer *g_viewer = nullptr;

}  // namespace

void ReportViewer::present(QWidget *parent, const QString &title, const PageSet &pages)
{
    if (g_viewer) {
        g_viewer->view(parent, title, pages);
        return;
    }
    PreviewWindow preview(pages, title, parent);
    preview.exec();
}

void ReportViewer::present(QWidget *parent, const QString &title, Report &report)
{
    if (g_viewer) {
        g_viewer->view(parent, title, report.layout());
        return;
    }
    auto run = std::make_unique<ReportRun>(report);
    // The wait cursor covers counting the pages and laying out the first one, and is restored
    // before a DbError is passed on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        run->start();
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    PreviewWindow preview(std::move(run), title, parent);
    preview.exec();
}

void ReportViewer::install(ReportViewer *viewer) { g_viewer = viewer; }
