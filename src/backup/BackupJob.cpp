#include "BackupJob.h"

#include "BackupError.h"
#include "JobControl.h"
#include "Query.h"
#include "RestoreCheck.h"
#include "ServiceSession.h"
#include "Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kBackupShare = 50;  // percent of the bar for the backup; the test restore has the rest

// The file a copy is written to until it is proven.
QString partialName(const QString &file) { return file + QStringLiteral(".parcial"); }

QString folderProblem(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("Não foi possível criar a pasta das cópias %1.").arg(folder);
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("A pasta das cópias %1 não permite gravar.").arg(folder);
    return QString();
}

// Writes what the system still holds of a file or a folder's entries to the disk.
bool syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

qint64 freeBytes(const QString &folder)
{
    QStorageInfo disk(folder);
    disk.refresh();
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

QString diskFull(const QString &folder)
{
    const qint64 free = freeBytes(folder);
    return free >= 0 && free < 1024 * 1024 ? QStringLiteral("O disco da pasta das cópias %1 está cheio.").arg(folder) : QString();
}

// Why writing in the folder failed, where it can be told.
QString writeFailure(const QString &folder, const QString &detail)
{
    const QString full = diskFull(folder);
    return full.isEmpty() ? QStringLiteral("Não foi possível gravar a cópia na pasta %1: %2").arg(folder, detail) : full;
}

// The copy and the database restored from it to prove it each take at most
// about the database's size. The engine's own backup is not let run into a
// full disk: in this engine that leaves it to fail again when it shuts down.
QString spaceProblem(const QString &folder, qint64 databaseBytes)
{
    const qint64 needed = 2 * databaseBytes + 1024 * 1024;
    const qint64 free = freeBytes(folder);
    if (free < 0 || free >= needed)
        return QString();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("O disco da pasta das cópias %1 está cheio: a cópia e a sua conferência precisam de cerca de %2 MB livres, "
                          "e há %3 MB.")
        .arg(folder, brazil.toString(needed / 1e6, 'f', 1), brazil.toString(free / 1e6, 'f', 1));
}

// The connections a service has made to the database from this computer as
// this user: made by the engine itself, they name no client process. Those that
// were not there before a backup began are the backup's.
QSet<qint64> serviceConnections(const DatabaseAccess &access)
{
    const auto db = access.open();
    Transaction tr(db.get());
    Query q(db.get(), &tr);
    q.setSql(QStringLiteral("select a.MON$ATTACHMENT_ID, a.MON$REMOTE_ADDRESS, me.MON$REMOTE_ADDRESS "
                            "from MON$ATTACHMENTS a join MON$ATTACHMENTS me on me.MON$ATTACHMENT_ID = current_connection "
                            "where a.MON$ATTACHMENT_ID <> current_connection and coalesce(a.MON$SYSTEM_FLAG, 0) = 0 "
                            "and a.MON$USER = me.MON$USER and a.MON$REMOTE_PID is null and a.MON$REMOTE_PROCESS is null"));
    q.open();
    q.fetchAll();
    QSet<qint64> ids;
    const auto host = [](const QVariant &address) { return address.toString().section(QLatin1Char('/'), 0, 0); };
    for (int i = 0; i < q.rowCount(); ++i)
        if (host(q.value(i, 1)) == host(q.value(i, 2)))
            ids.insert(q.value(i, 0).toLongLong());
    q.close();
    tr.commit();
    db->close();
    return ids;
}

// Cuts the backup's connection to the database, which ends the engine's
// backup at once; returns whether there was one to cut yet.
bool stopBackup(const DatabaseAccess &access, const QSet<qint64> &before)
{
    try {
        const QSet<qint64> backup = serviceConnections(access) - before;
        if (backup.isEmpty())
            return false;
        const auto db = access.open();
        Transaction tr(db.get());
        Query q(db.get(), &tr);
        q.setSql(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id"));
        for (const qint64 id : backup) {
            q.setParam(QStringLiteral("id"), id);
            q.exec();
        }
        tr.commit();
        db->close();
        return true;
    } catch (const DbError &) {
        return false;  // the backup then runs on, and is thrown away
    }
}

}  // namespace

BackupJob::Result BackupJob::make(const QString &file, JobControl &control) const
{
    QElapsedTimer clock;
    clock.start();
    const QString target = QFileInfo(file).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    const QString problem = folderProblem(folder);
    if (!problem.isEmpty())
        throw BackupError(BackupError::Kind::Failed, problem);

    control.report(0, QStringLiteral("Fazendo a cópia de segurança"));
    // No connection of the program's stays open during the backup: a server
    // that stops answering then costs only the backup's own.
    const qint64 expected = std::max<qint64>(m_db.scalar(QStringLiteral("select MON$PAGE_SIZE * MON$PAGES from MON$DATABASE")).toLongLong(), 1);
    const QString noRoom = spaceProblem(folder, expected);
    if (!noRoom.isEmpty())
        throw BackupError(BackupError::Kind::Failed, noRoom);
    const QSet<qint64> before = serviceConnections(m_db);
    const QString partial = partialName(target);
    QFile::remove(partial);
    struct Leftover
    {
        QString file;
        ~Leftover()
        {
            if (!file.isEmpty())
                QFile::remove(file);
        }
    } leftover{partial};

    const DatabaseLocation where = m_db.location();
    RowCounts written;
    QFile out(partial);
    qint64 received = 0;
    bool stopped = false;
    const auto progress = [&](qint64 bytes) {
        control.report(int(std::min<qint64>(kBackupShare - 1, kBackupShare * bytes / expected)), QStringLiteral("Fazendo a cópia de segurança"));
    };
    ServiceSession::Exchange exchange;
    exchange.proceed = [&] {
        if (control.isCancelled() && !stopped)
            stopped = stopBackup(m_db, before);
        progress(where.isLocal() ? QFileInfo(partial).size() : received);
        return true;  // a stopped backup ends by itself
    };
    try {
        const auto session = m_db.services();
        if (where.isLocal()) {
            // The engine here writes the file and reports the rows of each table it wrote.
            exchange.output = [&](const QByteArray &piece) { written.read(piece); };
            session->backup(where.path(), partial, exchange);
        } else {
            // A server sends the backup here to be written on this computer's disk.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw BackupError(BackupError::Kind::Failed, writeFailure(folder, out.errorString()));
            exchange.output = [&](const QByteArray &piece) {
                if (out.write(piece) != piece.size()) {
                    stopBackup(m_db, before);
                    throw BackupError(BackupError::Kind::Failed, writeFailure(folder, out.errorString()));
                }
                received += piece.size();
            };
            session->backup(where.path(), QString(), exchange);
            if (!out.flush())
                throw BackupError(BackupError::Kind::Failed, writeFailure(folder, out.errorString()));
            out.close();
        }
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        if (control.isCancelled())
            throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("Cancelado."));
        if (e.isUnreachable())
            throw BackupError(BackupError::Kind::Failed, e.message());
        const QString full = diskFull(folder);
        throw BackupError(BackupError::Kind::Failed, (full.isEmpty() ? QStringLiteral("O Firebird não conseguiu fazer a cópia.") : full)
                                                         + QStringLiteral("\n\nMensagem do Firebird:\n") + e.message());
    }
    if (control.isCancelled())
        throw BackupError(BackupError::Kind::Cancelled, QStringLiteral("Cancelado."));

    // The proof: the copy restored beside it, in a folder of its own that goes afterwards.
    QTemporaryDir proof(QDir(folder).filePath(QStringLiteral(".lumarel-prova-XXXXXX")));
    if (!proof.isValid())
        throw BackupError(BackupError::Kind::Failed, writeFailure(folder, proof.errorString()));
    const DatabaseAccess trial = m_db.at(proof.filePath(QStringLiteral("PROVA.FDB")));
    Result result;
    result.rows = RestoreCheck::restore(partial, trial, written, control, kBackupShare, 100);
    result.written = written;

    // A copy proven is on the disk before it takes its name, and its name too.
    if (!syncToDisk(partial) || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        throw BackupError(BackupError::Kind::Failed, writeFailure(folder, QString::fromLocal8Bit(std::strerror(errno))));
    leftover.file.clear();
    syncToDisk(folder);
    result.file = target;
    result.bytes = QFileInfo(target).size();
    result.milliseconds = clock.elapsed();
    return result;
}

QString BackupJob::describe(const Result &result)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const qint64 seconds = result.milliseconds / 1000;
    const QString time = seconds < 60 ? QStringLiteral("%1 s").arg(brazil.toString(result.milliseconds / 1000.0, 'f', 1))
                                      : QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    const QString size = result.bytes < 1000 * 1000 ? QStringLiteral("%1 KB").arg(brazil.toString((result.bytes + 999) / 1000))
                                                    : QStringLiteral("%1 MB").arg(brazil.toString(result.bytes / 1e6, 'f', 1));
    return QStringLiteral("Arquivo: %1\nTamanho: %2\nTempo: %3\n\nLinhas por tabela:\n%4").arg(result.file, size, time, result.rows.lines());
}
