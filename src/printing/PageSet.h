#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// One thing drawn on a page: a line of text or a filled rectangle (rules, grey
// bars and barcode bars are all rectangles). Millimetres from the paper's
// top-left corner.
struct PageItem
{
    enum class Kind : quint8 { Text, Fill };

    Kind kind = Kind::Text;
    quint8 font = 0;           // index into PageSet::fonts(), for text
    Qt::Alignment alignment = Qt::AlignLeft;  // of the text within rect's width
    QRgb color = 0xff000000;   // of a fill
    QRectF rect;               // a text's top-left is its line's top; its width cuts it
    QString text;
};

// The laid-out report: the pages with their items, ready for the screen, the
// printer and PDF, which all draw it through PagePainter.
class PageSet
{
public:
    using Page = QVector<PageItem>;

    explicit PageSet(QSizeF paperSize = QSizeF(210, 297)) : m_paperSize(paperSize) {}

    QSizeF paperSize() const { return m_paperSize; }  // mm

    int pageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages[index]; }
    Page &page(int index) { return m_pages[index]; }
    Page &addPage();

    const QVector<QFont> &fonts() const { return m_fonts; }
    const QFont &font(int index) const { return m_fonts[index]; }
    int fontIndex(const QFont &font);  // adds the font when new

    // Texts of a page in drawing order, for tests and search.
    QStringList texts(int page) const;

private:
    QSizeF m_paperSize;
    QVector<Page> m_pages;
    QVector<QFont> m_fonts;
};
