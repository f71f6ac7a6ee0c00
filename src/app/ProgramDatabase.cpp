/*
 * Applies the settings to a Database: connection string from Paths, user, password and server
 * timeout from IniSettings.
 */
#include "ProgramDatabase.h"

#include "Database.h"
#include "IniSettings.h"
#include "Paths.h"

namespace ProgramDatabase {

void configure(Database &db)
{
    db.setConnectionString(Paths::connectionString());
    db.setCredentials(IniSettings::databaseUser(), IniSettings::databasePassword());
    db.setTimeout(IniSettings::serverTimeout());
}

}  // namespace ProgramDatabase
