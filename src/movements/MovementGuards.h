#pragma once

#include <QString>

class Database;
class Query;
class Transaction;

// The rules of the movements that the database keeps to the commit, whatever
// the timing of the desktops that write at once: each runs in the transaction
// of the write it guards.
namespace MovementGuards {

// What a desktop is told when the kit has an open supply already.
inline const QString kAberto = QStringLiteral("ATENÇÃO, não pode ser feito novo abastecimento enquanto não realizar a baixo do anterior!");

// Whether the kit has an open supply, as committed now.
bool hasOpenSupply(Query &q, int kit);

// A kit has at most one open supply. Before a new supply is written, the
// kit's row of TRAVA_KIT is written in the same transaction, which holds it
// to the commit; then the kit's open supplies are looked for, both in one
// request. A desktop saving a supply for the same kit meanwhile is held off
// by that row until this one commits or rolls back, and then finds this
// one's supply. Throws DbError::refused (kAberto) when the kit has an open
// supply, or when another desktop holds the row for longer than a moment
// while it saves one.
void oneOpenSupply(Database *db, Transaction *tr, int kit);

}  // namespace MovementGuards
