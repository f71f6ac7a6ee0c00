#pragma once

#include <QDateTime>
#include <QString>

// The first record of a Firebird backup file (the gbak format): whether a
// format version made it, and when. A file that does not start as a backup
// does is no backup.
class BackupHeader
{
public:
    static BackupHeader read(const QString &file);
    // The same, throwing BackupError (NotACopy) for a file that is no backup.
    static BackupHeader readCopy(const QString &file);

    bool isBackup() const { return m_format > 0; }
    QDateTime made() const { return m_made; }  // invalid when the file does not say

private:
    int m_format = 0;
    QDateTime m_made;
};
