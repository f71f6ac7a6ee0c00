#pragma once

#include "PageSet.h"
#include "ReportOutput.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The pages written to a PDF file and read back by pdftotext, keeping the
// layout; pages apart by form feeds. Empty when either step failed.
inline QString pdfText(const PageSet &pages, const QString &title)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("relatorio.pdf"));
    QString error;
    if (!ReportOutput::writePdf(pages, file, title, &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}
