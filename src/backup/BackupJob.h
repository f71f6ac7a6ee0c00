#pragma once

#include "DatabaseAccess.h"
#include "RowCounts.h"

#include <QString>

class JobControl;

// A copy of the database in the engine's backup format, made by the services
// manager of the side that holds it and written on this computer's disk,
// then proven by a test restore into a temporary file beside it. Until it is
// proven it exists only under a name of its own (".parcial"); a copy that
// fails or is cancelled is removed.
class BackupJob
{
public:
    explicit BackupJob(DatabaseAccess db) : m_db(std::move(db)) {}

    struct Result
    {
        QString file;
        qint64 bytes = 0;
        qint64 milliseconds = 0;
        RowCounts rows;     // counted in the test restore
        RowCounts written;  // as the backup reported writing them; none from a server
    };
    // Throws BackupError.
    Result make(const QString &file, JobControl &control) const;

    // The file, its size, the time taken and the rows of each table, a line each.
    static QString describe(const Result &result);

private:
    DatabaseAccess m_db;
};
