#pragma once

#include "KitSituation.h"
#include "MemoryTable.h"
#include "Query.h"
#include "Report.h"

class Database;
class Transaction;

// The statement of one kit: the kit and its seller, what she holds now (each
// piece with its code, description, quantity, price and value) and every
// settlement, newest first, with the pieces supplied, returned and sold, the
// value sold, the commission and the net, each part with its totals.
// Settlements of one kit on one day make one line: nothing but the day ties a
// settled supply to its sale.
class KitStatement
{
public:
    KitStatement(Database *db, Transaction *tr);

    // Reads the kit and gets the report ready to lay out. Throws DbError, also
    // for a kit that does not exist.
    Report &open(const QVariant &kit);
    // The name the preview, the printer job and the PDF offered take.
    QString title() const;

    KitSituation situacao;  // the kit's own line: name, seller, supply
    Query QConsulta;
    MemoryTable RMDExtrato;  // holdings (SECAO 1), then settlements (SECAO 2)
    Report ppRLExtrato;

private:
    void setUpTable();
    void layOut();
    void appendSection(int section, const QString &sql, const QVariant &kit, const QString &none);
    void describeKit(const QVariant &kit);
};
