#pragma once

#include "RowCounts.h"

#include <QString>

class JobControl;
struct DatabaseAccess;

// A copy proven by restoring it: the copy is restored into a new database,
// which the engine must find sound, and which must hold, table by table, the
// rows the copy carries (and those the backup reported writing, when known).
class RestoreCheck
{
public:
    // Restores the copy (a file here) into the new database `target` (on the
    // side its connection names) and checks it; returns its row counts. Any
    // failure deletes the new database and throws BackupError. Reports
    // progress from `from` to `to` percent.
    static RowCounts restore(const QString &copy, const DatabaseAccess &target, const RowCounts &written, JobControl &control,
                             int from, int to);

    // Deletes a database the program made, if it can be reached; a file here
    // goes even when it cannot.
    static void remove(const DatabaseAccess &target);
};
