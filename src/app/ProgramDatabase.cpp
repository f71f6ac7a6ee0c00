#include "ProgramDatabase.h"

#include "Database.h"
#include "IniSettings.h"
#include "Paths.h"

namespace ProgramDatabase {

void configure(Database &db)
{
    db.setConnectionString(Paths::connectionString());
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    db.setTimeout(IniSettings::serverTimeout());
}

}  // namespace ProgramDatabase
