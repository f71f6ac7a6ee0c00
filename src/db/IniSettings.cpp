#include "IniSettings.h"

#include "Database.h"
#include "Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

int number(const QString &section, const QString &key, int defaultValue, int smallest)
{
    bool ok = false;
    const int n = value(section, key).toInt(&ok);
    return ok && n >= smallest ? n : defaultValue;
}

int serverTimeout() { return number(QStringLiteral("config"), QStringLiteral("tempolimite"), Database::defaultTimeout, 1); }

QString databaseUser()
{
    const QString user = value(QStringLiteral("banco"), QStringLiteral("usuario"));
    return user.isEmpty() ? Paths::databaseUser() : user;
}

QString databasePassword()
{
    const QString password = value(QStringLiteral("banco"), QStringLiteral("senha"));
    return password.isEmpty() ? Paths::databasePassword() : password;
}

QString exposedPasswordWarning()
{
    const QFileInfo file(Paths::configFile());
    if (!file.isFile())
        return QString();
    const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther;
    if (!(file.permissions() & others))
        return QString();
    QStringList sections;
    for (const QString &section : {QStringLiteral("banco"), QStringLiteral("email")}) {
        if (!value(section, QStringLiteral("senha")).isEmpty())
            sections << QLatin1Char('[') + section + QLatin1Char(']');
    }
    if (sections.isEmpty())
        return QString();
    // The command as typed in a terminal: the whole path, quoted when the shell would split it.
    QString path = file.absoluteFilePath();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (!plain.match(path).hasMatch())
        path = QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    const QString which = sections.size() == 1 ? QStringLiteral("a senha da seção ") : QStringLiteral("as senhas das seções ");
    return QStringLiteral("O arquivo %1 guarda %2, e outros usuários deste computador podem lê-lo.\n\n"
                          "Para que só você possa lê-lo, execute num terminal:\n\nchmod 600 %3")
        .arg(Paths::configFileShown(), which + sections.join(QStringLiteral(" e ")), path);
}

}  // namespace IniSettings
