/*
 * Builds five printed reports: open supplies, settled supplies, purchases, kit sales and stock.
 * Each one pairs a Query with a Report that the constructor lays out once. setUpQueries gives each
 * query its SQL and its calculated and lookup fields, and the layOut methods attach the groups,
 * bands and sums that name those fields. open() sets the period, reopens the query and returns the
 * report, which build() turns into pages. Calculated values go through std::optional, so a missing
 * input leaves a null field instead of a zero.
 */
#include "PeriodReports.h"

#include "CalcFields.h"
#include "HouseStyle.h"
#include "TextMetrics.h"

#include <optional>

namespace {

// Page width less both margins: 210 − 12.7 = 197.3. Rules, bars and headings span this width.
constexpr qreal kPrintableWidth = 210 - 2 * 6.35;
constexpr qreal kLineHeight = 2.9;  // one item line in Arial 7
const QString kProductLine = QStringLiteral("Sistema Quilmark - Gestão de Joias e Lumarel");
// The part after the semicolon is used for negatives, which appear in parentheses.
const QString kMoney = QStringLiteral("R$#,0.00;(R$#,0.00)");
const QString kWhole = QStringLiteral("0");

using Optional = std::optional<double>;

// Arithmetic on values that may be missing: a missing operand gives a missing result.
Optional times(Optional a, Optional b) { return a && b ? Optional(*a * *b) : std::nullopt; }
// Used for net values and profits: 100 − 15 = 85, and any empty operand gives an empty result.
Optional minus(Optional a, Optional b) { return a && b ? Optional(*a - *b) : std::nullopt; }
// An empty optional becomes a null QVariant, so the field is null, not 0.
QVariant toVariant(Optional v) { return v ? QVariant(*v) : QVariant(); }
// What the stock report shows of a value: nothing below zero, and a missing value as zero.
double zeroWhenBelow(Optional v) { return v && *v > 0 ? *v : 0.0; }

using CalcFields::FieldOf;

// Where a column heading in Arial 8 bold placed at 'left' ends: the figures of
// the column end there too.
qreal headingEnd(const QString &heading, qreal left)
{
    // The same font as heading() below, so the measured width matches the printed heading.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    font.setBold(true);
    // For example, "Quantidade" placed at 62.2 ends at 62.2 plus its measured width; the figures
    // under it are right-aligned to that point.
    return left + TextMetrics::width(font, heading);
}

void heading(ReportBand &band, const QString &text, qreal left, qreal top)
{
    // Headings start at 'left'; labelBefore and itemHeadings place theirs by where they end
    // instead.
    band.text(text).at(left, top).font(8, true);
}

// A label in Arial 8 bold ending just before the value in Arial 7 it names,
// 0.3 mm higher so that both stand on one baseline.
void labelBefore(ReportBand &band, const QString &text, qreal valueLeft, qreal valueTop)
{
    // The label's 20-wide box ends 0.5 before the value, so a longer label grows to the left.
    band.text(text).endingAt(valueLeft - 0.5, valueTop - 0.3, 20).font(8, true);
}

// A right-aligned figure whose box runs from 'left' to 'right'.
ReportElement &figure(ReportElement &e, qreal left, qreal right, qreal top, qreal size, bool bold = false)
{
    // Right-aligned within a box of width right − left, so every figure ends at 'right', whatever
    // its length.
    return e.at(left, top).width(right - left).alignRight().font(size, bold);
}

}  // namespace

// Each query is built from the same database and transaction.
PeriodReports::PeriodReports(Database *db, Transaction *tr)
    : QAba(db, tr), QBaixado(db, tr), QCompra(db, tr), QSaida(db, tr), QEstoque(db, tr), QFor(db, tr)
{
    // Runs before the layouts, so the calculated and lookup fields they name already exist.
    setUpQueries();
    layOutAba();
    layOutBaixado();
    layOutCompra();
    layOutSaida();
    layOutEstoque();
}

