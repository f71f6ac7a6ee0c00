#pragma once

#include <QString>
#include <QVariant>

class Database;
class QWidget;
class Transaction;

// What the situation window and the settlement window offer for the kit they
// show: its statement, and its summary copied to paste into a message.
namespace KitActions {

// The kit's statement in the preview. No kit: the user is asked to choose one;
// a failure is said.
void showStatement(QWidget *window, Database *db, Transaction *tr, const QVariant &kit);

// The summary on the clipboard, and the user shown what was copied; no
// summary (no kit chosen): the user is asked to choose one.
void copySummary(QWidget *window, const QString &summary);
// The same for a kit read now.
void copySummary(QWidget *window, Database *db, Transaction *tr, const QVariant &kit);

}  // namespace KitActions
