#include "Query.h"

#include "Database.h"
#include "FbCall.h"
#include "Transaction.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace {

// A blob column holds its id until the bytes are asked for.
struct BlobId
{
    ISC_QUAD quad;
};

constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetOctets = 1;
constexpr int kJulianOffset = 2400001;  // ISC_DATE 0 is 1858-11-17

int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case kCharsetUtf8: return 4;
    case 3: return 3;  // UNICODE_FSS, the system tables' text
    default: return 1;
    }
}

QString decodeText(const char *data, unsigned length, unsigned charset)
{
    if (charset == kCharsetUtf8 || charset == 3)
        return QString::fromUtf8(data, length);
    return QString::fromLatin1(data, length);
}

QDateTime fromTimestamp(ISC_DATE date, ISC_TIME time)
{
    return QDateTime(QDate::fromJulianDay(qint64(date) + kJulianOffset), QTime::fromMSecsSinceStartOfDay(int(time / 10)));
}

ISC_DATE toIscDate(const QDate &d) { return ISC_DATE(d.toJulianDay() - kJulianOffset); }
ISC_TIME toIscTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

}  // namespace

Q_DECLARE_METATYPE(BlobId)

// One prepared statement with its parameter names, output layout and open cursor.
struct QueryStatement
{
    QString sql;                // as given, with :names
    QStringList paramNames;     // one per "?"
    IStatement *statement = nullptr;
    IMessageMetadata *output = nullptr;
    IMessageMetadata *input = nullptr;  // the statement's own, to know blob targets
    IResultSet *cursor = nullptr;
    Database *db = nullptr;     // where the statement was prepared
    std::vector<unsigned char> buffer;
    bool isSelect = false;

    struct Column
    {
        unsigned type, offset, nullOffset, length, charset, subType;
        int scale;
    };
    std::vector<Column> columns;

    ~QueryStatement() { free(); }

    void closeCursor()
    {
        if (!cursor)
            return;
        try {
            fb::call(*db, [&](ThrowStatusWrapper &st) { cursor->close(&st); });
            cursor = nullptr;
        } catch (const DbError &) {
            fb::release(cursor);
        }
    }

    void free()
    {
        closeCursor();
        fb::release(output);
        fb::release(input);
        if (statement) {
            try {
                fb::call(*db, [&](ThrowStatusWrapper &st) { statement->free(&st); });
                statement = nullptr;
            } catch (const DbError &) {
                fb::release(statement);
            }
        }
    }

    void prepare(Database *on, Transaction *tr, const QString &text)
    {
        free();
        db = on;
        sql = text;
        paramNames.clear();
        const QByteArray rewritten = Query::rewriteParams(text, &paramNames).toUtf8();
        ITransaction *handle = tr->handle();
        IAttachment *attachment = db->attachment();
        fb::call(*db, [&](ThrowStatusWrapper &st) {
            statement = attachment->prepare(&st, handle, 0, rewritten.constData(), unsigned(db->dialect()),
                                                   IStatement::PREPARE_PREFETCH_METADATA);
            const unsigned type = statement->getType(&st);
            isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
            input = statement->getInputMetadata(&st);
            output = statement->getOutputMetadata(&st);
            buffer.assign(output->getMessageLength(&st), 0);
            const unsigned count = output->getCount(&st);
            columns.clear();
            for (unsigned i = 0; i < count; ++i) {
                columns.push_back({output->getType(&st, i) & ~1u, output->getOffset(&st, i),
                                   output->getNullOffset(&st, i), output->getLength(&st, i),
                                   output->getCharSet(&st, i) & 0xFFu, unsigned(output->getSubType(&st, i)),
                                   output->getScale(&st, i)});
            }
        });
    }