void PeriodReports::setUpQueries()
{
    // Only supplies not yet settled (aba_dtbaixado is null) whose supply date falls in the period.
    // Rows are ordered by kit, then date, to match the kit and date groups of layOutAba.
    QAba.setSql(QStringList{
        QStringLiteral("select a.*, ap.*,"),
        QStringLiteral("(select kit_nome from kit where KIT_CODIGO = a.KIT_CODIGO) as Kit_nome,"),
        QStringLiteral("(select pro_descricao from produtos where pro_CODIGO = ap.pro_CODIGO) as pro_descricao,"),
        QStringLiteral("(select pro_codigofor from produtos where pro_CODIGO = ap.pro_CODIGO) as pro_codigofor"),
        QStringLiteral("from abastecer a, abastecer_pro ap"),
        QStringLiteral("where a.aba_codigo=ap.aba_codigo AND ABA_DATA BETWEEN :data AND :dataf AND a.aba_dtbaixado  is null"),
        QStringLiteral("order by a.kit_codigo, a.aba_data, ap.pro_codigo"),
    });
    QAba.addCalculatedField(QStringLiteral("total"), FieldType::Double);
    // total = ABP_QTDE × ABP_VLUNIT for each item line.
    QAba.setCalcFields(CalcFields::product(QStringLiteral("total"), QStringLiteral("ABP_QTDE"), QStringLiteral("ABP_VLUNIT")));

    // The period is the settlement's, whenever the goods went out.
    QBaixado.setSql(QStringList{
        QStringLiteral("select a.*, AP.abp_qtde, AP.*, "),
        QStringLiteral("case when AP.abp_devolvido is null then AP.abp_qtde"),
        QStringLiteral("else (AP.abp_qtde - AP.abp_devolvido) end AS ABP_VENDIDO,"),
        QStringLiteral("case when AP.abp_devolvido is null then AP.abp_qtde*AP.abp_vlunit"),
        QStringLiteral("else (AP.abp_qtde - AP.abp_devolvido)*AP.abp_vlunit end AS ABP_total,"),
        QStringLiteral("(select kit_nome from kit where KIT_CODIGO = a.KIT_CODIGO) as Kit_nome,"),
        QStringLiteral("(select pro_descricao from produtos where pro_CODIGO = ap.pro_CODIGO) as pro_descricao,"),
        QStringLiteral("(select pro_codigofor from produtos where pro_CODIGO = ap.pro_CODIGO) as pro_codbarra"),
        QStringLiteral("from abastecer a, abastecer_pro ap"),
        QStringLiteral("where a.aba_codigo=ap.aba_codigo "),
        QStringLiteral("AND A.aba_dtbaixado BETWEEN :data "),
        QStringLiteral("AND :dataf AND A.ABA_DTBAIXADO IS NOT NULL"),
        QStringLiteral("order by a.kit_codigo, a.aba_codigo, ap.pro_codigo"),
    });
    // The SQL takes sold as quantity minus returned, or the whole quantity when nothing was
    // returned: 5 out and 2 back sell 3. The rows are ordered by kit and supply to match the
    // supply groups of layOutBaixado.
    QBaixado.addCalculatedField(QStringLiteral("vendido"), FieldType::Integer);
    QBaixado.addCalculatedField(QStringLiteral("total"), FieldType::Double);
    // Field handles are created once and captured, so each row is computed through the same
    // handles.
    QBaixado.setCalcFields([abpVendido = FieldOf(QStringLiteral("ABP_VENDIDO")), vlunit = FieldOf(QStringLiteral("ABP_VLUNIT")),
                            vendido = FieldOf(QStringLiteral("vendido")), total = FieldOf(QStringLiteral("total"))](DataSet &ds) mutable {
        const Field sold = abpVendido(ds);
        vendido(ds).setValue(sold.value());
        // Recomputed from the unit price and the sold quantity: 3 at 10 gives 30. If either is
        // null, the total is null.
        total(ds).setValue(toVariant(times(vlunit(ds).optionalFloat(), sold.optionalFloat())));
    });

    QCompra.setSql(QStringList{
        QStringLiteral("select c.*, cp.*,"),
        QStringLiteral("(select pro_descricao from produtos where pro_codigo = cp.pro_codigo) as pro_descricao,"),
        QStringLiteral("(select pro_codigofor from produtos where pro_codigo = cp.pro_codigo) as pro_codigofor,"),
        QStringLiteral("(select for_nome from fornecedor where for_codigo = c.for_codigo) as pro_fornecedorr"),
        QStringLiteral("from compras c, compras_pro cp"),
        QStringLiteral("where c.com_codigo=cp.com_codigo AND com_data BETWEEN :data AND :dataf"),
        QStringLiteral("order by c.for_codigo, c.com_codigo"),
    });
    // Source of the supplier names that the fornecedor lookup reads.
    QFor.setSql(QStringLiteral("select * from FORNECEDOR"));
    QCompra.addCalculatedField(QStringLiteral("total_produto"), FieldType::Double);
    // Matches the row's FOR_CODIGO to FOR_CODIGO in QFor and shows that supplier's FOR_NOME.
    QCompra.addLookupField(QStringLiteral("fornecedor"), QStringLiteral("FOR_CODIGO"), &QFor, QStringLiteral("FOR_CODIGO"),
                           QStringLiteral("FOR_NOME"), 100);
    // total_produto = COP_VLUNIT × COP_QTDE.
    QCompra.setCalcFields(CalcFields::product(QStringLiteral("total_produto"), QStringLiteral("COP_VLUNIT"), QStringLiteral("COP_QTDE")));

    // A sale's commission rides on its first item, so that the sums over the
    // items count it once; the counts say whether a kit, or the period, has any.
    QSaida.setSql(QStringList{
        QStringLiteral("select s.*, sp.*,"),
        QStringLiteral("(select pro_descricao from produtos where pro_codigo = sp.pro_codigo) as pro_descricao,"),
        QStringLiteral("(select pro_codigofor from produtos where pro_codigo = sp.pro_codigo) as pro_codigofor,"),
        QStringLiteral("(select kit_nome from kit where kit_codigo = s.kit_codigo) as kit_nome,"),
        QStringLiteral("case when row_number() over (partition by s.sai_codigo order by sp.pro_codigo) = 1"),
        QStringLiteral("then sc.sco_valor end as sco_valor,"),
        QStringLiteral("count(sc.sai_codigo) over (partition by s.kit_codigo) as kit_comissoes,"),
        QStringLiteral("count(sc.sai_codigo) over () as comissoes"),
        QStringLiteral("from saida s join saida_pro sp on s.sai_codigo = sp.sai_codigo"),
        QStringLiteral("left join saida_comissao sc on sc.sai_codigo = s.sai_codigo"),
        QStringLiteral("where sai_data BETWEEN :data AND :dataf"),
        QStringLiteral("order by s.kit_codigo, s.sai_codigo"),
    });
    // The counts in the SQL count item rows that have a commission. A kit with one three-item sale
    // carrying a commission gets 3, not 1. The layout only asks whether a count is zero.
    QSaida.addCalculatedField(QStringLiteral("total"), FieldType::Double);
    QSaida.addCalculatedField(QStringLiteral("liquido"), FieldType::Double);
    QSaida.fieldSettings(QStringLiteral("SCO_VALOR")).displayLabel = QStringLiteral("Comissão");
    QSaida.fieldSettings(QStringLiteral("liquido")).displayLabel = QStringLiteral("Valor líquido");
    // The captured product function fills total first; sold then reads that same field back.
    QSaida.setCalcFields([total = CalcFields::product(QStringLiteral("total"), QStringLiteral("SAP_VLUNIT"), QStringLiteral("SAP_QTDE")),
                          sold = FieldOf(QStringLiteral("total")), commission = FieldOf(QStringLiteral("SCO_VALOR")),
                          net = FieldOf(QStringLiteral("liquido"))](DataSet &ds) mutable {
        total(ds);
        // Only a sale's first item has a commission; on the other items it is null and taken as 0.
        // Items of 100 and 50 with a commission of 15 get net values of 85 and 50, which sum to
        // 135 = 150 − 15.
        net(ds).setValue(toVariant(minus(sold(ds).optionalFloat(), commission(ds).optionalFloat().value_or(0))));
    });

    // Stock is all ever bought less all ever sold at settlements: goods out in
    // kits still count, and it can fall below zero. The movements are summed in
    // one pass over the item tables rather than by two sums per product, which
    // took three times as long; the rows and values are the same, in the order
    // of the product codes.
    QEstoque.setSql(QStringList{
        QStringLiteral("select p.*, e.Estoque"),
        QStringLiteral("from produtos p"),
        QStringLiteral("join (select pro_codigo, sum(qtde) as Estoque from ("),
        QStringLiteral("  select pro_codigo, 0 as qtde from produtos"),
        QStringLiteral("  union all select pro_codigo, cop_qtde from compras_pro"),
        QStringLiteral("  union all select pro_codigo, -sap_qtde from saida_pro)"),
        QStringLiteral("  group by pro_codigo) e on e.pro_codigo = p.pro_codigo"),
        QStringLiteral("order by p.pro_codigo"),
    });
    // The zero row per product in the SQL keeps products with no purchases or sales in the join,
    // with a stock of 0. So there is one row for every product, which open() relies on when it
    // counts them.
    QEstoque.addCalculatedField(QStringLiteral("investimento"), FieldType::Double);
    QEstoque.addCalculatedField(QStringLiteral("EstoqueLucro"), FieldType::Double);
    QEstoque.addCalculatedField(QStringLiteral("lucroliquido"), FieldType::Double);
    QEstoque.setCalcFields([stock = FieldOf(QStringLiteral("ESTOQUE")), custo = FieldOf(QStringLiteral("PRO_CUSTO")),
                            venda = FieldOf(QStringLiteral("PRO_VALORVENDA")), atCost = FieldOf(QStringLiteral("investimento")),
                            atPrice = FieldOf(QStringLiteral("EstoqueLucro")),
                            profit = FieldOf(QStringLiteral("lucroliquido"))](DataSet &ds) mutable {
        const Optional estoque = stock(ds).optionalFloat();
        const Optional investimento = times(estoque, custo(ds).optionalFloat());
        // For example, a stock of 4 with cost 10 and price 15 gives 40 at cost, 60 at price and a
        // profit of 20.
        const Optional estoqueLucro = times(venda(ds).optionalFloat(), estoque);
        // The profit comes from the two values as they are, before either is held at zero:
        // a stock of -2 bought at 10 and sold at 5 still shows a profit of 10.
        const Optional lucroliquido = minus(estoqueLucro, investimento);
        // A missing cost makes the investment empty, so it prints as 0, and the profit is empty
        // and prints as 0 as well.
        atCost(ds).setValue(zeroWhenBelow(investimento));
        atPrice(ds).setValue(zeroWhenBelow(estoqueLucro));
        profit(ds).setValue(zeroWhenBelow(lucroliquido));
    });
}

