/*
 * Builds the parts the movement windows share and words their database failures. A window first
 * gets its flags, font and fixed size, then the frame whose body holds its own controls; the item
 * row, quantity box and picture buttons are made here. After a failed write, rollback, falha and
 * naoExcluiu decide what the user sees. desfecho turns a SaveMark outcome into the Portuguese
 * message for a commit that lost its answer.
 */
#include "MovementWidgets.h"

#include "DbError.h"
#include "MessageBoxes.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "Transaction.h"
#include "WindowFrame.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace MovementWidgets {

void setUpWindow(QDialog *window, QSize client)
{
    // CustomizeWindowHint makes the listed hints the only title-bar controls; with no maximise
    // hint and a fixed size, the window cannot be enlarged.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setFont(QFont(QStringLiteral("Tahoma"), 8));
    window->setFixedSize(client);
    WindowFrame::guardEntryKeys(window);
}

Frame frame(QDialog *window, const QString &title)
{
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Zero margins and spacing make the three panels touch, and stretch 1 gives the body all the
    // height that the title and button panels leave.
    Frame f{WindowFrame::titlePanel(window, title), new QWidget(window), WindowFrame::buttonPanel(window)};
    layout->addWidget(f.title);
    layout->addWidget(f.body, 1);
    layout->addWidget(f.panel);
    return f;
}

QHBoxLayout *itemRow(QWidget *body, ProductPicker *picker, NumericBox *quantity, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    // Each widget is aligned to the bottom so the captioned quantity box and the buttons line up
    // with the picker's lower edge; the stretch keeps them packed to the left.
    row->addWidget(picker, 0, Qt::AlignBottom);
    row->addWidget(WindowFrame::captioned(body, QStringLiteral("Qtde"), quantity), 0, Qt::AlignBottom);
    for (QPushButton *b : buttons)
        row->addWidget(b, 0, Qt::AlignBottom);
    row->addStretch();
    return row;
}

// Each query is tried on its own, so a failure in one is reported and the lists after it still
// open.
void reabre(QWidget *window, const QList<Query *> &lists)
{
    for (Query *q : lists) {
        try {
            q->close();
            q->open();
        } catch (const DbError &e) {
            MessageBoxes::unreachable(window, *q->database(), e);
        }
    }
}

void falha(QWidget *window, Database *db, const DbError &e)
{
    // A refusal is information. Otherwise unreachable is asked first, and the plain error box
    // appears only when it returns false.
    if (e.isRefused())
        MessageBoxes::information(window, e.message());
    else if (!MessageBoxes::unreachable(window, *db, e))
        MessageBoxes::error(window, e.message());
}

Query *query(Database *db, Transaction *tr, QObject *parent, const QString &name, const QString &sql)
{
    auto *q = new Query(db, tr, parent);
    q->setObjectName(name);
    if (!sql.isEmpty())
        q->setSql(sql);
    return q;
}

NumericBox *quantityBox(QWidget *parent)
{
    auto *box = new NumericBox(parent);
    box->setObjectName(QStringLiteral("CEQtde"));
    box->setWholeNumbers(true);
    box->setRange(1, 999999);
    box->setDisplayFormat(QStringLiteral(",0;-,0"));
    box->setValue(1);
    box->refuseAboveMaximum(QStringLiteral("Qtde"));
    box->setFixedWidth(70);
    return box;
}

QPushButton *itemButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &toolTip)
{
    auto *button = new QPushButton(parent->style()->standardIcon(icon), QString(), parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setFixedSize(32, 26);
    return button;
}

void tabOrder(const QList<QWidget *> &chain)
{
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QString naoExcluiu(const DbError &e)
{
    // Only a concurrent change or removal keeps its own text; any other error is worded as a
    // linked record.
    if (e.isChangedByOthers() || e.isRemovedByOthers())
        return e.message();
    return QStringLiteral("Não Excluiu, pode estar vinculado a outro cadastro.");
}

void rollback(Transaction *tr)
{
    try {
        tr->rollback();
    } catch (const DbError &) {
    }
}

QString desfecho(const SaveMark::Outcome &outcome)
{
    struct Words
    {
        QString what;    // the movement, with its article
        QString saved;   // "gravada" or "gravado"
        QString code;    // how its code is said
    };
    // The table named in the outcome picks the wording: ABASTECER a supply, SAIDA a settlement,
    // and any other a purchase. For example, SAIDA with code 12 gives "saída de código 12".
    const Words words = outcome.what == QLatin1String("ABASTECER")
                            ? Words{QStringLiteral("o abastecimento"), QStringLiteral("gravado"), QStringLiteral("com o código %1")}
                        : outcome.what == QLatin1String("SAIDA")
                            ? Words{QStringLiteral("a baixa"), QStringLiteral("gravada"), QStringLiteral("saída de código %1")}
                            : Words{QStringLiteral("a compra"), QStringLiteral("gravada"), QStringLiteral("com o código %1")};
    // Stored names the code and NotStored does not; Unknown leaves the switch for the message
    // after it.
    switch (outcome.state) {
    case SaveMark::Outcome::State::Stored:
        return QStringLiteral("A conexão com o servidor caiu durante a gravação; ao reconectar, o programa conferiu que %1 foi %2, %3.")
            .arg(words.what, words.saved, words.code.arg(outcome.code));
    case SaveMark::Outcome::State::NotStored:
        return QStringLiteral("A conexão com o servidor caiu durante a gravação; ao reconectar, o programa conferiu que %1 não foi %2.")
            .arg(words.what, words.saved);
    case SaveMark::Outcome::State::Unknown:
        break;
    }
    return QStringLiteral("A conexão com o servidor caiu durante a gravação, e ainda não se sabe se %1 foi %2. O programa confere "
                          "quando o servidor voltar a responder, antes de gravar qualquer outra coisa.")
        .arg(words.what, words.saved);
}

}  // namespace MovementWidgets
