/*
 * Carries out the backup menu actions and the copy made on closing. Each runs its work on a
 * BackupDialog, which reports why the work failed and whether the program's end interrupted it;
 * when interrupted, nothing more is shown or asked. Copies go through copyIntoFolder, which writes
 * a dated file and rotates the folder. A restore closes the connection, prepares a plan in one
 * dialog, asks for confirmation, and then swaps the files in a second dialog.
 */
#include "BackupActions.h"

#include "BackupDialog.h"
#include "BackupFolder.h"
#include "BackupJob.h"
#include "CopyChooser.h"
#include "MessageBoxes.h"
#include "RestoreJob.h"
#include "TFrmPrincipal.h"

#include <QDateTime>
#include <QPushButton>

namespace BackupActions {
namespace {

// A copy into the folder of copies, then the oldest beyond the number kept go.
// Nothing is to be said when the program's end stopped it.
struct FolderCopy
{
    // Holds what make() returned; it is meaningful only when failure is empty.
    BackupJob::Result result;
    std::optional<BackupError> failure;
    bool interrupted = false;
};

FolderCopy copyIntoFolder(TFrmPrincipal &principal, const QString &title, const QString &stopCaption)
{
    const BackupJob job(DatabaseAccess::of(principal.DBJoias));
    const BackupFolder folder = BackupFolder::configured();
    BackupDialog dialog(title, stopCaption, &principal);
    FolderCopy copy;
    copy.failure = dialog.run([&](JobControl &control) {
        // If make() throws, rotate() is not reached, so no old copy is dropped for a failed one.
        copy.result = job.make(folder.fileFor(QDateTime::currentDateTime()), control);
        folder.rotate(BackupFolder::copiesToKeep());
    });
    copy.interrupted = dialog.interrupted();
    return copy;
}

}  // namespace

std::function<QString(QWidget *, const QString &)> &chooseCopy()
{
    // A static returned by reference: assigning to it replaces the chooser that chooseAndRestore
    // uses.
    static std::function<QString(QWidget *, const QString &)> chooser = [](QWidget *parent, const QString &folder) {
        CopyChooser window(folder, parent);
        window.exec();
        return window.chosen();
    };
    return chooser;
}

void makeCopy(TFrmPrincipal &principal)
{
    const FolderCopy copy = copyIntoFolder(principal, QStringLiteral("Cópia de segurança"), QStringLiteral("&Cancelar"));
    if (copy.interrupted)
        return;
    // Three outcomes: success with the copy's description, cancellation with nothing written, or
    // the failure's message.
    if (!copy.failure)
        MessageBoxes::information(&principal, QStringLiteral("Cópia de segurança feita e conferida.\n\n") + BackupJob::describe(copy.result));
    else if (copy.failure->kind() == BackupError::Kind::Cancelled)
        MessageBoxes::information(&principal, QStringLiteral("A cópia de segurança foi cancelada; nada foi gravado."));
    else
        MessageBoxes::error(&principal, QStringLiteral("A cópia de segurança falhou; nenhuma cópia foi guardada.\n\n") + copy.failure->message());
}

void chooseAndRestore(TFrmPrincipal &principal)
{
    // An empty name means the user gave up, and nothing is restored.
    const QString copy = chooseCopy()(&principal, BackupFolder::configured().path());
    if (!copy.isEmpty())
        restore(principal, copy);
}

void restore(TFrmPrincipal &principal, const QString &copy)
{
    const RestoreJob job(DatabaseAccess::of(principal.DBJoias));
    // The program's own connection would count as another one.
    principal.DBJoias.close();

    RestoreJob::Plan plan;
    {
        BackupDialog dialog(QStringLiteral("Restaurar cópia"), QStringLiteral("&Cancelar"), &principal);
        // The plan is filled on the dialog's worker thread and is read only after run() has
        // returned.
        const std::optional<BackupError> failure = dialog.run([&](JobControl &control) { plan = job.prepare(copy, control); });
        if (dialog.interrupted()) {
            // A plan that was prepared but is no longer wanted is discarded. After a failure,
            // there is no plan to discard.
            if (!failure)
                job.discard(plan);
            return;
        }
        if (failure) {
            // A cancellation was asked for by the user, so it gets no message.
            if (failure->kind() != BackupError::Kind::Cancelled)
                MessageBoxes::error(&principal, QStringLiteral("A cópia não foi restaurada; o banco de dados continua como estava.\n\n")
                                                    + failure->message());
            return;
        }
    }
    // The copy's date as shown to the user, or "data desconhecida" when the plan has no valid
    // date.
    const QString made = plan.made.isValid() ? plan.made.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("data desconhecida");
    if (!MessageBoxes::confirm(&principal, QStringLiteral("Restaurar a cópia de %1?\n\n%2\n\nLinhas por tabela:\n%3\n\n"
                                                          "O banco de dados atual será substituído por esta cópia "
                                                          "e guardado ao lado dele, como LUMAREL-antes-<data>.FDB.")
                                                  .arg(made, copy, plan.rows.lines()))) {
        // Declining leaves the database untouched apart from discarding what prepare() made.
        job.discard(plan);
        return;
    }
    QString kept;
    BackupDialog dialog(QStringLiteral("Restaurar cópia"), QStringLiteral("&Cancelar"), &principal);
    dialog.BBParar->setEnabled(false);  // the database's files are being swapped
    const std::optional<BackupError> failure = dialog.run([&](JobControl &control) { kept = job.replace(plan, control); });
    // After an interruption, even a failure is left unsaid.
    if (failure) {
        if (!dialog.interrupted())
            MessageBoxes::error(&principal, QStringLiteral("A cópia não foi restaurada.\n\n") + failure->message());
        return;
    }
    if (!dialog.interrupted())
        MessageBoxes::information(&principal, QStringLiteral("Cópia de %1 restaurada.\n\nO banco de dados anterior foi guardado em %2.").arg(made, kept));
}

void copyOnClose(TFrmPrincipal &principal)
{
    // Only after a login, with the database open, and when the folder's newest copy is older than
    // the interval.
    if (!principal.feitologin || !principal.DBJoias.isOpen()
        || !BackupFolder::configured().isDue(QDateTime::currentDateTime(), BackupFolder::intervalHours()))
        return;
    try {
        principal.DBJoias.close();  // what is pending goes into the copy
    } catch (const DbError &e) {
        // A failed close is reported, but the copy is still attempted.
        MessageBoxes::error(&principal, e.message());
    }
    const FolderCopy copy = copyIntoFolder(principal, QStringLiteral("Cópia de segurança diária"), QStringLiteral("&Pular"));
    // A skip (Cancelled) or an interruption ends silently; only real failures are shown.
    if (!copy.interrupted && copy.failure && copy.failure->kind() != BackupError::Kind::Cancelled)
        MessageBoxes::error(&principal,
                            QStringLiteral("A cópia de segurança diária falhou; nenhuma cópia foi guardada.\n\n") + copy.failure->message());
}

}  // namespace BackupActions
