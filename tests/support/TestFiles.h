#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

// Files a test sets up or looks at.
namespace TestFiles {

// config.ini in the data folder, with this text.
inline bool writeConfig(const QString &dataDir, const QByteArray &text)
{
    QFile ini(QDir(dataDir).filePath(QStringLiteral("config.ini")));
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size();
}

// Every entry of a folder, hidden ones too; none for a folder that is not there.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace TestFiles
