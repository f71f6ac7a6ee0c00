/*
 * Wraps one prepared Firebird statement. prepare records whether the statement selects, its input
 * metadata and the layout of its output message. fieldDefs turns that layout into field
 * definitions, and readRow decodes a row, column by column, from buffer, which holds the output
 * message. Parameter values go the other way through bindValues: it builds a message of its own
 * from the values' Qt types and fills it, storing byte values as new blobs first. free releases
 * the cursor, the metadata and the statement, and prepare calls it first, so the same object can
 * be prepared again; executeForNumber and writeBlob work on any attachment and transaction passed
 * in.
 */
#include "QueryStatement.h"

#include "Database.h"
#include "FbCall.h"
#include "Query.h"
#include "Transaction.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {

constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetOctets = 1;
constexpr int kJulianOffset = 2400001;  // ISC_DATE 0 is 1858-11-17

// Bytes one character can take in a column of this character set; fieldDefs divides a text
// column's byte length by it, so a UTF-8 column of 40 bytes gets size 10.
int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case kCharsetUtf8: return 4;
    case 3: return 3;  // UNICODE_FSS, the system tables' text
    default: return 1;
    }
}

// Only the UTF-8 and UNICODE_FSS sets are read as UTF-8; every other character set, octets
// included, is read byte for byte as Latin-1.
QString decodeText(const char *data, unsigned length, unsigned charset)
{
    if (charset == kCharsetUtf8 || charset == 3)
        return QString::fromUtf8(data, length);
    return QString::fromLatin1(data, length);
}

// The time part counts tenths of a millisecond, so it is divided by 10: a time of 36000000 gives
// 3600000 ms, which is 01:00.
QDateTime fromTimestamp(ISC_DATE date, ISC_TIME time)
{
    return QDateTime(QDate::fromJulianDay(qint64(date) + kJulianOffset), QTime::fromMSecsSinceStartOfDay(int(time / 10)));
}

ISC_DATE toIscDate(const QDate &d) { return ISC_DATE(d.toJulianDay() - kJulianOffset); }
// The reverse of the division in fromTimestamp: milliseconds times ten, so a value sent and read
// back keeps whole milliseconds only.
ISC_TIME toIscTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

}  // namespace

// When the engine fails to close the cursor, the pointer goes to fb::release instead, so the
// object is still let go.
void QueryStatement::closeCursor()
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

// Order matters: the cursor belongs to the statement and is closed first. A failed free of the
// statement falls back to releasing the handle, like closeCursor, and nothing is thrown from here.
void QueryStatement::free()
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

void QueryStatement::prepare(Database *on, Transaction *tr, const QString &text)
{
    // Frees any earlier statement first, so a QueryStatement can be prepared again with new text
    // or on another database.
    free();
    db = on;
    sql = text;
    paramNames.clear();
    // The engine sees "?" placeholders; paramNames keeps their names in the same order, one per
    // "?", for the caller to bind by.
    const QByteArray rewritten = Query::rewriteParams(text, &paramNames).toUtf8();
    ITransaction *handle = tr->handle();
    IAttachment *attachment = db->attachment();
    fb::call(*db, [&](ThrowStatusWrapper &st) {
        statement = attachment->prepare(&st, handle, 0, rewritten.constData(), unsigned(db->dialect()),
                                               IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = statement->getType(&st);
        isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        isDml = isSelect || type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update
             || type == isc_info_sql_stmt_delete || type == isc_info_sql_stmt_exec_procedure;
        input = statement->getInputMetadata(&st);
        output = statement->getOutputMetadata(&st);
        // The output message is read into this one buffer; readRow decodes whatever row it holds.
        buffer.assign(output->getMessageLength(&st), 0);
        const unsigned count = output->getCount(&st);
        columns.clear();
        for (unsigned i = 0; i < count; ++i) {
            // The low bit of a type marks it nullable and is masked off, so the switches compare
            // the plain types; only the low byte of the character set is kept, the part decodeText
            // and bytesPerChar compare.
            columns.push_back({output->getType(&st, i) & ~1u, output->getOffset(&st, i),
                               output->getNullOffset(&st, i), output->getLength(&st, i),
                               output->getCharSet(&st, i) & 0xFFu, unsigned(output->getSubType(&st, i)),
                               output->getScale(&st, i)});
        }
    });
}

QVector<FieldDef> QueryStatement::fieldDefs() const
{
    QVector<FieldDef> defs;
    fb::call([&](ThrowStatusWrapper &st) {
        QHash<QString, int> seen;
        for (unsigned i = 0; i < columns.size(); ++i) {
            const Column &c = columns[i];
            FieldDef def;
            // Aliases are upper-cased before counting, so "id" and "ID" count as the same name.
            QString name = QString::fromUtf8(output->getAlias(&st, i)).toUpper();
            // A name that comes twice from a join gets a number on its later copies.
            const int copies = seen.value(name, 0);
            seen[name] = copies + 1;
            // For three columns named ID the names become ID, ID1 and ID2.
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
            // Any type not listed above is declared as a string; readRow leaves its values null.
            default:
                def.type = FieldType::String;
            }
            defs.append(def);
        }
    });
    return defs;
}

