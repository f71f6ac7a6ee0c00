/*
 * Fills a new database with synthetic shop data: suppliers, kits, products, purchases with their
 * items, and kit supplies whose returned and sold quantities become sales. All draws come from
 * generators seeded from scale.seed, and each description has its own generator seeded from the
 * product number, so description(seed, n, words) can be recomputed outside fill. Dates are counted
 * back from today. Writer holds one transaction and one prepared Query per distinct SQL text. fill
 * calls row() after each top-level row so the transaction commits every 5000 rows, and finish()
 * commits the rest.
 */
#include "DataGenerator.h"

#include "Database.h"
#include "Query.h"
#include "Transaction.h"

#include <QDate>
#include <cmath>
#include <QRandomGenerator>
#include <QStringList>

namespace DataGenerator {

namespace {

// Plain word lists drawn uniformly. Empty entries in the stones, shapes and sizes lists mean that
// part is left out, and repeating them raises that chance: three empties among 14 stones give
// 3/14.
const QStringList kTypes = {"ANEL", "BRINCO", "COLAR", "PULSEIRA", "TORNOZELEIRA", "PINGENTE", "CORRENTE",
                            "GARGANTILHA", "BROCHE", "TIARA", "ALIANÇA", "BRACELETE", "CHOKER", "PIERCING",
                            "ARGOLA", "ESCAPULÁRIO", "CONJUNTO", "ÓCULOS CORRENTE"};
const QStringList kMaterials = {"PRATA 925", "DOURADO", "FOLHEADO A OURO", "RÓDIO NEGRO", "AÇO INOX",
                                "BANHADO OURO 18K", "PRATEADO", "ROSÉ", "BIJUTERIA", "MADEIRA"};
const QStringList kStones = {"ZIRCÔNIA", "CRISTAL", "PÉROLA", "ÁGATA", "QUARTZO ROSA", "AMETISTA", "TURQUESA",
                             "ÔNIX", "MADREPÉROLA", "STRASS", "OLHO DE GATO", "", "", ""};
const QStringList kShapes = {"CORAÇÃO", "ESTRELA", "LUA", "FOLHA", "FLOR", "GOTA", "INFINITO", "CRUZ", "TREVO",
                             "BORBOLETA", "LISO", "TRANÇADO", "VAZADO", "", ""};
const QStringList kSizes = {"P", "M", "G", "40CM", "45CM", "60CM", "Nº 14", "Nº 16", "Nº 18", "Nº 20", "", ""};
const QStringList kFirstNames = {"ANA", "BEATRIZ", "CLÁUDIA", "DÉBORA", "ÉRICA", "FÁTIMA", "GISELE", "HELENA",
                                 "IARA", "JÚLIA", "LÚCIA", "MÁRCIA", "NÁDIA", "PATRÍCIA", "RENATA", "SÔNIA",
                                 "TÂNIA", "VÂNIA", "JOÃO", "JOSÉ"};
const QStringList kLastNames = {"SILVA", "SOUZA", "OLIVEIRA", "SANTOS", "PEREIRA", "LIMA", "CARVALHO", "GOMES",
                                "ARAÚJO", "RIBEIRO", "MARTINS", "ROCHA", "ALVES", "CONCEIÇÃO", "FALCÃO"};
const QStringList kCities = {"São Paulo", "Campinas", "Ribeirão Preto", "Santos", "Sorocaba", "Jundiaí",
                             "Bauru", "Limeira", "Piracicaba", "Marília"};

// Uniform draw of one entry; the list must not be empty.
QString pick(QRandomGenerator &r, const QStringList &list) { return list.at(int(r.bounded(quint32(list.size())))); }

// The shop's wording: words drawn by weight; an empty word is none.
struct Weighted
{
    const char *word;
    int weight;
};

// Draws a value in 0..total-1 and walks the list, subtracting weights until the value falls inside
// one. With the shop stones (30, 20, 15, 10, 60; total 135), a draw of 55 passes 30 and 20,
// leaving 5, which lands on the third entry. A weight of 0 can never be chosen; total must be
// positive.
template <typename T, size_t N, typename Weight>
const T &pickWeighted(QRandomGenerator &r, const T (&list)[N], Weight weight)
{
    int total = 0;
    for (const T &t : list)
        total += weight(t);
    int at = int(r.bounded(quint32(total)));
    for (const T &t : list) {
        if (at < weight(t))
            return t;
        at -= weight(t);
    }
    return list[N - 1];
}

// Weighted word lists use the same walk, keyed on each entry's weight; the word is decoded as
// UTF-8 because it holds accented text.
template <size_t N>
QString pick(QRandomGenerator &r, const Weighted (&list)[N])
{
    return QString::fromUtf8(pickWeighted(r, list, [](const Weighted &w) { return w.weight; }).word);
}

// motifs has eight fixed slots. Slots left out of an initializer get a null word and weight 0, so
// pickWeighted never returns them.
struct Kind
{
    Weighted kind;
    Weighted motifs[8];
};

// Each type has motifs of its own: crosses and saints on pendants and chains,
// almost never on rings; hearts everywhere but mostly on necklaces.
const Kind kShopKinds[] = {
    {{"ANEL", 24}, {{"SOLITÁRIO", 20}, {"APARADOR", 15}, {"FORMATURA", 10}, {"LISO", 20}, {"TRANÇADO", 15}, {"NAMORADOS", 1}, {"", 30}}},
    {{"BRINCO", 22}, {{"ARGOLA", 25}, {"GOTA", 15}, {"FLOR", 15}, {"ESTRELA", 10}, {"PÉROLA", 15}, {"TARRAXA", 10}, {"", 20}}},
    {{"COLAR", 12}, {{"CORAÇÃO", 25}, {"CRUZ", 15}, {"LETRA", 15}, {"NOSSA SENHORA", 10}, {"MEDALHA", 10}, {"", 25}}},
    {{"PULSEIRA", 10}, {{"BERLOQUE", 25}, {"ELO", 20}, {"CARTIER", 15}, {"CORAÇÃO", 10}, {"CRUZ", 5}, {"", 25}}},
    {{"PINGENTE", 9}, {{"CRUZ", 30}, {"CORAÇÃO", 25}, {"NOSSA SENHORA", 15}, {"ANJO", 10}, {"DECORADO", 10}, {"", 10}}},
    {{"CORRENTE", 8}, {{"CRUZ", 20}, {"GRUMET", 25}, {"VENEZIANA", 20}, {"CORAÇÃO", 10}, {"", 25}}},
    {{"GARGANTILHA", 5}, {{"CORAÇÃO", 20}, {"CHOKER", 30}, {"AURORA", 10}, {"", 40}}},
    {{"TORNOZELEIRA", 4}, {{"BÚZIOS", 20}, {"CORAL", 20}, {"FLORAL", 20}, {"", 40}}},
    {{"BRACELETE", 3}, {{"RÍGIDO", 30}, {"ESCRAVA", 30}, {"", 40}}},
};
// The empty stone, with weight 60 of 135, leaves about 44% of shop descriptions without a stone.
// Sizes are omitted 72 times in 100. The metals list has no empty entry, so every shop description
// names a metal.
const Weighted kShopStones[] = {{"ZIRCÔNIA", 30}, {"CRISTAL", 20}, {"PEDRA", 15}, {"STRASS", 10}, {"", 60}};
const Weighted kShopColours[] = {{"VERDE", 15}, {"AZUL", 12}, {"ROSA", 10}, {"BRANCO", 10}, {"PRETO", 8}, {"VERMELHO", 6},
                                 {"VERDE ÁGUA", 3}, {"ESVERDEADO", 1}, {"", 40}};
const Weighted kShopMetals[] = {{"FOLHEADO A OURO", 25}, {"BANHADO A OURO", 15}, {"OURO 18K", 10}, {"DOURADO", 12},
                                {"PRATA 925", 18}, {"PRATEADO", 10}, {"AÇO", 7}, {"RÓDIO", 3}};
const Weighted kShopSizes[] = {{"Nº 14", 5}, {"Nº 16", 5}, {"Nº 18", 5}, {"40CM", 5}, {"45CM", 5}, {"60CM", 3}, {"", 72}};

// A type, its motif, a stone and its colour, the metal (the colour after the
// metal on one piece in fifty), a size, and a model number on some.
QString shopDescription(quint32 seed, int n)
{
    // Seeded only from seed and the product number, with the multiplication wrapping modulo 2^32
    // as unsigned arithmetic, so a description does not depend on how many draws came before it.
    QRandomGenerator r(seed ^ quint32(n * 2246822519u));
    const Kind &kind = pickWeighted(r, kShopKinds, [](const Kind &k) { return k.kind.weight; });
    const QString colour = pick(r, kShopColours);
    const QString metal = pick(r, kShopMetals);
    // One draw in 50 (a 0 out of 0..49) swaps the order of colour and metal.
    const bool colourLast = r.bounded(50) == 0;
    QStringList parts{QString::fromUtf8(kind.kind.word), pick(r, kind.motifs), pick(r, kShopStones)};
    parts << (colourLast ? metal : colour) << (colourLast ? colour : metal) << pick(r, kShopSizes);
    // Two descriptions in five (a draw of 0 or 1 out of 0..4) end with a model number from n mod
    // 10000, padded to four digits: n = 123456 gives M3456.
    if (r.bounded(5) < 2)
        parts << QStringLiteral("M%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
    // Empty words from the lists' empty entries are dropped before joining, so no double spaces
    // appear.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

QString person(QRandomGenerator &r) { return pick(r, kFirstNames) + QLatin1Char(' ') + pick(r, kLastNames); }

QString digits(QRandomGenerator &r, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + int(r.bounded(10)));
    return s;
}

// One transaction per few thousand rows keeps the engine's undo log small.
class Writer
{
public:
    // m_tr is built on the same database; members are initialized in declaration order, so m_db is
    // set first.
    explicit Writer(Database &db) : m_db(db), m_tr(&db) {}
    // Statements are cached by SQL text, so asking twice for the same text gives back the same
    // Query with its prepared state. The shared_ptr keeps each Query at a fixed address while the
    // hash grows, and the references fill holds depend on that.
    Query &statement(const QString &sql)
    {
        auto it = m_queries.find(sql);
        if (it == m_queries.end()) {
            auto q = std::make_shared<Query>(&m_db, &m_tr);
            q->setSql(sql);
            it = m_queries.insert(sql, q);
        }
        return **it;
    }
    void row()
    {
        // Counts top-level rows only: a purchase together with its items counts once. m_tr commits
        // at 5000, 10000 and so on.
        if (++m_rows % 5000 == 0)
            m_tr.commit();
    }
    void finish() { m_tr.commit(); }

private:
    Database &m_db;
    Transaction m_tr;
    QHash<QString, std::shared_ptr<Query>> m_queries;
    int m_rows = 0;
};

}  // namespace

QString description(quint32 seed, int n, DataScale::Words words)
{
    if (words == DataScale::Words::Shop)
        return shopDescription(seed, n);
    // Generic wording: five parts drawn uniformly with empties removed. "REF" plus n mod 100000,
    // padded to five digits, is appended after the removal, so it is always present: n = 7 gives
    // REF 00007.
    QRandomGenerator r(seed ^ quint32(n * 2654435761u));
    QStringList parts{pick(r, kTypes), pick(r, kMaterials), pick(r, kStones), pick(r, kShapes), pick(r, kSizes)};
    parts.removeAll(QString());
    parts << QStringLiteral("REF %1").arg(n % 100000, 5, 10, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

// 789 followed by n zero-padded to ten digits: n = 42 gives 7890000000042.
QString barcode(int n) { return QStringLiteral("789%1").arg(n, 10, 10, QLatin1Char('0')); }

void fill(Database &db, const DataScale &scale, const std::function<void(const QString &)> &progress)
{
    auto say = [&](const QString &s) {
        if (progress)
            progress(s);
    };
    // One generator drives every draw in fill, so the order of the steps below fixes the data.
    // Reordering them or adding a draw changes every later row.
    QRandomGenerator r(scale.seed);
    Writer w(db);

    say(QStringLiteral("fornecedores"));
    Query &fornecedor = w.statement(QStringLiteral(
        "insert into FORNECEDOR (FOR_CODIGO, FOR_NOME, FOR_FONE, FOR_CONTATO, FOR_CIDADE, FOR_UF, FOR_BAIRRO) "
        "values (:c, :n, :f, :m, :cid, 'SP', :b)"));
    for (int i = 1; i <= scale.suppliers; ++i) {
        fornecedor.setParam(QStringLiteral("c"), i);
        fornecedor.setParam(QStringLiteral("n"), QStringLiteral("%1 %2 ACESSÓRIOS LTDA").arg(pick(r, kLastNames), pick(r, kShapes)));
        fornecedor.setParam(QStringLiteral("f"), QStringLiteral("11") + digits(r, 8));
        fornecedor.setParam(QStringLiteral("m"), QStringLiteral("119") + digits(r, 8));
        fornecedor.setParam(QStringLiteral("cid"), pick(r, kCities));
        fornecedor.setParam(QStringLiteral("b"), QStringLiteral("CENTRO"));
        fornecedor.exec();
        w.row();
    }

    say(QStringLiteral("maletas"));
    Query &kit = w.statement(QStringLiteral(
        "insert into KIT (KIT_CODIGO, KIT_NOME, KIT_VENDEDOR, KIT_FONE) values (:c, :n, :v, :f)"));
    for (int i = 1; i <= scale.kits; ++i) {
        const QString seller = person(r);
        kit.setParam(QStringLiteral("c"), i);
        kit.setParam(QStringLiteral("n"), QStringLiteral("MALETA %1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(seller.section(' ', 0, 0)));
        kit.setParam(QStringLiteral("v"), seller);
        kit.setParam(QStringLiteral("f"), QStringLiteral("119") + digits(r, 8));
        kit.exec();
        w.row();
    }

    say(QStringLiteral("produtos"));
    // Indexed by product number 1..products, with slot 0 unused, so purchase and supply items can
    // look up cost and price by code.
    QVector<double> price(scale.products + 1), cost(scale.products + 1);
    Query &produto = w.statement(QStringLiteral(
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
        "values (:c, :d, :b, :custo, :venda)"));
    for (int i = 1; i <= scale.products; ++i) {
        // Cost runs from 2.00 to 151.99 (200 plus 0..14999 cents). Price is cost × 2.2 rounded to
        // one decimal: cost 10.37 gives 22.814, which becomes 22.8.
        cost[i] = double(200 + r.bounded(15000)) / 100.0;
        price[i] = std::round(cost[i] * 2.2 * 10) / 10.0;
        produto.setParam(QStringLiteral("c"), i);
        produto.setParam(QStringLiteral("d"), description(scale.seed, i, scale.words));
        produto.setParam(QStringLiteral("b"), barcode(i));
        produto.setParam(QStringLiteral("custo"), cost[i]);
        produto.setParam(QStringLiteral("venda"), price[i]);
        produto.exec();
        w.row();
    }

    const QDate start = QDate::currentDate().addYears(-3);
    // Distinct product codes in 1..products, found by redrawing duplicates; count must not exceed
    // products.
    auto productsOf = [&](int count) {
        QVector<int> chosen;
        while (chosen.size() < count) {
            const int p = 1 + int(r.bounded(quint32(scale.products)));
            if (!chosen.contains(p))
                chosen.append(p);
        }
        return chosen;
    };

    say(QStringLiteral("compras"));
    Query &compra = w.statement(QStringLiteral(
        "insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (:c, :d, :v, :f)"));
    Query &compraItem = w.statement(QStringLiteral(
        "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (:c, :p, :q, :v)"));
    for (int i = 1; i <= scale.purchases; ++i) {
        QVector<QPair<int, int>> items;
        double total = 0;
        // Each purchase takes 1 to 2 × itemsPerMovement distinct products, 1..20 units each at
        // cost. The header total is the sum of quantity × cost.
        for (int p : productsOf(1 + int(r.bounded(quint32(2 * scale.itemsPerMovement))))) {
            const int qty = 1 + int(r.bounded(20));
            items.append({p, qty});
            total += qty * cost[p];
        }
        compra.setParam(QStringLiteral("c"), i);
        // Purchase i of N is dated i × 1095 / N days after start: with N = 1000, i = 500 falls 547
        // days in. qint64 keeps the product within range, and qMax avoids dividing by zero.
        compra.setParam(QStringLiteral("d"), start.addDays(qint64(i) * 1095 / qMax(1, scale.purchases)));
        compra.setParam(QStringLiteral("v"), total);
        compra.setParam(QStringLiteral("f"), 1 + int(r.bounded(quint32(scale.suppliers))));
        compra.exec();
        for (const auto &[p, qty] : items) {
            compraItem.setParam(QStringLiteral("c"), i);
            compraItem.setParam(QStringLiteral("p"), p);
            compraItem.setParam(QStringLiteral("q"), qty);
            compraItem.setParam(QStringLiteral("v"), cost[p]);
            compraItem.exec();
        }
        w.row();
    }

    say(QStringLiteral("abastecimentos, baixas e saídas"));
    Query &aba = w.statement(QStringLiteral(
        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (:c, :d, :b, :k)"));
    Query &abaItem = w.statement(QStringLiteral(
        "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO) "
        "values (:c, :p, :q, :v, :dev)"));
    Query &saida = w.statement(QStringLiteral(
        "insert into SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO) values (:c, :d, :v, :k)"));
    Query &saidaItem = w.statement(QStringLiteral(
        "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (:c, :p, :q, :v)"));
    int sale = 0;
    for (int i = 1; i <= scale.supplies; ++i) {
        // Kits are supplied round-robin: with 3 kits, supplies 1, 2, 3, 4 go to kits 1, 2, 3, 1.
        const int kitCode = 1 + (i - 1) % qMax(1, scale.kits);
        // With 10 supplies and 3 kits, supplies 8, 9 and 10 stay open and go to kits 2, 3 and 1.
        // Open supplies get no settlement date, no returns and no sale.
        const bool open = i > scale.supplies - scale.kits;  // the newest supply of each kit is still out
        const QDate date = start.addDays(qint64(i) * 1095 / qMax(1, scale.supplies));
        // A settlement 20 to 39 days later is drawn for every supply. It is used only for settled
        // ones, as the return date and the sale's date.
        const QDate settled = date.addDays(20 + int(r.bounded(20)));
        aba.setParam(QStringLiteral("c"), i);
        aba.setParam(QStringLiteral("d"), date);
        aba.setParam(QStringLiteral("b"), open ? QVariant() : QVariant(settled));
        aba.setParam(QStringLiteral("k"), kitCode);
        aba.exec();
        const QVector<int> items = productsOf(1 + int(r.bounded(quint32(2 * scale.itemsPerMovement))));
        QVector<QPair<int, int>> sold;
        double total = 0;
        for (int p : items) {
            const int qty = 1 + int(r.bounded(6));
            // The returned quantity is 0..qty; open supplies return nothing, and their returned
            // column is stored as NULL.
            const int back = open ? 0 : int(r.bounded(quint32(qty + 1)));
            abaItem.setParam(QStringLiteral("c"), i);
            abaItem.setParam(QStringLiteral("p"), p);
            abaItem.setParam(QStringLiteral("q"), qty);
            abaItem.setParam(QStringLiteral("v"), price[p]);
            abaItem.setParam(QStringLiteral("dev"), open ? QVariant() : QVariant(back));
            abaItem.exec();
            // Only the unreturned remainder is sold: 5 supplied with 2 back gives a sale item of 3
            // at the sale price. A fully returned item adds nothing.
            if (!open && qty > back) {
                sold.append({p, qty - back});
                total += (qty - back) * price[p];
            }
        }
        // Each settled supply becomes one sale, numbered by its own counter because open supplies
        // get none. A sale is written even when every item came back, with a total of 0.
        if (!open) {
            ++sale;
            saida.setParam(QStringLiteral("c"), sale);
            saida.setParam(QStringLiteral("d"), settled);
            saida.setParam(QStringLiteral("v"), total);
            saida.setParam(QStringLiteral("k"), kitCode);
            saida.exec();
            for (const auto &[p, qty] : sold) {
                saidaItem.setParam(QStringLiteral("c"), sale);
                saidaItem.setParam(QStringLiteral("p"), p);
                saidaItem.setParam(QStringLiteral("q"), qty);
                saidaItem.setParam(QStringLiteral("v"), price[p]);
                saidaItem.exec();
            }
        }
        // One row() per supply covers its items, its sale and the sale's items.
        w.row();
    }
    // Commits whatever is left after the last multiple of 5000.
    w.finish();
}

}  // namespace DataGenerator
