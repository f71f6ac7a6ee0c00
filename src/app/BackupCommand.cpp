#include "BackupCommand.h"

#include "BackgroundJob.h"
#include "BackupFolder.h"
#include "BackupJob.h"
#include "CommandLine.h"
#include "ProgramDatabase.h"
#include "RestoreJob.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

namespace BackupCommand {
namespace {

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
    const bool restoring = line.action() == CommandLine::Action::Restore;

    BackgroundJob job;
    QString lastStep;
    QObject::connect(&job, &BackgroundJob::progressed, &job, [&](int, const QString &step) {
        if (step != lastStep)
            err << step << Qt::endl;
        lastStep = step;
    });
    QObject::connect(&job, &BackgroundJob::finished, &job, [] { QCoreApplication::exit(0); });
    TerminationSignals terminations(nullptr);  // the work has connections of its own, each bounded by the time limit

    QString done;
    if (restoring) {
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
        err << "lumarel: interrompido; " << (restoring ? "o banco de dados continua como estava." : "nenhuma cópia foi guardada.")
            << Qt::endl;
        return signalled;
    }
    if (const std::optional<BackupError> &failure = job.failure()) {
        err << "lumarel: " << (restoring ? "a cópia não foi restaurada." : "a cópia de segurança falhou; nenhuma cópia foi guardada.")
            << "\n" << failure->message() << Qt::endl;
        return exitCode(*failure, restoring);
    }
    err << done << Qt::endl;
    return 0;
}

}  // namespace BackupCommand
