#include "ProductSearch.h"

#include "Query.h"

#include <algorithm>

namespace {

// More rows than this are read along an index, never sorted: a sort must read
// them all before it shows the first.
constexpr int kFewRows = 300;
// A piece held by more words than this narrows nothing worth the lookups.
constexpr int kFewWords = 32;

// What every statement lists of a product (p): its columns and the record
// version that a save checks.
const QString kSelect = QStringLiteral("select %1 ").arg(Query::columnsWithVersion(QStringLiteral("p")));

// Equal descriptions come in the order of their rows in the table, as the
// description index keeps them.
const QString kSortedOrder = QStringLiteral("order by p.pro_descricao, PRODUTOS_REGISTRO(p.rdb$db_key)");

// Statements that take a list of words have a place for each of kFewWords;
// the places left over hold nothing (null), so one prepared statement serves
// every list.
QString wordPlace(int i) { return QStringLiteral("palavra%1").arg(i); }

QString wordPlaces()
{
    QStringList places;
    for (int i = 0; i < kFewWords; ++i)
        places << QLatin1Char(':') + wordPlace(i);
    return places.join(QStringLiteral(", "));
}

void setWords(Query &q, const QStringList &words)
{
    for (int i = 0; i < kFewWords; ++i)
        q.setParam(wordPlace(i), i < words.size() ? QVariant(words[i]) : QVariant());
}

// What a match of the LIKE pattern asks of the words of a description (the runs
// of characters between spaces): a piece between wildcards without spaces lies
// inside one word; with spaces, its first part ends a word, its last part starts
// one and the parts between are whole words.
struct WordNeed
{
    enum Kind { Holds, Ends, Is } kind;
    QString text;
};

QList<WordNeed> wordNeeds(const QString &pattern)
{
    QList<WordNeed> needs;
    QString piece;
    auto take = [&] {
        if (piece.isEmpty())
            return;
        const QStringList parts = piece.split(QLatin1Char(' '));
        if (parts.size() == 1) {
            needs.append({WordNeed::Holds, parts.first()});
        } else {
            if (!parts.first().isEmpty())
                needs.append({WordNeed::Ends, parts.first()});
            for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
                if (!parts[i].isEmpty())
                    needs.append({WordNeed::Is, parts[i]});
            }
            if (!parts.last().isEmpty())
                needs.append({WordNeed::Holds, parts.last()});
        }
        piece.clear();
    };
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_'))
            take();
        else
            piece += c;
    }
    take();
    return needs;
}

// The literal start of a pattern, before its first wildcard.
QString literalStart(const QString &pattern)
{
    qsizetype end = 0;
    while (end < pattern.size() && pattern[end] != QLatin1Char('%') && pattern[end] != QLatin1Char('_'))
        ++end;
    return pattern.left(end);
}

}  // namespace

ProductSearch::ProductSearch(Database *db, Transaction *tr, QObject *parent)
    : QObject(parent),
      m_barcode(new Query(db, tr, this)),
      m_prefixRows(new Query(db, tr, this)),
      m_pieces(new Query(db, tr, this)),
      m_endings(new Query(db, tr, this)),
      m_postings(new Query(db, tr, this)),
      m_ready(new Query(db, tr, this)),
      m_first(new Query(db, tr, this))
{
    m_barcode->setSql(QStringLiteral("select first 1 1 from PRODUTOS where pro_codigofor = :codigofor"));
    m_prefixRows->setSql(QStringLiteral("select count(*) from (select first %1 1 as x from PRODUTOS"
                                        " where pro_descricao starting with :desc)").arg(kFewRows + 1));
    m_pieces->setSql(QStringLiteral("select first %1 palavra from PALAVRAS_TRECHOS where trecho starting with :trecho")
                         .arg(kFewWords + 1));
    m_endings->setSql(QStringLiteral("select first %1 palavra from PALAVRAS_TRECHOS where trecho = :trecho")
                          .arg(kFewWords + 1));
    m_postings->setSql(QStringLiteral("select count(*) from (select first (:limite) 1 as x from PRODUTOS_PALAVRAS"
                                      " where palavra = :palavra)"));
    m_ready->setSql(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'IX_PRODUTOS_PALAVRAS'"
                                   " and coalesce(rdb$index_inactive, 0) = 0"));
    QStringList firsts;
    for (int i = 0; i < kFewWords; ++i)
        firsts << QStringLiteral("select (select first 1 g.pro_descricao from PRODUTOS_PALAVRAS g where g.palavra = :%1"
                                 " order by g.palavra, g.pro_descricao, g.pro_registro) as d from rdb$database")
                      .arg(wordPlace(i));
    m_first->setSql(QStringLiteral("select min(d) from (%1)").arg(firsts.join(QStringLiteral(" union all "))));
}

