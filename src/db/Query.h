#pragma once

#include "DataSet.h"
#include "DbError.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Database;
class Transaction;
class WriteBatch;
struct QueryStatement;

// A SQL statement with :name parameters over the shared connection and
// transaction. A select opens as a data set whose rows are fetched as needed;
// posting and deleting rows runs the row statements given (insert, update,
// delete, refresh), whose parameters are named after the fields, with OLD_<name>
// for the value a field had before the edit.
class Query : public DataSet
{
    Q_OBJECT
public:
    Query(Database *db, Transaction *tr, QObject *parent = nullptr);
    ~Query() override;

    Database *database() const { return m_db; }
    Transaction *transaction() const { return m_tr; }

    void setSql(const QString &sql);
    void setSql(const QStringList &lines) { setSql(lines.join(QLatin1Char('\n'))); }
    QString sql() const { return m_sql; }

    // Parameters keep their values until set again or the text changes.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    QStringList paramNames() const;
    // The :name parameters of a statement, each once, in order of appearance.
    static QStringList paramNames(const QString &sql);

    // Runs a statement that returns no rows (or only its first row is wanted).
    void exec();
    // The rows the last exec changed, asked of the engine only when wanted (a
    // round trip to a server); known until the query runs another statement.
    int rowsAffected();

    void setInsertSql(const QString &s) { m_insertSql = s; }
    void setUpdateSql(const QString &s) { m_updateSql = s; }
    void setDeleteSql(const QString &s) { m_deleteSql = s; }
    void setRefreshSql(const QString &s) { m_refreshSql = s; }

    // The plain row statements of one table, its columns given key first: insert
    // of every column; update of every column (the key included) and delete, each
    // of the row that still has the key and the record version it was read with;
    // refresh of the row by its key. An update or delete that finds the row
    // changed or deleted by another connection since it was read writes nothing
    // and throws DbError::changedByOthers() or removedByOthers(); the row keeps
    // the state and the values it had. The select must bring the version column
    // along: "select " + columnsWithVersion(table) + " from " + table + ...
    void setRowStatements(const QString &table, const QStringList &columns);
    // Posts the row being edited as the next statement of a batch rather than
    // at once: its insert, which a key taken or held by another connection
    // meanwhile stops (WriteBatch::Check::NoConflict), or its update, which
    // stops the batch when the row changed or was deleted since it was read
    // (Check::OneRow, with the version guard). The row is not read back; it
    // is in Browse as after post().
    void postInto(WriteBatch &batch);
    // After the batch stopped at the step of an update posted into it: the
    // row changed or deleted by another connection, as the error to throw.
    DbError whyNotPosted();
    // "TABLE.*, TABLE.RDB$RECORD_VERSION": every column of a table and its version.
    static QString columnsWithVersion(const QString &table);
    static QString versionColumn() { return QStringLiteral("RDB$RECORD_VERSION"); }

    // A list read in pages, for a statement that lists at most a page of rows
    // after a given one: when a page ends full, next(q, last) sets the
    // parameters of the following page from the last row read and returns how
    // many rows that page holds at most (none: the list ends there), and the
    // statement runs again. Until the text changes.
    using NextPage = std::function<int(Query &q, const Row &last)>;
    void setPages(int firstPageRows, NextPage next);

    // Opens a select that returns no rows with its parameters as they stand,
    // as its caller knows (a period not yet given): the statement is prepared,
    // so its fields are known and a fault in its text is told now, but not
    // run, which spares a server a request.
    void openEmpty();

    bool canFetchMore() const override;

    // ":name" becomes "?" (or what rename gives for the upper-case name),
    // skipping quoted text and comments; names in order of appearance, one per
    // "?", upper case.
    static QString rewriteParams(const QString &sql, QStringList *names,
                                 const std::function<QString(const QString &name)> &rename = nullptr);

protected:
    void doOpen() override;
    void doClose() override;
    int doFetch(int count) override;
    void doPost(State state, Row &row, const Row &old) override;
    void doDelete(const Row &row) override;
    QVariant resolve(int column, const QVariant &held) const override;

private:
    void ensureConnected();
    void freeStatements();
    std::unique_ptr<QueryStatement> preparedStatement(const QString &sql);
    QVector<QVariant> prepareMain();  // prepared main statement; its parameter values in order
    QVector<QVariant> prepareSelect();  // prepareMain(), for a statement that returns rows
    void openCursor();                // of the main statement with the parameters as they are
    // Returns the rows changed when countRows, else 0.
    int run(QueryStatement &s, const QVector<QVariant> &values, Row *firstRow, bool countRows);
    void discard(QueryStatement &s);  // one of this query's statements, freed
    QueryStatement &rowStatement(const QString &sql);
    // Returns the rows changed when countRows, else 0.
    int runRowStatement(const QString &sql, const Row &row, const Row &old, Row *refreshInto, bool countRows);
    // A parameter of a row statement: the field of its name, OLD_<name> the value before the edit.
    QVariant rowValue(const QString &name, const Row &row, const Row &old) const;
    // After a guarded update or delete touched no row: why, as the error to throw.
    DbError changedOrRemoved(const Row &old);

    Database *m_db;
    Transaction *m_tr;
    QString m_sql;
    QHash<QString, QVariant> m_params;
    QString m_insertSql, m_updateSql, m_deleteSql, m_refreshSql;
    bool m_run = true;  // open() runs the statement; openEmpty() only prepares it
    bool m_versionGuard = false;  // the update and delete check the record version
    WriteBatch *m_postInto = nullptr;  // where post() puts its statement, while postInto() runs
    Row m_postedOld;
    std::unique_ptr<QueryStatement> m_main;
    std::map<QString, std::unique_ptr<QueryStatement>> m_rowStatements;
    std::optional<int> m_rowsAffected;  // unknown until asked after an exec
    int m_firstPageRows = 0;
    int m_pageRows = 0;  // the most rows the page being read holds
    int m_pageRead = 0;  // rows read of it
    NextPage m_nextPage;
    Row m_lastRead;
};
