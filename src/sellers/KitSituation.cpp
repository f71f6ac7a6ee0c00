/*
 * Builds the kit situation query and its report. There is one row per kit, with the pieces still
 * out in open supplies, their sale and cost values, the oldest open supply's date and the latest
 * sale. A calculated-field handler adds three fields to each fetched row: the days since that
 * supply, the word "ATRASADA" or "EM DIA" against the configured term, and a 0/1 overdue flag that
 * the report sums. open() lists every kit, and openKit() lists one. summary() formats the current
 * row as text for the clipboard. The term is read once, when the object is built.
 */
#include "KitSituation.h"

#include "CalcFields.h"
#include "DisplayFormat.h"
#include "HouseStyle.h"
#include "IniSettings.h"

#include <QDate>

namespace {

// A4's 210 less two margins of 6.35 leaves 197.3 to print on.
constexpr qreal kPrintableWidth = 210 - 2 * 6.35;
constexpr qreal kLineHeight = 2.9;  // one line in Arial 7
constexpr QRgb kOverdueBar = 0xfff4c7c3;  // light red: prints as a light grey where there is no colour
const QString kMoney = QStringLiteral("R$#,0.00;(R$#,0.00)");
const QString kDate = QStringLiteral("dd/mm/yyyy");
const QString kPhone = QStringLiteral("(99)99999-9999;0");

// The pieces still out of a kit's open supplies, their value at the supplied
// price and at the products' cost; the kit's latest sale. Each kit's open
// supplies are found through the kit's index, and the outer joins read them
// before their items. The latest sale is found once per kit, in the kits'
// derived table: in the join's condition the engine looks for it three times.
QString statement(const QString &filter)
{
    // Kits with no open supply get zeros through coalesce, and no date. Ties on the latest sale's
    // date go to the higher SAI_CODIGO. The filter sits before the ordering, and an empty one
    // lists every kit. Kits with no open supply come last.
    return QStringList{
        QStringLiteral("select k.KIT_CODIGO, k.KIT_NOME, k.KIT_VENDEDOR, k.KIT_FONE, a.ABA_DATA,"),
        QStringLiteral("coalesce(a.PECAS, 0) as PECAS, coalesce(a.VALOR_VENDA, 0) as VALOR_VENDA,"),
        QStringLiteral("coalesce(a.VALOR_CUSTO, 0) as VALOR_CUSTO, s.SAI_DATA, s.SAI_VALOR"),
        QStringLiteral("from (select k.*, (select first 1 x.SAI_CODIGO from SAIDA x where x.KIT_CODIGO = k.KIT_CODIGO"),
        QStringLiteral("  order by x.SAI_DATA desc, x.SAI_CODIGO desc) as ULTIMA from KIT k) k"),
        QStringLiteral("left join (select a.KIT_CODIGO, min(a.ABA_DATA) as ABA_DATA,"),
        QStringLiteral("  sum(i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)) as PECAS,"),
        QStringLiteral("  sum((i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)) * i.ABP_VLUNIT) as VALOR_VENDA,"),
        QStringLiteral("  sum((i.ABP_QTDE - coalesce(i.ABP_DEVOLVIDO, 0)) * p.PRO_CUSTO) as VALOR_CUSTO"),
        QStringLiteral("  from ABASTECER a"),
        QStringLiteral("  left join ABASTECER_PRO i on i.ABA_CODIGO = a.ABA_CODIGO"),
        QStringLiteral("  left join PRODUTOS p on p.PRO_CODIGO = i.PRO_CODIGO"),
        QStringLiteral("  where a.ABA_DTBAIXADO is null"),
        QStringLiteral("  group by a.KIT_CODIGO) a on a.KIT_CODIGO = k.KIT_CODIGO"),
        QStringLiteral("left join SAIDA s on s.SAI_CODIGO = k.ULTIMA"),
        filter,
        QStringLiteral("order by a.ABA_DATA asc nulls last, k.KIT_NOME, k.KIT_CODIGO"),
    }.join(QLatin1Char('\n'));
}

// For example, 1 gives "1 dia", while 0 and 2 give "0 dias" and "2 dias".
QString days(int n) { return n == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(n); }

}  // namespace

const QString KitSituation::kOverdue = QStringLiteral("ATRASADA");
const QString KitSituation::kOnTime = QStringLiteral("EM DIA");

int KitSituation::configuredTerm() { return IniSettings::number(QStringLiteral("maletas"), QStringLiteral("prazo"), kDefaultTerm, 1); }

