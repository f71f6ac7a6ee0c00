#include "ProductSearch.h"

#include "Database.h"
#include "DbError.h"
#include "ProductWordIndex.h"
#include "Query.h"

#include <algorithm>
#include <limits>

namespace {

// More rows than this are read along an index rather than sorted when that
// reaches a screen of them sooner: a sort must read them all before it shows the first.
constexpr int kFewRows = 300;
// A piece held by more words than this narrows nothing worth the lookups.
constexpr int kFewWords = 32;
// The look-up counts the products of a piece's words up to this many, and
// tries the text on them (its first word's first, in description order), to
// tell how soon reading along the index meets a screen of rows.
constexpr int kCounted = 400;
// The descriptions from the text's start tried on the text, to tell how soon
// reading them in order meets a screen of rows.
constexpr int kSampledFromStart = 200;
// The pieces weighed; the text's further pieces narrow the list through LIKE.
constexpr int kWeighedNeeds = 4;
static_assert(kWeighedNeeds >= 2, "one piece weighed is the text's only piece");
// Rows of the first page of a list read page by page (a screen and more), and
// the most of any later page, each five times the one before.
constexpr int kFirstPage = 40;
constexpr int kLargestPage = 1000;
// What reading one product of a word costs, in microseconds on the embedded
// engine: as a row number handed over by the index, read in the table's order
// and then sorted; or one after another along the index, which stops at the
// first screen of rows.
constexpr double kSortedRow = 1.5;
constexpr double kSortedMatch = 4;  // and sorted
constexpr double kIndexedRow = 3.5;
constexpr double kMergedRow = 1.5;  // several words read side by side
constexpr double kScreenRows = kFirstPage;

// What every statement lists of a product (p): its columns and the record
// version that a save checks.
const QString kSelect = QStringLiteral("select %1 ").arg(Query::columnsWithVersion(QStringLiteral("p")));

// The place of a product's row (p) in the table: equal descriptions come in
// its order, as the description index keeps them.
const QString kPlace = QStringLiteral("PRODUTOS_REGISTRO(p.rdb$db_key)");
const QString kSortedOrder = QStringLiteral("order by p.pro_descricao, ") + kPlace;

// A list read page by page lists at most :pagina rows after the row listed
// last, by their description and their place in the table (registro): the
// first screen comes with the first request, without the thousand rows a
// server would otherwise send along. The place is listed too, unseen. The
// descriptions lie between the text's start (:depois on the first page) and
// that start followed by the character that sorts after every other (:ate):
// bounds the engine walks the index between, where it would take the page's
// lower bound alone and read on to the index's end.
QString afterLast(const QString &description, const QString &place)
{
    return QStringLiteral("%1 >= :depois and %1 <= :ate and (%1 > :depois or %2 > :depois_registro)").arg(description, place);
}

void readInPages(Query &list, const QString &start)
{
    list.fieldSettings(QStringLiteral("PRO_REGISTRO")).visible = false;
    list.setParam(QStringLiteral("pagina"), kFirstPage);
    list.setParam(QStringLiteral("depois"), start);
    list.setParam(QStringLiteral("ate"), start + QChar(0xFFFF));
    list.setParam(QStringLiteral("depois_registro"), -1);
    list.setPages(kFirstPage, [](Query &q, const DataSet::Row &last) {
        q.setParam(QStringLiteral("depois"), last.value(q.fieldIndex(QStringLiteral("PRO_DESCRICAO"))));
        q.setParam(QStringLiteral("depois_registro"), last.value(q.fieldIndex(QStringLiteral("PRO_REGISTRO"))));
        const int rows = std::min(q.param(QStringLiteral("pagina")).toInt() * 5, kLargestPage);
        q.setParam(QStringLiteral("pagina"), rows);
        return rows;
    });
}

// The products whose description starts with the parameter named, along the
// description index a page at a time; `narrower` adds to the condition.
QString alongDescriptions(const QString &start, const QString &narrower)
{
    return QStringLiteral("select first (:pagina) %1, %2 as pro_registro from PRODUTOS p\n"
                          "where p.pro_descricao starting with :%3 and %4%5\n"
                          "order by p.pro_descricao")
        .arg(Query::columnsWithVersion(QStringLiteral("p")), kPlace, start, afterLast(QStringLiteral("p.pro_descricao"), kPlace), narrower);
}

// Statements that take a list of words have a place for each of as many words
// as they can take (kFewWords, or the merging procedure's kMergedWords); the
// places left over hold nothing (null), so one prepared statement serves every list.
QString wordPlace(int i) { return QStringLiteral("palavra%1").arg(i); }

QString wordPlaces(int count)
{
    QStringList places;
    for (int i = 0; i < count; ++i)
        places << QLatin1Char(':') + wordPlace(i);
    return places.join(QStringLiteral(", "));
}

void setWords(Query &q, const QStringList &words, int count)
{
    for (int i = 0; i < count; ++i)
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

// The text's pieces after its literal start. The start is no
// piece of its own: every piece's products are read from it, and the
// descriptions from it are sampled on their own.
QList<WordNeed> needsAfterStart(const QString &pattern, const QString &start) { return wordNeeds(pattern.mid(start.size())); }

// The pieces weighed, the first of those, whose words and products the
// look-up finds: its statement and its parameters both follow this list.
QList<WordNeed> weighedNeeds(const QString &pattern, const QString &start)
{
    return needsAfterStart(pattern, start).mid(0, kWeighedNeeds);
}

// The words that meet a need, as a derived table of one column PALAVRA; the
// piece is the parameter trecho<i>.
QString wordsOf(WordNeed::Kind kind, int i)
{
    switch (kind) {
    case WordNeed::Holds:
        return QStringLiteral("select first %1 palavra from PALAVRAS_TRECHOS where trecho starting with :trecho%2").arg(kFewWords + 1).arg(i);
    case WordNeed::Ends:
        return QStringLiteral("select first %1 palavra from PALAVRAS_TRECHOS where trecho = :trecho%2").arg(kFewWords + 1).arg(i);
    case WordNeed::Is:
        break;
    }
    return QStringLiteral("select cast(:trecho%1 as varchar(100) character set utf8) as palavra from rdb$database").arg(i);
}

// The products of a need's words whose description starts with the text's
// literal start: first the first word's, in description order along the index,
// which stops as soon as enough are read (a common word's products are not all
// looked at); then the other words', as the join of the words w with their products g.
QString productsOf(WordNeed::Kind kind, int i)
{
    const QString condition = kind == WordNeed::Holds ? QStringLiteral("starting with") : QStringLiteral("=");
    const QString first =
        kind == WordNeed::Is
            ? QStringLiteral("cast(:trecho%1 as varchar(100) character set utf8)").arg(i)
            // Without a word, the piece itself, which then is no word either: a
            // null or empty word would have the whole index read.
            : QStringLiteral("coalesce((select first 1 palavra from PALAVRAS_TRECHOS where trecho %1 :trecho%2 order by trecho, palavra), :trecho%2)")
                  .arg(condition)
                  .arg(i);
    QString products = QStringLiteral("select * from (select g.pro_descricao as d from PRODUTOS_PALAVRAS g"
                                      " where g.palavra = %1 and g.pro_descricao starting with :inicio"
                                      " order by g.palavra, g.pro_descricao, g.pro_registro)")
                           .arg(first);
    if (kind != WordNeed::Is)
        products += QStringLiteral(" union all select g.pro_descricao from (%1) w join PRODUTOS_PALAVRAS g on g.palavra = w.palavra"
                                   " where w.palavra <> %2 and g.pro_descricao starting with :inicio")
                        .arg(wordsOf(kind, i), first);
    return products;
}

// The look-up's statement for a text (the pattern, and its literal start):
// its shape depends only on the kinds of the text's pieces.
QString lookUpSql(const QString &pattern, const QString &start)
{
    const QList<WordNeed> needs = weighedNeeds(pattern, start);
    // One piece inside words after the start, between "%"s ("%ANEL",
    // "BRINCO%ESTRELA"): when it is in one word alone, reading that word's list
    // meets a screen of rows as soon as reading the descriptions from the
    // start could, which are then not sampled. Without a start every product
    // of its words matches ("%ANEL"), so their products are only counted, not
    // tried one by one in order.
    const bool onePiece = needs.size() == 1 && needs.first().kind == WordNeed::Holds && !pattern.contains(QLatin1Char('_'));
    const bool pieceAlone = onePiece && start.isEmpty();
    // Rows: the need, a word and its count when the index was built; then,
    // without a word, the need's products counted and the text's hits among
    // the first of them. Last, need -1: the barcode.
    QStringList parts;
    for (int i = 0; i < needs.size(); ++i) {
        const WordNeed::Kind kind = needs[i].kind;
        parts << QStringLiteral("select %1 as necessidade, w.palavra,"
                                " (select f.produtos from PALAVRAS_FREQUENCIA f where f.palavra = w.palavra) as produtos,"
                                " cast(null as integer) as contados, cast(null as integer) as acertos"
                                " from (%2) w")
                     .arg(i)
                     .arg(wordsOf(kind, i));
        if (pieceAlone) {
            // Counted by the words' counts when the index was built, and read
            // only when those say few: a join gathers all of a word's products
            // before it gives the first, which for a common word is many.
            parts << QStringLiteral("select %1, null, null, c.n, c.n from (select iif(b.n > %2, %3, (select count(*) from"
                                    " (select first %3 1 as x from (%4) w join PRODUTOS_PALAVRAS g on g.palavra = w.palavra))) as n"
                                    " from (select coalesce(sum(f.produtos), 0) as n from (%4) w"
                                    " left join PALAVRAS_FREQUENCIA f on f.palavra = w.palavra) b) c")
                         .arg(i)
                         .arg(kCounted)
                         .arg(kCounted + 1)
                         .arg(wordsOf(kind, i));
        } else {
            parts << QStringLiteral("select %1, null, null, count(*), coalesce(sum(iif(s.d like :desc, 1, 0)), 0)"
                                    " from (select first %2 d from (%3)) s")
                         .arg(i)
                         .arg(kCounted + 1)
                         .arg(productsOf(kind, i));
        }
    }
    const QString sampledFromStart =
        onePiece ? QStringLiteral("(iif((select count(*) from (%1)) > 1, %2, 0))").arg(wordsOf(WordNeed::Holds, 0)).arg(kSampledFromStart)
                 : QString::number(kSampledFromStart);
    parts << QStringLiteral("select -2, null, null, count(*), coalesce(sum(iif(s.d like :desc, 1, 0)), 0)"
                            " from (select first %1 p.pro_descricao as d from PRODUTOS p"
                            " where p.pro_descricao starting with :inicio order by p.pro_descricao) s")
                 .arg(sampledFromStart);
    parts << QStringLiteral("select -1, null, null,"
                            " (select count(*) from (select first 1 1 as x from PRODUTOS where pro_codigofor = :codigofor)), null"
                            " from rdb$database");
    return parts.join(QStringLiteral("\nunion all\n"));
}

// The lists read through the word index, one statement each whatever the words.
QString sortedWordsSql()
{
    return kSelect
           + QStringLiteral("from (select g.pro_codigo, g.pro_descricao, g.pro_registro from PRODUTOS_PALAVRAS g\n"
                            "      where g.palavra in (%1)\n"
                            "        and g.pro_descricao starting with :inicio and g.pro_descricao like :desc\n"
                            "      union select pro_codigo, pro_descricao, %2 from PRODUTOS p where pro_codigofor = :codigofor\n"
                            "      order by 2, 3) c\n"
                            "join PRODUTOS p on p.pro_codigo = c.pro_codigo\n"
                            "where p.pro_descricao like :desc or p.pro_codigofor = :codigofor")
                 .arg(wordPlaces(kFewWords), kPlace);
}

QString wordSql()
{
    return QStringLiteral("select first (:pagina) %1, g.pro_registro\n"
                          "from PRODUTOS_PALAVRAS g\n"
                          "join PRODUTOS p on p.pro_codigo = g.pro_codigo\n"
                          "where g.palavra = :palavra and g.pro_descricao starting with :inicio\n"
                          "  and %2 and g.pro_descricao like :desc\n"
                          "  and p.pro_descricao = g.pro_descricao and p.pro_descricao like :desc\n"
                          "order by g.palavra, g.pro_descricao, g.pro_registro")
        .arg(Query::columnsWithVersion(QStringLiteral("p")), afterLast(QStringLiteral("g.pro_descricao"), QStringLiteral("g.pro_registro")));
}

QString mergedSql()
{
    return QStringLiteral("select first (:pagina) %1, m.pro_registro\n"
                          "from PRODUTOS_DAS_PALAVRAS(%2, :inicio, :desc, :depois, :ate, :depois_registro) m\n"
                          "join PRODUTOS p on p.pro_codigo = m.pro_codigo\n"
                          "where p.pro_descricao = m.pro_descricao and p.pro_descricao like :desc")
        .arg(Query::columnsWithVersion(QStringLiteral("p")), wordPlaces(ProductWordIndex::kMergedWords));
}

// The descriptions in order from the text's start, those that match.
QString anchoredSql()
{
    return alongDescriptions(QStringLiteral("inicio"), QStringLiteral(" and p.pro_descricao like :desc"));
}

}  // namespace

// A piece of the text as the look-up found it: its words (none: no
// description holds it), its products counted up to just past kCounted, how
// many the words had when the word index was built (negative: not known), and
// how many of those the whole text matches.
struct ProductSearch::Need
{
    QStringList words;
    bool tooMany = false;
    qint64 built = 0;
    int counted = 0;
    int hits = 0;
};

ProductSearch::ProductSearch(Database *db, Transaction *tr, QObject *parent)
    : QObject(parent), m_db(db), m_tr(tr), m_plain(new Query(db, tr, this)), m_needs(new Query(db, tr, this))
{
    m_aheadTimer.setInterval(0);
    connect(&m_aheadTimer, &QTimer::timeout, this, &ProductSearch::prepareNextAhead);
    m_plain->setSql(QStringLiteral(
        "select (select count(*) from rdb$indices where rdb$index_name = 'IX_PRODUTOS_PALAVRAS'"
        "          and coalesce(rdb$index_inactive, 0) = 0)"
        "     + (select count(*) from rdb$relations where rdb$relation_name = 'PALAVRAS_FREQUENCIA') as pronto,"
        "       c.codigo,"
        // Counted only where the barcode matches: nothing else needs the number.
        "       iif(c.codigo > 0, (select count(*) from (select first %1 1 as x from PRODUTOS where pro_descricao starting with :desc)), 0)"
        "         as prefixo"
        " from (select count(*) as codigo from (select first 1 1 as x from PRODUTOS where pro_codigofor = :codigofor)) c")
                         .arg(kFewRows + 1));
}

ProductSearch::~ProductSearch() = default;

QString ProductSearch::likeSql()
{
    return QStringLiteral("select %1 from PRODUTOS\n"
                          "where pro_descricao like :desc or pro_codigofor=:codigofor\n"
                          "order by pro_descricao")
        .arg(Query::columnsWithVersion(QStringLiteral("PRODUTOS")));
}

void ProductSearch::prepareAhead()
{
    if (!m_db->isEmbedded())
        return;
    // A piece, two and three pieces, two to four words typed with spaces, a
    // start and a piece; the lists they lead to, and a start then a "%".
    m_ahead.clear();
    for (const char *pattern : {"%A%", "%A%A%", "%A%A%A%", "%A A%", "%A A A%", "%A A A A%", "A%A%"})
        m_ahead << lookUpSql(QLatin1String(pattern), literalStart(QLatin1String(pattern)));
    m_ahead << wordSql() << sortedWordsSql() << mergedSql() << anchoredSql();
    m_aheadTimer.start();
}

void ProductSearch::prepareNextAhead()
{
    if (m_ahead.isEmpty()) {
        m_aheadTimer.stop();
        emit preparedAhead();
        return;
    }
    try {
        Query statement(m_db, m_tr);  // gives its statement to the database to keep, for the search
        statement.setSql(m_ahead.takeFirst());
        statement.openEmpty();
    } catch (const DbError &) {
        // The search that needs the statement prepares it again and tells the fault.
        m_ahead.clear();
    }
}

bool ProductSearch::hasWildcards(const QString &text)
{
    return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
}

// Whether the word index serves, whether a product has the barcode and, where
// one has, how many descriptions (up to just past kFewRows) start with the
// text: one request.
ProductSearch::Plain ProductSearch::lookUpPlain(const QString &text, const QString &barcode)
{
    m_plain->setParam(QStringLiteral("codigofor"), barcode);
    m_plain->setParam(QStringLiteral("desc"), text);
    m_plain->open();
    const Plain plain{m_plain->value(0, 0).toInt() == 2, m_plain->value(0, 1).toInt() > 0, m_plain->value(0, 2).toInt()};
    m_plain->close();
    m_indexReady = plain.indexReady;
    return plain;
}

// The words of each piece of the text, with what it takes to read their
// products; the text's hits among the first descriptions from its start; and
// whether a product has the barcode: one request.
QList<ProductSearch::Need> ProductSearch::lookUpNeeds(const QString &pattern, const QString &start, const QString &barcode,
                                                      bool *barcodeFound, Need *fromStart)
{
    const QList<WordNeed> needs = weighedNeeds(pattern, start);
    m_needs->setSql(lookUpSql(pattern, start));
    for (int i = 0; i < needs.size(); ++i)
        m_needs->setParam(QStringLiteral("trecho%1").arg(i), needs[i].text);
    m_needs->setParam(QStringLiteral("inicio"), start);
    m_needs->setParam(QStringLiteral("desc"), pattern);
    m_needs->setParam(QStringLiteral("codigofor"), barcode);
    m_needs->open();
    m_needs->fetchAll();
    QList<Need> found(needs.size());
    for (int r = 0; r < m_needs->rowCount(); ++r) {
        const int i = m_needs->value(r, 0).toInt();
        if (i == -1) {
            *barcodeFound = m_needs->value(r, 3).toInt() > 0;
            continue;
        }
        if (i == -2) {
            fromStart->counted = m_needs->value(r, 3).toInt();
            fromStart->hits = m_needs->value(r, 4).toInt();
            continue;
        }
        Need &need = found[i];
        const QVariant word = m_needs->value(r, 1);
        if (word.isNull()) {
            need.counted = m_needs->value(r, 3).toInt();
            need.hits = m_needs->value(r, 4).toInt();
        } else {
            need.words << word.toString();
            const QVariant built = m_needs->value(r, 2);
            need.built = need.built < 0 || built.isNull() ? -1 : need.built + built.toLongLong();
        }
    }
    m_needs->close();
    for (int i = 0; i < found.size(); ++i) {
        found[i].tooMany = found[i].words.size() > kFewWords;
        found[i].words.removeDuplicates();
    }
    return found;
}

void ProductSearch::prepare(Query &list, const QString &text)
{
    const QString barcode = text.left(13);
    list.setParam(QStringLiteral("codigofor"), barcode);
    if (!hasWildcards(text)) {
        const Plain plain = lookUpPlain(text, barcode);
        list.setParam(QStringLiteral("desc"), text);
        if (!plain.barcode && plain.indexReady) {
            m_way = Way::Prefix;
            list.setSql(alongDescriptions(QStringLiteral("desc"), QString()));
            readInPages(list, text);
        } else if (!plain.barcode) {
            m_way = Way::Prefix;
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p\n"
                                                 "where p.pro_descricao starting with :desc\n"
                                                 "order by p.pro_descricao"));
        } else if (plain.indexReady && plain.prefixRows <= kFewRows) {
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
    if (!m_indexReady)
        lookUpPlain(literalStart(pattern), barcode);
    if (*m_indexReady) {
        prepareWords(list, pattern, barcode);
        return;
    }
    m_way = Way::Like;
    list.setSql(likeSql());
}

void ProductSearch::prepareWords(Query &list, const QString &pattern, const QString &barcode)
{
    const QString start = literalStart(pattern);
    list.setParam(QStringLiteral("inicio"), start);
    // The descriptions in order from the text's start; or the LIKE statement,
    // which alone takes in a product found by its barcode.
    const auto inOrder = [&](bool likeInstead) {
        if (likeInstead) {
            m_way = Way::Like;
            list.setSql(likeSql());
            return;
        }
        m_way = Way::AnchoredPrefix;
        list.setSql(anchoredSql());
        readInPages(list, start);
    };
    if (needsAfterStart(pattern, start).isEmpty()) {
        // Nothing but wildcards after the start: nearly every description from
        // the start matches, and there is nothing to weigh.
        inOrder(lookUpPlain(start, barcode).barcode);
        return;
    }
    bool barcodeFound = false;
    Need fromStart;
    const QList<Need> needs = lookUpNeeds(pattern, start, barcode, &barcodeFound, &fromStart);

    // The cheapest way to the first screen: a need's products all read and
    // sorted, or read along the word index until a screen of them matches
    // (which a barcode's product, outside the index, cannot join); or the
    // descriptions read in order from the text's start, when the text is so
    // common among them that a screen comes at once.
    const Need *chosen = nullptr;
    bool sorted = true;
    double cheapest = fromStart.hits > 0 && !barcodeFound ? kScreenRows * fromStart.counted / fromStart.hits * kIndexedRow
                                                          : std::numeric_limits<double>::infinity();
    for (const Need &need : needs) {
        if (need.tooMany)
            continue;
        if (need.words.isEmpty()) {
            // No description holds this piece: only the barcode can match.
            m_way = Way::BarcodeOnly;
            list.setSql(kSelect + QStringLiteral("from PRODUTOS p where p.pro_codigofor = :codigofor\n") + kSortedOrder);
            return;
        }
        const double products = need.counted <= kCounted ? need.counted
                                : need.built >= 0        ? double(std::max<qint64>(need.built, kCounted))
                                                         : std::numeric_limits<double>::infinity();
        const double sampled = need.counted;
        const double density = sampled > 0 ? need.hits / sampled : 0;
        const double sortCost = products * (kSortedRow + density * kSortedMatch);
        // A few rows are sorted whatever: reading them costs next to nothing.
        const double alongCost = products <= kFewRows || need.words.size() > ProductWordIndex::kMergedWords
                                     ? std::numeric_limits<double>::infinity()
                               : (need.hits > 0 ? std::min(products, kScreenRows / density) : products) * kIndexedRow
                                     * (need.words.size() > 1 ? kMergedRow : 1);
        if (sortCost < cheapest) {
            cheapest = sortCost;
            chosen = &need;
            sorted = true;
        }
        if (!barcodeFound && alongCost < cheapest) {
            cheapest = alongCost;
            chosen = &need;
            sorted = false;
        }
    }

    if (chosen && sorted) {
        // The products are sorted by what the word index holds of them, and
        // only those read for the list are looked up: a nested join keeps the
        // order of the sorted rows it starts from.
        m_way = Way::Sorted;
        setWords(list, chosen->words, kFewWords);
        list.setSql(sortedWordsSql());
        return;
    }
    if (chosen && chosen->words.size() == 1) {
        // A text that does not start with a wildcard narrows the word's
        // descriptions to those starting with its beginning, a range of the index.
        m_way = Way::Word;
        list.setParam(QStringLiteral("palavra"), chosen->words.first());
        list.setSql(wordSql());
        readInPages(list, start);
        return;
    }
    if (chosen) {
        // The words' lists side by side, each product once, read only as far as
        // the rows fetched: the procedure's order is the list's, kept by the
        // join that looks each of its products up.
        m_way = Way::Merged;
        setWords(list, chosen->words, ProductWordIndex::kMergedWords);
        list.setSql(mergedSql());
        readInPages(list, start);
        return;
    }

    // The descriptions in order, from the text's start when it has one: the
    // cheapest way, or no piece has few enough words.
    inOrder(barcodeFound || (start.isEmpty() && fromStart.hits == 0));
}