ProductSearch::~ProductSearch() = default;

QString ProductSearch::likeSql()
{
    return QStringLiteral("select %1 from PRODUTOS\n"
                          "where pro_descricao like :desc or pro_codigofor=:codigofor\n"
                          "order by pro_descricao")
        .arg(Query::columnsWithVersion(QStringLiteral("PRODUTOS")));
}

bool ProductSearch::hasWildcards(const QString &text)
{
    return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
}

bool ProductSearch::wordIndexReady()
{
    if (!m_indexReady) {
        m_ready->open();
        m_indexReady = m_ready->value(0, 0).toInt() > 0;
        m_ready->close();
        if (*m_indexReady)
            readyLookups();
    }
    return *m_indexReady;
}

// The first statement on the word index in a connection reads its definitions;
// the window's first search does it for all, not the first key typed.
void ProductSearch::readyLookups()
{
    wordsHolding(QString(), false);
    wordsHolding(QString(), true);
    postings({QString()});
    firstDescription({});
    Query sorted(m_first->database(), m_first->transaction());
    sorted.setSql(QStringLiteral("select PRODUTOS_REGISTRO(rdb$db_key) from PRODUTOS where pro_codigo = 0"));
    sorted.open();
}

bool ProductSearch::barcodeExists(const QString &barcode)
{
    m_barcode->setParam(QStringLiteral("codigofor"), barcode);
    m_barcode->open();
    const bool found = m_barcode->currentRow() >= 0;
    m_barcode->close();
    return found;
}

int ProductSearch::prefixRows(const QString &prefix)
{
    m_prefixRows->setParam(QStringLiteral("desc"), prefix);
    m_prefixRows->open();
    const int rows = m_prefixRows->value(0, 0).toInt();
    m_prefixRows->close();
    return rows;
}

// The words that hold a piece (or end with it); none when too many do.
std::optional<QStringList> ProductSearch::wordsHolding(const QString &piece, bool atEnd)
{
    Query *lookup = atEnd ? m_endings : m_pieces;
    lookup->setParam(QStringLiteral("trecho"), piece);
    lookup->open();
    lookup->fetchAll();
    QStringList words;
    for (int r = 0; r < lookup->rowCount(); ++r)
        words << lookup->value(r, 0).toString();
    const bool tooMany = lookup->rowCount() > kFewWords;
    lookup->close();
    if (tooMany)
        return std::nullopt;
    words.removeDuplicates();
    return words;
}

// How many products the words list together, counted up to just past kFewRows.
int ProductSearch::postings(const QStringList &words)
{
    int total = 0;
    for (const QString &word : words) {
        if (total > kFewRows)
            break;
        m_postings->setParam(QStringLiteral("limite"), kFewRows + 1 - total);
        m_postings->setParam(QStringLiteral("palavra"), word);
        m_postings->open();
        total += m_postings->value(0, 0).toInt();
        m_postings->close();
    }
    return total;
}

// The first description, in list order, that one of these words has: no
// description before it can hold any of them (the word index keeps each
// word's products in list order).
QVariant ProductSearch::firstDescription(const QStringList &words)
{
    setWords(*m_first, words);
    m_first->open();
    const QVariant first = m_first->value(0, 0);
    m_first->close();
    return first;
}

void ProductSearch::prepare(Query &list, const QString &text)
{
    const bool words = wordIndexReady();  // the first search readies every lookup
    const QString barcode = text.left(13);
    list.setParam(QStringLiteral("codigofor"), barcode);
    if (!hasWildcards(text)) {
        list.setParam(QStringLiteral("desc"), text);
        if (!barcodeExists(barcode)) {
            m_way = Way::Prefix;
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p\n"
                                                 "where p.pro_descricao starting with :desc\n"
                                                 "order by p.pro_descricao"));
        } else if (words && prefixRows(text) <= kFewRows) {
            m_way = Way::Sorted;
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p\n"
                                                 "where p.pro_descricao starting with :desc or p.pro_codigofor = :codigofor\n")
                        + kSortedOrder);
        } else {
            m_way = Way::PrefixOrBarcode;
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p\n"
                                                 "where p.pro_descricao starting with :desc or p.pro_codigofor = :codigofor\n"
                                                 "order by p.pro_descricao"));
        }
        return;
    }
    const QString pattern = text + QLatin1Char('%');
    list.setParam(QStringLiteral("desc"), pattern);
    if (words) {
        prepareWords(list, pattern, barcode);
        return;
    }
    m_way = Way::Like;
    list.setSql(likeSql());
}

