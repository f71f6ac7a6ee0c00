#pragma once

#include "PageSet.h"
#include "ReportViewer.h"

#include <QList>
#include <QStringList>

// Stands in for the preview window: keeps every report shown, with its title.
class ReportRecorder : public ReportViewer
{
public:
    ReportRecorder() { install(this); }
    ~ReportRecorder() override { install(nullptr); }

    void view(QWidget *, const QString &title, const PageSet &pages) override
    {
        titles.append(title);
        shown.append(pages);
    }

    QStringList titles;
    QList<PageSet> shown;
};
