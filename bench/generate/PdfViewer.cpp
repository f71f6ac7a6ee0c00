/*
 * Writes the pages to the viewer's PDF file, stops the benchmark on failure, and keeps their
 * count.
 */
#include "PdfViewer.h"

#include "BenchSupport.h"
#include "PageSet.h"
#include "ReportOutput.h"

void PdfViewer::view(QWidget *, const QString &title, const PageSet &set)
{
    QString error;
    if (!ReportOutput::writePdf(set, m_file, title, &error))
        BenchSupport::fail(error);
    pages = set.pageCount();
}
