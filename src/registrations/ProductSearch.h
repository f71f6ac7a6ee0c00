#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <optional>

class Database;
class Query;
class Transaction;

// The product list for a search text: the rows, in the order, of
//   select * from PRODUTOS where pro_descricao like <text>% or pro_codigofor = <first 13 characters>
//   order by pro_descricao
// where a "%" or "_" typed acts as a wildcard. That statement reads the whole
// description index when the text starts with a wildcard, so the search picks,
// after one request that looks the text up, a statement that reads only what
// can match:
// - a text without wildcards: STARTING WITH, which walks its part of the index;
// - a text with wildcards: each piece between them lies in some word of the
//   description, and the word index the database keeps (ProductWordIndex) has
//   the products of every word. The piece cheapest to read is read: all its
//   products sorted, when they are few or the text matches few of them; else
//   along the word index in description order, one word or several side by
//   side, stopping at the first screen of rows;
// - otherwise the LIKE statement itself, from the text's start when it has one.
// Lists that can be long are read a page at a time, each page one request for
// the rows after the last one listed: the first screen comes with the first
// request, without the thousand rows a server would send along.
// Every statement keeps the condition of the LIKE statement, and equal
// descriptions come in the order of their rows in the table, as in the
// description index: the list is the same, whichever way it was read.
class ProductSearch : public QObject
{
    Q_OBJECT
public:
    enum class Way {
        Prefix,          // STARTING WITH, along the description index
        PrefixOrBarcode, // STARTING WITH or the barcode, along the description index
        Sorted,          // the products of a piece's words (or of a prefix) and the barcode's, sorted
        Word,            // one word's products, along the word index
        Merged,          // the products of a piece's words, their lists read side by side in description order
        BarcodeOnly,     // a piece no word holds: only the barcode can match
        AnchoredPrefix,  // from the text before its first wildcard (or the first description), along the description index
        Like,            // the LIKE statement as it stands
    };
    Q_ENUM(Way)

    ProductSearch(Database *db, Transaction *tr, QObject *parent = nullptr);
    ~ProductSearch() override;

    static QString likeSql();
    static bool hasWildcards(const QString &text);

    // Sets the statement and parameters of the closed list query for this text.
    // Throws DbError when the look-up fails.
    void prepare(Query &list, const QString &text);
    Way lastWay() const { return m_way; }

    // On the embedded engine, prepares the statements that the usual kinds of
    // text take, one each time the program is idle, then says preparedAhead().
    // The engine compiles a statement at its first use in a connection, and a
    // search of words joined by "%" would wait for a dozen milliseconds of it.
    // Through a server each would be a round trip that a first key queues behind.
    void prepareAhead();

signals:
    void preparedAhead();

private:
    struct Need;
    struct Plain
    {
        bool indexReady;
        bool barcode;
        int prefixRows;
    };
    Plain lookUpPlain(const QString &text, const QString &barcode);
    QList<Need> lookUpNeeds(const QString &pattern, const QString &start, const QString &barcode, bool *barcodeFound,
                            Need *fromStart);
    void prepareWords(Query &list, const QString &pattern, const QString &barcode);
    void prepareNextAhead();

    Database *m_db;
    Transaction *m_tr;
    Query *m_plain;
    Query *m_needs;
    std::optional<bool> m_indexReady;
    Way m_way = Way::Like;
    QStringList m_ahead;  // statements still to prepare
    QTimer m_aheadTimer;
};
