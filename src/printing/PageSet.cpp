/*
 * Appends pages and keeps one font table for all pages; items store font indices as a quint8,
 * hence the assertion of fewer than 256 fonts.
 */
#include "PageSet.h"

PageSet::Page &PageSet::addPage()
{
    m_pages.append(Page());
    return m_pages.last();
}

int PageSet::fontIndex(const QFont &font)
{
    const qsizetype found = m_fonts.indexOf(font);
    if (found >= 0)
        return int(found);
    Q_ASSERT(m_fonts.size() < 256);
    m_fonts.append(font);
    return int(m_fonts.size() - 1);
}

QStringList PageSet::texts(int page) const
{
    QStringList out;
    for (const PageItem &item : m_pages[page]) {
        if (item.kind == PageItem::Kind::Text)
            out.append(item.text);
    }
    return out;
}
