#include "WriteBatch.h"

#include "Database.h"
#include "FbCall.h"
#include "Query.h"
#include "QueryStatement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>

using namespace Firebird;

namespace {

// What a block's statements and values may take each, in bytes: a few hundred
// rows. Firebird 3 takes longer statements, but the time it takes to compile
// one grows faster than its length: measured on a 1,000-row save, blocks of
// 64 KB (five round trips) cost less than of 128 KB or 1 MB (one).
constexpr qsizetype kBlockBytes = 64 * 1024;

// A value as it travels in a block.
enum class Kind { Null, Int32, Int64, Double, Timestamp, Boolean, Text };

Kind kindOf(const QVariant &v)
{
    if (v.isNull())
        return Kind::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong n = v.toLongLong();
        return n >= INT_MIN && n <= INT_MAX ? Kind::Int32 : Kind::Int64;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return Kind::Timestamp;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::QByteArray:
        throw DbError(QStringLiteral("Bytes não podem ser gravados num lote de instruções."));
    default:
        return Kind::Text;
    }
}

// The declared type of one parameter of a statement in a block: the one
// type that holds every value the block gives it.
struct Type
{
    Kind kind = Kind::Null;
    qsizetype length = 0;  // characters, for text

    void take(const QVariant &v)
    {
        const Kind k = kindOf(v);
        const qsizetype chars = k == Kind::Text ? v.toString().size() : 0;
        const auto numeric = [](Kind x) { return x == Kind::Int32 || x == Kind::Int64 || x == Kind::Double; };
        if (k == Kind::Null || k == kind) {
            length = qMax(length, chars);
        } else if (kind == Kind::Null) {
            kind = k;
            length = chars;
        } else if (numeric(k) && numeric(kind)) {
            kind = k == Kind::Double || kind == Kind::Double ? Kind::Double : Kind::Int64;
        } else {
            // Values of different sorts: the engine turns each into text, then into the column's type.
            kind = Kind::Text;
            length = qMax<qsizetype>(qMax(length, chars), 32);
        }
    }

    QString declaration() const
    {
        switch (kind) {
        case Kind::Int32: return QStringLiteral("INTEGER");
        case Kind::Int64: return QStringLiteral("NUMERIC(18,0)");  // BIGINT in dialect 3, a double in dialect 1
        case Kind::Double: return QStringLiteral("DOUBLE PRECISION");
        case Kind::Timestamp: return QStringLiteral("TIMESTAMP");
        case Kind::Boolean: return QStringLiteral("BOOLEAN");
        default: return QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(qMax<qsizetype>(length, 1));
        }
    }
};

// A value's share of a block: its declaration and use in the text, its place in the message.
qsizetype textBytes(Kind k) { return k == Kind::Text ? 56 : 36; }
qsizetype messageBytes(const QVariant &v, Kind k)
{
    switch (k) {
    case Kind::Int32: return 12;
    case Kind::Boolean: return 10;
    case Kind::Text: return 12 + v.toString().toUtf8().size();
    default: return 16;
    }
}

// Runs of rows of numbers travel packed: one text of tokens, each ended by
// ';', that a loop of the block reads back, so that a thousand rows cost a
// small block to compile and a few kilobytes of values. At most this much
// text per packed parameter, and for all of a block's values.
constexpr qsizetype kPackedBytes = 30000;
constexpr qsizetype kMessageBytes = 60000;  // the engine takes messages of up to 64 KB

// A double as m / 10^k, m and 10^k whole numbers that a double holds exactly:
// the engine's own division then gives back this very double, whatever its
// way of reading text. None when it has no such short form.
std::optional<std::pair<qint64, qint64>> asDecimal(double d)
{
    if (!std::isfinite(d) || (d == 0 && std::signbit(d)))
        return std::nullopt;
    qint64 power = 1;
    for (int k = 0; k <= 6; ++k, power *= 10) {
        const double scaled = std::round(d * double(power));
        if (std::fabs(scaled) >= 1e15)
            return std::nullopt;
        if (scaled / double(power) == d)
            return std::pair{qint64(scaled), power};
    }
    return std::nullopt;
}

