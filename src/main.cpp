/*
 * Parses the command line and takes one of three paths. Help, version or a refused argument are
 * answered at once. Database creation, backup, restore or copy check run under a QCoreApplication
 * with no display. Otherwise the desktop starts under a QApplication with its main window. The
 * locale, the Firebird environment and TZ are set before any argument is read. The paths that
 * reach the database end with Database::shutdownEngine, which the desktop path calls only after
 * the main window is destroyed.
 */
#include "BackupCommand.h"
#include "ButtonPanelMnemonics.h"
#include "ClassicFonts.h"
#include "CommandLine.h"
#include "DbError.h"
#include "FileDialogColumns.h"
#include "IniSettings.h"
#include "Paths.h"
#include "QtTranslations.h"
#include "Schema.h"
#include "TFrmPrincipal.h"
#include "TerminationSignals.h"
#include "Windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>

namespace {

// Returns the process exit code: 1, with the reason on stderr, when Schema::createDatabase throws
// a DbError, and 0, with the target on stdout, otherwise.
int createDatabase()
{
    QTextStream err(stderr);
    const QString target = Paths::connectionString();
    // The data directory is made only when QUILMARK_DATABASE is unset; with it set, the target
    // goes to Schema::createDatabase without any directory being made.
    if (!qEnvironmentVariableIsSet("QUILMARK_DATABASE"))
        QDir().mkpath(Paths::dataDir());
    try {
        Schema::createDatabase(target, IniSettings::databaseUser(), IniSettings::databasePassword());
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
    QtTranslations::useBrazilianSystemLocale();
    Paths::prepareFirebirdEnvironment();
    // With TZ unset glibc reads /etc/localtime again for every date it converts;
    // naming the file has it read once (a period report converts thousands).
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // argv[0] is skipped, and each remaining argument is decoded from the local 8-bit encoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    switch (line.action()) {
    case CommandLine::Action::Help:
        QTextStream(stdout) << CommandLine::usage();
        return 0;
    case CommandLine::Action::Version:
        QTextStream(stdout) << CommandLine::version();
        return 0;
    case CommandLine::Action::Refuse:
        QTextStream(stderr) << "lumarel: " << line.error() << "\n\n" << CommandLine::usage();
        return CommandLine::kRefused;
    case CommandLine::Action::CreateDatabase: {
        QCoreApplication core(argc, argv);  // no display needed
        const int rc = createDatabase();
        Database::shutdownEngine();
        return rc;
    }
    case CommandLine::Action::Backup:
    case CommandLine::Action::Restore:
    case CommandLine::Action::CheckCopy: {
        TerminationSignals::holdBack();  // before any thread starts
        QCoreApplication core(argc, argv);  // no display needed
        const int rc = BackupCommand::run(line);
        Database::shutdownEngine();
        return rc;
    }
    case CommandLine::Action::Run:
        break;
    }

    TerminationSignals::holdBack();  // before any thread starts
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumarel"));
    QApplication::setApplicationVersion(QStringLiteral(LUMAREL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumarel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/lumarel.svg")));
    ClassicFonts::install();
    QtTranslations::install();
    FileDialogColumns::install();
    ButtonPanelMnemonics::install();

    int rc = 0;
    {
        TFrmPrincipal principal;
        // Declared after principal, so it is destroyed before the window at the end of the block.
        TerminationSignals terminations(&principal.DBJoias);
        Windows::install(principal);
        principal.show();
        rc = QApplication::exec();
    }  // the main window goes first: closing the connection commits
    Database::shutdownEngine();
    return rc;
}
