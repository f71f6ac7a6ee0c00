#include "ReportViewer.h"

#include "PreviewWindow.h"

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

void ReportViewer::install(ReportViewer *viewer) { g_viewer = viewer; }