DataSet::Row QueryStatement::readRow() const
{
    DataSet::Row row(int(columns.size()));
    const unsigned char *b = buffer.data();
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        // A nonzero null indicator leaves the slot as the default QVariant, so null columns read
        // as null values.
        if (*reinterpret_cast<const short *>(b + c.nullOffset))
            continue;  // null
        const unsigned char *p = b + c.offset;
        QVariant v;
        switch (c.type) {
        case SQL_VARYING: {
            // A varying column starts with a two-byte length; the text follows it.
            const unsigned short len = *reinterpret_cast<const unsigned short *>(p);
            v = decodeText(reinterpret_cast<const char *>(p + 2), len, c.charset);
            break;
        }
        // Fixed-length text comes padded with spaces to the column's byte length, and the trailing
        // ones are cut: "AB  " reads as "AB".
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
            // A negative scale makes a fixed-point value a double: 12345 with scale -2 reads as
            // 123.45; otherwise 64-bit columns give qlonglong and smaller ones int.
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
            // The id is copied, not the bytes; the blob's contents are read only when asked for.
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

void QueryStatement::bindValues(Input &in, Database *db, Transaction *tr, const QVector<QVariant> &values,
                                IMessageMetadata *declared)
{
    const unsigned count = unsigned(values.size());
    // With no values nothing is built: in.meta stays null and in.data empty, which
    // executeForNumber passes to the engine as no input message.
    if (count == 0)
        return;
    // Texts and blob ids are made in the first pass and written in the second, since offsets are
    // known only after getMetadata builds the layout.
    std::vector<QByteArray> texts(count);
    std::vector<ISC_QUAD> blobs(count);
    fb::call([&](ThrowStatusWrapper &st) {
        IMetadataBuilder *builder = fb::master()->getMetadataBuilder(&st, count);
        try {
            for (unsigned i = 0; i < count; ++i) {
                const QVariant &v = values[int(i)];
                const bool toBlob = declared && (declared->getType(&st, i) & ~1u) == SQL_BLOB;
                // A null takes the declared parameter's own type, length, scale, subtype and
                // character set with the nullable bit. Without declared metadata a null QVariant
                // falls to the default case below and goes as one byte of text.
                if (v.isNull() && declared) {
                    builder->setType(&st, i, (declared->getType(&st, i) & ~1u) | 1);
                    builder->setLength(&st, i, declared->getLength(&st, i));
                    builder->setScale(&st, i, declared->getScale(&st, i));
                    builder->setSubType(&st, i, declared->getSubType(&st, i));
                    builder->setCharSet(&st, i, declared->getCharSet(&st, i));
                    continue;
                }
                // Bytes and blob ids always become blobs; other values do only when the declared
                // parameter is a blob, and a string is then stored as UTF-8.
                if (!v.isNull() && (toBlob || v.typeId() == QMetaType::QByteArray || v.userType() == qMetaTypeId<BlobId>())) {
                    builder->setType(&st, i, SQL_BLOB | 1);
                    builder->setSubType(&st, i, toBlob ? declared->getSubType(&st, i) : 0);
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
                    // Every integer type goes as a 64-bit integer with scale 0; the engine
                    // converts it to the parameter's type.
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
                    // A date goes as a timestamp; the second pass sets its time to midnight.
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
                    // The declared length is at least 1, so an empty text still declares one byte.
                    builder->setLength(&st, i, unsigned(qMax<qsizetype>(texts[i].size(), 1)));
                    break;
                }
            }
            in.meta = builder->getMetadata(&st);
        } catch (...) {
            // The builder is released on both paths: here before the error goes on, and after the
            // metadata is built.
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
                // The text is written as a varying value: its two-byte length, then its bytes.
                const unsigned short len = static_cast<unsigned short>(texts[i].size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + 2, texts[i].constData(), len);
                break;
            }
            }
        }
    });
}

qint64 QueryStatement::executeForNumber(Database &db, Transaction &tr, const QByteArray &sql, const QVector<QVariant> &values)
{
    ITransaction *handle = tr.handle();
    IAttachment *attachment = db.attachment();
    Input in;
    Input out;
    bindValues(in, &db, &tr, values, nullptr);
    // Binding one zero of type qint64 gives an output message with one 64-bit integer slot; the
    // engine converts the statement's one output value into it.
    bindValues(out, &db, &tr, {QVariant(qint64(0))}, nullptr);
    qint64 number = 0;
    fb::call(db, [&](ThrowStatusWrapper &st) {
        // execute prepares and runs the text in one call; the statement is not kept afterwards.
        attachment->execute(&st, handle, 0, sql.constData(), unsigned(db.dialect()), in.meta, in.data.empty() ? nullptr : in.data.data(),
                            out.meta, out.data.data());
        std::memcpy(&number, out.data.data() + out.meta->getOffset(&st, 0), sizeof number);
    });
    return number;
}

ISC_QUAD QueryStatement::writeBlob(Database *db, Transaction *tr, const QByteArray &bytes)
{
    ISC_QUAD id{};
    ITransaction *handle = tr->handle();
    IAttachment *attachment = db->attachment();
    fb::call(*db, [&](ThrowStatusWrapper &st) {
        // createBlob fills id, which is returned to stand for the stored bytes in a parameter.
        IBlob *blob = attachment->createBlob(&st, handle, &id, 0, nullptr);
        try {
            constexpr qsizetype kSegment = 32768;
            // Written in segments of at most 32768 bytes: 70000 bytes go as 32768, 32768 and 4464.
            // Empty bytes give a blob closed with no segments.
            for (qsizetype pos = 0; pos < bytes.size(); pos += kSegment) {
                const qsizetype n = qMin(kSegment, bytes.size() - pos);
                blob->putSegment(&st, unsigned(n), bytes.constData() + pos);
            }
            blob->close(&st);
        } catch (...) {
            // On a failed write the blob is released, not closed, and the error goes on to
            // fb::call's caller.
            blob->release();
            throw;
        }
    });
    return id;
}

// An Input owns the metadata bindValues built for it and releases it when it goes out of scope.
QueryStatement::Input::~Input() { fb::release(meta); }