void ProductSearch::prepareWords(Query &list, const QString &pattern, const QString &barcode)
{
    struct Candidates
    {
        QStringList words;
        int products = 0;
    };
    std::optional<Candidates> fewest;
    QStringList singleWords;                 // needs that one word meets, however many products it has
    std::optional<QStringList> fewestWords;  // the need with the fewest words
    for (const WordNeed &need : wordNeeds(pattern)) {
        const std::optional<QStringList> words =
            need.kind == WordNeed::Is ? QStringList{need.text} : wordsHolding(need.text, need.kind == WordNeed::Ends);
        if (!words)
            continue;
        if (words->isEmpty()) {
            // No description holds this piece: only the barcode can match.
            m_way = Way::BarcodeOnly;
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p where p.pro_codigofor = :codigofor\n") + kSortedOrder);
            return;
        }
        const int products = postings(*words);
        if (!fewest || products < fewest->products)
            fewest = Candidates{*words, products};
        if (words->size() == 1)
            singleWords << words->first();
        if (!fewestWords || words->size() < fewestWords->size())
            fewestWords = *words;
    }

    if (fewest && fewest->products <= kFewRows) {
        m_way = Way::Sorted;
        setWords(list, fewest->words);
        list.setSql(kSelect
                    + QStringLiteral("from (select g.pro_codigo from PRODUTOS_PALAVRAS g where g.palavra in (%1)\n"
                                     "      union select pro_codigo from PRODUTOS where pro_codigofor = :codigofor) c\n"
                                     "join PRODUTOS p on p.pro_codigo = c.pro_codigo\n"
                                     "where p.pro_descricao like :desc or p.pro_codigofor = :codigofor\n")
                          .arg(wordPlaces())
                    + kSortedOrder);
        return;
    }

    // Many rows: read along an index, which cannot take in products found by
    // their barcode; a barcode that matches leaves the LIKE statement.
    const QString start = literalStart(pattern);
    if (!barcodeExists(barcode)) {
        if (!singleWords.isEmpty()) {
            // The longest word says most about the description.
            const QString word = *std::max_element(singleWords.cbegin(), singleWords.cend(),
                                                   [](const QString &a, const QString &b) { return a.size() < b.size(); });
            // A text that does not start with a wildcard narrows the word's
            // descriptions to those starting with its beginning, a range of the index.
            m_way = Way::Word;
            list.setParam(QStringLiteral("palavra"), word);
            list.setParam(QStringLiteral("inicio"), start);
            list.setSql(kSelect + QStringLiteral("from PRODUTOS_PALAVRAS g\n"
                                                 "join PRODUTOS p on p.pro_codigo = g.pro_codigo\n"
                                                 "where g.palavra = :palavra and g.pro_descricao starting with :inicio\n"
                                                 "  and g.pro_descricao like :desc\n"
                                                 "  and p.pro_descricao = g.pro_descricao and p.pro_descricao like :desc\n"
                                                 "order by g.palavra, g.pro_descricao, g.pro_registro"));
            return;
        }
        if (fewestWords) {
            const QVariant first = firstDescription(*fewestWords);
            if (!first.isNull()) {
                m_way = Way::FromFirst;
                list.setParam(QStringLiteral("primeira"), first);
                list.setSql(kSelect + QStringLiteral("from PRODUTOS p\n"
                                                     "where p.pro_descricao >= :primeira and p.pro_descricao like :desc\n"
                                                     "order by p.pro_descricao"));
                return;
            }
        }
        if (!start.isEmpty()) {
            m_way = Way::AnchoredPrefix;
            list.setParam(QStringLiteral("inicio"), start);
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p\n"
                                                 "where p.pro_descricao starting with :inicio and p.pro_descricao like :desc\n"
                                                 "order by p.pro_descricao"));
            return;
        }
    }
    m_way = Way::Like;
    list.setSql(likeSql());
}
