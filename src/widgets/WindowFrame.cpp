#include "WindowFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Keys that reach the dialog itself, unhandled by the control with the focus.
class EntryKeys : public QObject
{
public:
    EntryKeys(QObject *parent, bool keepOpen) : QObject(parent), m_keepOpen(keepOpen) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show) {
            // The focus ring shows from the start: these windows are worked
            // from the keyboard, where the focus moves by Enter as much as by Tab.
            dialog->setAttribute(Qt::WA_KeyboardFocusChange);
            // A shown dialog makes its first button the default one; no button is
            // the default here, nor looks it, nor becomes it by taking the focus.
            QMetaObject::invokeMethod(this, [dialog] {
                const auto buttons = dialog->findChildren<QPushButton *>();
                for (QPushButton *b : buttons) {
                    b->setAutoDefault(false);
                    b->setDefault(false);
                }
            }, Qt::QueuedConnection);
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter presses the button with the focus, and only that one.
            auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            if (button && button->window() == dialog && button->isEnabled()
                && (qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
                button->click();
            return true;
        }
        return m_keepOpen && key == Qt::Key_Escape;
    }

private:
    bool m_keepOpen;
};

}  // namespace

namespace WindowFrame {

QLabel *titlePanel(QWidget *window, const QString &text)
{
    auto *title = new QLabel(text, window);
    title->setObjectName(QStringLiteral("PTitulo"));
    title->setFixedHeight(49);
    title->setAlignment(Qt::AlignCenter);
    title->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QFont font(QStringLiteral("Courier New"), 16);
    font.setBold(true);
    title->setFont(font);
    return title;
}

QFrame *buttonPanel(QWidget *window)
{
    auto *panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("PBotoes"));
    panel->setFixedHeight(60);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 9, 8, 9);
    layout->addStretch();
    return panel;
}

QPushButton *addButton(QFrame *panel, const QString &name, const QString &caption, QStyle::StandardPixmap icon)
{
    auto *button = new QPushButton(panel->style()->standardIcon(icon), caption, panel);
    button->setObjectName(name);
    button->setFixedSize(98, 41);
    auto *layout = static_cast<QBoxLayout *>(panel->layout());
    layout->insertWidget(layout->count() - 1, button);  // before the closing stretch
    return button;
}

EntryButtons addEntryButtons(QFrame *panel)
{
    return {addButton(panel, QStringLiteral("BBNovo"), QStringLiteral("&Novo"), QStyle::SP_FileIcon),
            addButton(panel, QStringLiteral("BBAltera"), QStringLiteral("&Altera"), QStyle::SP_FileDialogDetailedView),
            addButton(panel, QStringLiteral("BBExclui"), QStringLiteral("&Exclui"), QStyle::SP_TrashIcon),
            addButton(panel, QStringLiteral("bbSalva"), QStringLiteral("&Salva"), QStyle::SP_DialogSaveButton),
            addButton(panel, QStringLiteral("bbCancela"), QStringLiteral("&Cancela"), QStyle::SP_DialogCancelButton),
            addButton(panel, QStringLiteral("bbSair"), QStringLiteral("Sai&r"), QStyle::SP_DialogCloseButton)};
}

QWidget *captioned(QWidget *parent, const QString &caption, QWidget *control)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto *label = new QLabel(caption, box);
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
    return box;
}

}  // namespace WindowFrame

void WindowFrame::enterPressesFocusedButton(QDialog *dialog) { dialog->installEventFilter(new EntryKeys(dialog, false)); }

void WindowFrame::guardEntryKeys(QDialog *dialog) { dialog->installEventFilter(new EntryKeys(dialog, true)); }