    QVector<FieldDef> fieldDefs() const
    {
        QVector<FieldDef> defs;
        fb::call([&](ThrowStatusWrapper &st) {
            QHash<QString, int> seen;
            for (unsigned i = 0; i < columns.size(); ++i) {
                const Column &c = columns[i];
                FieldDef def;
                QString name = QString::fromUtf8(output->getAlias(&st, i)).toUpper();
                // A name that comes twice from a join gets a number on its later copies.
                const int copies = seen.value(name, 0);
                seen[name] = copies + 1;
                if (copies > 0)
                    name += QString::number(copies);
                def.name = name;
                def.required = !output->isNullable(&st, i);
                switch (c.type) {
                case SQL_TEXT:
                case SQL_VARYING:
                    def.type = FieldType::String;
                    def.size = int(c.length) / bytesPerChar(c.charset);
                    break;
                case SQL_SHORT:
                case SQL_LONG:
                    def.type = c.scale < 0 ? FieldType::Double : FieldType::Integer;
                    break;
                case SQL_INT64:
                    def.type = c.scale < 0 ? FieldType::Double : FieldType::BigInt;
                    break;
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_D_FLOAT:
                    def.type = FieldType::Double;
                    break;
                case SQL_TIMESTAMP:
                    def.type = FieldType::DateTime;
                    break;
                case SQL_TYPE_DATE:
                    def.type = FieldType::Date;
                    break;
                case SQL_TYPE_TIME:
                    def.type = FieldType::Time;
                    break;
                case SQL_BLOB:
                    def.type = FieldType::Blob;
                    break;
                case SQL_BOOLEAN:
                    def.type = FieldType::Boolean;
                    break;
                default:
                    def.type = FieldType::String;
                }
                defs.append(def);
            }
        });
        return defs;
    }

