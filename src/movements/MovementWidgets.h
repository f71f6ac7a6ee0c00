#pragma once

#include "SaveMark.h"

#include <QList>
#include <QSize>
#include <QStringList>
#include <QString>
#include <QStyle>

class Database;
class DbError;
class NumericBox;
class ProductPicker;
class QFrame;
class QHBoxLayout;
class QLabel;
class QDialog;
class QObject;
class QPushButton;
class QWidget;
class Query;
class Transaction;

// Pieces the purchase, supply and settlement windows are built of alike.
namespace MovementWidgets {

// A price on screen in the Brazilian currency format.
inline const QString kCurrencyFormat = QStringLiteral("R$ #,0.00;-R$ #,0.00");

// A fixed-size dialog of this client size, centred, with the minimise button
// but no maximise button, in Tahoma 8, that Escape does not close.
void setUpWindow(QDialog *window, QSize client);

// The frame of a movement window: the title panel over the body, where the
// window puts its own controls, and the button panel under it.
struct Frame
{
    QLabel *title;
    QWidget *body;
    QFrame *panel;
};
Frame frame(QDialog *window, const QString &title);

// The row where an item is picked: code and product, the quantity, the buttons.
QHBoxLayout *itemRow(QWidget *body, ProductPicker *picker, NumericBox *quantity, const QList<QPushButton *> &buttons);

// Closes and opens each list; one that cannot be opened stays empty, and a
// database out of reach is said once.
void reabre(QWidget *window, const QList<Query *> &lists);

// The message of a failed action: the database out of reach is said once, a
// rule of the business that refused it as information, any other error by
// its own text.
void falha(QWidget *window, Database *db, const DbError &e);

Query *query(Database *db, Transaction *tr, QObject *parent, const QString &name, const QString &sql);

// "Qtde": whole numbers from 1, shown ",0;-,0", starting at 1; more than
// 999,999 is refused with that bound named.
NumericBox *quantityBox(QWidget *parent);

// A picture button without caption beside the item fields.
QPushButton *itemButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &toolTip);

void tabOrder(const QList<QWidget *> &chain);

// Why a confirmed delete did not happen: the row changed or removed by another
// desktop, or else, as the business has always been told, a reference.
QString naoExcluiu(const DbError &e);

// A rollback after a failure; a connection that is gone has undone the work itself.
void rollback(Transaction *tr);

// What the user is told of a purchase, supply or settlement whose commit lost
// its answer with the connection: stored (and its code), not stored, or not
// known yet.
QString desfecho(const SaveMark::Outcome &outcome);

}  // namespace MovementWidgets
