/*
 * Lays out and loads the printed receipt of one settled sale. The constructor binds QSaida to
 * ppRLSaida and builds the report's bands. QSaida reads the sale joined to its items, with the
 * product and kit names. The bands are a page heading, a kit group closed by a rule, and a sale
 * group heading with the sale fields and column titles. Then come one detail line per item, a
 * summary of the quantity and money totals, and a commission band that follows the summary. open
 * fills :cod and reopens the query; when a commission is given and the sale has rows, it also
 * writes the commission and net texts that the last band prints.
 */
#include "SettlementReceipt.h"

#include "CalcFields.h"
#include "DisplayFormat.h"
#include "HouseStyle.h"

namespace {

// 210 less 6.35 on each side gives 197.3; every full-width rule in the bands spans this width.
constexpr qreal kPrintableWidth = 210 - 2 * 6.35;
// Right edge shared by the heading, the Total column and the money sum, so their figures end in
// line.
constexpr qreal kRight = 192.6;
const QString kMoney = QStringLiteral("R$#,0.00;(R$#,0.00)");
const QString kQuantity = QStringLiteral("#,0.00;-#,0.00");

// Where the product columns end or start, in the heading and the lines alike.
constexpr qreal kBarcodeLeft = 3.4;
constexpr qreal kDescriptionLeft = 30.0;
// A right-aligned column starts at its right edge less its width, so its title, its lines and its
// summary sum all end at the same x. For example, Quantidade starts at 132 − 18 = 114 and ends at
// 132.
constexpr qreal kQuantityRight = 132.0;
constexpr qreal kUnitRight = 160.0;

}  // namespace

SettlementReceipt::SettlementReceipt(Database *db, Transaction *tr) : QSaida(db, tr)
{
    // Gives one row per sold item, with the sale's columns repeated on each row. The order by kit
    // and then sale matches the two groups below, which break on KIT_CODIGO and SAI_CODIGO. Only
    // the sale in :cod is read, so each group prints once.
    QSaida.setSql(QStringList{QStringLiteral("select s.*, sp.*,"),
                              QStringLiteral("(select pro_descricao from produtos where pro_codigo = sp.pro_codigo) as pro_descricao,"),
                              QStringLiteral("(select pro_codigofor from produtos where pro_codigo = sp.pro_codigo) as pro_codigofor,"),
                              QStringLiteral("(select kit_nome from kit where kit_codigo = s.kit_codigo) as kit_nome"),
                              QStringLiteral("from saida s, saida_pro sp"),
                              QStringLiteral("where s.sai_codigo = sp.sai_codigo AND s.sai_codigo = :cod"),
                              QStringLiteral("order by s.kit_codigo, s.sai_codigo")});
    QSaida.addCalculatedField(QStringLiteral("total"), FieldType::Double);
    // total is not a table column; CalcFields derives it on each row from SAP_VLUNIT and SAP_QTDE,
    // and the summary sums it.
    QSaida.setCalcFields(CalcFields::product(QStringLiteral("total"), QStringLiteral("SAP_VLUNIT"), QStringLiteral("SAP_QTDE")));

    ppRLSaida.setDataSet(&QSaida);

    // The heading on every page; the company and title variables stay empty.
    ReportBand &header = ppRLSaida.pageHeader();
    header.setHeight(16.0);
    header.line(0, kPrintableWidth, 0.4);
    HouseStyle::addHeading(header, {{3.4, 1.6}, {3.4, 6.1}, {3.4, 10.6}, kRight, 1.6, 11.1}, QStringLiteral("ppVEmpresa"),
                           QStringLiteral("ppVTitulo"), {});

    // The kit group is added first, so it encloses the sale group added next; its footer only
    // draws a heavy rule under the sale.
    ReportGroup &kit = ppRLSaida.addGroup(QStringLiteral("KIT_CODIGO"));
    kit.footer().setHeight(2.0);
    kit.footer().line(0, kPrintableWidth, 1.0);

    ReportBand &sale = ppRLSaida.addGroup(QStringLiteral("SAI_CODIGO")).header();
    sale.setHeight(26.4);
    sale.line(0, kPrintableWidth, 0.5);
    sale.text(QStringLiteral("Saída")).at(3.4, 1.6).font(10, true);
    sale.text(QStringLiteral("Código")).at(3.4, 6.6).font(8, true);
    sale.field(QStringLiteral("SAI_CODIGO")).at(16.0, 6.6).width(20).font(8);
    sale.text(QStringLiteral("Data")).at(45.0, 6.6).font(8, true);
    sale.field(QStringLiteral("SAI_DATA")).at(54.0, 6.6).width(25).font(8);
    sale.text(QStringLiteral("Valor")).at(90.0, 6.6).font(8, true);
    sale.field(QStringLiteral("SAI_VALOR")).at(100.0, 6.6).width(40).font(8).format(kMoney);
    sale.text(QStringLiteral("Maleta")).at(3.4, 10.8).font(8, true);
    sale.field(QStringLiteral("KIT_NOME")).at(16.0, 10.8).width(120).font(8);
    sale.line(0, kPrintableWidth, 15.2);
    sale.text(QStringLiteral("PRODUTOS")).at(3.4, 16.2).font(10, true);
    // The rules go around the column titles, which addColumn places at 21.6 in this band.
    HouseStyle::addRules(sale, 21.0, 25.4, kPrintableWidth);
    ReportBand &detail = ppRLSaida.detail();
    detail.setHeight(3.4);
    using Column = HouseStyle::Column;
    // Each Column carries the title, the field, the left x, the width, right alignment and an
    // optional format. addColumn puts the title in the sale heading and the field in the detail
    // band at the same x.
    for (const Column &c : {Column{QStringLiteral("Cód. Barra"), QStringLiteral("PRO_CODIGOFOR"), kBarcodeLeft, 25.0, false, {}},
                            Column{QStringLiteral("Descrição"), QStringLiteral("PRO_DESCRICAO"), kDescriptionLeft, 80.0, false, {}},
                            Column{QStringLiteral("Quantidade"), QStringLiteral("SAP_QTDE"), kQuantityRight - 18, 18.0, true, kQuantity},
                            Column{QStringLiteral("Vlr. Unitário"), QStringLiteral("SAP_VLUNIT"), kUnitRight - 20, 20.0, true, {}},
                            Column{QStringLiteral("Total"), QStringLiteral("total"), kRight - 25, 25.0, true, kMoney}})
        HouseStyle::addColumn(sale, 21.6, detail, c);

    ReportBand &summary = ppRLSaida.summary();
    summary.setHeight(7.0);
    summary.line(0, kPrintableWidth, 0.8);
    summary.text(QStringLiteral("Total Geral")).at(3.4, 1.8).font(8, true);
    // Each sum ends on its column's right edge, kQuantityRight or kRight, in a box wider than the
    // column so large totals fit.
    summary.sum(QStringLiteral("SAP_QTDE")).endingAt(kQuantityRight, 1.8, 25).font(8, true).format(kQuantity);
    summary.sum(QStringLiteral("total")).endingAt(kRight, 1.8, 35).font(8, true).format(kMoney);

    // The seller's share and what is left, for a kit with a commission only.
    ReportBand &commission = summary.next().printWhen([this](int) { return m_commission.has_value(); });
    commission.setHeight(7.6);
    commission.variable(QStringLiteral("VComissao")).at(3.4, 0.6).font(8, true);
    commission.variable(QStringLiteral("VVlComissao")).endingAt(kRight, 0.6, 35).font(8, true);
    commission.text(QStringLiteral("Valor líquido")).at(3.4, 4.0).font(8, true);
    commission.variable(QStringLiteral("VVlLiquido")).endingAt(kRight, 4.0, 35).font(8, true);

    HouseStyle::addFooter(ppRLSaida.pageFooter());
}