void PeriodReports::openQueries()
{
    // Opened first so that the purchase rows find their supplier names.
    QFor.open();
    // BETWEEN an empty period selects nothing: these are prepared, not run.
    for (Query *q : {&QAba, &QBaixado, &QCompra, &QSaida}) {
        // If either date is missing, the query is opened with no rows instead of being run.
        if (q->param(QStringLiteral("data")).isNull() || q->param(QStringLiteral("dataf")).isNull())
            q->openEmpty();
        else
            q->open();
    }
}

// Any kind not listed, Estoque included, falls through to the stock query. report() and title()
// below do the same.
Query &PeriodReports::query(Kind kind)
{
    switch (kind) {
    case Kind::Abertos: return QAba;
    case Kind::Baixados: return QBaixado;
    case Kind::Compras: return QCompra;
    case Kind::Saidas: return QSaida;
    case Kind::Estoque: break;
    }
    return QEstoque;
}

Report &PeriodReports::report(Kind kind)
{
    switch (kind) {
    case Kind::Abertos: return ppRLAba;
    case Kind::Baixados: return ppRLAbaBaixado;
    case Kind::Compras: return ppRLCompra;
    case Kind::Saidas: return ppRLSaida;
    case Kind::Estoque: break;
    }
    return ppRLEstoque;
}

