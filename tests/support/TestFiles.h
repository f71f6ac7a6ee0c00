#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

// Files a test sets up or looks at.
namespace TestFiles {

// config.ini in the data folder, with this text; then the keys of the user the
// tests connect as (TestDatabase::user) where that is not the program's own, so
// that the program reaches the test server as the shop's user does.
inline bool writeConfig(const QString &dataDir, const QByteArray &text)
{
    QByteArray whole = text;
    if (qEnvironmentVariableIsSet("LUMAREL_TEST_SERVER_USER"))
        whole += "\n[banco]\nusuario=" + qgetenv("LUMAREL_TEST_SERVER_USER") + "\nsenha=" + qgetenv("LUMAREL_TEST_SERVER_PASSWORD") + '\n';
    QFile ini(QDir(dataDir).filePath(QStringLiteral("config.ini")));
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(whole) == whole.size();
}

// Every entry of a folder, hidden ones too; none for a folder that is not there.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace TestFiles
