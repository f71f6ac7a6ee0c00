#pragma once

#include "RestoreCheck.h"

#include <QString>
#include <QStringList>

// What the program is asked on its command line. It is read before any
// application object exists, so that answering needs no display: only the
// program's own window does.
class CommandLine
{
public:
    enum class Action { Run, Help, Version, CreateDatabase, Backup, Restore, CheckCopy, Refuse };

    // The arguments after the program's name. Help wins over any other option;
    // anything the program does not know refuses the whole line.
    static CommandLine parse(const QStringList &arguments);

    Action action() const { return m_action; }
    QString error() const { return m_error; }  // why a line is refused
    // The copy of --backup (empty: the folder of copies), --restore or --check-copy.
    QString file() const { return m_file; }
    // The new database --check-copy restores the copy into.
    QString target() const { return m_target; }

    static QString usage();
    static QString version();

    // Exit codes.
    static constexpr int kFailed = 1;    // a copy or restore failed; nothing was kept or replaced
    static constexpr int kRefused = 2;   // a refused line
    static constexpr int kInUse = 3;     // the database is in use elsewhere
    static constexpr int kNotACopy = RestoreCheck::kNotACopyExit;  // the file given is no sound copy

private:
    Action m_action = Action::Run;
    QString m_error;
    QString m_file;
    QString m_target;
};
