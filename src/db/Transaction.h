#pragma once

#include <QObject>

namespace Firebird { class ITransaction; }
class Database;

// The shared transaction: read committed, record version, no wait, write. It
// starts on demand; commit and rollback first close every query opened on it.
class Transaction : public QObject
{
    Q_OBJECT
public:
    explicit Transaction(Database *db, QObject *parent = nullptr);
    ~Transaction() override;  // commits when still active (program end)

    Database *database() const { return m_db; }
    bool isActive() const { return m_handle != nullptr; }
    void start();    // no-op when active
    void commit();   // no-op when inactive
    void rollback(); // no-op when inactive

    Firebird::ITransaction *handle();  // starts the transaction when needed

signals:
    void aboutToEnd();  // queries close themselves

private:
    friend class Database;
    void detachFromDatabase();
    void drop();  // the connection was cut: the handle goes, the queries stay
    Database *m_db;
    Firebird::ITransaction *m_handle = nullptr;
};
