/*
 * Proves a copy by restoring it into a new database, letting the engine validate it and comparing
 * row counts. restore() does this in this process through the services manager of the target's
 * side. restoreApart() does it in a child process started with --check-copy, which reports
 * progress and counts on standard output. Both delete the new database on failure through
 * remove(), which drops it through the engine and falls back to deleting a local file. The gbak
 * error codes decide whether a failure is blamed on the copy (NotACopy) or on its surroundings
 * (Failed).
 */
#include "RestoreCheck.h"

#include "BackupError.h"
#include "BackupHeader.h"
#include "DatabaseAccess.h"
#include "JobControl.h"
#include "ServiceSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

// gbak's own messages (facility 12).
constexpr long kGbak = 336330752, kGbakEnd = kGbak + 65536;
constexpr long kExiting = kGbak + 83;  // exiting before completion due to errors
constexpr long kExists = kGbak + 14;   // the database to restore into already exists

// The restore failed because of what the copy holds, not of where it went.
bool copyAtFault(const DbError &e)
{
    // Only gbak's own messages, about what it read; not those about the new
    // database, nor the engine's (a disk, a connection).
    bool read = false;
    // An empty code list gives false. Any code outside gbak's range, or the "already exists" code,
    // clears the copy. The generic exiting code alone proves nothing, so at least one other gbak
    // code must appear: {kExiting} gives false, while kExiting together with another gbak code
    // gives true.
    for (const long code : e.codes()) {
        if (code < kGbak || code >= kGbakEnd || code == kExists)
            return false;
        read = read || code != kExiting;
    }
    return read;
}

}  // namespace

