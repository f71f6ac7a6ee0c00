#pragma once

#include "DatabaseAccess.h"
#include "RowCounts.h"

#include <QDateTime>
#include <QString>

class JobControl;

// Puts a copy in the database's place, in two steps with the user's word
// between them. prepare() restores the copy into a new file beside the
// database and proves it (RestoreCheck); the database is not touched.
// replace() then puts the new file in its place and keeps the old one beside
// it as LUMAREL-antes-<date>.FDB. Both refuse while anyone else is connected
// to the database: the program's own connection must be closed first.
class RestoreJob
{
public:
    explicit RestoreJob(DatabaseAccess db) : m_db(std::move(db)) {}

    struct Plan
    {
        QDateTime made;  // when the copy was made, as it says
        RowCounts rows;
        QString fresh;   // connection string of the restored file
    };

    // Throws BackupError (InUse while others are connected; NotACopy for a bad file).
    Plan prepare(const QString &copy, JobControl &control) const;
    // Returns the kept old file, as the side that holds it sees it. Throws
    // BackupError; the restored file goes then, but when the database could
    // not be put back in its place: the message says where both files are.
    QString replace(const Plan &plan, JobControl &control) const;
    // The restored file goes; the database stays as it was.
    void discard(const Plan &plan) const;

private:
    // Connections to the database other than one's own (other desktops, other programs).
    int otherConnections() const;
    // Says how many others are connected, for a refusal.
    static QString othersConnected(int count);
    void refuseWhileOthersConnected() const;
    void swapHere(const QString &fresh, const QString &kept) const;
    void swapOnServer(const DatabaseLocation &fresh, const DatabaseLocation &kept, JobControl &control) const;
    void copyByShadow(const DatabaseAccess &source, const DatabaseLocation &target) const;

    DatabaseAccess m_db;
};
