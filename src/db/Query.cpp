/*
 * Runs SQL through a data set. Named :parameters are rewritten to positional markers, statements
 * are prepared or taken back from the database's kept statements, and SELECT rows are fetched on
 * demand, optionally page by page through a caller's callback. Writes go through row statements
 * built from a table and its columns, guarded by a version column, so that a row changed by
 * someone else is reported instead of overwritten. The transaction's end closes the query, and the
 * database's closing hands its statements back. Blob values stay ids until a value is resolved.
 */
#include "Query.h"

#include "Database.h"
#include "FbCall.h"
#include "QueryStatement.h"
#include "Transaction.h"
#include "WriteBatch.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

using namespace Firebird;

// ---------------------------------------------------------------- Query

Query::Query(Database *db, Transaction *tr, QObject *parent)
    : DataSet(parent), m_db(db), m_tr(tr), m_main(std::make_unique<QueryStatement>())
{
    // A cursor cannot outlive its transaction, so the query closes when the transaction is about
    // to end.
    connect(m_tr, &Transaction::aboutToEnd, this, &Query::close);
    // Before the database closes, the cursor is closed and every statement is handed back to it.
    connect(m_db, &Database::aboutToClose, this, [this] {
        close();
        freeStatements();
    });
    // On a lost link the statements are handed back without closing the cursor first.
    connect(m_db, &Database::lost, this, &Query::freeStatements);
}

Query::~Query() { freeStatements(); }

void Query::setSql(const QString &sql)
{
    close();  // a new text always means a new result, as with the old components
    if (sql == m_sql)
        return;  // the prepared statement still serves
    m_sql = sql;
    // Paging belongs to one text, so a new text drops the next-page callback.
    m_nextPage = {};
    // The statement prepared for the old text goes to the database, where a later query with that
    // text can take it.
    m_db->keepStatement(std::exchange(m_main, std::make_unique<QueryStatement>()));
}

// Names are stored upper-case, as rewriteParams reports them, so :Code and setParam("code") meet.
void Query::setParam(const QString &name, const QVariant &value) { m_params.insert(name.toUpper(), value); }

QVariant Query::param(const QString &name) const { return m_params.value(name.toUpper()); }

QStringList Query::paramNames() const { return paramNames(m_sql); }

// removeDuplicates keeps each name once, at its first appearance.
QStringList Query::paramNames(const QString &sql)
{
    QStringList names;
    rewriteParams(sql, &names);
    names.removeDuplicates();
    return names;
}

