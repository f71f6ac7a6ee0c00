/*
 * Builds the printed statement of one kit. open() positions the embedded KitSituation on the kit
 * and fills the kit's header lines from its row. It then refills the memory table RMDExtrato with
 * two parts read through QConsulta: holdings rows with SECAO 1, then settlement rows with SECAO 2.
 * A part whose query returns nothing gets one text row instead. The report is laid out once, in
 * the constructor; it groups on SECAO and picks its bands for each row by SECAO and by whether
 * VAZIO is set.
 */
#include "KitStatement.h"

#include "CalcFields.h"
#include "Commission.h"
#include "Currency.h"
#include "DbError.h"
#include "DisplayFormat.h"
#include "HouseStyle.h"

namespace {

// The width every band spans: 210 - 2 × 6.35 = 197.3. The rightmost columns of both parts end at
// 197 (167 + 30 and 163 + 34).
constexpr qreal kPrintableWidth = 210 - 2 * 6.35;
constexpr qreal kLineHeight = 2.9;
// These must equal the literal SECAO each query selects (1 and 2), since every band of the report
// is chosen by this value.
constexpr int kHoldings = 1;
constexpr int kSettlements = 2;
const QString kMoney = QStringLiteral("R$#,0.00;(R$#,0.00)");
const QString kWhole = QStringLiteral("0");
const QString kDate = QStringLiteral("dd/mm/yyyy");

// What the kit holds: the items of its open supplies, oldest supply first.
// The supplies are read first, by kit, and their items by supply: the outer
// joins keep that order, where an inner join lets the engine read every item
// of every supply (a second for a busy shop).
const QString kHoldingsSql = QStringList{
    QStringLiteral("select 1 as SECAO, p.PRO_CODIGOFOR, p.PRO_DESCRICAO,"),
    QStringLiteral("i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0) as QTDE, i.ABP_VLUNIT"),
    QStringLiteral("from ABASTECER a left join ABASTECER_PRO i on i.ABA_CODIGO = a.ABA_CODIGO"),
    QStringLiteral("left join PRODUTOS p on p.PRO_CODIGO = i.PRO_CODIGO"),
    QStringLiteral("where a.KIT_CODIGO = :kit and a.ABA_DTBAIXADO is null and i.ABA_CODIGO is not null"),
    QStringLiteral("order by a.ABA_DATA, a.ABA_CODIGO, p.PRO_DESCRICAO, i.PRO_CODIGO"),
}.join(QLatin1Char('\n'));

// A line per settlement day, newest first: the pieces of the supplies settled
// that day, the sales booked that day with their commissions. The supplies are
// read by kit, as above.
const QString kSettlementsSql = QStringList{
    QStringLiteral("select 2 as SECAO, DATA, sum(FORNECIDAS) as FORNECIDAS, sum(DEVOLVIDAS) as DEVOLVIDAS,"),
    QStringLiteral("sum(VENDIDAS) as VENDIDAS, sum(VENDIDO) as VENDIDO, sum(COMISSAO) as COMISSAO"),
    QStringLiteral("from (select a.ABA_DTBAIXADO as DATA, i.ABP_QTDE as FORNECIDAS,"),
    QStringLiteral("  coalesce(i.ABP_DEVOLVIDO, 0) as DEVOLVIDAS, i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0) as VENDIDAS,"),
    QStringLiteral("  cast(null as double precision) as VENDIDO, cast(null as double precision) as COMISSAO"),
    QStringLiteral("  from ABASTECER a left join ABASTECER_PRO i on i.ABA_CODIGO = a.ABA_CODIGO"),
    QStringLiteral("  where a.KIT_CODIGO = :kit and a.ABA_DTBAIXADO is not null"),
    QStringLiteral("  union all"),
    QStringLiteral("  select s.SAI_DATA, 0, 0, 0, s.SAI_VALOR, c.SCO_VALOR"),
    QStringLiteral("  from SAIDA s left join SAIDA_COMISSAO c on c.SAI_CODIGO = s.SAI_CODIGO"),
    QStringLiteral("  where s.KIT_CODIGO = :kit)"),
    QStringLiteral("group by DATA"),
    QStringLiteral("order by DATA desc"),
}.join(QLatin1Char('\n'));

}  // namespace

KitStatement::KitStatement(Database *db, Transaction *tr) : situacao(db, tr), QConsulta(db, tr)
{
    setUpTable();
    layOut();
}