bool packable(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Null:
    case Kind::Int32:
    case Kind::Int64:
        return true;
    case Kind::Double:
        return asDecimal(v.toDouble()).has_value();
    default:
        return false;
    }
}

// The tokens of a value whose parameter is declared of this kind: a whole
// number; a double as its m and 10^k; a null as empty tokens.
QByteArray tokens(const QVariant &v, Kind declared)
{
    if (declared != Kind::Double)
        return v.isNull() ? QByteArrayLiteral(";") : QByteArray::number(v.toLongLong()) + ';';
    if (v.isNull())
        return QByteArrayLiteral(";;");
    const auto [m, power] = *asDecimal(v.toDouble());
    return QByteArray::number(m) + ';' + QByteArray::number(power) + ';';
}

}  // namespace

// One EXECUTE BLOCK: the steps from one on that fit. Each statement of the
// batch becomes a procedure of the block that returns what its check needs
// (the rows it changed; -1 for a conflict; 1 for a condition that holds), and
// each step one call of it (a run of packed steps, one loop of calls); the
// block returns the step whose check failed,
// or -1. A procedure of its own keeps each statement's tables out of the
// block's own count of them (at most 255 per request).
class WriteBatch::Block
{
public:
    // packable: by statement, whether each of its values in the batch can travel packed.
    Block(const WriteBatch &batch, int first, const QVector<bool> &packable) : m_batch(batch), m_first(first), m_packable(packable)
    {
        take();
        compose();
    }

    int end() const { return m_end; }

    // The step whose check failed, within the whole batch.
    std::optional<int> run() const
    {
        const qint64 step = QueryStatement::executeForNumber(*m_batch.m_db, *m_batch.m_tr, m_text, m_values);
        if (step < 0)
            return std::nullopt;
        return m_first + int(step);
    }

private:
    // The steps that fit, by a generous estimate of each one's share.
    void take()
    {
        qsizetype text = 256;
        qsizetype message = 0;
        QSet<int> declared;
        for (m_end = m_first; m_end < m_batch.m_steps.size(); ++m_end) {
            const QVector<Step> &steps = m_batch.m_steps;
            const Step &step = steps[m_end];
            // In a run, a step is its tokens only: its loop is counted with its statement.
            const bool packed = m_packable[step.statement]
                             && ((m_end > m_first && steps[m_end - 1].statement == step.statement)
                                 || (m_end + 1 < steps.size() && steps[m_end + 1].statement == step.statement));
            qsizetype t = packed ? 0 : 128;  // the call and its check
            qsizetype m = 0;
            if (!declared.contains(step.statement)) {
                const Statement &s = m_batch.m_statements[step.statement];
                t += 256 + s.sql.toUtf8().size() + 48 * s.names.size();
                if (m_packable[step.statement])
                    t += 1024 + 256 * s.names.size();  // its loops, a few per block
            }
            for (const QVariant &v : step.values) {
                const Kind k = kindOf(v);
                if (packed) {
                    m += tokens(v, k).size() + 2;
                } else if (k != Kind::Null) {
                    t += textBytes(k);
                    m += messageBytes(v, k);
                }
            }
            if (m_end > m_first && (text + t > kBlockBytes || message + m > kMessageBytes))
                break;
            text += t;
            message += m;
            declared.insert(step.statement);
        }
    }