    DataSet::Row readRow() const
    {
        DataSet::Row row(int(columns.size()));
        const unsigned char *b = buffer.data();
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column &c = columns[i];
            if (*reinterpret_cast<const short *>(b + c.nullOffset))
                continue;  // null
            const unsigned char *p = b + c.offset;
            QVariant v;
            switch (c.type) {
            case SQL_VARYING: {
                const unsigned short len = *reinterpret_cast<const unsigned short *>(p);
                v = decodeText(reinterpret_cast<const char *>(p + 2), len, c.charset);
                break;
            }
            case SQL_TEXT: {
                QString s = decodeText(reinterpret_cast<const char *>(p), c.length, c.charset);
                int end = s.size();
                while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
                    --end;
                s.truncate(end);
                v = s;
                break;
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                qint64 n = c.type == SQL_SHORT ? *reinterpret_cast<const qint16 *>(p)
                         : c.type == SQL_LONG  ? *reinterpret_cast<const qint32 *>(p)
                                               : *reinterpret_cast<const qint64 *>(p);
                if (c.scale < 0)
                    v = double(n) / std::pow(10.0, -c.scale);
                else if (c.type == SQL_INT64)
                    v = qlonglong(n);
                else
                    v = int(n);
                break;
            }
            case SQL_FLOAT:
                v = double(*reinterpret_cast<const float *>(p));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                v = *reinterpret_cast<const double *>(p);
                break;
            case SQL_TIMESTAMP: {
                const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
                v = fromTimestamp(ts->timestamp_date, ts->timestamp_time);
                break;
            }
            case SQL_TYPE_DATE:
                v = QDate::fromJulianDay(qint64(*reinterpret_cast<const ISC_DATE *>(p)) + kJulianOffset);
                break;
            case SQL_TYPE_TIME:
                v = QTime::fromMSecsSinceStartOfDay(int(*reinterpret_cast<const ISC_TIME *>(p) / 10));
                break;
            case SQL_BLOB: {
                BlobId id;
                std::memcpy(&id.quad, p, sizeof id.quad);
                v = QVariant::fromValue(id);
                break;
            }
            case SQL_BOOLEAN:
                v = bool(*p);
                break;
            default:
                break;
            }
            row[int(i)] = v;
        }
        return row;
    }

    // Builds a message of our own from the values; the engine converts each one
    // to the parameter's type, so a text "12" reaches an integer as 12.
    struct Input
    {
        IMessageMetadata *meta = nullptr;
        std::vector<unsigned char> data;
        ~Input() { fb::release(meta); }
    };

    void bind(Input &in, Database *db, Transaction *tr, const QVector<QVariant> &values) const
    {
        const unsigned count = unsigned(values.size());
        if (count == 0)
            return;
        std::vector<QByteArray> texts(count);
        std::vector<ISC_QUAD> blobs(count);
        fb::call([&](ThrowStatusWrapper &st) {
            IMetadataBuilder *builder = fb::master()->getMetadataBuilder(&st, count);
            try {
                for (unsigned i = 0; i < count; ++i) {
                    const QVariant &v = values[int(i)];
                    const bool toBlob = (input->getType(&st, i) & ~1u) == SQL_BLOB;
                    if (v.isNull()) {
                        builder->setType(&st, i, (input->getType(&st, i) & ~1u) | 1);
                        builder->setLength(&st, i, input->getLength(&st, i));
                        builder->setScale(&st, i, input->getScale(&st, i));
                        builder->setSubType(&st, i, input->getSubType(&st, i));
                        builder->setCharSet(&st, i, input->getCharSet(&st, i));
                        continue;
                    }
                    if (toBlob || v.typeId() == QMetaType::QByteArray || v.userType() == qMetaTypeId<BlobId>()) {
                        builder->setType(&st, i, SQL_BLOB | 1);
                        builder->setSubType(&st, i, toBlob ? input->getSubType(&st, i) : 0);
                        builder->setLength(&st, i, sizeof(ISC_QUAD));
                        if (v.userType() == qMetaTypeId<BlobId>()) {
                            blobs[i] = v.value<BlobId>().quad;  // the stored blob, passed on unread
                        } else {
                            const QByteArray bytes = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
                            blobs[i] = writeBlob(db, tr, bytes);
                        }
                        continue;
                    }
                    switch (v.typeId()) {
                    case QMetaType::Int:
                    case QMetaType::Short:
                    case QMetaType::UInt:
                    case QMetaType::LongLong:
                    case QMetaType::ULongLong:
                    case QMetaType::Long:
                        builder->setType(&st, i, SQL_INT64 | 1);
                        builder->setScale(&st, i, 0);
                        builder->setLength(&st, i, sizeof(qint64));
                        break;
                    case QMetaType::Double:
                    case QMetaType::Float:
                        builder->setType(&st, i, SQL_DOUBLE | 1);
                        builder->setLength(&st, i, sizeof(double));
                        break;
                    case QMetaType::QDateTime:
                    case QMetaType::QDate:
                        builder->setType(&st, i, SQL_TIMESTAMP | 1);
                        builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
                        break;
                    case QMetaType::QTime:
                        builder->setType(&st, i, SQL_TYPE_TIME | 1);
                        builder->setLength(&st, i, sizeof(ISC_TIME));
                        break;
                    case QMetaType::Bool:
                        builder->setType(&st, i, SQL_BOOLEAN | 1);
                        builder->setLength(&st, i, 1);
                        break;
                    default:
                        texts[i] = v.toString().toUtf8();
                        builder->setType(&st, i, SQL_VARYING | 1);
                        builder->setCharSet(&st, i, kCharsetUtf8);
                        builder->setLength(&st, i, unsigned(qMax<qsizetype>(texts[i].size(), 1)));
                        break;
                    }
                }
                in.meta = builder->getMetadata(&st);
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();

            in.data.assign(in.meta->getMessageLength(&st), 0);
            unsigned char *b = in.data.data();
            for (unsigned i = 0; i < count; ++i) {
                const QVariant &v = values[int(i)];
                short *nullFlag = reinterpret_cast<short *>(b + in.meta->getNullOffset(&st, i));
                *nullFlag = v.isNull() ? -1 : 0;
                if (v.isNull())
                    continue;
                unsigned char *p = b + in.meta->getOffset(&st, i);
                switch (in.meta->getType(&st, i) & ~1u) {
                case SQL_BLOB:
                    std::memcpy(p, &blobs[i], sizeof(ISC_QUAD));
                    break;
                case SQL_INT64: {
                    const qint64 n = v.toLongLong();
                    std::memcpy(p, &n, sizeof n);
                    break;
                }
                case SQL_DOUBLE: {
                    const double d = v.toDouble();
                    std::memcpy(p, &d, sizeof d);
                    break;
                }
                case SQL_TIMESTAMP: {
                    const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                    ISC_TIMESTAMP ts{toIscDate(dt.date()), toIscTime(dt.time())};
                    std::memcpy(p, &ts, sizeof ts);
                    break;
                }
                case SQL_TYPE_TIME: {
                    const ISC_TIME t = toIscTime(v.toTime());
                    std::memcpy(p, &t, sizeof t);
                    break;
                }
                case SQL_BOOLEAN:
                    *p = v.toBool() ? 1 : 0;
                    break;
                default: {
                    const unsigned short len = static_cast<unsigned short>(texts[i].size());
                    std::memcpy(p, &len, sizeof len);
                    std::memcpy(p + 2, texts[i].constData(), len);
                    break;
                }
                }
            }
        });
    }

    static ISC_QUAD writeBlob(Database *db, Transaction *tr, const QByteArray &bytes)
    {
        ISC_QUAD id{};
        ITransaction *handle = tr->handle();
        IAttachment *attachment = db->attachment();
        fb::call(*db, [&](ThrowStatusWrapper &st) {
            IBlob *blob = attachment->createBlob(&st, handle, &id, 0, nullptr);
            try {
                constexpr qsizetype kSegment = 32768;
                for (qsizetype pos = 0; pos < bytes.size(); pos += kSegment) {
                    const qsizetype n = qMin(kSegment, bytes.size() - pos);
                    blob->putSegment(&st, unsigned(n), bytes.constData() + pos);
                }
                blob->close(&st);
            } catch (...) {
                blob->release();
                throw;
            }
        });
        return id;
    }
};

