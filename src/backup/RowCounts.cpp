/*
 * Collects row counts per table from three sources: gbak's verbose output fed in pieces, a
 * count(*) of every user table, and the text that lines() writes. Counts can be compared table by
 * table and printed with Brazilian digit grouping.
 */
#include "RowCounts.h"

#include "Database.h"
#include "Query.h"
#include "Transaction.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Counts are written and read with the thousands grouped as in Brazil.
QLocale brazil() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

}  // namespace

void RowCounts::read(const QByteArray &piece)
{
    // Pieces may split lines anywhere. Only complete lines are parsed, and the unfinished tail
    // stays in m_rest for the next piece, so "ab\ncd" parses "ab" and keeps "cd".
    m_rest += piece;
    qsizetype start = 0;
    for (qsizetype end = m_rest.indexOf('\n'); end >= 0; end = m_rest.indexOf('\n', start)) {
        readLine(QString::fromUtf8(m_rest.mid(start, end - start)));
        start = end + 1;
    }
    m_rest.remove(0, start);
}

void RowCounts::readLine(const QString &line)
{
    // A table line starts that table at 0, so a table with no rows still gets an entry. The
    // records line that follows sets its count, and one seen before any table line is ignored.
    static const QRegularExpression table(QStringLiteral("(?:writing|restoring) data for table (.+?)\\s*$"));
    static const QRegularExpression records(QStringLiteral("^gbak:\\s*(\\d+) records (?:written|restored)\\s*$"));
    QRegularExpressionMatch m = table.match(line);
    if (m.hasMatch()) {
        m_table = m.captured(1);
        m_rows.insert(m_table, 0);
        return;
    }
    m = records.match(line);
    if (m.hasMatch() && !m_table.isEmpty())
        m_rows.insert(m_table, m.captured(1).toLongLong());
}

RowCounts RowCounts::count(Database &db)
{
    Transaction tr(&db);
    Query tables(&db, &tr);
    // Only user base tables are counted: system relations, views and other relation types are left
    // out, and names come sorted.
    tables.setSql(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                 "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                                 "and coalesce(RDB$RELATION_TYPE, 0) = 0 order by 1"));
    tables.open();
    tables.fetchAll();
    RowCounts counts;
    Query count(&db, &tr);
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString name = tables.value(i, 0).toString();
        // Dialect 1 has no quoted names (double quotes enclose text): only dialect 3 gets them.
        const QString table = db.dialect() >= 3 ? QStringLiteral("\"%1\"").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))) : name;
        count.setSql(QStringLiteral("select count(*) from %1").arg(table));
        count.open();
        count.fetchAll();
        counts.m_rows.insert(name, count.value(0, 0).toLongLong());
        count.close();
    }
    tables.close();
    tr.commit();
    return counts;
}

qint64 RowCounts::total() const
{
    qint64 sum = 0;
    for (const qint64 n : m_rows)
        sum += n;
    return sum;
}

QString RowCounts::difference(const RowCounts &other, const QString &here, const QString &there) const
{
    QMap<QString, qint64> all = m_rows;
    // The union of both name sets means a table present on one side only is still compared. Keys
    // are visited in name order and the first mismatch is returned; an empty string means every
    // table agrees.
    all.insert(other.m_rows);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const qint64 mine = rows(it.key());
        const qint64 theirs = other.rows(it.key());
        if (mine != theirs)
            return QStringLiteral("%1: %2 %3, %4 %5").arg(it.key(), brazil().toString(mine), here, brazil().toString(theirs), there);
    }
    return QString();
}

QString RowCounts::lines() const
{
    QStringList out;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        out << QStringLiteral("%1: %2").arg(it.key(), brazil().toString(it.value()));
    return out.join(QLatin1Char('\n'));
}

void RowCounts::readCountLine(const QString &line)
{
    // Lines have the form "name: count" with dot-grouped digits, as lines() writes them; a name
    // with spaces or a count that does not parse is skipped.
    static const QRegularExpression count(QStringLiteral("^(\\S+): ([\\d.]+)$"));
    const QRegularExpressionMatch m = count.match(line);
    bool ok = false;
    const qint64 rows = m.hasMatch() ? brazil().toLongLong(m.captured(2), &ok) : 0;
    if (ok)
        m_rows.insert(m.captured(1), rows);
}
