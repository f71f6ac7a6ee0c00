#pragma once

#include "Database.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QList>
#include <QVariant>
#include <memory>

// A fresh database with the schema for one test: a copy of a template file made
// once per test process. A test registered to run through the server
// (LUMAREL_TEST_VIA_SERVER) reaches the copy through the Firebird server that
// scripts/test starts on LUMAREL_TEST_SERVER_PORT instead of the embedded engine.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    // "localhost/<port>" when this run goes through the test server, else empty.
    static QString server();
    // The test was registered for the server but no server runs (ctest by hand).
    static bool serverWanted();
    // Who the tests connect as: the shop's own user of the test server, who owns
    // the template and is no administrator there (LUMAREL_TEST_SERVER_USER and
    // LUMAREL_TEST_SERVER_PASSWORD, from scripts/test), else the program's own.
    static QString user();
    static QString password();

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
    QList<QVariantList> rowsFromOtherConnection(const QString &sql) const;
    // Another desktop's work: the statements run and are committed on a second attachment.
    void executeFromOtherConnection(const QStringList &statements) const;
    std::unique_ptr<Database> openOtherConnection() const;

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Transaction> m_tr;
};