void KitStatement::setUpTable()
{
    // One table serves both parts. Its fields carry the names of the columns the two queries
    // select, plus VAZIO for a part's empty-message row.
    MemoryTable &t = RMDExtrato;
    t.addField(QStringLiteral("SECAO"), FieldType::Integer);
    t.addField(QStringLiteral("VAZIO"), FieldType::String, 60);  // the line of a part without rows
    t.addField(QStringLiteral("PRO_CODIGOFOR"), FieldType::String, 13);
    t.addField(QStringLiteral("PRO_DESCRICAO"), FieldType::String, 100);
    t.addField(QStringLiteral("QTDE"), FieldType::Integer);
    t.addField(QStringLiteral("ABP_VLUNIT"), FieldType::Double);
    t.addField(QStringLiteral("DATA"), FieldType::DateTime);
    t.addField(QStringLiteral("FORNECIDAS"), FieldType::Integer);
    t.addField(QStringLiteral("DEVOLVIDAS"), FieldType::Integer);
    t.addField(QStringLiteral("VENDIDAS"), FieldType::Integer);
    t.addField(QStringLiteral("VENDIDO"), FieldType::Double);
    t.addField(QStringLiteral("COMISSAO"), FieldType::Double);
    t.addCalculatedField(QStringLiteral("VALOR"), FieldType::Double);
    t.addCalculatedField(QStringLiteral("LIQUIDO"), FieldType::Double);
    // The callback fills VALOR from QTDE and ABP_VLUNIT first, then works out LIQUIDO.
    const auto value = CalcFields::product(QStringLiteral("VALOR"), QStringLiteral("QTDE"), QStringLiteral("ABP_VLUNIT"));
    t.setCalcFields([value, sold = CalcFields::FieldOf(QStringLiteral("VENDIDO")),
                     commission = CalcFields::FieldOf(QStringLiteral("COMISSAO")),
                     net = CalcFields::FieldOf(QStringLiteral("LIQUIDO"))](DataSet &ds) mutable {
        value(ds);
        const std::optional<double> total = sold(ds).optionalFloat();
        // Holding rows have no VENDIDO, and neither does a settlement day without a sale, because
        // the SQL sum over nulls is null. In both cases LIQUIDO is left empty rather than shown as
        // a negative commission.
        if (!total) {
            net(ds).clear();
            return;
        }
        // What is left once the commission, already to the cent, is paid.
        Currency left = Currency::fromDouble(*total);
        // A missing commission counts as zero. VENDIDO 150.00 with COMISSAO 22.50 gives 127.50;
        // with no COMISSAO it gives 150.00.
        left -= Currency::fromDouble(commission(ds).optionalFloat().value_or(0));
        net(ds).setValue(left.toDouble());
    });
    // The table is opened once here; open() later only empties and refills it.
    t.open();
}

Report &KitStatement::open(const QVariant &kit)
{
    // A kit code that matches nothing leaves QSituacao without a current row, and that is taken as
    // a kit that does not exist.
    situacao.openKit(kit);
    if (situacao.QSituacao.currentRow() < 0)
        throw DbError(QStringLiteral("A maleta %1 não existe.").arg(kit.toString()));
    // Reads the situation row just positioned and uses QConsulta for the commission, before
    // appendSection takes QConsulta over.
    describeKit(kit);
    RMDExtrato.emptyTable();
    // Holdings are appended before settlements so that the rows of each SECAO stay together. The
    // report groups on SECAO, and nothing here sorts the table.
    appendSection(kHoldings, kHoldingsSql, kit, QStringLiteral("Nenhuma peça com a vendedora."));
    appendSection(kSettlements, kSettlementsSql, kit, QStringLiteral("Nenhum acerto feito."));
    // Back to the first row, so the report starts at the top of the table.
    RMDExtrato.first();
    return ppRLExtrato;
}

void KitStatement::appendSection(int section, const QString &sql, const QVariant &kit, const QString &none)
{
    // Closing first lets the one query object take each section's SQL and its :kit parameter in
    // turn; it is closed again once its rows are copied.
    QConsulta.close();
    QConsulta.setSql(sql);
    QConsulta.setParam(QStringLiteral("kit"), kit);
    QConsulta.open();
    // The count before the copy is needed because the table may already hold the previous
    // section's rows.
    const int before = RMDExtrato.rowCount();
    RMDExtrato.appendFrom(QConsulta);
    QConsulta.close();
    if (RMDExtrato.rowCount() > before)
        return;
    // An empty section gets one row with its SECAO and the message in VAZIO. That way the part's
    // heading still prints, with this text as its only line.
    RMDExtrato.append();
    RMDExtrato.setValue(QStringLiteral("SECAO"), section);
    RMDExtrato.setValue(QStringLiteral("VAZIO"), none);
    RMDExtrato.post();
}

QString KitStatement::title() const
{
    const Query &kit = situacao.QSituacao;
    // Each of these gives the plain title: no open query, no current row, or a name of only
    // spaces. For example, "  " trims to empty and yields "Extrato da maleta".
    const QString name = kit.isActive() && kit.currentRow() >= 0 ? kit.field(QStringLiteral("KIT_NOME")).asString().trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Extrato da maleta") : QStringLiteral("Extrato da maleta %1").arg(name);
}

