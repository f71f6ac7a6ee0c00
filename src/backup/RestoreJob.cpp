/*
 * Replaces the database with a copy in separate calls. prepare() restores and proves the copy into
 * a uniquely named work file beside the database. replace() then swaps that file into place and
 * keeps the old one under a dated name, or discard() deletes it. prepare() and replace() both
 * count other connections through the monitoring tables and refuse with InUse while any exist. A
 * local database is swapped by renaming files; one on a server is swapped by having the engine
 * write shadow files and activating them.
 */
#include "RestoreJob.h"

#include "BackupError.h"
#include "BackupHeader.h"
#include "JobControl.h"
#include "Query.h"
#include "RestoreCheck.h"
#include "ServiceSession.h"
#include "Transaction.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Local date and time down to the second, with its fields ordered from year down to second, used
// to make file names unique.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")); }

int renameFile(const QString &from, const QString &to)
{
    // Calls std::rename on names in the file-system encoding; returns 0 on success and otherwise
    // errno, for strerror.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

// Quotes text as an SQL literal by doubling single quotes: it's becomes 'it''s'.
QString sqlText(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

}  // namespace

int RestoreJob::otherConnections() const
{
    // Runs on a connection of its own from scalar(), which current_connection excludes; system
    // attachments are left out too.
    return m_db
        .scalar(QStringLiteral("select count(*) from MON$ATTACHMENTS "
                               "where MON$ATTACHMENT_ID <> current_connection and coalesce(MON$SYSTEM_FLAG, 0) = 0"))
        .toInt();
}

QString RestoreJob::othersConnected(int count)
{
    return (count == 1 ? QStringLiteral("Há 1 outra conexão aberta com o banco de dados")
                       : QStringLiteral("Há %1 outras conexões abertas com o banco de dados").arg(count))
        + QStringLiteral(" (outros computadores com o programa aberto, ou outro programa). "
                         "A restauração só pode ser feita com o programa fechado nos outros computadores.");
}

void RestoreJob::refuseWhileOthersConnected() const
{
    const int others = otherConnections();
    if (others > 0)
        throw BackupError(BackupError::Kind::InUse, othersConnected(others));
}

RestoreJob::Plan RestoreJob::prepare(const QString &copy, JobControl &control) const
{
    // The header is read first, and it also supplies the plan's date; anything it throws comes
    // before any work file exists.
    const BackupHeader header = BackupHeader::readCopy(copy);
    refuseWhileOthersConnected();
    // A working name no earlier attempt can have left behind.
    const DatabaseLocation fresh = m_db.location().sibling(
        QStringLiteral("LUMAREL-restaurando-%1-%2.FDB").arg(stamp()).arg(QRandomGenerator::global()->bounded(100000, 999999)));
    // plan.rows is filled below by whichever proof runs last.
    Plan plan{header.made(), RowCounts(), fresh.connection()};
    // A file the user chose may be damaged in a way that brings down the
    // engine restoring it: it is restored first by a process of its own, and
    // only then, for a server, by the shop's server.
    if (fresh.isLocal()) {
        plan.rows = RestoreCheck::restoreApart(copy, m_db.at(fresh.connection()), control, 0, 100);
        return plan;
    }
    {
        // For a server, the child first proves the copy into a throwaway file here, reporting 0 to
        // 50 percent. The server then restores the copy again into the work file beside the
        // database, reporting 50 to 100, and its counts become the plan's.
        QTemporaryDir here;
        if (!here.isValid())
            throw BackupError(BackupError::Kind::Failed,
                              QStringLiteral("Não foi possível conferir a cópia %1: a pasta temporária não foi criada (%2).").arg(copy, here.errorString()));
        // The proven database goes with the temporary folder.
        RestoreCheck::restoreApart(copy, m_db.at(here.filePath(QStringLiteral("LUMAREL-conferindo.FDB"))), control, 0, 50);
    }
    // No written counts are passed, so only the copy's own counts are compared with the restored
    // database.
    plan.rows = RestoreCheck::restore(copy, m_db.at(fresh.connection()), RowCounts(), control, 50, 100);
    return plan;
}

QString RestoreJob::replace(const Plan &plan, JobControl &control) const
{
    try {
        // Someone may have connected since prepare(); a refusal now also discards the work file
        // and leaves the database untouched.
        refuseWhileOthersConnected();
    } catch (const BackupError &) {
        discard(plan);
        throw;
    }
    const DatabaseLocation here = m_db.location();
    // The kept name is beside the database, on the same side, so the returned path is as that side
    // sees it.
    const DatabaseLocation kept = here.sibling(QStringLiteral("LUMAREL-antes-%1.FDB").arg(stamp()));
    control.report(0, QStringLiteral("Substituindo o banco de dados"));
    if (here.isLocal())
        swapHere(DatabaseLocation(plan.fresh).path(), kept.path());
    else
        swapOnServer(DatabaseLocation(plan.fresh), kept, control);
    control.report(100, QStringLiteral("Banco de dados substituído"));
    return kept.path();
}

void RestoreJob::discard(const Plan &plan) const { RestoreCheck::remove(m_db.at(plan.fresh)); }

void RestoreJob::swapHere(const QString &fresh, const QString &kept) const
{
    const QString current = m_db.location().path();
    // The current database is moved aside first; if that fails nothing has changed, and the work
    // file is deleted.
    if (const int error = renameFile(current, kept)) {
        QFile::remove(fresh);
        throw BackupError(BackupError::Kind::Failed, QStringLiteral("Não foi possível renomear o banco de dados %1 para %2: %3.")
                                                         .arg(current, kept, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (const int error = renameFile(fresh, current)) {
        // The restored file stays where it is while the database is not back in its place.
        QString back = QStringLiteral("O banco de dados anterior está guardado em %1 e o restaurado em %2.").arg(kept, fresh);
        // The old file is moved back, and only when that succeeds is the work file deleted and the
        // message says the database was put back.
        if (renameFile(kept, current) == 0) {
            QFile::remove(fresh);
            back = QStringLiteral("O banco de dados anterior foi posto de volta.");
        }
        throw BackupError(BackupError::Kind::Failed, QStringLiteral("Não foi possível pôr o banco restaurado %1 no lugar de %2: %3. %4")
                                                         .arg(fresh, current, QString::fromLocal8Bit(std::strerror(error)), back));
    }
}

// A server's files cannot be renamed from here: the engine copies them, page
// by page, as a shadow that is then let go of and becomes a database of its own.
void RestoreJob::swapOnServer(const DatabaseLocation &fresh, const DatabaseLocation &kept, JobControl &control) const
{
    // The order is: shadow the current database to the kept name, drop the current database,
    // shadow the work file to the database's own path, then drop the work file.
    const DatabaseLocation here = m_db.location();
    try {
        control.report(5, QStringLiteral("Guardando o banco de dados atual"));
        copyByShadow(m_db, kept);
        control.report(45, QStringLiteral("Substituindo o banco de dados"));
        m_db.open()->drop();  // refused while anyone is connected
    } catch (const DbError &e) {
        // Up to the drop the database is still in place, so both the partly written kept file and
        // the work file are removed.
        RestoreCheck::remove(m_db.at(kept.connection()));
        RestoreCheck::remove(m_db.at(fresh.connection()));
        throw BackupError(BackupError::Kind::Failed,
                          QStringLiteral("O banco de dados não foi substituído.\n\nMensagem do Firebird:\n%1").arg(e.message()));
    }
    try {
        // With the database dropped, the work file is shadowed into its path. If that fails, the
        // kept file is shadowed back and the work file removed; if even that fails, both files
        // stay and the message names them.
        copyByShadow(m_db.at(fresh.connection()), here);
    } catch (const DbError &e) {
        // The restored file stays where it is while the database is not back in its place.
        QString back;
        try {
            copyByShadow(m_db.at(kept.connection()), here);
            RestoreCheck::remove(m_db.at(fresh.connection()));
            back = QStringLiteral("O banco de dados anterior foi posto de volta.");
        } catch (const DbError &) {
            back = QStringLiteral("O banco de dados anterior está guardado em %1 e o restaurado em %2.").arg(kept.path(), fresh.path());
        }
        throw BackupError(BackupError::Kind::Failed,
                          QStringLiteral("O banco restaurado não pôde ser posto no lugar do banco de dados. %1\n\nMensagem do Firebird:\n%2")
                              .arg(back, e.message()));
    }
    control.report(90, QStringLiteral("Apagando o arquivo de trabalho"));
    // The work file now duplicates the database at its own path, and is dropped.
    RestoreCheck::remove(m_db.at(fresh.connection()));
}

void RestoreJob::copyByShadow(const DatabaseAccess &source, const DatabaseLocation &target) const
{
    {
        const auto db = source.open();
        Transaction tr(db.get());
        Query q(db.get(), &tr);
        // Takes the next free shadow number: with no shadows, coalesce gives 0 and the new one is
        // 1.
        q.setSql(QStringLiteral("select coalesce(max(RDB$SHADOW_NUMBER), 0) + 1 from RDB$FILES"));
        q.open();
        q.fetchAll();
        const int shadow = q.value(0, 0).toInt();
        q.close();
        // The engine writes the source's pages to the target path as a shadow. Committing before
        // dropping the shadow with preserve file keeps that file, which the source's services
        // manager then activates.
        q.setSql(QStringLiteral("create shadow %1 %2").arg(shadow).arg(sqlText(target.path())));
        q.exec();
        tr.commit();
        q.setSql(QStringLiteral("drop shadow %1 preserve file").arg(shadow));
        q.exec();
        tr.commit();
        db->close();
    }
    source.services()->activate(target.path());
}