QString PeriodReports::title(Kind kind)
{
    switch (kind) {
    case Kind::Abertos: return QStringLiteral("Relatório de Abastecimentos:");
    case Kind::Baixados: return QStringLiteral("Relatório de Abastecimentos baixados");
    case Kind::Compras: return QStringLiteral("Relatório de compra");
    case Kind::Saidas: return QStringLiteral("Relatório de vendas das maletas");
    case Kind::Estoque: break;
    }
    return QStringLiteral("Relatório de estoque");
}

// Close comes first, so the new parameters apply when the query is opened again.
Report &PeriodReports::open(Kind kind, const QDate &from, const QDate &to)
{
    Query &q = query(kind);
    q.close();
    // The stock query has no period; its figures cover all time.
    if (kind != Kind::Estoque) {
        q.setParam(QStringLiteral("data"), from);
        q.setParam(QStringLiteral("dataf"), to);
    }
    // Reopened for each purchase report, so the names reflect the supplier table at this moment.
    if (kind == Kind::Compras)
        QFor.open();  // the supplier's name comes from it
    q.open();
    if (kind == Kind::Estoque) {
        // A separate query on the same database and transaction. Because every product has exactly
        // one stock row, this count is also the number of rows the report will print.
        Query count(q.database(), q.transaction());
        count.setSql(QStringLiteral("select count(*) from produtos"));
        count.open();
        ppRLEstoque.setExpectedRows(count.value(0, 0).toInt());
    }
    return report(kind);
}

// Opens the data for the kind and period, then lays out the matching report into pages.
PageSet PeriodReports::build(Kind kind, const QDate &from, const QDate &to) { return open(kind, from, to).layout(); }

void PeriodReports::addHeading(Report &report, ReportBand &band, const QString &companyVariable,
                               const QString &titleVariable, const QString &titleText)
{
    // The three positions give the company line, the title and the product line; the rule runs the
    // printable width. The callback copies both variable names and the title, but holds the report
    // by reference.
    HouseStyle::addHeading(
        band, {{0, 0.8}, {0, 5.3}, {0, 10.8}, kPrintableWidth, 0.8, 10.8}, companyVariable, titleVariable,
        [&report, companyVariable, titleVariable, titleText] {
            report.setText(companyVariable, HouseStyle::kLicensee);
            report.setText(titleVariable, titleText);
        },
        kProductLine);
}

