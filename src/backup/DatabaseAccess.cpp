/*
 * Builds the connection details that jobs carry around and turns them into open connections,
 * one-value queries and services sessions. of() takes the details from an existing connection, and
 * at() points a copy of them at another file, so open(), scalar() and services() reach any file
 * with the same user, password and time limit.
 */
#include "DatabaseAccess.h"

#include "BackupError.h"
#include "Query.h"
#include "ServiceSession.h"
#include "Transaction.h"

namespace {

constexpr long isc_instance_conflict = 335545107;

}  // namespace

DatabaseAccess DatabaseAccess::of(const Database &db)
{
    return DatabaseAccess{db.connectionString(), db.user(), db.password(), db.timeout()};
}

DatabaseAccess DatabaseAccess::at(const QString &otherConnection) const
{
    DatabaseAccess other = *this;
    other.connection = otherConnection;
    return other;
}

std::unique_ptr<Database> DatabaseAccess::open() const
{
    auto db = std::make_unique<Database>();
    db->setConnectionString(connection);
    db->setCredentials(user, password);
    db->setTimeout(timeout);
    try {
        db->open();
    } catch (const DbError &e) {
        // Every open failure becomes a BackupError that keeps the engine's message: the conflict
        // code gives InUse, and any other code gives Failed.
        throw BackupError(e.hasCode(isc_instance_conflict) ? BackupError::Kind::InUse : BackupError::Kind::Failed, e.message());
    }
    return db;
}

QVariant DatabaseAccess::scalar(const QString &sql) const
{
    const auto db = open();
    Transaction tr(db.get());
    Query q(db.get(), &tr);
    q.setSql(sql);
    q.open();
    q.fetchAll();
    const QVariant value = q.rowCount() > 0 ? q.value(0, 0) : QVariant();
    q.close();
    tr.commit();
    db->close();
    return value;
}

std::unique_ptr<ServiceSession> DatabaseAccess::services() const
{
    return std::make_unique<ServiceSession>(location().serviceManager(), user, password, timeout);
}
