#pragma once

#include "Database.h"
#include "DatabaseLocation.h"

#include <QString>
#include <QVariant>
#include <memory>

class ServiceSession;

// How the program reaches a database: where it is, and the user, password and
// time limit the program's own connection uses. Copies and restores take them
// from that connection, and reach other files (a test restore, a restored
// database) the same way.
struct DatabaseAccess
{
    QString connection;
    QString user;
    QString password;
    int timeout = Database::defaultTimeout;

    static DatabaseAccess of(const Database &db);
    DatabaseAccess at(const QString &otherConnection) const;
    DatabaseLocation location() const { return DatabaseLocation(connection); }

    // Throws BackupError (InUse when another program has the file open here).
    std::unique_ptr<Database> open() const;
    // The first value of a one-row query, on a connection of its own.
    QVariant scalar(const QString &sql) const;
    // The services manager of the side that holds the database.
    std::unique_ptr<ServiceSession> services() const;
};
