#include "IniSettings.h"

#include "Paths.h"

#include <QSettings>

namespace IniSettings {

QString value(const QString &section, const QString &key, const QString &defaultValue)
{
    // QSettings reports a missing or unreadable file as an empty one: the default wins.
    QSettings ini(Paths::configFile(), QSettings::IniFormat);
    return ini.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

}  // namespace IniSettings
