#include "EnterMovesFocus.h"

#include <QKeyEvent>
#include <QWidget>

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
    auto *widget = qobject_cast<QWidget *>(watched);
    // focusNextChild skips disabled and hidden controls, as the tab order does.
    if (widget && widget->window())
        widget->window()->focusNextChild();
    return true;
}
