#pragma once

#include <QString>

class Query;
class WriteBatch;

// The rules of the movements that the database keeps to the commit, whatever
// the timing of the desktops that write at once: each runs in the transaction
// of the write it guards.
namespace MovementGuards {

// What a desktop is told when the kit has an open supply already.
inline const QString kAberto = QStringLiteral("ATENÇÃO, não pode ser feito novo abastecimento enquanto não realizar a baixo do anterior!");

// Whether the kit has an open supply, as committed now.
bool hasOpenSupply(Query &q, int kit);

// A kit has at most one open supply. Ahead of a new supply's statements in
// its batch: the kit's row of TRAVA_KIT written, which the transaction holds
// to the commit, then no open supply of the kit, checked. A desktop saving a
// supply for the same kit meanwhile is held off by that row until this one
// commits or rolls back, and then finds this one's supply. Refused with
// kAberto (HeaderItems::Guard).
void oneOpenSupply(WriteBatch &batch, int kit);

}  // namespace MovementGuards