// Copies quoted text and comments unchanged and replaces each :name with rename(name), or with ?
// when no rename is given; names collects every occurrence in order, repeats included. Example:
// "where a = :x and b = ':y' and c = :X" becomes "where a = ? and b = ':y' and c = ?", with names
// X, X.
QString Query::rewriteParams(const QString &sql, QStringList *names, const std::function<QString(const QString &name)> &rename)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text, where a doubled quote stands for one.
            int j = i + 1;
            // An unclosed quote runs to the end of the text, and mid copies the rest.
            while (j < n && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment stops before its newline, which the next pass copies as ordinary
            // text.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment takes the rest of the text.
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            if (names)
                names->append(name);
            out += rename ? rename(name) : QStringLiteral("?");
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void Query::ensureConnected()
{
    m_db->open();
    m_tr->handle();
}

// The statements go back to the database, for the next query with the same text.
void Query::freeStatements()
{
    // m_main is replaced, never left null, so later code can always dereference it.
    m_db->keepStatement(std::exchange(m_main, std::make_unique<QueryStatement>()));
    for (auto &[sql, statement] : m_rowStatements)
        m_db->keepStatement(std::move(statement));
    m_rowStatements.clear();
}

std::unique_ptr<QueryStatement> Query::preparedStatement(const QString &sql)
{
    // A statement the database kept for the same text is reused; only when none is kept is a new
    // one prepared in this query's transaction.
    std::unique_ptr<QueryStatement> s = m_db->takeStatement(sql);
    if (!s) {
        s = std::make_unique<QueryStatement>();
        s->prepare(m_db, m_tr, sql);
    }
    return s;
}

QVector<QVariant> Query::prepareMain()
{
    // Empty or blank text is refused before any connection is made.
    if (m_sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("A consulta não tem instrução SQL."));
    ensureConnected();
    // The count of an earlier run no longer applies; rowsAffected asks again.
    m_rowsAffected.reset();
    if (!m_main->statement || m_main->sql != m_sql) {
        m_db->keepStatement(std::move(m_main));
        m_main = std::make_unique<QueryStatement>();  // stays empty when the prepare fails
        m_main = preparedStatement(m_sql);
    }
    QVector<QVariant> values;
    // Values follow the statement's own parameter order; a parameter never set is passed as an
    // empty QVariant.
    for (const QString &name : std::as_const(m_main->paramNames))
        values.append(m_params.value(name));
    return values;
}

QVector<QVariant> Query::prepareSelect()
{
    QVector<QVariant> values = prepareMain();
    if (!m_main->isSelect)
        throw DbError(QStringLiteral("A instrução não devolve linhas."));
    return values;
}

void Query::openEmpty()
{
    // m_run is false only for this open() and is restored even on a throw, so doOpen just prepares
    // and sets the fields: an empty data set with the right columns.
    const QScopedValueRollback notRun(m_run, false);
    open();
}

void Query::doOpen()
{
    // Each open starts again with the first page's size.
    m_pageRows = m_firstPageRows;
    if (!m_run) {
        prepareSelect();
        setFields(m_main->fieldDefs());
        return;
    }
    openCursor();
    try {
        setFields(m_main->fieldDefs());
    } catch (...) {
        m_main->closeCursor();
        throw;
    }
}

void Query::openCursor()
{
    const QVector<QVariant> values = prepareSelect();
    // in holds the bound input message, which must live until openCursor returns.
    QueryStatement::Input in;
    m_main->bind(in, m_db, m_tr, values);
    ITransaction *handle = m_tr->handle();
    IStatement *statement = m_main->statement;
    IMessageMetadata *output = m_main->output;
    m_main->cursor = fb::call(*m_db, [&](ThrowStatusWrapper &st) {
        return statement->openCursor(&st, handle, in.meta, in.data.empty() ? nullptr : in.data.data(), output, 0);
    });
    // Rows read from this cursor, to tell a full page from the last one.
    m_pageRead = 0;
}

// next gets the query and the last row read and returns the row count of the page that follows, or
// 0 or less to stop; openCursor then runs the statement again with the query's current parameters.
void Query::setPages(int firstPageRows, NextPage next)
{
    m_firstPageRows = firstPageRows;
    m_nextPage = std::move(next);
}

void Query::doClose() { m_main->closeCursor(); }

// A null cursor means the result has been read to its end or closed.
bool Query::canFetchMore() const { return m_main->cursor != nullptr; }

int Query::doFetch(int count)
{
    // The rows join the data set here, not where the request runs: a server's
    // request runs on its own thread while the windows go on reading the rows.
    QVector<Row> rows;
    try {
        // The outer loop moves from page to page; the inner one fetches until count rows or the
        // cursor's end.
        while (rows.size() < count) {
            bool pageEnded = false;
            IResultSet *cursor = m_main->cursor;
            QueryStatement &statement = *m_main;
            fb::call(*m_db, [&](ThrowStatusWrapper &st) {
                while (rows.size() < count) {
                    // At its end the cursor is closed within the same call and the page marked
                    // ended.
                    if (cursor->fetchNext(&st, statement.buffer.data()) != IStatus::RESULT_OK) {
                        cursor->close(&st);
                        pageEnded = true;
                        break;
                    }
                    rows.append(statement.readRow());
                    ++m_pageRead;
                }
            });
            // count rows came before the end: the cursor stays open for the next fetch.
            if (!pageEnded)
                break;
            // Already closed above; null makes canFetchMore false unless another page opens.
            m_main->cursor = nullptr;
            if (!rows.isEmpty())
                m_lastRead = rows.last();
            // A full page: the next one, from after its last row.
            if (!m_nextPage || m_pageRead < m_pageRows)
                break;
            // Example: with a first page of 50, the cursor ends after 50 rows, so next is asked
            // for the page after the 50th row; had only 30 come, the result would be complete and
            // next would not run.
            m_pageRows = m_nextPage(*this, m_lastRead);
            if (m_pageRows <= 0)
                break;
            openCursor();
        }
    } catch (const DbError &) {
        // The cursor is released before the error passes on.
        fb::release(m_main->cursor);
        throw;
    }
    if (!rows.isEmpty())
        m_lastRead = rows.last();
    // Rows join the data set only after every fetch succeeded, so an error adds none of this
    // call's rows.
    for (Row &row : rows)
        addFetchedRow(std::move(row));
    return int(rows.size());
}

void Query::exec()
{
    close();
    // No first row is asked for and no count, so a SELECT here is opened and closed unread.
    run(*m_main, prepareMain(), nullptr, false);
}

int Query::rowsAffected()
{
    // Asked of the database once per run and kept; a SELECT, or a query with no statement, counts
    // 0.
    if (!m_rowsAffected) {
        IStatement *statement = m_main->statement;
        m_rowsAffected = !statement || m_main->isSelect
                             ? 0
                             : int(fb::call(*m_db, [&](ThrowStatusWrapper &st) { return statement->getAffectedRecords(&st); }));
    }
    return *m_rowsAffected;
}

// Runs a prepared statement once. A SELECT opens a cursor, reads at most its first row into
// firstRow and closes it; any other statement is executed, and its affected rows are returned when
// countRows is set, else 0.
int Query::run(QueryStatement &s, const QVector<QVariant> &values, Row *firstRow, bool countRows)
{
    QueryStatement::Input in;
    s.bind(in, m_db, m_tr, values);
    ITransaction *handle = m_tr->handle();
    int affected = 0;
    try {
        fb::call(*m_db, [&](ThrowStatusWrapper &st) {
            void *inData = in.data.empty() ? nullptr : in.data.data();
            if (s.isSelect) {
                IResultSet *rs = s.statement->openCursor(&st, handle, in.meta, inData, s.output, 0);
                try {
                    if (rs->fetchNext(&st, s.buffer.data()) == IStatus::RESULT_OK && firstRow)
                        *firstRow = s.readRow();
                    rs->close(&st);
                } catch (...) {
                    // If the fetch or the close fails, the result set is released so that it does
                    // not stay open.
                    rs->release();
                    throw;
                }
            } else {
                s.statement->execute(&st, handle, in.meta, inData, s.output, s.buffer.empty() ? nullptr : s.buffer.data());
                if (countRows)
                    affected = int(s.statement->getAffectedRecords(&st));
            }
        });
    } catch (const DbError &e) {
        // Refused by the database: prepared anew for the next try, which then
        // meets the database as it is by then (a trigger dropped, say). A
        // statement on a broken link is kept; freeing it would wait on the link.
        if (!e.isLinkFailure())
            discard(s);
        throw;
    }
    return affected;
}

void Query::discard(QueryStatement &s)
{
    // After this, s no longer refers to a live statement; run only rethrows once it returns.
    if (&s == m_main.get())
        m_main = std::make_unique<QueryStatement>();
    else
        std::erase_if(m_rowStatements, [&](const auto &entry) { return entry.second.get() == &s; });
}

QueryStatement &Query::rowStatement(const QString &sql)
{
    // operator[] makes an empty slot the first time a text is seen; if the prepare throws, the
    // slot stays empty and the next call tries again.
    std::unique_ptr<QueryStatement> &s = m_rowStatements[sql];
    if (!s)
        s = preparedStatement(sql);
    return *s;
}

// The first column is the key, so columns must not be empty. :NAME parameters take the row's
// current values and :OLD_NAME the values as read (rowValue). Example: table T with columns ID and
// NOME gives "update T set ID = :ID, NOME = :NOME where ID = :OLD_ID and V = :OLD_V", where V is
// the version column.
void Query::setRowStatements(const QString &table, const QStringList &columns)
{
    const QString &key = columns.first();
    QStringList params;
    QStringList sets;
    for (const QString &c : columns) {
        params << QLatin1Char(':') + c;
        sets << c + QStringLiteral(" = :") + c;
    }
    const QString guard = QStringLiteral("%1 = :OLD_%1 and %2 = :OLD_%2").arg(key, versionColumn());
    m_insertSql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    m_updateSql = QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), guard);
    m_deleteSql = QStringLiteral("delete from %1 where %2").arg(table, guard);
    m_refreshSql = QStringLiteral("select %1 from %2 where %3 = :%3").arg(columnsWithVersion(table), table, key);
    m_versionGuard = true;
    // The version column is read for the guard but hidden from the user.
    fieldSettings(versionColumn()).visible = false;
}

