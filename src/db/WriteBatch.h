#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <map>
#include <memory>
#include <optional>

class Database;
class Query;
class Transaction;

// Statements that write together in the transaction, each with its values.
// Through a server they travel as EXECUTE BLOCKs, each holding the statements
// that fit in about 64 KB of text and 60 KB of values, so that a save costs a
// round trip per block rather than one per row. Rows of one statement in a
// row whose values are all numbers (whole, or doubles of up to six decimal
// places) travel packed as text that a loop of the block reads back exactly:
// about a thousand item rows to a block. On the embedded engine, where
// a call costs microseconds and compiling a block costs more than it saves,
// each runs as a statement of its own, prepared once per attachment. Either way the values go
// as parameters, never into the text, and the statements run in order.
//
// In a block a value is declared with the type it has here (an int as
// INTEGER, a double as DOUBLE PRECISION, a date-time as TIMESTAMP, a string
// as VARCHAR): give each parameter a value of its column's type. A null goes
// as NULL.
class WriteBatch
{
public:
    enum class Check {
        None,
        OneRow,      // the statement changes exactly one row
        NoConflict,  // its row's key is not taken nor held by another transaction
        Holds,       // the text is a search condition, true at that point
    };

    WriteBatch(Database *db, Transaction *tr);
    ~WriteBatch();
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

    // Adds a statement whose :name parameters take the values given under the
    // same names (any case; a name left out is null). Returns its step, the
    // first being 0.
    int add(const QString &sql, const QVariantHash &values = {}, Check check = Check::None);
    int size() const { return int(m_steps.size()); }

    // Runs every statement added, in order, in the transaction, and empties
    // the batch. A check that fails stops the batch there and its step is
    // returned: nothing after it runs; what ran before it stays, and so does
    // the statement checked, but for one stopped by a conflict, which wrote
    // nothing (for the caller to roll back, or to build on when the first
    // step stopped); nothing is returned when every check held. An error of the engine is
    // thrown as the statement's own (DbError): nothing after it runs, and
    // what ran before it may be undone with it (the rest of its block), so
    // the caller rolls back.
    // With a patience, for a batch whose first step takes a row (NoConflict)
    // that another desktop's save may hold for a moment: while that step stops
    // it, having written nothing, the whole batch runs again every 50 ms, the
    // windows still painted, until the patience runs out.
    std::optional<int> run(QDeadlineTimer patience = QDeadlineTimer(0));

private:
    struct Statement
    {
        QString sql;
        Check check;
        QStringList names;  // its parameters, each once, in order of appearance
    };
    struct Step
    {
        int statement;
        QVector<QVariant> values;  // by the statement's names
    };
    class Block;

    std::optional<int> runEach();
    std::optional<int> runBlocks();
    using Prepared = std::map<QString, std::unique_ptr<Query>>;  // by text
    // One query per text for this run; its statement comes from those the
    // database keeps, and goes back to them.
    Query &prepared(const Statement &s, Prepared &queries);

    Database *m_db;
    Transaction *m_tr;
    QVector<Statement> m_statements;
    QHash<QString, int> m_statementIndex;  // by check and text
    QVector<Step> m_steps;
};