// The term is read once here, so a later change to the setting does not reach this object.
KitSituation::KitSituation(Database *db, Transaction *tr) : QSituacao(db, tr), m_term(configuredTerm())
{
    setUpQuery();
    layOut();
}

void KitSituation::setUpQuery()
{
    QSituacao.fieldSettings(QStringLiteral("KIT_FONE")).editMask = QStringLiteral("!\\(99\\)99999-9999;0;_");
    for (const QString &money : {QStringLiteral("VALOR_VENDA"), QStringLiteral("VALOR_CUSTO"), QStringLiteral("SAI_VALOR")})
        QSituacao.fieldSettings(money).displayFormat = QStringLiteral("R$ #,0.00;-R$ #,0.00");
    QSituacao.addCalculatedField(QStringLiteral("DIAS"), FieldType::Integer);
    QSituacao.addCalculatedField(QStringLiteral("SITUACAO"), FieldType::String, 10);
    QSituacao.addCalculatedField(QStringLiteral("ATRASADA"), FieldType::Integer);
    QSituacao.fieldSettings(QStringLiteral("ATRASADA")).displayLabel = QStringLiteral("Maletas atrasadas");
    // The handler runs for each fetched row and refills the three calculated fields from ABA_DATA.
    QSituacao.setCalcFields([this, supplied = CalcFields::FieldOf(QStringLiteral("ABA_DATA")),
                             since = CalcFields::FieldOf(QStringLiteral("DIAS")),
                             word = CalcFields::FieldOf(QStringLiteral("SITUACAO")),
                             overdue = CalcFields::FieldOf(QStringLiteral("ATRASADA"))](DataSet &ds) mutable {
        const QVariant date = supplied(ds).value();
        // With no open supply, DIAS and SITUACAO stay null, but ATRASADA is 0 so that the
        // summary's sum still counts it.
        if (date.isNull()) {
            since(ds).clear();
            word(ds).clear();
            overdue(ds).setValue(0);
            return;
        }
        // Only the date part is compared. A supply 31 days old with a term of 30 is overdue, but
        // one exactly 30 days old is on time, because the test is strictly greater.
        const qint64 n = date.toDateTime().date().daysTo(QDate::currentDate());
        since(ds).setValue(int(n));
        word(ds).setValue(n > m_term ? kOverdue : kOnTime);
        overdue(ds).setValue(n > m_term ? 1 : 0);
    });
}

// The invalid QVariant means no :kit parameter is set, which matches the unfiltered SQL.
void KitSituation::open() { openWith(QString(), QVariant()); }

void KitSituation::openKit(const QVariant &kit) { openWith(QStringLiteral("where k.KIT_CODIGO = :kit"), kit); }

void KitSituation::openWith(const QString &filter, const QVariant &kit)
{
    QSituacao.close();
    QSituacao.setSql(statement(filter));
    // The parameter is set only for openKit, because the unfiltered statement has no :kit.
    if (kit.isValid())
        QSituacao.setParam(QStringLiteral("kit"), kit);
    QSituacao.open();
}

QString KitSituation::title() const { return QStringLiteral("Situação das maletas (prazo de %1)").arg(days(m_term)); }

QString KitSituation::summary() const
{
    // An empty result is what KitActions::copySummary reads as no kit chosen.
    if (!QSituacao.isActive() || QSituacao.currentRow() < 0)
        return QString();
    const auto text = [this](const QString &field) { return QSituacao.field(field).asString().trimmed(); };
    QStringList lines{QStringLiteral("Maleta: %1").arg(text(QStringLiteral("KIT_NOME"))),
                      QStringLiteral("Vendedor: %1").arg(text(QStringLiteral("KIT_VENDEDOR")))};
    // A kit without an open supply says so instead of showing a date and day count.
    if (QSituacao.field(QStringLiteral("ABA_DATA")).isNull()) {
        lines << QStringLiteral("Abastecida em: nenhum abastecimento em aberto");
    } else {
        lines << QStringLiteral("Abastecida em: %1 (%2)")
                     .arg(DisplayFormat::format(QSituacao.value(QStringLiteral("ABA_DATA")), kDate),
                          days(QSituacao.field(QStringLiteral("DIAS")).asInteger()));
    }
    lines << QStringLiteral("Peças: %1").arg(DisplayFormat::format(QSituacao.value(QStringLiteral("PECAS")), QStringLiteral(",0")))
          << QStringLiteral("Valor: %1").arg(DisplayFormat::format(QSituacao.value(QStringLiteral("VALOR_VENDA")),
                                                                   QStringLiteral("R$ #,0.00;-R$ #,0.00")));
    return lines.join(QLatin1Char('\n'));
}

