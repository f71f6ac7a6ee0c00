#pragma once

#include <QString>
#include <QStringList>

// The nine tables of the business, their keys, relations and indexes.
namespace Schema {

QStringList statements();

// Creates the database file (dialect 1, UTF8) and its tables; refuses an
// existing file. Throws DbError.
void createDatabase(const QString &connection, const QString &user, const QString &password);

}  // namespace Schema