QString SettlementReceipt::title(int sale) { return QStringLiteral("Comprovante da saída %1").arg(sale); }

Report &SettlementReceipt::open(int sale)
{
    // The commission is looked up on its own statement in the same database and transaction, so
    // QSaida's SQL and parameter stay untouched.
    Query statement(QSaida.database(), QSaida.transaction());
    return open(sale, Commission::ofSale(statement, sale));
}

Report &SettlementReceipt::open(int sale, const std::optional<Commission::Booked> &commission)
{
    // The query is closed before the parameter changes and reopened after it, so the sale is read
    // anew.
    QSaida.close();
    QSaida.setParam(QStringLiteral("cod"), sale);
    QSaida.open();
    m_commission = commission;
    // With no rows for the sale, currentRow() is negative and there is no SAI_VALOR to subtract
    // from, so the three texts are not set.
    if (m_commission && QSaida.currentRow() >= 0) {
        // Net traced: a SAI_VALOR of 500.00 with a booked value of 50.00 leaves 450.00.
        Currency net = Currency::fromDouble(QSaida.value(QStringLiteral("SAI_VALOR")).toDouble());
        net -= m_commission->value;
        ppRLSaida.setText(QStringLiteral("VComissao"),
                          QStringLiteral("Comissão (%1%)").arg(Commission::percentText(m_commission->hundredths)));
        ppRLSaida.setText(QStringLiteral("VVlComissao"), DisplayFormat::format(m_commission->value.toDouble(), kMoney));
        ppRLSaida.setText(QStringLiteral("VVlLiquido"), DisplayFormat::format(net.toDouble(), kMoney));
    }
    // Returned with its dataset open, ready for the caller to lay out or preview.
    return ppRLSaida;
}
