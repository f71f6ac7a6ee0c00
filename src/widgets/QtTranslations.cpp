#include "QtTranslations.h"

#include "DisplayFormat.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
