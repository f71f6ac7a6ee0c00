/*
 * Shows the program's message boxes. Every public call goes through show(), which hands the box to
 * a presenter when one is set. Otherwise it runs a modal QMessageBox whose question buttons carry
 * Portuguese texts and shortcuts. The result is true only for Ok or Yes.
 */
#include "MessageBoxes.h"

#include "Database.h"
#include "DbError.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace MessageBoxes {
namespace {

// Set by setPresenter(); while null, the real dialog is shown.
Presenter *g_presenter = nullptr;

bool show(QWidget *parent, Kind kind, const QString &title, const QString &text)
{
    if (g_presenter)
        return g_presenter->present(parent, kind, title, text);

    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (kind) {
    case Kind::Information:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
        break;
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    const int answer = box.exec();
    // Any other answer, such as No, gives false.
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

QString appTitle()
{
    const QString name = QApplication::applicationDisplayName();
    // With no display name set, a fixed title is used.
    return name.isEmpty() ? QStringLiteral("Lumarel") : name;
}

}  // namespace

void information(QWidget *parent, const QString &text) { show(parent, Kind::Information, appTitle(), text); }

bool confirm(QWidget *parent, const QString &text)
{
    return show(parent, Kind::Question, QStringLiteral("Confirmação"), text);
}

void warning(QWidget *parent, const QString &text) { show(parent, Kind::Warning, appTitle(), text); }

void error(QWidget *parent, const QString &text) { show(parent, Kind::Error, appTitle(), text); }

bool unreachable(QWidget *parent, Database &db, const DbError &e)
{
    // Other errors return false, so the caller handles them itself.
    if (!e.isUnreachable())
        return false;
    // Only the first unreachable error is shown while the database's flag stays set. Later ones
    // return true silently.
    if (!db.failureSaid()) {
        db.setFailureSaid(true);
        error(parent, e.message());
    }
    return true;
}

// Passing null brings back the real dialogs.
void setPresenter(Presenter *presenter) { g_presenter = presenter; }

}  // namespace MessageBoxes
