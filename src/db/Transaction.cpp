/*
 * Wraps one Firebird transaction that starts on first use of handle() and registers itself with
 * its Database, which may detach or drop it. commit() and rollback() emit aboutToEnd() before
 * ending so the queries on it close first, and afterwards the object can start a new transaction.
 */
#include "Transaction.h"

#include "Database.h"
#include "FbCall.h"

using namespace Firebird;

Transaction::Transaction(Database *db, QObject *parent) : QObject(parent), m_db(db)
{
    m_db->m_transactions.append(this);
}

Transaction::~Transaction()
{
    // A failed commit falls back to a rollback, and a failed rollback is ignored, so no error
    // leaves the destructor.
    try {
        commit();
    } catch (const DbError &) {
        try {
            rollback();
        } catch (const DbError &) {
        }
    }
    if (m_db)
        m_db->m_transactions.removeAll(this);
}

void Transaction::detachFromDatabase()
{
    m_handle = nullptr;  // released by the detach that closed the database
    m_db = nullptr;
}

void Transaction::drop() { fb::release(m_handle); }

void Transaction::start() { handle(); }

ITransaction *Transaction::handle()
{
    if (m_handle)
        return m_handle;
    if (!m_db)
        throw DbError(QStringLiteral("A transação não tem banco de dados."));
    m_db->open();
    IAttachment *attachment = m_db->attachment();
    m_handle = fb::call(*m_db, [&](ThrowStatusWrapper &st) {
        // The builder is disposed on both paths, so a failed start does not leak it.
        IXpbBuilder *tpb = fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_write);
        try {
            ITransaction *started = attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
            tpb->dispose();
            return started;
        } catch (...) {
            tpb->dispose();
            throw;
        }
    });
    return m_handle;
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    emit aboutToEnd();
    // A failed commit leaves the transaction active: the caller rolls back.
    fb::call(*m_db, [&](ThrowStatusWrapper &st) { m_handle->commit(&st); });
    // Cleared only on success: a commit that throws keeps the handle, so a rollback can still end
    // it.
    m_handle = nullptr;
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    emit aboutToEnd();
    try {
        fb::call(*m_db, [&](ThrowStatusWrapper &st) { m_handle->rollback(&st); });
        m_handle = nullptr;
    } catch (const DbError &) {
        fb::release(m_handle);  // the connection is gone; the engine undoes the work
        throw;
    }
}