// The kit's lines, at the head of what she holds.
void KitStatement::describeKit(const QVariant &kit)
{
    const Query &k = situacao.QSituacao;
    // An empty result prints "nenhuma" as the commission.
    const std::optional<int> percent = Commission::ofKit(QConsulta, kit);
    QString supply = QStringLiteral("nenhum abastecimento em aberto");
    // Without an open supply ABA_DATA is null and the default text stays. Otherwise the date is
    // followed by "(12 dias)", or by "(1 dia)" for a single day.
    if (!k.field(QStringLiteral("ABA_DATA")).isNull()) {
        const int days = k.field(QStringLiteral("DIAS")).asInteger();
        supply = QStringLiteral("%1 (%2 %3)")
                     .arg(DisplayFormat::format(k.value(QStringLiteral("ABA_DATA")), kDate))
                     .arg(days)
                     .arg(days == 1 ? QStringLiteral("dia") : QStringLiteral("dias"));
        // The overdue mark is written in words, so it still shows on a printout without colour.
        if (k.field(QStringLiteral("ATRASADA")).asInteger() == 1)
            supply += QStringLiteral(" - ") + KitSituation::kOverdue;
    }
    // These variables are printed by the holdings heading band, at the head of section 1.
    ppRLExtrato.setText(QStringLiteral("VMaleta"), k.field(QStringLiteral("KIT_NOME")).asString());
    ppRLExtrato.setText(QStringLiteral("VVendedor"), k.field(QStringLiteral("KIT_VENDEDOR")).asString());
    ppRLExtrato.setText(QStringLiteral("VTelefone"),
                        DisplayFormat::format(k.value(QStringLiteral("KIT_FONE")), QStringLiteral("(99)99999-9999;0")));
    ppRLExtrato.setText(QStringLiteral("VComissao"), percent ? Commission::percentText(*percent) + QLatin1Char('%')
                                                             : QStringLiteral("nenhuma"));
    ppRLExtrato.setText(QStringLiteral("VAbastecida"), supply);
}

