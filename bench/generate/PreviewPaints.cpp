/*
 * Watches paint events of the widget named pageView across the whole application and treats its
 * window as the preview. The first paint of page 0 records firstPage and the page box's text, then
 * turns to a far page or closes the preview. When the last page is asked for, a later paint of any
 * page past 0 records lastPage and closes the preview.
 */
#include "PreviewPaints.h"

#include "PageView.h"
#include "PreviewWindow.h"

#include <QEvent>
#include <QSpinBox>
#include <QTimer>

bool PreviewPaints::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || watched->objectName() != QStringLiteral("pageView"))
        return false;
    auto *view = static_cast<PageView *>(watched);
    auto *preview = static_cast<PreviewWindow *>(view->window());
    // Each time is taken once the paint has finished.
    if (firstPage == 0 && view->page() == 0) {
        QTimer::singleShot(0, preview, [this, preview] {
            firstPage = m_clock.nsecsElapsed() / 1e6;
            pageBox = preview->findChild<QSpinBox *>(QStringLiteral("pageBox"))->text();
            if (m_lastPageToo)
                preview->goToPage(1 << 30);
            else
                preview->accept();
        });
    } else if (m_lastPageToo && firstPage > 0 && lastPage == 0 && view->page() > 0) {
        QTimer::singleShot(0, preview, [this, preview] {
            lastPage = m_clock.nsecsElapsed() / 1e6;
            preview->accept();
        });
    }
    // Always returns false, so the paint itself still goes ahead.
    return false;
}
