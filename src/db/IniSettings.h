#pragma once

#include <QString>

// Read-only access to config.ini. A missing file, section or key gives the
// default; so does a config.ini that is not a regular file.
namespace IniSettings {

QString value(const QString &section, const QString &key, const QString &defaultValue = QString());
// A whole number of at least `smallest`; the default otherwise.
int number(const QString &section, const QString &key, int defaultValue, int smallest);
inline QString printerPort() { return value(QStringLiteral("config"), QStringLiteral("impressora")); }
// Seconds a database server has to answer the connection and each request, key
// "tempolimite"; Database::defaultTimeout unless a positive whole number is given.
int serverTimeout();

// The database's user and password, section "banco", keys "usuario" and "senha":
// each one missing or empty is the program's own (Paths::databaseUser/Password).
QString databaseUser();
QString databasePassword();

// Why config.ini must not stay as it is, or empty: a file that holds a password
// ([banco] or [email] "senha") and that other users of this computer can read.
QString exposedPasswordWarning();

}  // namespace IniSettings