void KitStatement::layOut()
{
    Report &r = ppRLExtrato;
    r.setDataSet(&RMDExtrato);
    ReportBand &h = r.pageHeader();
    h.setHeight(17.0);
    // The heading's texts are set in a callback rather than now: at layout no kit has been opened
    // yet, so title() would only give the plain title.
    HouseStyle::addHeading(h, {{0, 0.8}, {0, 5.3}, {0, 10.8}, kPrintableWidth, 0.8, 10.8}, QStringLiteral("VEmpExt"),
                           QStringLiteral("VTitExt"), [this] {
                               ppRLExtrato.setText(QStringLiteral("VEmpExt"), HouseStyle::kLicensee);
                               ppRLExtrato.setText(QStringLiteral("VTitExt"), title());
                           });
    h.line(0, kPrintableWidth, 16.0);
    HouseStyle::addFooter(r.pageFooter(), 0, kPrintableWidth);

    // Each part's heading, lines and totals; a part without rows has its one line of text.
    const auto section = [&r](int which) { return r.when(QStringLiteral("SECAO"), [which](const QVariant &v) { return v.toInt() == which; }); };
    const auto rowsOf = [this](int which) {
        return [this, which](int row) {
            return RMDExtrato.value(row, RMDExtrato.fieldIndex(QStringLiteral("SECAO"))).toInt() == which
                && RMDExtrato.value(row, RMDExtrato.fieldIndex(QStringLiteral("VAZIO"))).isNull();
        };
    };

    ReportGroup &part = r.addGroup(QStringLiteral("SECAO")).keepTogether();
    using Column = HouseStyle::Column;
    const auto heading = [](ReportBand &band, const QString &caption, qreal top) {
        // With the holdings heading at top 13.5, the band is 25.5 high: the kit lines sit above,
        // the bar starts at 15.0 and the rules run from 19.5 to 24.5. Its column captions go at
        // 13.5 + 6.8 = 20.3. The settlements heading, at top 0, is 12 high.
        band.setHeight(top + 12.0);
        band.bar(0, top + 1.5, kPrintableWidth, 3.6);
        band.text(caption).at(1.0, top + 1.8).font(8, true);
        HouseStyle::addRules(band, top + 6.0, top + 11.0, kPrintableWidth);
    };
    const auto totals = [](ReportBand &band) {
        band.setHeight(5.5);
        band.line(0, kPrintableWidth, 0.5);
        band.text(QStringLiteral("Total")).at(1.0, 1.3).font(8, true);
    };
    const auto sum = [](ReportBand &band, const Column &c) {
        // Each total ends at its column's right edge and is 5 wider than the column. For example,
        // Valor ends at 167 + 30 = 197 over a width of 35.
        band.sum(c.field).endingAt(c.left + c.width, 1.3, c.width + 5).font(8, true).format(c.format);
    };

    // The kit, then what the seller holds now.
    ReportBand &holdingsHeading = part.header().printWhen(section(kHoldings));
    const auto line = [&holdingsHeading](const QString &label, const QString &variable, qreal left, qreal top) {
        // Each label ends 1 before its value, so "Maleta:" ends at 21 for a value starting at 22.
        holdingsHeading.text(label).endingAt(left - 1.0, top - 0.3, 25).font(8, true);
        holdingsHeading.variable(variable).at(left, top).width(75).font(8);
    };
    line(QStringLiteral("Maleta:"), QStringLiteral("VMaleta"), 22.0, 1.5);
    line(QStringLiteral("Vendedor:"), QStringLiteral("VVendedor"), 22.0, 5.5);
    line(QStringLiteral("Telefone:"), QStringLiteral("VTelefone"), 22.0, 9.5);
    line(QStringLiteral("Abastecida em:"), QStringLiteral("VAbastecida"), 122.0, 1.5);
    line(QStringLiteral("Comissão:"), QStringLiteral("VComissao"), 122.0, 5.5);
    heading(holdingsHeading, QStringLiteral("PEÇAS COM A VENDEDORA"), 13.5);
    // The message band prints only for a part's empty-message row. holding, the next detail band,
    // prints only for real holdings rows.
    ReportBand &message = r.detail().printWhen(r.when(QStringLiteral("VAZIO"), [](const QVariant &v) { return !v.isNull(); }));
    message.setHeight(4.0);
    message.field(QStringLiteral("VAZIO")).at(3.4, 0.5).font(8);
    ReportBand &holding = message.next().printWhen(rowsOf(kHoldings));
    holding.setHeight(kLineHeight);
    ReportBand &holdingsTotal = part.footer().printWhen(rowsOf(kHoldings));
    totals(holdingsTotal);
    const QList<Column> held{{QStringLiteral("Código"), QStringLiteral("PRO_CODIGOFOR"), 1.0, 24.0, false, {}},
                             {QStringLiteral("Descrição"), QStringLiteral("PRO_DESCRICAO"), 27.0, 85.0, false, {}},
                             {QStringLiteral("Quantidade"), QStringLiteral("QTDE"), 115.0, 20.0, true, kWhole},
                             {QStringLiteral("Preço"), QStringLiteral("ABP_VLUNIT"), 140.0, 22.0, true, kMoney},
                             {QStringLiteral("Valor"), QStringLiteral("VALOR"), 167.0, 30.0, true, kMoney}};
    for (const Column &c : held)
        HouseStyle::addColumn(holdingsHeading, 13.5 + 6.8, holding, c);
    // Only Quantidade (held[2]) and Valor (held[4]) get totals, so these indices depend on the
    // order of the list above.
    sum(holdingsTotal, held[2]);
    sum(holdingsTotal, held[4]);

    // Every settlement, newest first.
    ReportBand &settlementsHeading = holdingsHeading.next().printWhen(section(kSettlements));
    heading(settlementsHeading, QStringLiteral("ACERTOS"), 0);
    // The settlement detail and total bands are chained after the holdings ones, and each prints
    // only on rows of its own section.
    ReportBand &settlement = holding.next().printWhen(rowsOf(kSettlements));
    settlement.setHeight(kLineHeight);
    ReportBand &settlementsTotal = holdingsTotal.next().printWhen(rowsOf(kSettlements));
    totals(settlementsTotal);
    const QList<Column> settled{{QStringLiteral("Data"), QStringLiteral("DATA"), 1.0, 20.0, false, kDate},
                                {QStringLiteral("Fornecidas"), QStringLiteral("FORNECIDAS"), 30.0, 20.0, true, kWhole},
                                {QStringLiteral("Devolvidas"), QStringLiteral("DEVOLVIDAS"), 52.0, 20.0, true, kWhole},
                                {QStringLiteral("Vendidas"), QStringLiteral("VENDIDAS"), 74.0, 18.0, true, kWhole},
                                {QStringLiteral("Valor vendido"), QStringLiteral("VENDIDO"), 95.0, 30.0, true, kMoney},
                                {QStringLiteral("Comissão"), QStringLiteral("COMISSAO"), 130.0, 28.0, true, kMoney},
                                {QStringLiteral("Líquido"), QStringLiteral("LIQUIDO"), 163.0, 34.0, true, kMoney}};
    for (const Column &c : settled) {
        HouseStyle::addColumn(settlementsHeading, 6.8, settlement, c);
        // Every settlement column except the date is totalled, which makes six sums.
        if (c.field != QStringLiteral("DATA"))
            sum(settlementsTotal, c);
    }
}