// A line per kit under headings repeated on every page; an overdue kit's line
// on a light red bar with the word in its "Situação" column. The totals: the
// pieces out with their values, and how many kits are overdue.
void KitSituation::layOut()
{
    Report &r = ppRLSituacao;
    r.setDataSet(&QSituacao);
    ReportBand &h = r.pageHeader();
    h.setHeight(23.0);
    // The print handler fills both variables on each page. The title carries the term, for example
    // "prazo de 30 dias".
    HouseStyle::addHeading(h, {{0, 0.8}, {0, 5.3}, {0, 10.8}, kPrintableWidth, 0.8, 10.8}, QStringLiteral("VEmpSit"),
                           QStringLiteral("VTitSit"), [this] {
                               ppRLSituacao.setText(QStringLiteral("VEmpSit"), HouseStyle::kLicensee);
                               ppRLSituacao.setText(QStringLiteral("VTitSit"), title());
                           });
    HouseStyle::addRules(h, 17.5, 21.7, kPrintableWidth);
    HouseStyle::addFooter(r.pageFooter(), 0, kPrintableWidth);

    using Column = HouseStyle::Column;
    const QList<Column> columns{
        {QStringLiteral("Maleta"), QStringLiteral("KIT_NOME"), 0.5, 27.5, false, {}},
        {QStringLiteral("Vendedor"), QStringLiteral("KIT_VENDEDOR"), 29.0, 27.5, false, {}},
        {QStringLiteral("Telefone"), QStringLiteral("KIT_FONE"), 57.5, 18.0, false, kPhone},
        {QStringLiteral("Abastecida"), QStringLiteral("ABA_DATA"), 77.5, 14.0, false, kDate},
        {QStringLiteral("Dias"), QStringLiteral("DIAS"), 92.0, 8.0, true, QStringLiteral("0")},
        {QStringLiteral("Situação"), QStringLiteral("SITUACAO"), 102.0, 14.0, false, {}},
        {QStringLiteral("Peças"), QStringLiteral("PECAS"), 116.5, 8.5, true, QStringLiteral("0")},
        {QStringLiteral("Valor venda"), QStringLiteral("VALOR_VENDA"), 126.5, 19.5, true, kMoney},
        {QStringLiteral("Valor custo"), QStringLiteral("VALOR_CUSTO"), 146.5, 19.5, true, kMoney},
        {QStringLiteral("Últ. acerto"), QStringLiteral("SAI_DATA"), 168.0, 14.0, false, kDate},
        {QStringLiteral("Valor"), QStringLiteral("SAI_VALOR"), 182.5, 14.8, true, kMoney},
    };
    // The same line on two bands: on its bar for an overdue kit, plain for the others.
    ReportBand &late = r.detail().printWhen(r.when(QStringLiteral("ATRASADA"), [](const QVariant &v) { return v.toInt() == 1; }));
    ReportBand &plain = late.next().printWhen(r.when(QStringLiteral("ATRASADA"), [](const QVariant &v) { return v.toInt() != 1; }));
    late.setHeight(kLineHeight);
    plain.setHeight(kLineHeight);
    late.bar(0, 0, kPrintableWidth, kLineHeight, kOverdueBar);
    for (const Column &c : columns) {
        // Headings are added with the plain band only, so each column's heading appears once while
        // both bands carry its values.
        HouseStyle::addColumn(h, 18.3, plain, c);
        HouseStyle::addValues(late, c);
    }

    ReportBand &s = r.summary();
    s.setHeight(9.0);
    s.line(0, kPrintableWidth, 0.5);
    s.text(QStringLiteral("Totais")).endingAt(100.0, 1.3, 30).font(8, true);
    s.sum(QStringLiteral("PECAS")).endingAt(125.0, 1.3, 12).font(8, true).format(QStringLiteral("0"));
    s.sum(QStringLiteral("VALOR_VENDA")).endingAt(146.0, 1.3, 20.5).font(8, true).format(kMoney);
    s.sum(QStringLiteral("VALOR_CUSTO")).endingAt(166.0, 1.3, 19.5).font(8, true).format(kMoney);
    s.text(QStringLiteral("Maletas atrasadas:")).endingAt(100.0, 5.0, 40).font(8, true);
    // ATRASADA is 0 or 1 on every row, so its sum is the number of overdue kits.
    s.sum(QStringLiteral("ATRASADA")).at(102.0, 5.0).width(14.0).font(8, true).format(QStringLiteral("0"));
}
