#pragma once

// Private to the data layer: one prepared statement of a Query.

#include "DataSet.h"

#include <QMetaType>
#include <QStringList>
#include <firebird/Interface.h>
#include <ibase.h>
#include <vector>

class Database;
class Transaction;

// A blob column holds its id until the bytes are asked for.
struct BlobId
{
    ISC_QUAD quad;
};
Q_DECLARE_METATYPE(BlobId)

// One prepared statement with its parameter names, output layout and open
// cursor. Prepared once per attachment: a query done with it hands it to the
// database (Database::keepStatement) for the next query of the same text.
struct QueryStatement
{
    QString sql;                // as given, with :names
    QStringList paramNames;     // one per "?"
    Firebird::IStatement *statement = nullptr;
    Firebird::IMessageMetadata *output = nullptr;
    Firebird::IMessageMetadata *input = nullptr;  // the statement's own, to know blob targets
    Firebird::IResultSet *cursor = nullptr;
    Database *db = nullptr;     // where the statement was prepared
    std::vector<unsigned char> buffer;
    bool isSelect = false;
    bool isDml = false;         // a select, insert, update, delete or procedure call: worth keeping

    struct Column
    {
        unsigned type, offset, nullOffset, length, charset, subType;
        int scale;
    };
    std::vector<Column> columns;

    ~QueryStatement() { free(); }

    void closeCursor();
    void free();
    void prepare(Database *on, Transaction *tr, const QString &text);
    QVector<FieldDef> fieldDefs() const;
    DataSet::Row readRow() const;

    // A message of our own built from the values; the engine converts each one
    // to the parameter's type, so a text "12" reaches an integer as 12.
    struct Input
    {
        Firebird::IMessageMetadata *meta = nullptr;
        std::vector<unsigned char> data;
        ~Input();
    };
    void bind(Input &in, Database *db, Transaction *tr, const QVector<QVariant> &values) const
    {
        bindValues(in, db, tr, values, input);
    }
    // The same for parameters declared as given (a statement's own input), or
    // nowhere (an EXECUTE BLOCK's, declared in its text): then only bytes
    // become blobs, and a null travels as text.
    static void bindValues(Input &in, Database *db, Transaction *tr, const QVector<QVariant> &values,
                           Firebird::IMessageMetadata *declared);

    static ISC_QUAD writeBlob(Database *db, Transaction *tr, const QByteArray &bytes);

    // Prepares and runs at once, in one request to a server, a statement that
    // gives one number (a select of one row, an EXECUTE BLOCK returning one);
    // values bind its ? parameters.
    static qint64 executeForNumber(Database &db, Transaction &tr, const QByteArray &sql, const QVector<QVariant> &values = {});
};
