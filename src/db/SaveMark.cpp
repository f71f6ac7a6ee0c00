#include "SaveMark.h"

#include "Database.h"
#include "DbError.h"
#include "Query.h"
#include "Transaction.h"
#include "WriteBatch.h"

#include <QUuid>

SaveMark::SaveMark(Database *db, Transaction *tr) : m_db(db), m_tr(tr) {}

void SaveMark::write(WriteBatch &batch, const QString &what, int code)
{
    m_token = QUuid::createUuid().toString(QUuid::Id128);
    m_what = what;
    m_code = code;
    batch.add(QStringLiteral("insert into GRAVACOES (GRA_MARCA, GRA_TABELA, GRA_CODIGO, GRA_DATA) "
                             "values (:marca, :tabela, :codigo, current_timestamp)"),
              {{QStringLiteral("marca"), m_token}, {QStringLiteral("tabela"), what}, {QStringLiteral("codigo"), code}});
}

SaveMark::Outcome SaveMark::commit()
{
    try {
        m_tr->commit();
    } catch (const DbError &e) {
        if (!e.isLinkFailure())
            throw;
        // The commit was sent, or may have been: only the server knows now.
        m_db->setLostCommit(Database::LostCommit{m_token, m_what, m_code});
        return *lookUp(*m_db);
    }
    return {Outcome::State::Stored, m_token, m_what, m_code, false};
}

std::optional<SaveMark::Outcome> SaveMark::lookUp(Database &db)
{
    if (!db.lostCommit())
        return std::nullopt;
    const Database::LostCommit lost = *db.lostCommit();
    Outcome outcome{Outcome::State::Unknown, lost.token, lost.what, lost.code, true};
    Transaction tr(&db);
    Query q(&db, &tr);
    try {
        // The token written here as a save that never happened settles it: the
        // save's transaction, still open on the server, holds the token (not
        // known yet); committed, the token is there (stored); else it is taken
        // here, and that transaction can never commit after this answer.
        q.setSql(QStringLiteral("insert into GRAVACOES (GRA_MARCA, GRA_DATA) values (:marca, current_timestamp)"));
        q.setParam(QStringLiteral("marca"), lost.token);
        try {
            q.exec();
            tr.commit();
            outcome.state = Outcome::State::NotStored;
        } catch (const DbError &e) {
            if (!e.isUniqueViolation() || e.isLockConflict())
                throw;
            // Committed already: by the save, or by an earlier look whose answer was lost too.
            q.setSql(QStringLiteral("select GRA_TABELA from GRAVACOES where GRA_MARCA = :marca"));
            q.setParam(QStringLiteral("marca"), lost.token);
            q.open();
            if (q.currentRow() >= 0)
                outcome.state = q.value(0, 0).isNull() ? Outcome::State::NotStored : Outcome::State::Stored;
            tr.commit();
        }
    } catch (const DbError &) {
        try {
            tr.rollback();
        } catch (const DbError &) {
            // The connection is gone again: the question stays.
        }
    }
    if (outcome.state != Outcome::State::Unknown)
        db.setLostCommit(std::nullopt);
    return outcome;
}
