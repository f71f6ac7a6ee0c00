#include "EnterMovesFocus.h"

#include <QKeyEvent>
#include <QWidget>

void EnterMovesFocus::focusNext(QWidget *from)
{
    // The tab order, skipping what is disabled, hidden or outside this window.
    QWidget *window = from->window();
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() == window && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy()) {
            // A move by the keyboard, as by Tab: the control reached shows its focus ring.
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

EnterMovesFocus *EnterMovesFocus::install(QWidget *control, std::function<void()> before)
{
    auto *filter = new EnterMovesFocus(control, std::move(before));
    control->installEventFilter(filter);
    return filter;
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (m_before)
        m_before();
    if (auto *widget = qobject_cast<QWidget *>(watched))
        focusNext(widget);
    return true;
}