// Supplies still open: a page per kit, a block per supply date with its
// products and its total.
void PeriodReports::layOutAba()
{
    // Bands are attached only here; the data set is swapped in by open() later.
    Report &r = ppRLAba;
    r.setDataSet(&QAba);
    r.pageHeader().setHeight(16.0);
    addHeading(r, r.pageHeader(), QStringLiteral("VEmprAba"), QStringLiteral("VTitRelAba"), title(Kind::Abertos));
    HouseStyle::addFooter(r.pageFooter(), 0, kPrintableWidth);

    // Each kit starts a new page. The query sorts by kit code, so kits come out in code order.
    r.addGroup(QStringLiteral("KIT_NOME")).newPage();

    // The column ends are measured from their headings, so each sum can end exactly where its
    // column ends.
    const qreal quantidade = headingEnd(QStringLiteral("Quantidade"), 62.2);
    const qreal unitario = headingEnd(QStringLiteral("Valor unitário"), 82.8);
    const qreal total = headingEnd(QStringLiteral("Valor Total"), 111.4);

    // keepTogether holds a supply date's header, items and total on one page when they fit.
    ReportGroup &data = r.addGroup(QStringLiteral("ABA_DATA")).keepTogether();
    ReportBand &h = data.header();
    h.setHeight(14.4);
    h.line(0, kPrintableWidth, 0.5);
    h.text(QStringLiteral("MALETA")).at(0, 1.2).font(7, true);
    h.field(QStringLiteral("KIT_NOME")).at(11.1, 1.2).width(38.0).font(7);
    labelBefore(h, QStringLiteral("Data"), 57.7, 1.2);
    h.field(QStringLiteral("ABA_DATA")).at(57.7, 1.2).font(7).format(QStringLiteral("dd/mm/yyyy"));
    h.line(0, kPrintableWidth, 4.8);
    h.bar(0, 5.3, kPrintableWidth, 3.4);
    h.text(QStringLiteral("PRODUTOS")).at(84.1, 5.6).font(7, true);
    heading(h, QStringLiteral("Cód. de barra"), 0, 9.6);
    heading(h, QStringLiteral("Produto"), 24.9, 9.6);
    heading(h, QStringLiteral("Quantidade"), 62.2, 9.6);
    heading(h, QStringLiteral("Valor unitário"), 82.8, 9.6);
    heading(h, QStringLiteral("Valor Total"), 111.4, 9.6);
    h.line(0, kPrintableWidth, 13.4);

    // Every item has its own line, even beside another of the same description,
    // so the lines add up to the block's total.
    ReportBand &d = r.detail();
    d.setHeight(kLineHeight);
    d.field(QStringLiteral("PRO_CODIGOFOR")).at(0, 0).width(24.4).font(7);
    d.field(QStringLiteral("PRO_DESCRICAO")).at(24.9, 0).width(36.8).font(7);
    // The quantity box runs from the heading's start to the heading's end.
    figure(d.field(QStringLiteral("ABP_QTDE")), 62.2, quantidade, 0, 7).format(kWhole);
    figure(d.field(QStringLiteral("ABP_VLUNIT")), 82.8, unitario, 0, 7).format(kMoney);
    // The total's box starts at 106.6, before its heading at 111.4, so wide amounts have room on
    // the left.
    figure(d.field(QStringLiteral("total")), 106.6, total, 0, 7).format(kMoney);

    ReportBand &f = data.footer();
    f.setHeight(4.0);
    f.text(QStringLiteral("Total:")).endingAt(57.0, 0.5, 20).font(7, true);
    figure(f.sum(QStringLiteral("ABP_QTDE")), 57.5, quantidade, 0.5, 7, true).format(kWhole);
    // Starts just past the end of the unit-price column, so the whole space between the two
    // columns is free for the sum.
    figure(f.sum(QStringLiteral("total")), unitario + 1, total, 0.5, 7, true).format(kMoney);
}

// Supplies settled in the period: a page per supply, its items with what came
// back and what was sold, its total, and the total of them all.
void PeriodReports::layOutBaixado()
{
    Report &r = ppRLAbaBaixado;
    r.setDataSet(&QBaixado);
    r.pageHeader().setHeight(17.0);
    addHeading(r, r.pageHeader(), QStringLiteral("VEmprAbaBaixado"), QStringLiteral("VTitRelAbaBaixado"),
               title(Kind::Baixados));
    r.pageHeader().line(0, kPrintableWidth, 16.0);
    HouseStyle::addFooter(r.pageFooter(), 0, kPrintableWidth);

    const qreal quantidade = headingEnd(QStringLiteral("Quantidade"), 66.4);
    const qreal unitario = headingEnd(QStringLiteral("Valor unitário"), 86.3);
    const qreal devolvido = headingEnd(QStringLiteral("Qtde devolvido"), 110.3);
    const qreal vendido = headingEnd(QStringLiteral("Qtde vendido"), 139.4);
    const qreal total = headingEnd(QStringLiteral("Total"), 176.2);

    // Each settled supply gets its own page, with its kit and date in the header.
    ReportGroup &supply = r.addGroup(QStringLiteral("ABA_CODIGO")).newPage();
    ReportBand &h = supply.header();
    h.setHeight(14.4);
    h.text(QStringLiteral("MALETA:")).at(3.4, 1.2).font(7, true);
    h.field(QStringLiteral("KIT_NOME")).at(14.6, 1.2).width(38.0).font(7);
    labelBefore(h, QStringLiteral("Data:"), 60.1, 1.2);
    h.field(QStringLiteral("ABA_DATA")).at(60.1, 1.2).font(7).format(QStringLiteral("dd/mm/yyyy"));
    h.bar(0, 5.0, kPrintableWidth, 3.4);
    h.text(QStringLiteral("PRODUTOS")).at(84.1, 5.3).font(7, true);
    h.line(0, kPrintableWidth, 9.0);
    heading(h, QStringLiteral("Cód. de barra"), 3.4, 9.6);
    heading(h, QStringLiteral("Produto"), 28.3, 9.6);
    heading(h, QStringLiteral("Quantidade"), 66.4, 9.6);
    heading(h, QStringLiteral("Valor unitário"), 86.3, 9.6);
    heading(h, QStringLiteral("Qtde devolvido"), 110.3, 9.6);
    heading(h, QStringLiteral("Qtde vendido"), 139.4, 9.6);
    heading(h, QStringLiteral("Total"), 176.2, 9.6);
    h.line(0, kPrintableWidth, 13.4);

    ReportBand &d = r.detail();
    d.setHeight(kLineHeight);
    d.field(QStringLiteral("PRO_CODBARRA")).at(3.4, 0).width(24.4).font(7);
    d.field(QStringLiteral("PRO_DESCRICAO")).at(28.3, 0).width(36.8).font(7);
    // The quantity has no format here; ABP_DEVOLVIDO prints its raw value the same way.
    figure(d.field(QStringLiteral("ABP_QTDE")), 65.6, quantidade, 0, 7);
    figure(d.field(QStringLiteral("ABP_VLUNIT")), 86.3, unitario, 0, 7).format(kMoney);
    figure(d.field(QStringLiteral("ABP_DEVOLVIDO")), 116.4, devolvido, 0, 7);
    figure(d.field(QStringLiteral("vendido")), 143.1, vendido, 0, 7).format(kWhole);
    figure(d.field(QStringLiteral("total")), 167.7, total, 0, 7).format(kMoney);

    // The sums stand under their columns, in boxes wide enough for a year's totals.
    auto sums = [&](ReportBand &band, const QString &label, qreal labelLeft) {
        band.setHeight(5.0);
        band.line(0, kPrintableWidth, 0.5);
        band.text(label).at(labelLeft, 1.2).font(8, true);
        // Every box except the first begins 1 past the previous column's end. The sum of total,
        // for example, spans from the end of "Qtde vendido" to the end of "Total".
        figure(band.sum(QStringLiteral("ABP_QTDE")), 62.0, quantidade, 1.2, 8, true);
        figure(band.sum(QStringLiteral("ABP_DEVOLVIDO")), unitario + 1, devolvido, 1.2, 8, true);
        figure(band.sum(QStringLiteral("vendido")), devolvido + 1, vendido, 1.2, 8, true).format(kWhole);
        figure(band.sum(QStringLiteral("total")), vendido + 1, total, 1.2, 8, true).format(kMoney);
    };
    // One lambda builds both bands, so the per-supply total and the grand total line up exactly.
    sums(supply.footer(), QStringLiteral("Total por maleta"), 35.2);
    sums(r.summary(), QStringLiteral("Total geral"), 38.9);
}

