#pragma once

#include <QString>

// Where the program's data lives. The folder that stands for the business's
// data folder is $QUILMARK_DIR, else ~/.local/share/quilmark; it holds the
// database LUMAREL.FDB and config.ini. $QUILMARK_DATABASE, when set, is the
// whole connection string instead (a shared server: "host:/path/LUMAREL.FDB").
namespace Paths {

QString dataDir();
QString databaseFile();
QString connectionString();
QString configFile();
// config.ini as the user finds it in a message: under the home folder from "~".
QString configFileShown();

// The program's own user and password, for a config.ini that names none
// (IniSettings::databaseUser and databasePassword).
inline QString databaseUser() { return QStringLiteral("SYSDBA"); }
inline QString databasePassword() { return QStringLiteral("dudidozur"); }

// Embedded Firebird keeps lock files in a folder that must be writable by this
// user: points FIREBIRD_LOCK at a folder of the user's own when it is not set.
void prepareFirebirdEnvironment();

}  // namespace Paths
