#include "ReportViewer.h"

#include "PreviewWindow.h"

namespace {

ReportViewer *g_viewer = nullptr;

}  // namespace

void ReportViewer::present(QWidget *parent, const QString &reportName, const PageSet &pages)
{
    if (g_viewer) {
        g_viewer->view(parent, reportName, pages);
        return;
    }
    PreviewWindow preview(pages, reportName, parent);
    preview.exec();
}

void ReportViewer::install(ReportViewer *viewer) { g_viewer = viewer; }
