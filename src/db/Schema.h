#pragma once

#include <QString>
#include <QStringList>

class Database;

// The nine tables of the business, their keys, relations and indexes; the word
// index of the product descriptions (ProductWordIndex); and the program's own
// tables beside them: the marks of the saves (SaveMark), the kits' locks and
// the sellers' commission.
namespace Schema {

QStringList statements();

// The nine tables in an empty database, as the business's first version had them.
void createTables(Database &db);

// Creates the database file (dialect 1, UTF8) with its tables and the word
// index of the product descriptions; refuses an existing file. Throws DbError.
void createDatabase(const QString &connection, const QString &user, const QString &password);

// Whether an existing database has all a database of this version has: one
// request. With Statistics::Counted, the same request has the statistics
// counted as countStatistics() does.
enum class Statistics { Kept, Counted };
bool isCurrent(Database &db, Statistics statistics = Statistics::Kept);
// Has the engine count anew what each index holds (but the word index's
// lists), so that it plans statements for the rows there now. An index the
// user may not alter (another owner's database) keeps its statistics. Throws DbError.
void countStatistics(Database &db);
// Whether bringing it up to this version is long work (the word index to build).
bool upgradeTakesLong(Database &db);
// Brings an existing database up to this version (the program's own tables,
// their references and the word index of the product descriptions, made when
// missing). Throws DbError; what was done stays, and a later call finishes the
// work.
void upgrade(Database &db);

}  // namespace Schema
