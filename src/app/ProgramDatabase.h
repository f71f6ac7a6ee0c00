#pragma once

class Database;

// The program's connection as the settings make it: where the database is,
// with which user and password, and how long a server has to answer. The main
// window's connection and the command line's copies and restores are the same.
namespace ProgramDatabase {

void configure(Database &db);

}
