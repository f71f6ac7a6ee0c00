/*
 * Reads the backup settings from the [backup] section of config.ini and names each copy by the
 * minute it was made. It lists the folder's copies newest first and decides from the newest copy
 * whether a new one is due and which older ones to delete. A copy's date comes only from its file
 * name.
 */
#include "BackupFolder.h"

#include "IniSettings.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kSection = QStringLiteral("backup");

}  // namespace

BackupFolder BackupFolder::configured()
{
    const QString folder = IniSettings::value(kSection, QStringLiteral("pasta"), QStringLiteral("copias"));
    // An empty "pasta" falls back to copias. A relative value resolves against the data folder and
    // an absolute one is kept, and both are cleaned.
    return BackupFolder(QDir::cleanPath(QDir(Paths::dataDir()).absoluteFilePath(folder.isEmpty() ? QStringLiteral("copias") : folder)));
}

int BackupFolder::intervalHours() { return IniSettings::number(kSection, QStringLiteral("intervalo"), kDefaultInterval, 0); }

int BackupFolder::copiesToKeep() { return IniSettings::number(kSection, QStringLiteral("manter"), kDefaultKeep, 1); }

QString BackupFolder::fileName(const QDateTime &made)
{
    return QStringLiteral("LUMAREL-%1.fbk").arg(made.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

QString BackupFolder::fileFor(const QDateTime &made) const { return QDir(m_path).filePath(fileName(made)); }

QList<BackupFolder::Copy> BackupFolder::copies() const
{
    static const QRegularExpression name(QStringLiteral("^LUMAREL-(\\d{4}-\\d{2}-\\d{2}-\\d{4})\\.fbk$"));
    QList<Copy> found;
    const QDir dir(m_path);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch())
            continue;
        const QDateTime made = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmm"));
        // A stamp of the right form that is no real date, such as month 13, makes the file no
        // copy.
        if (made.isValid())
            found << Copy{dir.filePath(file), made};
    }
    std::sort(found.begin(), found.end(), [](const Copy &a, const Copy &b) { return a.made > b.made; });
    return found;
}

bool BackupFolder::isDue(const QDateTime &now, int hours) const
{
    if (hours <= 0)
        return false;
    const QList<Copy> all = copies();
    // With the newest copy made at 18:30 and hours 24, a copy is due from 18:30 the next day on.
    // An empty folder is always due, and hours 0 or below never.
    return all.isEmpty() || all.first().made.addSecs(qint64(hours) * 3600) <= now;
}

QStringList BackupFolder::rotate(int keep) const
{
    QStringList deleted;
    const QList<Copy> all = copies();
    // A keep below 1 counts as 1, so the newest copy is never deleted. A file that cannot be
    // removed stays and is not reported.
    for (qsizetype i = std::max(keep, 1); i < all.size(); ++i)
        if (QFile::remove(all.at(i).file))
            deleted << all.at(i).file;
    return deleted;
}
