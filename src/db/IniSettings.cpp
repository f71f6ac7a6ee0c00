#include "IniSettings.h"

#include "Database.h"
#include "Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace IniSettings {

// A plain reader rather than QSettings: QSettings treats backslashes as escapes
// and would mangle a Windows-style printer share such as \\SERVIDOR\ARGOX.
// Sections and keys match without regard to case, as Windows INI files do.
QString value(const QString &section, const QString &key, const QString &defaultValue)
{
    // Anything but a regular file (a folder, a pipe that would never end) is no file.
    if (!QFileInfo(Paths::configFile()).isFile())
        return defaultValue;
    QFile file(Paths::configFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return defaultValue;
    QTextStream in(&file);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return defaultValue;
}

int serverTimeout()
{
    bool ok = false;
    const int seconds = value(QStringLiteral("config"), QStringLiteral("tempolimite")).toInt(&ok);
    return ok && seconds > 0 ? seconds : Database::defaultTimeout;
}

}  // namespace IniSettings