QString Query::columnsWithVersion(const QString &table)
{
    return QStringLiteral("%1.*, %1.%2").arg(table, versionColumn());
}

DbError Query::changedOrRemoved(const Row &old)
{
    Row now;
    // No row means removed by others; a row means changed by others.
    runRowStatement(m_refreshSql, old, old, &now, false);  // the row by the key it was read with
    return now.isEmpty() ? DbError::removedByOthers() : DbError::changedByOthers();
}

// Fills the parameters from the row and runs the statement. When refreshInto is given, each column
// returned goes into the data field of the same name, and columns with no data field are dropped.
// An empty refreshInto is first sized to all fields.
int Query::runRowStatement(const QString &sql, const Row &row, const Row &old, Row *refreshInto, bool countRows)
{
    ensureConnected();
    QueryStatement &s = rowStatement(sql);
    QVector<QVariant> values;
    for (const QString &name : std::as_const(s.paramNames))
        values.append(rowValue(name, row, old));
    Row fetched;
    const int affected = run(s, values, refreshInto ? &fetched : nullptr, countRows);
    if (refreshInto && !fetched.isEmpty()) {
        if (refreshInto->isEmpty())
            refreshInto->resize(fieldCount());
        const QVector<FieldDef> defs = s.fieldDefs();
        for (int i = 0; i < defs.size(); ++i) {
            const int column = fieldIndex(defs[i].name);
            if (column >= 0 && column < dataFieldCount())
                (*refreshInto)[column] = fetched[i];
        }
    }
    return affected;
}

