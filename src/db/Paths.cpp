/*
 * Builds the program's file locations from environment variables, with defaults under the home
 * folder, and prepares the lock folder that embedded Firebird needs before it connects.
 */
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Paths {

QString dataDir()
{
    const QString fromEnv = qEnvironmentVariable("QUILMARK_DIR");
    // cleanPath drops a trailing or doubled separator, so appending "/LUMAREL.FDB" or
    // "/config.ini" never doubles the slash.
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::homePath() + QStringLiteral("/.local/share/quilmark");
}

QString databaseFile() { return dataDir() + QStringLiteral("/LUMAREL.FDB"); }

QString connectionString()
{
    const QString fromEnv = qEnvironmentVariable("QUILMARK_DATABASE");
    return fromEnv.isEmpty() ? databaseFile() : fromEnv;
}

QString configFile() { return dataDir() + QStringLiteral("/config.ini"); }

QString configFileShown()
{
    const QString file = QDir::cleanPath(configFile());
    const QString home = QDir::homePath();
    // Requiring the slash after the home folder keeps a sibling such as /home/user2 from matching
    // /home/user.
    return file.startsWith(home + QLatin1Char('/')) ? QLatin1Char('~') + file.mid(home.size()) : file;
}

void prepareFirebirdEnvironment()
{
    // A lock folder the environment already names is kept as given.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isWritable())
        runtime = QDir::tempPath();
    // The user name in the folder keeps apart users who share the temporary folder.
    const QString lockDir = runtime + QStringLiteral("/firebird-lock-") + qEnvironmentVariable("USER", QStringLiteral("user"));
    QDir().mkpath(lockDir);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
}

}  // namespace Paths
