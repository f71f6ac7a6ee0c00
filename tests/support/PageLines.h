#pragma once

#include "PageSet.h"
#include "TextMetrics.h"

#include <QStringList>
#include <algorithm>

// The texts of a page that stand on the same line as a label (a larger font
// stands a little higher), left to right.
inline QStringList lineOf(const PageSet &pages, int page, const PageItem &label)
{
    QList<const PageItem *> found;
    for (const PageItem &item : pages.page(page)) {
        if (item.kind == PageItem::Kind::Text && qAbs(item.rect.top() - label.rect.top()) < 0.5)
            found.append(&item);
    }
    // Left to right as the eye reads them: where each text starts.
    auto start = [&pages](const PageItem *item) {
        return item->alignment & Qt::AlignRight ? item->rect.right() - TextMetrics::width(pages.font(item->font), item->text)
                                                : item->rect.left();
    };
    std::sort(found.begin(), found.end(), [&](const PageItem *a, const PageItem *b) { return start(a) < start(b); });
    QStringList texts;
    for (const PageItem *item : found)
        texts << item->text;
    return texts;
}

// Every line that starts with a label, on every page, as "page: texts".
inline QStringList linesOf(const PageSet &pages, const QString &label)
{
    QStringList lines;
    for (int p = 0; p < pages.pageCount(); ++p) {
        for (const PageItem &item : pages.page(p)) {
            if (item.kind == PageItem::Kind::Text && item.text == label)
                lines << QStringLiteral("%1: %2").arg(p + 1).arg(lineOf(pages, p, item).join(QLatin1Char('|')));
        }
    }
    return lines;
}