namespace {

// The purchase and the sale blocks share their product columns.
struct ItemColumns
{
    // Right edges of the quantity, unit-price and total columns. Headings, figures and sums all
    // end on them.
    qreal quantidade = 81.8;
    qreal unitario = 102.7;
    qreal total = 124.1;
};

void itemHeadings(ReportBand &band, qreal top, const ItemColumns &c)
{
    heading(band, QStringLiteral("Cód. Barra"), 5.0, top);
    heading(band, QStringLiteral("Descrição"), 35.5, top);
    // These headings end on the column edges, unlike the first two, which start at fixed points.
    band.text(QStringLiteral("Quantidade")).endingAt(c.quantidade, top, 20).font(8, true);
    band.text(QStringLiteral("Vlr. Unitário")).endingAt(c.unitario, top, 20).font(8, true);
    band.text(QStringLiteral("Total")).endingAt(c.total, top, 20).font(8, true);
}

void itemLine(ReportBand &band, const QString &quantity, const QString &price, const QString &total, const ItemColumns &c)
{
    band.setHeight(kLineHeight);
    band.field(QStringLiteral("PRO_CODIGOFOR")).at(5.0, 0).width(30.0).font(7);
    band.field(QStringLiteral("PRO_DESCRICAO")).at(35.5, 0).width(32.0).font(7);
    // Box widths grow from quantity to total: 13, 19.5 and 20.
    band.field(quantity).endingAt(c.quantidade, 0, 13.0).font(7).format(kWhole);
    band.field(price).endingAt(c.unitario, 0, 19.5).font(7).format(kMoney);
    band.field(total).endingAt(c.total, 0, 20.0).font(7).format(kMoney);
}

// A label ending at 60 mm with the sums of quantity and value under their columns.
void itemSums(ReportBand &band, qreal top, const QString &label, const QString &quantity, const QString &total,
              const ItemColumns &c, bool blankQuantity = false)
{
    band.text(label).endingAt(60.0, top, 40).font(7, true);
    ReportElement &q = band.sum(quantity).endingAt(c.quantidade, top, 20).font(7, true).format(kWhole);
    // Only the per-purchase footer asks for this; there a zero quantity sum prints blank.
    if (blankQuantity)
        q.blankWhenZero();
    band.sum(total).endingAt(c.total, top, 21.0).font(7, true).format(kMoney);
}

// The commission of the sales summed and what is left of them, in the total column.
void netSums(ReportBand &band, qreal top, const ItemColumns &c)
{
    band.text(QStringLiteral("Comissão")).endingAt(60.0, top, 40).font(7, true);
    band.sum(QStringLiteral("SCO_VALOR")).endingAt(c.total, top, 21.0).font(7, true).format(kMoney);
    band.text(QStringLiteral("Valor líquido")).endingAt(60.0, top + 3.5, 40).font(7, true);
    band.sum(QStringLiteral("liquido")).endingAt(c.total, top + 3.5, 21.0).font(7, true).format(kMoney);
}

}  // namespace

