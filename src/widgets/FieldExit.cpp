/*
 * Runs a handler when a control loses focus, except when the focus goes to window activation or a
 * popup. While the handler runs, an application-wide filter notes whether any window was shown. If
 * one was, and the focus left by the mouse, a short-lived filter swallows the press being
 * delivered.
 */
#include "FieldExit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Notes whether a window was shown while it lives.
class WindowWatch : public QObject
{
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    bool opened = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Any window being shown counts, whether or not the handler created it.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            opened = true;
        return false;
    }
};

// Swallows the mouse press being delivered now, then goes away.
class PressDrop : public QObject
{
public:
    PressDrop()
    {
        qApp->installEventFilter(this);
        // Deleted on the next pass of the event loop, so only a press delivered before then is
        // dropped.
        QTimer::singleShot(0, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        qApp->removeEventFilter(this);
        return true;
    }
};

}  // namespace

FieldExit *FieldExit::install(QWidget *control, std::function<void()> handler)
{
    auto *filter = new FieldExit(control, std::move(handler));
    control->installEventFilter(filter);
    return filter;
}

bool FieldExit::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    // Window activation and popups do not count as leaving the control.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    bool opened = false;
    {
        WindowWatch watch;
        m_handler();
        opened = watch.opened;
    }
    if (opened && reason == Qt::MouseFocusReason)
        new PressDrop;
    // The focus-out itself always goes on to the control.
    return false;
}
