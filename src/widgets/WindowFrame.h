#pragma once

#include <QStyle>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The frame the business's working windows share: a raised title panel across
// the top and a panel of large captioned buttons across the bottom.
namespace WindowFrame {

// "Courier New" 16 bold, centred, 49 pixels high.
QLabel *titlePanel(QWidget *window, const QString &text);

// The panel with its layout; buttons are added left to right.
QFrame *buttonPanel(QWidget *window);

// A 98 × 41 button with a picture and a caption.
QPushButton *addButton(QFrame *panel, const QString &name, const QString &caption, QStyle::StandardPixmap icon);

// A caption above a control (its buddy), as one piece for a window's layout.
QWidget *captioned(QWidget *parent, const QString &caption, QWidget *control);

// "&Novo", "&Altera", "&Exclui", "&Salva", "&Cancela" and "Sai&r", the panel's
// buttons of every window that enters rows.
struct EntryButtons
{
    QPushButton *novo, *altera, *exclui, *salva, *cancela, *sair;
};
EntryButtons addEntryButtons(QFrame *panel);

// Enter presses the button that has the focus (a push or tool button) and
// never another one: the dialog has no default button, which Enter in a list
// would press by a slip, and which would look focused. The focused control
// shows its focus ring from the start.
void enterPressesFocusedButton(QDialog *dialog);

// The keys of a window where work is entered: Enter as above, and Escape no
// longer closes it (the entry would be lost).
void guardEntryKeys(QDialog *dialog);

}  // namespace WindowFrame