// Purchases: a page per supplier, a block per purchase with its products.
void PeriodReports::layOutCompra()
{
    Report &r = ppRLCompra;
    r.setDataSet(&QCompra);
    r.pageHeader().setHeight(16.0);
    addHeading(r, r.pageHeader(), QStringLiteral("VEmprPCom"), QStringLiteral("VTitRelCompra"), title(Kind::Compras));
    HouseStyle::addFooter(r.pageFooter(), 0, kPrintableWidth);
    const ItemColumns c;

    // Supplier is the outer group and purchase the inner one, matching the query's sort by
    // supplier and then purchase.
    ReportGroup &supplier = r.addGroup(QStringLiteral("FOR_CODIGO")).newPage();
    ReportBand &sf = supplier.footer();
    sf.setHeight(4.5);
    sf.line(0, kPrintableWidth, 0.5);
    itemSums(sf, 1.1, QStringLiteral("Total por Fornecedor"), QStringLiteral("COP_QTDE"), QStringLiteral("total_produto"), c);

    ReportGroup &purchase = r.addGroup(QStringLiteral("COM_CODIGO")).keepTogether();
    ReportBand &h = purchase.header();
    h.setHeight(17.8);
    h.line(0, kPrintableWidth, 0.5);
    h.text(QStringLiteral("COMPRA")).at(5.0, 1.1).font(8, true);
    labelBefore(h, QStringLiteral("Código"), 16.9, 5.0);
    h.field(QStringLiteral("COM_CODIGO")).at(16.9, 5.0).width(12.0).alignRight().font(7);
    labelBefore(h, QStringLiteral("Data"), 38.1, 5.0);
    h.field(QStringLiteral("COM_DATA")).at(38.1, 5.0).font(7).format(QStringLiteral("dd/mm/yyyy"));
    labelBefore(h, QStringLiteral("Valor"), 60.3, 5.0);
    // The purchase's stored value is shown beside the sum of its item totals in the footer.
    figure(h.field(QStringLiteral("COM_VALOR")), 60.3, 84.0, 5.0, 7).format(kMoney);
    labelBefore(h, QStringLiteral("Fornecedor"), 102.7, 5.0);
    h.field(QStringLiteral("fornecedor")).at(102.7, 5.0).font(7);
    h.line(0, kPrintableWidth, 8.7);
    h.text(QStringLiteral("PRODUTOS")).at(5.0, 9.3).font(8, true);
    h.line(0, kPrintableWidth, 13.1);
    itemHeadings(h, 13.8, c);

    itemLine(r.detail(), QStringLiteral("COP_QTDE"), QStringLiteral("COP_VLUNIT"), QStringLiteral("total_produto"), c);

    ReportBand &pf = purchase.footer();
    pf.setHeight(4.0);
    // The one call that passes blankQuantity.
    itemSums(pf, 0.5, QStringLiteral("Total:"), QStringLiteral("COP_QTDE"), QStringLiteral("total_produto"), c, true);

    // The grand total is the last band of the report.
    r.summary().setHeight(4.0);
    itemSums(r.summary(), 0.5, QStringLiteral("Total Geral"), QStringLiteral("COP_QTDE"), QStringLiteral("total_produto"), c);
}

// Sales at the kits' settlements: a page per kit, a block per sale.
void PeriodReports::layOutSaida()
{
    Report &r = ppRLSaida;
    r.setDataSet(&QSaida);
    r.pageHeader().setHeight(16.0);
    addHeading(r, r.pageHeader(), QStringLiteral("VTitEmprSai"), QStringLiteral("VTitRelSai"), title(Kind::Saidas));
    HouseStyle::addFooter(r.pageFooter(), 0, kPrintableWidth);
    const ItemColumns c;

    // Whether the row's kit, or the whole period, had a sale with a commission.
    const auto any = [](const QVariant &count) { return count.toInt() > 0; };
    const auto none = [](const QVariant &count) { return count.toInt() == 0; };
    // Each kit starts a page; its footer is one of two bands chosen by KIT_COMISSOES.
    ReportGroup &kit = r.addGroup(QStringLiteral("KIT_CODIGO")).newPage();
    // kit_comissoes is counted over the whole kit, so every row of a kit holds the same value.
    // Exactly one of this band and the next prints for each kit, since a count is either 0 or
    // above.
    ReportBand &kitEnd = kit.footer().printWhen(r.when(QStringLiteral("KIT_COMISSOES"), none));
    kitEnd.setHeight(1.5);
    kitEnd.line(0, kPrintableWidth, 0.5);
    // A kit whose seller earned a commission ends with what it sold, her share and what is left.
    ReportBand &kitNet = kitEnd.next().printWhen(r.when(QStringLiteral("KIT_COMISSOES"), any));
    // The 11.5 height holds the total line and the two lines netSums adds 3.5 apart.
    kitNet.setHeight(11.5);
    kitNet.line(0, kPrintableWidth, 0.5);
    itemSums(kitNet, 1.1, QStringLiteral("Total da maleta"), QStringLiteral("SAP_QTDE"), QStringLiteral("total"), c);
    netSums(kitNet, 4.6, c);

    ReportGroup &sale = r.addGroup(QStringLiteral("SAI_CODIGO")).keepTogether();
    ReportBand &h = sale.header();
    h.setHeight(17.8);
    h.line(0, kPrintableWidth, 0.5);
    h.text(QStringLiteral("Saída")).at(5.0, 1.1).font(8, true);
    labelBefore(h, QStringLiteral("Código"), 15.3, 5.0);
    h.field(QStringLiteral("SAI_CODIGO")).at(15.3, 5.0).font(7);
    labelBefore(h, QStringLiteral("Data"), 38.1, 5.0);
    h.field(QStringLiteral("SAI_DATA")).at(38.1, 5.0).font(7).format(QStringLiteral("dd/mm/yyyy"));
    labelBefore(h, QStringLiteral("Valor"), 60.9, 5.0);
    figure(h.field(QStringLiteral("SAI_VALOR")), 60.9, 84.0, 5.0, 7).format(kMoney);
    labelBefore(h, QStringLiteral("Maleta"), 95.8, 5.0);
    h.field(QStringLiteral("KIT_NOME")).at(95.8, 5.0).font(7);
    h.line(0, kPrintableWidth, 8.7);
    h.text(QStringLiteral("PRODUTOS")).at(81.1, 9.3).font(8, true);
    h.line(0, kPrintableWidth, 13.1);
    itemHeadings(h, 13.8, c);

    // The item line reads the calculated total; the commission and net value appear only in the
    // sums.
    itemLine(r.detail(), QStringLiteral("SAP_QTDE"), QStringLiteral("SAP_VLUNIT"), QStringLiteral("total"), c);

    r.summary().setHeight(4.0);
    itemSums(r.summary(), 0.5, QStringLiteral("Total Geral"), QStringLiteral("SAP_QTDE"), QStringLiteral("total"), c);
    // COMISSOES is counted over all rows, so either every row has 0 or none does; the net lines
    // print only if some sale in the period carried a commission.
    ReportBand &periodNet = r.summary().next().printWhen(r.when(QStringLiteral("COMISSOES"), any));
    periodNet.setHeight(7.5);
    netSums(periodNet, 0.5, c);
}

