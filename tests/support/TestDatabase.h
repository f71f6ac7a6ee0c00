#pragma once

#include "Database.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A fresh database with the schema for one test: a copy of a template file made
// once per test process. With LUMAREL_TEST_SERVER set ("localhost/3051") the
// copy is reached through that Firebird server instead of the embedded engine.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    QString file() const { return m_file; }
    QString connectionString() const;

    // The program's one connection and transaction.
    Database &db() { return *m_db; }
    Transaction &tr() { return *m_tr; }

    // Runs statements on the program's connection and commits (test fixtures).
    void execute(const QStringList &statements);
    void execute(const QString &statement) { execute(QStringList{statement}); }

    // What another connection sees: committed data only.
    QVariant scalarFromOtherConnection(const QString &sql) const;
    std::unique_ptr<Database> openOtherConnection() const;

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Transaction> m_tr;
};
