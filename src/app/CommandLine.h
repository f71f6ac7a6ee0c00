#pragma once

#include <QString>
#include <QStringList>

// What the program is asked on its command line. It is read before any
// application object exists, so that answering needs no display: only the
// program's own window does.
class CommandLine
{
public:
    enum class Action { Run, Help, Version, CreateDatabase, Refuse };

    // The arguments after the program's name. Help wins over any other option;
    // anything the program does not know refuses the whole line.
    static CommandLine parse(const QStringList &arguments);

    Action action() const { return m_action; }
    QString error() const { return m_error; }  // why a line is refused

    static QString usage();
    static QString version();

    static constexpr int kRefused = 2;  // exit code of a refused line

private:
    Action m_action = Action::Run;
    QString m_error;
};
