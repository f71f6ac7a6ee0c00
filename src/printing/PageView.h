#pragma once

#include <QRectF>
#include <QWidget>

class PageSet;

// One page of a page set on the screen, at a zoom, with an optional highlighted
// area (a search hit).
class PageView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBorder = 12;  // grey space around the page, in pixels

    PageView(const PageSet &pages, QWidget *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    qreal pixelsPerMm() const { return m_pixelsPerMm; }
    void setPixelsPerMm(qreal pixelsPerMm);
    void setHighlight(const QRectF &mm);  // an empty rectangle clears it
    QRectF highlight() const { return m_highlight; }
    // A rectangle of the page in millimetres, in this widget's pixels.
    QRect toWidget(const QRectF &mm) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const PageSet &m_pages;
    int m_page = 0;
    qreal m_pixelsPerMm = 4;
    QRectF m_highlight;
};