RowCounts RestoreCheck::restore(const QString &copy, const DatabaseAccess &target, const RowCounts &written, JobControl &control,
                                int from, int to)
{
    // The header is read before any database is made, so whatever it throws leaves nothing to
    // clean up.
    BackupHeader::readCopy(copy);
    // A failed restore deletes what it made: never a file that was there before.
    if (target.location().isLocal() && QFileInfo::exists(target.location().path()))
        throw BackupError(BackupError::Kind::Failed,
                          QStringLiteral("O arquivo %1 já existe: a cópia só é restaurada num banco novo.").arg(target.location().path()));
    QFile in(copy);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(BackupError::Kind::Failed, QStringLiteral("Não foi possível ler a cópia %1: %2.").arg(copy, in.errorString()));
    // The size is at least 1, so the progress division below never divides by zero for an empty
    // copy.
    const qint64 size = std::max<qint64>(in.size(), 1);
    // The range is split 80/10/10 among restoring, validating and counting: from 0 to 100 gives 80
    // and 90, and from 50 to 100 gives 90 and 95.
    const int restoring = from + (to - from) * 8 / 10;
    const int validating = from + (to - from) * 9 / 10;

    RowCounts restored;
    RowCounts counted;
    bool made = false;  // the new database may exist once the restore is asked for
    try {
        const auto session = target.services();
        // This is set only once the session exists: failing to reach the services manager leaves
        // no new database to remove.
        made = true;
        ServiceSession::Exchange exchange;
        // The session pulls the copy from this file in pieces of the size it asks for. Progress
        // follows the read position, so with from 0, restoring 80 and half the file read, it
        // reports 40.
        exchange.input = [&](int wanted) {
            const QByteArray piece = in.read(wanted);
            control.report(from + int((restoring - from) * in.pos() / size), QStringLiteral("Restaurando a cópia para conferi-la"));
            return piece;
        };
        // The restore's verbose output is parsed into per-table counts of what the copy carried.
        exchange.output = [&](const QByteArray &piece) { restored.read(piece); };
        // Returning false asks the session to stop; stopped() below then tells a cancel apart from
        // a finished restore.
        exchange.proceed = [&] { return !control.isCancelled(); };
        session->restore(target.location().path(), exchange);
        if (session->stopped())
            throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("Cancelado."));

        control.report(restoring, QStringLiteral("Validando o banco restaurado"));
        // Unreachable errors are rethrown unchanged to the DbError handler below, which still
        // removes the new database. Any other validation error means the restored data is unsound
        // and is blamed on the copy.
        try {
            session->validate(target.location().path());
        } catch (const DbError &e) {
            if (e.isUnreachable())
                throw;
            throw BackupError(BackupError::Kind::NotACopy,
                              QStringLiteral("O banco restaurado da cópia %1 não passou na validação do Firebird.\n\nMensagem do Firebird:\n%2")
                                  .arg(copy, e.message()),
                              e.codes());
        }
        control.report(validating, QStringLiteral("Contando as linhas do banco restaurado"));
        const auto db = target.open();
        counted = RowCounts::count(*db);
        db->close();
    } catch (const BackupError &) {
        if (made)
            remove(target);
        throw;
    } catch (const DbError &e) {
        if (made && !e.hasCode(kExists))  // a file already there is not the restore's to delete
            remove(target);
        // Errors that blame the copy become NotACopy and all others become Failed; both carry the
        // engine's codes.
        if (copyAtFault(e))
            throw BackupError(BackupError::Kind::NotACopy,
                              QStringLiteral("A cópia %1 está incompleta ou danificada e não pode ser restaurada.\n\n"
                                             "Mensagem do Firebird:\n%2")
                                  .arg(copy, e.message()),
                              e.codes());
        throw BackupError(BackupError::Kind::Failed,
                          QStringLiteral("A restauração da cópia %1 falhou.\n\nMensagem do Firebird:\n%2").arg(copy, e.message()), e.codes());
    }

    // The copy's own counts are checked first. The counts the backup reported writing are compared
    // only when those agree and some were given. Only the first table that differs is named.
    QString difference = restored.difference(counted, QStringLiteral("na cópia"), QStringLiteral("no banco restaurado"));
    if (difference.isEmpty() && !written.isEmpty())
        difference = written.difference(counted, QStringLiteral("no banco copiado"), QStringLiteral("no banco restaurado"));
    if (!difference.isEmpty()) {
        // The restore itself succeeded here, so the new database is removed without checking
        // whether it was made.
        remove(target);
        throw BackupError(BackupError::Kind::NotACopy,
                          QStringLiteral("O banco restaurado da cópia %1 não tem as mesmas linhas (%2).").arg(copy, difference));
    }
    control.report(to, QStringLiteral("Cópia conferida"));
    return counted;
}

QString RestoreCheck::program()
{
    // An unset or empty variable falls back to this executable's own path.
    const QString named = qEnvironmentVariable("LUMAREL_PROGRAM");
    return named.isEmpty() ? QCoreApplication::applicationFilePath() : named;
}

QString RestoreCheck::crashedOn(const QString &copy)
{
    return QStringLiteral("A cópia %1 está danificada: o Firebird parou ao restaurá-la, e ela não pode ser restaurada.").arg(copy);
}

QString RestoreCheck::progressLine(int percent, const QString &step) { return QStringLiteral("%1% %2").arg(percent).arg(step); }