    void compose()
    {
        // Each statement's parameters take the one type that holds the block's values for them.
        QHash<int, QVector<Type>> types;
        QVector<int> order;  // statements by first use
        for (int i = m_first; i < m_end; ++i) {
            const Step &step = m_batch.m_steps[i];
            auto it = types.find(step.statement);
            if (it == types.end()) {
                it = types.insert(step.statement, QVector<Type>(step.values.size()));
                order.append(step.statement);
            }
            for (int p = 0; p < step.values.size(); ++p)
                (*it)[p].take(step.values[p]);
        }

        QString procedures;
        for (int n = 0; n < order.size(); ++n)
            procedures += procedure(n, m_batch.m_statements[order[n]], types[order[n]]);

        QStringList params;
        QString calls;
        QString variables;
        QSet<int> packedDeclared;
        for (int i = m_first; i < m_end; ++i) {
            const Step &step = m_batch.m_steps[i];
            const Statement &s = m_batch.m_statements[step.statement];
            const QVector<Type> &declaredTypes = types[step.statement];
            const int n = int(order.indexOf(step.statement));
            int runEnd = i + 1;
            if (m_packable[step.statement]) {
                while (runEnd < m_end && m_batch.m_steps[runEnd].statement == step.statement)
                    ++runEnd;
            }
            if (runEnd - i >= 2) {
                if (!packedDeclared.contains(n)) {
                    packedDeclared.insert(n);
                    for (int p = 0; p < declaredTypes.size(); ++p) {
                        if (declaredTypes[p].kind != Kind::Null)
                            variables += QStringLiteral("DECLARE X%1_%2 %3;\n").arg(n).arg(p).arg(declaredTypes[p].declaration());
                    }
                }
                for (int chunk = i; chunk < runEnd;)
                    calls += packedLoop(chunk, runEnd, n, s, declaredTypes, params);
                i = runEnd - 1;
                continue;
            }
            QStringList args;
            for (int p = 0; p < step.values.size(); ++p) {
                if (declaredTypes[p].kind == Kind::Null)
                    continue;  // NULL in the statement itself
                if (step.values[p].isNull()) {
                    args << QStringLiteral("NULL");
                    continue;
                }
                const QString name = QStringLiteral("P%1").arg(m_values.size());
                params << name + QLatin1Char(' ') + declaredTypes[p].declaration() + QStringLiteral(" = ?");
                args << QLatin1Char(':') + name;
                m_values.append(step.values[p]);
            }
            calls += call(n, args) + checked(s, QString::number(i - m_first));
        }
        if (!packedDeclared.isEmpty())
            variables += QStringLiteral("DECLARE I INTEGER;\nDECLARE J INTEGER;\nDECLARE K INTEGER;\n"
                                        "DECLARE V VARCHAR(24) CHARACTER SET NONE;\nDECLARE W VARCHAR(24) CHARACTER SET NONE;\n");
        m_text = (QStringLiteral("EXECUTE BLOCK ") + (params.isEmpty() ? QString() : QLatin1Char('(') + params.join(QStringLiteral(",\n")) + QStringLiteral(")\n"))
                  + QStringLiteral("RETURNS (STEP INTEGER) AS\nDECLARE N INTEGER;\n") + variables + procedures + QStringLiteral("BEGIN\n") + calls
                  + QStringLiteral("STEP = -1;\nSUSPEND;\nEND"))
                     .toUtf8();
    }

