#pragma once

#include <QString>
#include <functional>

class QWidget;
class TFrmPrincipal;

// What the "&Utilitários" menu and the closing of the main window do with
// copies: a copy on request, a restore in one step, and the daily copy made on
// closing when the newest one is older than the interval set.
namespace BackupActions {

// "&Cópia de segurança": a copy into the folder of copies, proven, reported.
void makeCopy(TFrmPrincipal &principal);

// "&Restaurar cópia": asks for the copy, then restore().
void chooseAndRestore(TFrmPrincipal &principal);
// Proves the copy in a new file, asks for the user's word naming the copy's
// date and rows, then puts it in the database's place, keeping the old file.
// The program's connection is closed meanwhile; the caller reconnects.
void restore(TFrmPrincipal &principal, const QString &copy);

// On closing: the daily copy, when the database was in use and the newest copy
// is older than the interval; the user may skip it.
void copyOnClose(TFrmPrincipal &principal);

// Asks which copy to restore (CopyChooser), starting in the folder of copies;
// an empty name when the user gives up. Tests put their own answer here.
std::function<QString(QWidget *parent, const QString &folder)> &chooseCopy();

}  // namespace BackupActions