QVariant Query::rowValue(const QString &name, const Row &row, const Row &old) const
{
    const bool isOld = name.startsWith(QLatin1String("OLD_"));
    const int column = fieldIndex(isOld ? name.mid(4) : name);
    // Names with no data field fall back to the query's own parameters.
    if (column < 0 || column >= dataFieldCount())
        return m_params.value(name);
    return (isOld ? old : row).value(column);
}

void Query::postInto(WriteBatch &batch)
{
    m_postInto = &batch;
    // m_postInto is cleared even if post throws, so later posts run directly.
    const auto done = qScopeGuard([this] { m_postInto = nullptr; });
    post();
}

// Uses the row as read before the queued write, to tell a changed row from a removed one.
DbError Query::whyNotPosted() { return changedOrRemoved(m_postedOld); }

void Query::doPost(State state, Row &row, const Row &old)
{
    const QString &sql = state == State::Insert ? m_insertSql : m_updateSql;
    if (sql.isEmpty())
        throw DbError(QStringLiteral("Este conjunto de dados não pode ser gravado."));
    // Only edits compare the version; an insert has no earlier row.
    const bool guarded = m_versionGuard && state == State::Edit;
    if (guarded && fieldIndex(versionColumn()) < 0)
        throw DbError(QStringLiteral("A consulta não traz a coluna %1, que a gravação confere.").arg(versionColumn()));
    // In a batch the statement and its values are queued with the check the batch should make, and
    // nothing runs now; the row as read is kept for whyNotPosted.
    if (m_postInto) {
        QStringList names;
        rewriteParams(sql, &names);
        QVariantHash values;
        for (const QString &name : std::as_const(names))
            values.insert(name, rowValue(name, row, old));
        using Check = WriteBatch::Check;
        m_postInto->add(sql, values, guarded ? Check::OneRow : state == State::Insert ? Check::NoConflict : Check::None);
        m_postedOld = old;
        return;
    }
    // Under the guard, zero rows affected means the key or version no longer matches.
    if (runRowStatement(sql, row, old, nullptr, guarded) == 0 && guarded)
        throw changedOrRemoved(old);
    // After a direct write the row is read back by its key, so values set by the database show in
    // it.
    if (!m_refreshSql.isEmpty())
        runRowStatement(m_refreshSql, row, row, &row, false);
}

void Query::doDelete(const Row &row)
{
    if (m_deleteSql.isEmpty())
        throw DbError(QStringLiteral("Este conjunto de dados não permite exclusão."));
    if (m_versionGuard && fieldIndex(versionColumn()) < 0)
        throw DbError(QStringLiteral("A consulta não traz a coluna %1, que a exclusão confere.").arg(versionColumn()));
    // Rows are counted only under the guard, where zero means a conflict.
    if (runRowStatement(m_deleteSql, row, row, nullptr, m_versionGuard) == 0 && m_versionGuard)
        throw changedOrRemoved(row);
}

// A blob column holds only an id until its value is asked for; it is then read whole, segment by
// segment, in this query's transaction.
QVariant Query::resolve(int /*column*/, const QVariant &held) const
{
    if (held.userType() != qMetaTypeId<BlobId>())
        return held;
    ISC_QUAD id = held.value<BlobId>().quad;
    QByteArray bytes;
    ITransaction *handle = m_tr->handle();
    IAttachment *attachment = m_db->attachment();
    fb::call(*m_db, [&](ThrowStatusWrapper &st) {
        IBlob *blob = attachment->openBlob(&st, handle, &id, 0, nullptr);
        try {
            // One buffer per thread, reused by every call instead of allocated each time.
            static thread_local char chunk[65535];
            for (;;) {
                unsigned got = 0;
                const int result = blob->getSegment(&st, sizeof chunk, chunk, &got);
                // RESULT_SEGMENT means the chunk held only part of a segment; any other result,
                // such as the blob's end, stops the loop.
                if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
                    break;
                bytes.append(chunk, got);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return bytes;
}
