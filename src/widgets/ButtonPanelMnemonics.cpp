/*
 * Installs one application-wide event filter for ambiguous shortcuts. It clicks the matching
 * enabled, visible button that sits inside a widget named PBotoes in the same window. Any other
 * event passes on to Qt unchanged.
 */
#include "ButtonPanelMnemonics.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QShortcutEvent>

void ButtonPanelMnemonics::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new ButtonPanelMnemonics(app));
}

bool ButtonPanelMnemonics::onButtonPanel(const QWidget *button)
{
    // The walk stops at the window, so a PBotoes in a parent window does not count.
    for (const QWidget *w = button->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("PBotoes"))
            return true;
    }
    return false;
}

QAbstractButton *ButtonPanelMnemonics::panelButton(QWidget *window, const QKeySequence &key)
{
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->window() == window && button->isEnabled() && button->isVisible() && button->shortcut() == key
            && onButtonPanel(button))
            return button;
    }
    return nullptr;
}

bool ButtonPanelMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    // Qt hands a clash to one of the widgets that share the key, flagged ambiguous.
    if (event->type() != QEvent::Shortcut || !watched->isWidgetType())
        return false;
    const auto *shortcut = static_cast<QShortcutEvent *>(event);
    if (!shortcut->isAmbiguous())
        return false;
    QAbstractButton *button = panelButton(static_cast<QWidget *>(watched)->window(), shortcut->key());
    if (!button)
        return false;
    // animateClick shows the press just as a mouse click would. Returning true stops Qt from
    // merely moving the focus.
    button->animateClick();
    return true;
}
