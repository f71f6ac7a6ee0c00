#pragma once

#include <QObject>

class QAbstractButton;
class QKeySequence;
class QWidget;

// Alt and a letter presses the button whose caption marks that letter. When
// several enabled buttons of a window mark the same letter, Qt only moves the
// focus among them and presses none. Watching the whole application, this
// gives such a clash to the button of the window's button panel (the frame
// named "PBotoes"): Alt+C cancels an entry beside "&Capturar foto", which
// stays reachable by mouse and Tab. A letter only one enabled button marks
// keeps going to that button.
class ButtonPanelMnemonics : public QObject
{
    Q_OBJECT
public:
    static void install();

    static bool onButtonPanel(const QWidget *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    static QAbstractButton *panelButton(QWidget *window, const QKeySequence &key);
};
