#pragma once

#include <QString>

class PageSet;
class QPrinter;

// A page set on paper or into a PDF file, drawn by PagePainter.
class ReportOutput
{
public:
    // Writes every page; the file is replaced only when all was written. On
    // failure returns false with a message for the user in 'error'.
    static bool writePdf(const PageSet &pages, const QString &fileName, const QString &title, QString *error);

    // Prints the pages of the printer's range (all when none was chosen),
    // placing them from the paper's corner.
    static bool print(const PageSet &pages, QPrinter &printer);
};
