#include "ButtonPanelMnemonics.h"
#include "ClassicFonts.h"
#include "DbError.h"
#include "FileDialogColumns.h"
#include "Paths.h"
#include "QtTranslations.h"
#include "Schema.h"
#include "TFrmPrincipal.h"
#include "Windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

int createDatabase()
{
    QTextStream err(stderr);
    const QString target = Paths::connectionString();
    if (!qEnvironmentVariableIsSet("QUILMARK_DATABASE"))
        QDir().mkpath(Paths::dataDir());
    try {
        Schema::createDatabase(target, Paths::databaseUser(), Paths::databasePassword());
    } catch (const DbError &e) {
        err << "Não foi possível criar o banco de dados " << target << ": " << e.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Banco de dados criado: " << target << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    Paths::prepareFirebirdEnvironment();
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--create-database") == 0) {
            QCoreApplication core(argc, argv);  // no display needed
            const int rc = createDatabase();
            Database::shutdownEngine();
            return rc;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumarel"));
    ClassicFonts::install();
    QtTranslations::install();
    FileDialogColumns::install();
    ButtonPanelMnemonics::install();

    int rc = 0;
    {
        TFrmPrincipal principal;
        Windows::install(principal);
        principal.show();
        rc = QApplication::exec();
    }  // the main window goes first: closing the connection commits
    Database::shutdownEngine();
    return rc;
}
