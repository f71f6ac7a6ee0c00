/*
 * Draws a page set onto a Qt paged device: a PDF written through a save file, or a printer. Both
 * paths give the device a portrait layout of the set's paper size with zero margins, then
 * paintPages draws each page through PagePainter at a millimetre scale taken from the device's
 * DPI.
 */
#include "ReportOutput.h"

#include "PagePainter.h"
#include "PageSet.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace {

// Dots per inch for the PDF, so paintPages draws 1200 / 25.4 ≈ 47.24 pixels per millimetre.
constexpr int kPdfResolution = 1200;

bool paintPages(const PageSet &pages, QPagedPaintDevice &device, int first, int last)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const qreal pixelsPerMm = device.logicalDpiX() / 25.4;
    for (int page = first; page <= last; ++page) {
        // The first page exists once the painter has begun, so a new page is started only between
        // pages.
        if (page > first && !device.newPage())
            return false;
        PagePainter::paint(painter, pages, page, QPointF(0, 0), pixelsPerMm);
    }
    return painter.end();
}

QPageLayout fullPage(const PageSet &pages)
{
    return QPageLayout(QPageSize(pages.paperSize(), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool ReportOutput::writePdf(const PageSet &pages, const QString &fileName, const QString &title, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, file.errorString());
        return false;
    }
    {
        // The writer lives in its own scope, so it is destroyed before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(fullPage(pages));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Lumarel"));
        if (!paintPages(pages, writer, 0, pages.pageCount() - 1)) {
            // Drops the temporary file, so a failed write leaves any existing file as it was.
            file.cancelWriting();
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(fileName);
            return false;
        }
    }
    if (!file.commit()) {
        *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

bool ReportOutput::print(const PageSet &pages, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(fullPage(pages));
    int first = 0;
    int last = pages.pageCount() - 1;
    // Printer pages are 1-based and fromPage() is 0 when no range was chosen; for example, pages 3
    // to 99 of 10 pages give first 2 and last 9.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() - 1, last);
    }
    return paintPages(pages, printer, first, last);
}
