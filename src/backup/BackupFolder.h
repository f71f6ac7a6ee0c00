#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The folder of the program's copies and their names: LUMAREL-2026-12-13-1830.fbk
// for a copy made at 18:30 on 13 December 2026. Only files of exactly that
// form are the program's; nothing else in the folder is ever touched.
class BackupFolder
{
public:
    explicit BackupFolder(const QString &path) : m_path(path) {}

    // config.ini, section [backup]: "pasta" (default "copias"; a relative path
    // is taken from the data folder), "intervalo" (hours between the copies
    // made on closing, default 24, 0 for none) and "manter" (copies kept,
    // default 10). A value that is not a number gives the default.
    static BackupFolder configured();
    static int intervalHours();
    static int copiesToKeep();
    static constexpr int kDefaultInterval = 24;
    static constexpr int kDefaultKeep = 10;

    QString path() const { return m_path; }
    static QString fileName(const QDateTime &made);
    QString fileFor(const QDateTime &made) const;

    struct Copy
    {
        QString file;
        QDateTime made;  // as its name says
    };
    // The copies in the folder, the newest first.
    QList<Copy> copies() const;
    // Whether the newest copy is older than the interval (or there is none).
    bool isDue(const QDateTime &now, int hours) const;
    // Deletes the copies beyond the newest `keep`; returns the files deleted.
    QStringList rotate(int keep) const;

private:
    QString m_path;
};
