#include "QtTranslations.h"

#include "DisplayFormat.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslations {

bool install()
{
    const QLocale brazil = DisplayFormat::brazil();
    QLocale::setDefault(brazil);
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
