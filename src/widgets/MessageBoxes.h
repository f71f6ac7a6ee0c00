#pragma once

#include <QString>

class QWidget;
class Database;
class DbError;

// Every message box of the program goes through here: plain information with an
// OK button, the Yes/No question titled "Confirmação", warnings and errors. Tests install
// a Presenter that records what was shown and answers in place of the user.
namespace MessageBoxes {

enum class Kind { Information, Question, Warning, Error };

class Presenter
{
public:
    virtual ~Presenter() = default;
    // Returns true for OK/Yes.
    virtual bool present(QWidget *parent, Kind kind, const QString &title, const QString &text) = 0;
};

void information(QWidget *parent, const QString &text);
bool confirm(QWidget *parent, const QString &text);  // true on Yes
void warning(QWidget *parent, const QString &text);  // the program goes on
void error(QWidget *parent, const QString &text);

// Where a window passes over an error by design (a list that does not open),
// a database that cannot be reached is still said, as an error, once until
// it is reached again (Database::failureSaid). Returns whether the error was
// such a failure, said now or before.
bool unreachable(QWidget *parent, Database &db, const DbError &e);

// nullptr restores the real message boxes.
void setPresenter(Presenter *presenter);

}  // namespace MessageBoxes