// ---------------------------------------------------------------- Query

Query::Query(Database *db, Transaction *tr, QObject *parent)
    : DataSet(parent), m_db(db), m_tr(tr), m_main(std::make_unique<QueryStatement>())
{
    connect(m_tr, &Transaction::aboutToEnd, this, &Query::close);
    connect(m_db, &Database::aboutToClose, this, [this] {
        close();
        freeStatements();
    });
    connect(m_db, &Database::lost, this, &Query::freeStatements);
}

Query::~Query() = default;

void Query::setSql(const QString &sql)
{
    close();  // a new text always means a new result, as with the old components
    if (sql == m_sql)
        return;  // the prepared statement still serves
    m_sql = sql;
    m_main->free();
}

void Query::setParam(const QString &name, const QVariant &value) { m_params.insert(name.toUpper(), value); }

QVariant Query::param(const QString &name) const { return m_params.value(name.toUpper()); }

QStringList Query::paramNames() const
{
    QStringList names;
    rewriteParams(m_sql, &names);
    names.removeDuplicates();
    return names;
}

QString Query::rewriteParams(const QString &sql, QStringList *names)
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
            while (j < n && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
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

void Query::freeStatements()
{
    m_main->free();
    m_rowStatements.clear();
}

QVector<QVariant> Query::prepareMain()
{
    if (m_sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("A consulta não tem instrução SQL."));
    ensureConnected();
    if (!m_main->statement || m_main->sql != m_sql)
        m_main->prepare(m_db, m_tr, m_sql);
    QVector<QVariant> values;
    for (const QString &name : std::as_const(m_main->paramNames))
        values.append(m_params.value(name));
    return values;
}

void Query::doOpen()
{
    const QVector<QVariant> values = prepareMain();
    if (!m_main->isSelect)
        throw DbError(QStringLiteral("A instrução não devolve linhas."));
    QueryStatement::Input in;
    m_main->bind(in, m_db, m_tr, values);
    ITransaction *handle = m_tr->handle();
    IStatement *statement = m_main->statement;
    IMessageMetadata *output = m_main->output;
    m_main->cursor = fb::call(*m_db, [&](ThrowStatusWrapper &st) {
        return statement->openCursor(&st, handle, in.meta, in.data.empty() ? nullptr : in.data.data(), output, 0);
    });
    try {
        setFields(m_main->fieldDefs());
    } catch (...) {
        m_main->closeCursor();
        throw;
    }
}

void Query::doClose() { m_main->closeCursor(); }

bool Query::canFetchMore() const { return m_main->cursor != nullptr; }

int Query::doFetch(int count)
{
    // The rows join the data set here, not where the request runs: a server's
    // request runs on its own thread while the windows go on reading the rows.
    QVector<Row> rows;
    bool ended = false;
    IResultSet *cursor = m_main->cursor;
    QueryStatement &statement = *m_main;
    try {
        fb::call(*m_db, [&](ThrowStatusWrapper &st) {
            while (rows.size() < count) {
                if (cursor->fetchNext(&st, statement.buffer.data()) != IStatus::RESULT_OK) {
                    cursor->close(&st);
                    ended = true;
                    break;
                }
                rows.append(statement.readRow());
            }
        });
    } catch (const DbError &) {
        fb::release(m_main->cursor);
        throw;
    }
    if (ended)
        m_main->cursor = nullptr;
    for (Row &row : rows)
        addFetchedRow(std::move(row));
    return int(rows.size());
}

void Query::exec()
{
    close();
    m_rowsAffected = run(*m_main, prepareMain(), nullptr);
}

int Query::run(QueryStatement &s, const QVector<QVariant> &values, Row *firstRow)
{
    QueryStatement::Input in;
    s.bind(in, m_db, m_tr, values);
    ITransaction *handle = m_tr->handle();
    int affected = 0;
    fb::call(*m_db, [&](ThrowStatusWrapper &st) {
        void *inData = in.data.empty() ? nullptr : in.data.data();
        if (s.isSelect) {
            IResultSet *rs = s.statement->openCursor(&st, handle, in.meta, inData, s.output, 0);
            try {
                if (rs->fetchNext(&st, s.buffer.data()) == IStatus::RESULT_OK && firstRow)
                    *firstRow = s.readRow();
                rs->close(&st);
            } catch (...) {
                rs->release();
                throw;
            }
        } else {
            s.statement->execute(&st, handle, in.meta, inData, s.output, s.buffer.empty() ? nullptr : s.buffer.data());
            affected = int(s.statement->getAffectedRecords(&st));
        }
    });
    return affected;
}

QueryStatement &Query::rowStatement(const QString &sql)
{
    auto it = m_rowStatements.find(sql);
    if (it == m_rowStatements.end()) {
        auto s = std::make_shared<QueryStatement>();
        s->prepare(m_db, m_tr, sql);
        it = m_rowStatements.insert(sql, s);
    }
    return **it;
}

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
    fieldSettings(versionColumn()).visible = false;
}

