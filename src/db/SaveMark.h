#pragma once

#include <QString>
#include <optional>

class Database;
class Transaction;
class WriteBatch;

// The mark a save leaves in the database with its own work: a token of its
// own, the table of the header saved and the header's code, written in the
// save's transaction to the table GRAVACOES (Schema). When the connection
// breaks after the commit was sent, the program cannot tell whether the
// server committed; the token, looked up once the server answers again, tells
// it, and until then nothing else is written, so that a save is never stored
// twice.
class SaveMark
{
public:
    struct Outcome
    {
        enum class State { Stored, NotStored, Unknown };
        State state = State::Stored;
        QString token;
        QString what;  // the header's table
        int code = 0;  // the header's code
        bool answerLost = false;  // found out by the token, after the commit's answer was lost
        bool stored() const { return state == State::Stored; }
    };

    SaveMark(Database *db, Transaction *tr);

    // Adds this save's mark to the batch that writes the save, the batch run
    // in the transaction just before the commit; each save writes one.
    void write(WriteBatch &batch, const QString &what, int code);

    // Commits the transaction with the mark. When the server answers, the
    // save is stored; when the connection breaks on the way, the token is
    // looked up at once (lookUp). Throws DbError when the server refused the
    // commit: nothing is stored and the transaction is left to roll back.
    Outcome commit();

    // The save whose commit lost its answer, found out now, before anything
    // else is written; nothing when there is none. Unknown while the server
    // does not answer, or still holds that save's transaction open; the
    // question then stays for the next call.
    static std::optional<Outcome> lookUp(Database &db);

private:
    Database *m_db;
    Transaction *m_tr;
    QString m_token;
    QString m_what;
    int m_code = 0;
};
