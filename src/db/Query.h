#pragma once

#include "DataSet.h"

#include <QStringList>
#include <memory>

class Database;
class Transaction;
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

    // Runs a statement that returns no rows (or only its first row is wanted).
    void exec();
    int rowsAffected() const { return m_rowsAffected; }

    void setInsertSql(const QString &s) { m_insertSql = s; }
    void setUpdateSql(const QString &s) { m_updateSql = s; }
    void setDeleteSql(const QString &s) { m_deleteSql = s; }
    void setRefreshSql(const QString &s) { m_refreshSql = s; }

    bool canFetchMore() const override;

    // ":name" becomes "?", skipping quoted text and comments; names in order of
    // appearance, one per "?", upper case.
    static QString rewriteParams(const QString &sql, QStringList *names);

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
    QVector<QVariant> prepareMain();  // prepared main statement; its parameter values in order
    int run(QueryStatement &s, const QVector<QVariant> &values, Row *firstRow);
    QueryStatement &rowStatement(const QString &sql);
    void runRowStatement(const QString &sql, const Row &row, const Row &old, Row *refreshInto);

    Database *m_db;
    Transaction *m_tr;
    QString m_sql;
    QHash<QString, QVariant> m_params;
    QString m_insertSql, m_updateSql, m_deleteSql, m_refreshSql;
    std::unique_ptr<QueryStatement> m_main;
    QHash<QString, std::shared_ptr<QueryStatement>> m_rowStatements;  // prepared once per connection
    int m_rowsAffected = 0;
};
