#pragma once

#include <QDateTime>
#include <QString>

// The first record of a Firebird backup file (the gbak format): which format
// version made it, when, and from which database. A file that does not start
// as a backup does is no backup.
class BackupHeader
{
public:
    static BackupHeader read(const QString &file);

    bool isBackup() const { return m_format > 0; }
    int format() const { return m_format; }
    QDateTime made() const { return m_made; }  // invalid when the file does not say
    QString database() const { return m_database; }

private:
    int m_format = 0;
    QDateTime m_made;
    QString m_database;
};
