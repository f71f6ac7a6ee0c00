#pragma once

#include "ReportViewer.h"

#include <QString>

// Writes what the preview would have shown into a PDF file; a failure stops
// the benchmark.
class PdfViewer : public ReportViewer
{
public:
    explicit PdfViewer(const QString &file) : m_file(file) {}
    int pages = 0;
    void view(QWidget *parent, const QString &title, const PageSet &set) override;

private:
    QString m_file;
};