QString Query::columnsWithVersion(const QString &table)
{
    return QStringLiteral("%1.*, %1.%2").arg(table, versionColumn());
}

DbError Query::changedOrRemoved(const Row &old)
{
    Row now;
    runRowStatement(m_refreshSql, old, old, &now);  // the row by the key it was read with
    return now.isEmpty() ? DbError::removedByOthers() : DbError::changedByOthers();
}

int Query::runRowStatement(const QString &sql, const Row &row, const Row &old, Row *refreshInto)
{
    ensureConnected();
    QueryStatement &s = rowStatement(sql);
    QVector<QVariant> values;
    for (const QString &name : std::as_const(s.paramNames)) {
        const bool isOld = name.startsWith(QLatin1String("OLD_"));
        const int column = fieldIndex(isOld ? name.mid(4) : name);
        if (column < 0 || column >= dataFieldCount())
            values.append(m_params.value(name));
        else
            values.append((isOld ? old : row).value(column));
    }
    Row fetched;
    const int affected = run(s, values, refreshInto ? &fetched : nullptr);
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

void Query::doPost(State state, Row &row, const Row &old)
{
    const QString &sql = state == State::Insert ? m_insertSql : m_updateSql;
    if (sql.isEmpty())
        throw DbError(QStringLiteral("Este conjunto de dados não pode ser gravado."));
    const bool guarded = m_versionGuard && state == State::Edit;
    if (guarded && fieldIndex(versionColumn()) < 0)
        throw DbError(QStringLiteral("A consulta não traz a coluna %1, que a gravação confere.").arg(versionColumn()));
    if (runRowStatement(sql, row, old, nullptr) == 0 && guarded)
        throw changedOrRemoved(old);
    if (!m_refreshSql.isEmpty())
        runRowStatement(m_refreshSql, row, row, &row);
}

void Query::doDelete(const Row &row)
{
    if (m_deleteSql.isEmpty())
        throw DbError(QStringLiteral("Este conjunto de dados não permite exclusão."));
    if (m_versionGuard && fieldIndex(versionColumn()) < 0)
        throw DbError(QStringLiteral("A consulta não traz a coluna %1, que a exclusão confere.").arg(versionColumn()));
    if (runRowStatement(m_deleteSql, row, row, nullptr) == 0 && m_versionGuard)
        throw changedOrRemoved(row);
}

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
            char chunk[32768];
            for (;;) {
                unsigned got = 0;
                const int result = blob->getSegment(&st, sizeof chunk, chunk, &got);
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