RowCounts RestoreCheck::restoreApart(const QString &copy, const DatabaseAccess &target, JobControl &control, int from, int to)
{
    const QString path = target.location().path();
    QProcess check;
    // The child gets the copy and only the path part of the target, and restores into that file
    // here.
    check.start(program(), {QStringLiteral("--check-copy"), copy, path});
    // Waits up to 30 seconds for the process to start.
    if (!check.waitForStarted(30000))
        throw BackupError(BackupError::Kind::Failed, QStringLiteral("Não foi possível conferir a cópia %1: o programa %2 não foi iniciado (%3).")
                                                         .arg(copy, program(), check.errorString()));
    // It says its progress, then the rows it counted, on standard output.
    static const QRegularExpression progress(QStringLiteral("^(\\d+)% (.*)$"));
    QByteArray told;
    QByteArray said;
    RowCounts counted;
    // follow() gathers both streams but handles only complete lines of standard output; a partial
    // line stays in told until its newline arrives. Progress lines map the child's 0 to 100 onto
    // from..to, so with from 0 and to 50 a line "60% ..." reports 30. Every other line goes to
    // readCountLine, which skips what it cannot parse.
    const auto follow = [&] {
        said += check.readAllStandardError();
        told += check.readAllStandardOutput();
        for (qsizetype end = told.indexOf('\n'); end >= 0; end = told.indexOf('\n')) {
            const QString line = QString::fromUtf8(told.left(end));
            told.remove(0, end + 1);
            const QRegularExpressionMatch step = progress.match(line);
            if (step.hasMatch())
                control.report(from + (to - from) * step.captured(1).toInt() / 100, step.captured(2));
            else
                counted.readCountLine(line);
        }
    };
    // What the process left is a file no engine here has open: it goes as a file.
    while (check.state() != QProcess::NotRunning) {
        // Polls every 100 ms, so progress is passed on and a cancel is noticed while the child
        // runs.
        check.waitForFinished(100);
        follow();
        if (control.isCancelled() && check.state() != QProcess::NotRunning) {
            // The child is killed and waited for before the file is deleted, so no process still
            // holds the file.
            check.kill();
            check.waitForFinished(-1);
            QFile::remove(path);
            throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("Cancelado."));
        }
    }
    // A last follow() picks up output written between the final poll and the exit.
    follow();
    // A crashed child is taken to mean a damaged copy that brought the engine down.
    if (check.exitStatus() == QProcess::CrashExit) {
        QFile::remove(path);
        throw BackupError(BackupError::Kind::NotACopy, crashedOn(copy));
    }
    // On an ordinary failure the exit code picks the kind: kNotACopyExit gives NotACopy, and any
    // other nonzero code gives Failed.
    if (check.exitCode() != 0) {
        // Its message follows the line it starts with "lumarel: ".
        const QString text = QString::fromUtf8(said);
        // The message is the text after the line holding "lumarel: ". Without that line, or
        // without a newline after it, the whole of standard error is used, trimmed.
        const qsizetype headline = text.indexOf(QLatin1String("lumarel: "));
        const qsizetype message = headline < 0 ? -1 : text.indexOf(QLatin1Char('\n'), headline);
        throw BackupError(check.exitCode() == kNotACopyExit ? BackupError::Kind::NotACopy : BackupError::Kind::Failed,
                          message < 0 ? text.trimmed() : text.mid(message + 1).trimmed());
    }
    // A successful exit with no count lines proves nothing, so the new file is deleted and the
    // check fails.
    if (counted.isEmpty()) {
        QFile::remove(path);
        throw BackupError(BackupError::Kind::Failed,
                          QStringLiteral("Não foi possível conferir a cópia %1: o programa %2 não disse as linhas do banco restaurado.").arg(copy, program()));
    }
    return counted;
}

void RestoreCheck::remove(const DatabaseAccess &target)
{
    // A restore just stopped may hold the new database a moment longer; a
    // server out of reach will not drop it however long one waits.
    const QDeadlineTimer patience(5000);
    // Retries the drop every 250 ms for up to 5 seconds; an unreachable server or a broken link
    // ends the retries at once.
    for (;;) {
        try {
            target.open()->drop();
            return;
        } catch (const DbError &e) {
            // A local file that is already gone leaves nothing to drop.
            if (target.location().isLocal() && !QFile::exists(target.location().path()))
                return;
            if (e.isUnreachable() || e.isLinkFailure() || patience.hasExpired())
                break;
        }
        QThread::msleep(250);
    }
    // After giving up, a local file is deleted directly, while a file on a server is left as it
    // is.
    if (target.location().isLocal())
        QFile::remove(target.location().path());
}
