#include "QtTranslations.h"

#include "DisplayFormat.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QTranslator>

#include <optional>

namespace {

// What Qt's catalogue for Brazilian Portuguese leaves in English (Qt 6.4):
// the type column of the file dialog for folders and drives.
class MissingTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(source, "Folder") == 0)
            return QStringLiteral("Pasta");
        if (qstrcmp(source, "Drive") == 0)
            return QStringLiteral("Unidade");
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

namespace QtTranslations {

void useBrazilianSystemLocale()
{
    // Qt reads its system locale from these variables once, the first time it
    // is asked for; they are set for that moment only.
    const char *names[] = {"LC_ALL", "LANGUAGE"};
    QList<std::optional<QByteArray>> saved;
    for (const char *name : names) {
        saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, "pt_BR.UTF-8");
    }
    QLocale::system();
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
}

bool install()
{
    const QLocale brazil = DisplayFormat::brazil();
    QLocale::setDefault(brazil);
    // Installed first, asked last: Qt's own catalogue wins once it has these.
    QCoreApplication::installTranslator(new MissingTexts(QCoreApplication::instance()));
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt" is the catalogue that pulls in those of each Qt module.
    if (!translator->load(brazil, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace QtTranslations
