#include "WindowFrame.h"

#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// Keys that reach the dialog itself, unhandled by the control with the focus.
class EntryKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // A shown dialog makes its first button the default one; it has no
            // default here, and must not look as if it had.
            QMetaObject::invokeMethod(this, [dialog = static_cast<QWidget *>(watched)] {
                const auto buttons = dialog->findChildren<QPushButton *>();
                for (QPushButton *b : buttons) {
                    if (b->isDefault() && !b->hasFocus())
                        b->setDefault(false);
                }
            }, Qt::QueuedConnection);
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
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
    button->setAutoDefault(true);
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

void WindowFrame::guardEntryKeys(QDialog *dialog) { dialog->installEventFilter(new EntryKeys(dialog)); }
