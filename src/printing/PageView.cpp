/*
 * Draws one page of a page set inside a kBorder margin: a dark backdrop, a shadow offset by 3
 * pixels, the white paper, the page's items through PagePainter and, last, a translucent highlight
 * over them. The widget's fixed size follows the zoom, so a scroll area around it can scroll the
 * page.
 */
#include "PageView.h"

#include "PagePainter.h"
#include "PageSet.h"

#include <QPainter>

PageView::PageView(const PageSet &pages, QWidget *parent) : QWidget(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("pageView"));
    // Sets the fixed size for the default of 4 pixels per millimetre: an A4 page of 210 by 297 mm
    // gives 864 by 1212 pixels.
    setPixelsPerMm(m_pixelsPerMm);
}

void PageView::setPage(int page)
{
    m_page = qBound(0, page, m_pages.pageCount() - 1);
    m_highlight = QRectF();
    update();
}

void PageView::setPixelsPerMm(qreal pixelsPerMm)
{
    m_pixelsPerMm = pixelsPerMm;
    const QSizeF paper = m_pages.paperSize() * pixelsPerMm;
    setFixedSize(int(paper.width()) + 2 * kBorder, int(paper.height()) + 2 * kBorder);
    update();
}

void PageView::setHighlight(const QRectF &mm)
{
    m_highlight = mm;
    update();
}

QRect PageView::toWidget(const QRectF &mm) const
{
    return QRectF(kBorder + mm.x() * m_pixelsPerMm, kBorder + mm.y() * m_pixelsPerMm,
                  mm.width() * m_pixelsPerMm, mm.height() * m_pixelsPerMm).toAlignedRect();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRect paper = toWidget(QRectF(QPointF(0, 0), m_pages.paperSize()));
    painter.fillRect(paper.translated(3, 3), Qt::darkGray);
    painter.fillRect(paper, Qt::white);
    PagePainter::paint(painter, m_pages, m_page, QPointF(kBorder, kBorder), m_pixelsPerMm);
    if (!m_highlight.isEmpty())
        painter.fillRect(toWidget(m_highlight), QColor(255, 200, 0, 110));
}
