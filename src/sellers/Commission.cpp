#include "Commission.h"

#include "DisplayFormat.h"
#include "Query.h"

#include <cmath>

namespace {

// An amount of hundredths as the exact decimal text the database takes.
QString twoDecimals(qint64 hundredths)
{
    const qint64 whole = qAbs(hundredths);
    return QStringLiteral("%1%2.%3")
        .arg(hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

qint64 cents(Currency value) { return value.ticks() / (Currency::kScale / 100); }

Currency fromCents(qint64 cents) { return Currency::fromTicks(cents * (Currency::kScale / 100)); }

}  // namespace

Currency Commission::of(Currency total, int hundredths)
{
    // ticks × hundredths is the value in millionths of a cent; a whole 128-bit
    // product leaves no total too large.
    constexpr __int128 kPerCent = 1000000;
    const __int128 product = __int128(total.ticks()) * hundredths;
    const __int128 magnitude = (product < 0 ? -product : product) + kPerCent / 2;
    const qint64 rounded = qint64(magnitude / kPerCent);
    return fromCents(product < 0 ? -rounded : rounded);
}

std::optional<int> Commission::hundredths(double percent)
{
    if (!std::isfinite(percent) || percent < 0 || percent > 100)
        return std::nullopt;
    const double scaled = percent * 100;
    const double whole = std::round(scaled);
    if (std::abs(scaled - whole) > 1e-6)
        return std::nullopt;
    return int(whole);
}

QString Commission::percentText(int hundredths)
{
    QString text = DisplayFormat::brazil().toString(hundredths / 100.0, 'f', 2);
    if (hundredths % 100 == 0)
        text.chop(3);
    else if (hundredths % 10 == 0)
        text.chop(1);
    return text;
}

std::optional<int> Commission::ofKit(Query &statement, const QVariant &kit)
{
    statement.close();
    statement.setSql(QStringLiteral("select KCO_PERCENTUAL from KIT_COMISSAO where KIT_CODIGO = :kit"));
    statement.setParam(QStringLiteral("kit"), kit);
    statement.open();
    std::optional<int> result;
    if (statement.currentRow() >= 0)
        result = int(std::lround(statement.value(0, 0).toDouble() * 100));
    statement.close();
    return result;
}

void Commission::setForKit(Query &statement, const QVariant &kit, std::optional<int> hundredths)
{
    if (hundredths) {
        statement.setSql(QStringLiteral("update or insert into KIT_COMISSAO (KIT_CODIGO, KCO_PERCENTUAL)"
                                        " values (:kit, :percentual) matching (KIT_CODIGO)"));
        statement.setParam(QStringLiteral("percentual"), twoDecimals(*hundredths));
    } else {
        statement.setSql(QStringLiteral("delete from KIT_COMISSAO where KIT_CODIGO = :kit"));
    }
    statement.setParam(QStringLiteral("kit"), kit);
    statement.exec();
}

void Commission::record(Query &statement, int sale, const QVariant &kit, Currency total)
{
    const std::optional<int> percent = ofKit(statement, kit);
    if (!percent)
        return;
    statement.setSql(QStringLiteral("insert into SAIDA_COMISSAO (SAI_CODIGO, SCO_PERCENTUAL, SCO_VALOR)"
                                    " values (:sai_codigo, :percentual, :valor)"));
    statement.setParam(QStringLiteral("sai_codigo"), sale);
    statement.setParam(QStringLiteral("percentual"), twoDecimals(*percent));
    statement.setParam(QStringLiteral("valor"), twoDecimals(cents(of(total, *percent))));
    statement.exec();
}

std::optional<Commission::Booked> Commission::ofSale(Query &statement, int sale)
{
    statement.close();
    statement.setSql(QStringLiteral("select SCO_PERCENTUAL, SCO_VALOR from SAIDA_COMISSAO where SAI_CODIGO = :sai_codigo"));
    statement.setParam(QStringLiteral("sai_codigo"), sale);
    statement.open();
    std::optional<Booked> result;
    if (statement.currentRow() >= 0)
        result = Booked{int(std::lround(statement.value(0, 0).toDouble() * 100)),
                        fromCents(std::llround(statement.value(0, 1).toDouble() * 100))};
    statement.close();
    return result;
}
