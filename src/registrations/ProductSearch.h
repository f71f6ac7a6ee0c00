#pragma once

#include <QObject>
#include <QStringList>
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
// with a few index lookups, a statement that reads only what can match:
// - a text without wildcards: STARTING WITH, which walks its part of the index;
// - a piece of a word after a wildcard: the products of the words holding that
//   piece, from the word index the database keeps (ProductWordIndex), sorted
//   when they are few, read in description order when one word has them all,
//   or else along the descriptions from the first one those words have;
// - otherwise the LIKE statement itself.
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
        Sorted,          // a few rows (prefix or words, and the barcode), sorted
        Word,            // one word's products, along the word index
        BarcodeOnly,     // a piece no word holds: only the barcode can match
        AnchoredPrefix,  // the text before its first wildcard, along the description index
        FromFirst,       // along the description index from the first description the words can match
        Like,            // the LIKE statement as it stands
    };
    Q_ENUM(Way)

    ProductSearch(Database *db, Transaction *tr, QObject *parent = nullptr);
    ~ProductSearch() override;

    static QString likeSql();
    static bool hasWildcards(const QString &text);

    // Sets the statement and parameters of the closed list query for this text.
    // Throws DbError when a lookup fails.
    void prepare(Query &list, const QString &text);
    Way lastWay() const { return m_way; }

private:
    std::optional<QStringList> wordsHolding(const QString &piece, bool atEnd);
    int postings(const QStringList &words);
    bool barcodeExists(const QString &barcode);
    int prefixRows(const QString &prefix);
    bool wordIndexReady();
    QVariant firstDescription(const QStringList &words);
    void readyLookups();
    void prepareWords(Query &list, const QString &pattern, const QString &barcode);

    Query *m_barcode;
    Query *m_prefixRows;
    Query *m_pieces;
    Query *m_endings;
    Query *m_postings;
    Query *m_ready;
    Query *m_first;
    std::optional<bool> m_indexReady;
    Way m_way = Way::Like;
};