    static QString call(int n, const QStringList &args)
    {
        return QStringLiteral("EXECUTE PROCEDURE S%1%2 RETURNING_VALUES :N;\n")
            .arg(n)
            .arg(args.isEmpty() ? QString() : QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'));
    }

    // What stops the block after a call whose check failed; step: the expression of its step in the block.
    static QString checked(const Statement &s, const QString &step)
    {
        if (s.check == Check::OneRow || s.check == Check::Holds)
            return QStringLiteral("IF (N <> 1) THEN BEGIN STEP = %1; SUSPEND; EXIT; END\n").arg(step);
        if (s.check == Check::NoConflict)
            return QStringLiteral("IF (N < 0) THEN BEGIN STEP = %1; SUSPEND; EXIT; END\n").arg(step);
        return {};
    }

    // A loop calling procedure S<n> for the steps from first on whose tokens
    // fit one packed parameter; first moves past them.
    QString packedLoop(int &first, int end, int n, const Statement &s, const QVector<Type> &types, QStringList &params)
    {
        QByteArray packed;
        int last = first;
        for (; last < end; ++last) {
            QByteArray row;
            const Step &step = m_batch.m_steps[last];
            for (int p = 0; p < types.size(); ++p) {
                if (types[p].kind != Kind::Null)
                    row += tokens(step.values[p], types[p].kind);
            }
            if (last > first && packed.size() + row.size() > kPackedBytes)
                break;
            packed += row;
        }
        const QString name = QStringLiteral("P%1").arg(m_values.size());
        params << QStringLiteral("%1 VARCHAR(%2) CHARACTER SET NONE = ?").arg(name).arg(qMax<qsizetype>(packed.size(), 1));
        m_values.append(QString::fromLatin1(packed));

        const QString next = QStringLiteral("J = POSITION(';', %1, I); %2 = SUBSTRING(%1 FROM I FOR J - I); I = J + 1;\n").arg(name);
        QString body;
        QStringList args;
        for (int p = 0; p < types.size(); ++p) {
            if (types[p].kind == Kind::Null)
                continue;
            const QString x = QStringLiteral("X%1_%2").arg(n).arg(p);
            body += next.arg(QStringLiteral("V"));
            if (types[p].kind == Kind::Double) {
                body += next.arg(QStringLiteral("W"));
                body += QStringLiteral("%1 = CASE WHEN V = '' THEN NULL ELSE CAST(V AS DOUBLE PRECISION) / CAST(W AS DOUBLE PRECISION) END;\n").arg(x);
            } else {
                body += QStringLiteral("%1 = CASE WHEN V = '' THEN NULL ELSE CAST(V AS %2) END;\n").arg(x, types[p].declaration());
            }
            args << QLatin1Char(':') + x;
        }
        const QString loop = QStringLiteral("I = 1;\nK = 0;\nWHILE (K < %1) DO BEGIN\n%2%3%4K = K + 1;\nEND\n")
                                 .arg(last - first)
                                 .arg(body, call(n, args), checked(s, QStringLiteral("%1 + K").arg(first - m_first)));
        first = last;
        return loop;
    }

    // The statement as procedure S<n> of the block; a parameter null in every
    // step is NULL in the text.
    static QString procedure(int n, const Statement &s, const QVector<Type> &types)
    {
        QStringList params;
        for (int p = 0; p < types.size(); ++p) {
            if (types[p].kind != Kind::Null)
                params << QStringLiteral("A%1 %2").arg(p).arg(types[p].declaration());
        }
        const QString text = Query::rewriteParams(s.sql, nullptr, [&](const QString &name) {
            const int p = int(s.names.indexOf(name));
            return types[p].kind == Kind::Null ? QStringLiteral("NULL") : QStringLiteral(":A%1").arg(p);
        });
        QString body;
        switch (s.check) {
        case Check::NoConflict:
            // The statement's own savepoint undoes it before the handler runs.
            body = QStringLiteral("BEGIN\n%1;\nN = ROW_COUNT;\nWHEN SQLCODE -803, SQLCODE -913, GDSCODE lock_conflict DO N = -1;\nEND\n").arg(text);
            break;
        case Check::Holds:
            body = QStringLiteral("N = 0;\nIF ((%1) IS TRUE) THEN N = 1;\n").arg(text);
            break;
        default:
            body = QStringLiteral("%1;\nN = ROW_COUNT;\n").arg(text);
            break;
        }
        return QStringLiteral("DECLARE PROCEDURE S%1%2 RETURNS (N INTEGER) AS\nBEGIN\n%3END\n")
            .arg(n)
            .arg(params.isEmpty() ? QString() : QStringLiteral(" (") + params.join(QStringLiteral(", ")) + QLatin1Char(')'))
            .arg(body);
    }

    const WriteBatch &m_batch;
    int m_first;
    const QVector<bool> &m_packable;
    int m_end = 0;
    QByteArray m_text;
    QVector<QVariant> m_values;  // P0, P1, ...: the values not null
};

WriteBatch::WriteBatch(Database *db, Transaction *tr) : m_db(db), m_tr(tr) {}

WriteBatch::~WriteBatch() = default;

int WriteBatch::add(const QString &sql, const QVariantHash &values, Check check)
{
    // A save adds the same statement for row after row: it is found without
    // hashing its text again.
    int statement = m_steps.isEmpty() ? -1 : m_steps.constLast().statement;
    if (statement < 0 || m_statements[statement].check != check || m_statements[statement].sql != sql) {
        const QString key = QString::number(int(check)) + QLatin1Char(' ') + sql;
        auto it = m_statementIndex.constFind(key);
        if (it == m_statementIndex.cend()) {
            m_statements.append({sql, check, Query::paramNames(sql)});
            it = m_statementIndex.insert(key, int(m_statements.size()) - 1);
        }
        statement = *it;
    }
    const QStringList &names = m_statements[statement].names;
    Step step{statement, QVector<QVariant>(names.size())};
    for (auto v = values.cbegin(); v != values.cend(); ++v) {
        for (qsizetype p = 0; p < names.size(); ++p) {
            if (names[p].compare(v.key(), Qt::CaseInsensitive) == 0) {
                step.values[p] = v.value();
                break;
            }
        }
    }
    m_steps.append(std::move(step));
    return int(m_steps.size()) - 1;
}

std::optional<int> WriteBatch::run(QDeadlineTimer patience)
{
    struct Emptied
    {
        QVector<Step> &steps;
        ~Emptied() { steps.clear(); }
    } emptied{m_steps};
    m_db->open();
    for (;;) {
        const std::optional<int> stopped = m_db->isEmbedded() ? runEach() : runBlocks();
        if (stopped != 0 || m_statements[m_steps.first().statement].check != Check::NoConflict || patience.hasExpired())
            return stopped;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(50);
    }
}

std::optional<int> WriteBatch::runBlocks()
{
    QVector<bool> packable(m_statements.size(), true);
    for (const Step &step : std::as_const(m_steps)) {
        bool &p = packable[step.statement];
        p = p && std::all_of(step.values.cbegin(), step.values.cend(), ::packable);
    }
    for (int first = 0; first < m_steps.size();) {
        const Block block(*this, first, packable);
        if (const std::optional<int> stopped = block.run())
            return stopped;
        first = block.end();
    }
    return std::nullopt;
}

Query &WriteBatch::prepared(const Statement &s, Prepared &queries)
{
    const QString sql = s.check == Check::Holds ? QStringLiteral("select 1 from RDB$DATABASE where ") + s.sql : s.sql;
    std::unique_ptr<Query> &q = queries[sql];
    if (!q) {
        q = std::make_unique<Query>(m_db, m_tr);
        q->setSql(sql);
    }
    return *q;
}

std::optional<int> WriteBatch::runEach()
{
    Prepared queries;
    for (int i = 0; i < m_steps.size(); ++i) {
        const Step &step = m_steps[i];
        const Statement &s = m_statements[step.statement];
        Query &q = prepared(s, queries);
        for (int p = 0; p < s.names.size(); ++p)
            q.setParam(s.names[p], step.values[p]);
        bool held = true;
        try {
            if (s.check == Check::Holds) {
                q.open();
                held = q.currentRow() >= 0;
                q.close();
            } else {
                q.exec();
                held = s.check != Check::OneRow || q.rowsAffected() == 1;
            }
        } catch (const DbError &e) {
            if (s.check != Check::NoConflict || !(e.isUniqueViolation() || e.isLockConflict()))
                throw;
            held = false;
        }
        if (!held)
            return i;
    }
    return std::nullopt;
}
