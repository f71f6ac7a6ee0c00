/*
 * The kit actions shared by the situation and settlement windows: showing a kit's statement in the
 * preview, and copying a kit's summary to the clipboard. Each first checks that a kit is chosen,
 * and a DbError goes to failed(). failed() lets MessageBoxes::unreachable handle it first and
 * falls back to a plain error box.
 */
#include "KitActions.h"

#include "Database.h"
#include "DbError.h"
#include "KitSituation.h"
#include "KitStatement.h"
#include "MessageBoxes.h"
#include "ReportViewer.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

namespace KitActions {

namespace {

const QString kChoose = QStringLiteral("Selecione uma maleta!");

bool chosen(QWidget *window, const QVariant &kit)
{
    // Both a null kit and one whose text is empty count as not chosen.
    if (!kit.isNull() && !kit.toString().isEmpty())
        return true;
    MessageBoxes::information(window, kChoose);
    return false;
}

void failed(QWidget *window, Database *db, const DbError &e)
{
    // The plain message is shown only when unreachable() returns false.
    if (!MessageBoxes::unreachable(window, *db, e))
        MessageBoxes::error(window, e.message());
}

}  // namespace

void showStatement(QWidget *window, Database *db, Transaction *tr, const QVariant &kit)
{
    if (!chosen(window, kit))
        return;
    // The database's failure flag is cleared before each action's reads.
    db->setFailureSaid(false);
    KitStatement statement(db, tr);
    // 'report' points into 'statement', which lives only until this function returns.
    Report *report = nullptr;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report = &statement.open(kit);
    } catch (const DbError &e) {
        QGuiApplication::restoreOverrideCursor();
        failed(window, db, e);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    try {
        ReportViewer::present(window, statement.title(), *report);
    } catch (const DbError &e) {
        failed(window, db, e);
    }
}

void copySummary(QWidget *window, const QString &summary)
{
    // An empty summary also results when the kit read has no row.
    if (summary.isEmpty()) {
        MessageBoxes::information(window, kChoose);
        return;
    }
    QGuiApplication::clipboard()->setText(summary);
    MessageBoxes::information(window, QStringLiteral("Copiado para a área de transferência:\n\n") + summary);
}

void copySummary(QWidget *window, Database *db, Transaction *tr, const QVariant &kit)
{
    if (!chosen(window, kit))
        return;
    db->setFailureSaid(false);
    KitSituation situation(db, tr);
    try {
        situation.openKit(kit);
    } catch (const DbError &e) {
        failed(window, db, e);
        return;
    }
    copySummary(window, situation.summary());
}

}  // namespace KitActions
