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

    // The same restore and proof of a copy, made by the program in a process
    // of its own ("--check-copy") into a new database in a file here: a
    // damaged copy can bring down the engine that restores it, and it then
    // takes that process alone with it. Returns the new database's row counts,
    // as that process counted them; the database stays. Throws BackupError as restore() does (NotACopy when the
    // process died), the new file gone.
    static RowCounts restoreApart(const QString &copy, const DatabaseAccess &target, JobControl &control, int from, int to);
    // The program that restores apart: this one, or the one $LUMAREL_PROGRAM
    // names (a test's executable is not the program).
    static QString program();
    // How a check made apart tells its progress on standard output, a line at
    // a time; its rows follow there, as RowCounts::lines() writes them.
    static QString progressLine(int percent, const QString &step);
    // What is said of a copy whose restore brought the engine down.
    static QString crashedOn(const QString &copy);
    // Its exit code when the file is no sound copy; any other but 0 is a failure.
    static constexpr int kNotACopyExit = 4;

    // Deletes a database the program made, if it can be reached; a file here
    // goes even when it cannot.
    static void remove(const DatabaseAccess &target);
};