// Stock: one line per product under column headings repeated on every page,
// and the value of the whole stock.
void PeriodReports::layOutEstoque()
{
    Report &r = ppRLEstoque;
    r.setDataSet(&QEstoque);
    ReportBand &h = r.pageHeader();
    h.setHeight(23.0);
    addHeading(r, h, QStringLiteral("VEmpPro"), QStringLiteral("VTitRelPro"), title(Kind::Estoque));
    // Column headings sit in the page header, between the two rules at 17.5 and 21.7, so they
    // repeat on every page.
    HouseStyle::addRules(h, 17.5, 21.7, kPrintableWidth);
    // The footer is inset 3.4 on each side, unlike the other reports, which use the full width.
    HouseStyle::addFooter(r.pageFooter(), 3.4, kPrintableWidth - 3.4);

    // Code and description are set off from their headings. Each figure and its
    // heading end together, their boxes reaching back to the column before; the
    // money columns carry their totals in the summary.
    const qreal top = 18.3;
    ReportBand &d = r.detail();
    d.setHeight(kLineHeight);
    heading(h, QStringLiteral("Código"), 2.1, top);
    // The code is right-aligned under its heading and ends where "Código" ends.
    figure(d.field(QStringLiteral("PRO_CODIGO")), 2.1, headingEnd(QStringLiteral("Código"), 2.1), 0, 7);
    heading(h, QStringLiteral("Descrição"), 15.3, top);
    // Starts at 17.5, 2.2 to the right of its heading at 15.3.
    d.field(QStringLiteral("PRO_DESCRICAO")).at(17.5, 0).width(27.0).font(7);
    ReportBand &s = r.summary();
    s.setHeight(4.5);
    s.text(QStringLiteral("Totais")).endingAt(105.8, 0.8, 30).font(8, true);
    struct Figure
    {
        QString heading;
        QString field;
        qreal end;
        QString format;
        bool summed;
    };
    // The description column ends at 44.5; the first figure's box starts there.
    qreal previousEnd = 17.5 + 27.0;
    for (const Figure &f : {Figure{QStringLiteral("Custo"), QStringLiteral("PRO_CUSTO"), 60.9, kMoney, false},
                            Figure{QStringLiteral("Valor venda"), QStringLiteral("PRO_VALORVENDA"), 86.3, kMoney, false},
                            Figure{QStringLiteral("Estoque"), QStringLiteral("ESTOQUE"), 105.8, kWhole, false},
                            Figure{QStringLiteral("Investimento"), QStringLiteral("investimento"), 129.6, kMoney, true},
                            Figure{QStringLiteral("Lucro em estoque"), QStringLiteral("EstoqueLucro"), 159.3, kMoney, true},
                            Figure{QStringLiteral("Lucro liquido"), QStringLiteral("lucroliquido"), 182.8, kMoney, true}}) {
        // The box fills the gap from the previous column's end, less 0.9. For Custo that is 60.9 −
        // 44.5 − 0.9 = 15.5, and for Valor venda 86.3 − 60.9 − 0.9 = 24.5.
        const qreal width = f.end - previousEnd - 0.9;
        h.text(f.heading).endingAt(f.end, top, width).font(8, true);
        d.field(f.field).endingAt(f.end, 0, width).font(7).format(f.format);
        // Only the three calculated value columns get a total; cost, price and quantity are not
        // summed.
        if (f.summed)
            s.sum(f.field).endingAt(f.end, 0.8, width).font(8, true).format(kMoney);
        previousEnd = f.end;
    }
}
