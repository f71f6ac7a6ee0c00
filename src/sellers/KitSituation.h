#pragma once

#include "Query.h"
#include "Report.h"


class Database;
class Transaction;

// What each seller holds and since when: every kit with the date of its open
// supply and the days since, the pieces still out with their value at the
// supplied price and at the products' cost, and its last settlement, oldest
// supply first; kits without an open supply follow by name. A kit whose supply
// has been out longer than the term is overdue: marked "ATRASADA" on screen and
// on paper, never by colour alone. A kit with two open supplies counts the
// pieces of both since the older one.
class KitSituation
{
public:
    static constexpr int kDefaultTerm = 30;
    static const QString kOverdue;  // "ATRASADA"
    static const QString kOnTime;   // "EM DIA"

    // [maletas] prazo= of config.ini: kDefaultTerm unless a positive whole number.
    static int configuredTerm();

    KitSituation(Database *db, Transaction *tr);

    int term() const { return m_term; }

    // Every kit, or the one kit. Throw DbError.
    void open();
    void openKit(const QVariant &kit);

    // The current row as a short plain text for a message to the seller: kit,
    // seller, supply date with the days since, pieces and their value.
    QString summary() const;

    // The list on paper, with its totals; after open().
    Report &report() { return ppRLSituacao; }
    QString title() const;

    Query QSituacao;
    Report ppRLSituacao;

private:
    void setUpQuery();
    void layOut();
    void openWith(const QString &filter, const QVariant &kit);

    const int m_term;
};
