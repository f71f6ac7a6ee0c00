#include "BackupCommand.h"

#include "BackgroundJob.h"
#include "BackupFolder.h"
#include "BackupJob.h"
#include "CommandLine.h"
#include "ProgramDatabase.h"
#include "RestoreCheck.h"
#include "RestoreJob.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace BackupCommand {
namespace {

const QString kCheckFailed = QStringLiteral("a cópia não passou na conferência.");

// What a check says and removes when the engine restoring the copy brings the
// process down: made beforehand, as a signal handler may only write and unlink.
QByteArray g_crashSaid;
QByteArray g_crashLeft;  // the new database, when the check made it

extern "C" void checkCrashed(int)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, g_crashSaid.constData(), size_t(g_crashSaid.size()));
    if (!g_crashLeft.isEmpty())
        ::unlink(g_crashLeft.constData());
    ::_exit(CommandLine::kNotACopy);
}

// A damaged copy can crash the engine inside its restore: that ends the check
// as a copy that is not sound, the half-made database gone.
void sayDamagedOnCrash(const CommandLine &line)
{
    g_crashSaid = QStringLiteral("lumarel: %1\n%2\n").arg(kCheckFailed, RestoreCheck::crashedOn(line.file())).toUtf8();
    g_crashLeft = QFile::exists(line.target()) ? QByteArray() : QFile::encodeName(line.target());
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, checkCrashed);
}

int exitCode(const BackupError &failure, bool restoring)
{
    switch (failure.kind()) {
    case BackupError::Kind::InUse:
        return CommandLine::kInUse;
    case BackupError::Kind::NotACopy:
        // A copy of ours that fails its test restore is a failed copy.
        return restoring ? CommandLine::kNotACopy : CommandLine::kFailed;
    case BackupError::Kind::Failed:
    case BackupError::Kind::Cancelled:
        break;
    }
    return CommandLine::kFailed;
}

}  // namespace

int run(const CommandLine &line)
{
    QTextStream err(stderr);
    Database db;
    ProgramDatabase::configure(db);
    const DatabaseAccess access = DatabaseAccess::of(db);
    const bool checking = line.action() == CommandLine::Action::CheckCopy;
    const bool restoring = line.action() == CommandLine::Action::Restore || checking;

    BackgroundJob job;
    QString lastStep;
    int lastPercent = -1;
    QTextStream out(stdout);
    QObject::connect(&job, &BackgroundJob::progressed, &job, [&](int percent, const QString &step) {
        // A check tells its progress on standard output too, then its rows,
        // for the program that runs it in a process of its own (RestoreCheck::restoreApart).
        if (checking && percent != lastPercent)
            out << RestoreCheck::progressLine(percent, step) << Qt::endl;
        lastPercent = percent;
        if (step != lastStep)
            err << step << Qt::endl;
        lastStep = step;
    });
    QObject::connect(&job, &BackgroundJob::finished, &job, [] { QCoreApplication::exit(0); });
    TerminationSignals terminations(nullptr);  // the work has connections of its own, each bounded by the time limit

    QString done;
    RowCounts checked;
    if (checking) {
        sayDamagedOnCrash(line);
        job.start([&](JobControl &control) {
            checked = RestoreCheck::restore(line.file(), access.at(line.target()), RowCounts(), control, 0, 100);
            done = QStringLiteral("Cópia %1 conferida e restaurada em %2.\n\nLinhas por tabela:\n%3").arg(line.file(), line.target(), checked.lines());
        });
    } else if (restoring) {
        const RestoreJob restore(access);
        job.start([&, restore](JobControl &control) {
            const RestoreJob::Plan plan = restore.prepare(line.file(), control);
            const QString kept = restore.replace(plan, control);
            done = QStringLiteral("Cópia %1 restaurada no lugar do banco de dados %2.\nO banco de dados anterior foi guardado em %3.\n\n"
                                  "Linhas por tabela:\n%4")
                       .arg(line.file(), access.connection, kept, plan.rows.lines());
        });
    } else {
        const BackupFolder folder = BackupFolder::configured();
        const QString file = line.file().isEmpty() ? folder.fileFor(QDateTime::currentDateTime()) : line.file();
        job.start([&, folder, file](JobControl &control) {
            const BackupJob::Result result = BackupJob(access).make(file, control);
            if (line.file().isEmpty())
                folder.rotate(BackupFolder::copiesToKeep());
            done = QStringLiteral("Cópia de segurança feita e conferida.\n") + BackupJob::describe(result);
        });
    }

    const int signalled = QCoreApplication::exec();
    if (signalled != 0) {
        job.cancel();
        job.wait();
        err << "lumarel: interrompido; "
            << (checking ? "o banco novo não foi guardado." : restoring ? "o banco de dados continua como estava." : "nenhuma cópia foi guardada.")
            << Qt::endl;
        return signalled;
    }
    if (const std::optional<BackupError> &failure = job.failure()) {
        err << "lumarel: "
            << (checking    ? kCheckFailed
                : restoring ? "a cópia não foi restaurada."
                            : "a cópia de segurança falhou; nenhuma cópia foi guardada.")
            << "\n" << failure->message() << Qt::endl;
        return exitCode(*failure, restoring);
    }
    if (checking)
        out << checked.lines() << Qt::endl;  // after its progress, for RestoreCheck::restoreApart
    err << done << Qt::endl;
    return 0;
}

}  // namespace BackupCommand
