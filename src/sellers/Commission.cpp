/*
 * Commission percentages and values. A percentage is held as an integer number of hundredths of a
 * percent, and money is moved between Currency ticks and whole cents. Both are written to the
 * database as exact decimal text, never as doubles. Values read back come as doubles and are
 * rounded to the nearest hundredth or cent. Every database helper runs on a Query the caller
 * passes in and commits nothing itself.
 */
#include "Commission.h"

#include "DisplayFormat.h"
#include "Query.h"
#include "WriteBatch.h"

#include <cmath>

namespace {

// An amount of hundredths as the exact decimal text the database takes.
QString twoDecimals(qint64 hundredths)
{
    // The sign is written separately, so -5 gives "-0.05". Dividing the signed value would lose
    // the sign, since -5 / 100 is 0.
    const qint64 whole = qAbs(hundredths);
    return QStringLiteral("%1%2.%3")
        .arg(hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// The division truncates toward zero, so any fraction of a cent is dropped.
qint64 cents(Currency value) { return value.ticks() / (Currency::kScale / 100); }

Currency fromCents(qint64 cents) { return Currency::fromTicks(cents * (Currency::kScale / 100)); }

// The first row of a select with one parameter; empty when there is none.
QVariantList firstRow(Query &statement, const QString &sql, const QString &param, const QVariant &value)
{
    // The statement is closed first so that a holder left open by an earlier use can be reused.
    // When currentRow() is below 0 there are no rows, and the list comes back empty.
    statement.close();
    statement.setSql(sql);
    statement.setParam(param, value);
    statement.open();
    QVariantList row;
    for (int c = 0; statement.currentRow() >= 0 && c < statement.fieldCount(); ++c)
        row << statement.value(0, c);
    statement.close();
    return row;
}

// Rounding rather than truncating keeps a stored 12.5 read as 12.4999… at 1250.
int hundredthsOf(const QVariant &stored) { return int(std::lround(stored.toDouble() * 100)); }

}  // namespace

Currency Commission::of(Currency total, int hundredths)
{
    // ticks × hundredths is the value in millionths of a cent; a whole 128-bit
    // product leaves no total too large.
    constexpr __int128 kPerCent = 1000000;
    // For example, 1.15 at 50%: 11500 ticks × 5000 = 57,500,000. Adding 500,000 gives 58,000,000,
    // and dividing by 1,000,000 gives 58 cents.
    const __int128 product = __int128(total.ticks()) * hundredths;
    // The magnitude is rounded, then the sign is put back, so -1.15 gives -0.58. This is half away
    // from zero.
    const __int128 magnitude = (product < 0 ? -product : product) + kPerCent / 2;
    const qint64 rounded = qint64(magnitude / kPerCent);
    return fromCents(product < 0 ? -rounded : rounded);
}

std::optional<int> Commission::hundredths(double percent)
{
    // NaN and infinity fail the isfinite test, and both 0 and 100 are accepted.
    if (!std::isfinite(percent) || percent < 0 || percent > 100)
        return std::nullopt;
    const double scaled = percent * 100;
    const double whole = std::round(scaled);
    // 12.345 scales to 1234.5, which is 0.5 from a whole number and is refused. The tolerance
    // absorbs binary error such as 7.25 × 100.
    if (std::abs(scaled - whole) > 1e-6)
        return std::nullopt;
    return int(whole);
}

QString Commission::percentText(int hundredths)
{
    QString text = DisplayFormat::brazil().toString(hundredths / 100.0, 'f', 2);
    // The text is trimmed from the fixed two decimals: 1000 is "10,00" and becomes "10", and 1250
    // is "12,50" and becomes "12,5".
    if (hundredths % 100 == 0)
        text.chop(3);
    else if (hundredths % 10 == 0)
        text.chop(1);
    return text;
}

std::optional<int> Commission::ofKit(Query &statement, const QVariant &kit)
{
    // Selecting the subquery from the one-row rdb$database always yields one row, so a kit without
    // a percentage gives NULL and comes back as nothing.
    const QVariantList row = firstRow(statement, QStringLiteral("select %1 from rdb$database").arg(ofKitColumn()), QStringLiteral("kit"), kit);
    return fromColumn(row.value(0));
}

QString Commission::ofKitColumn() { return QStringLiteral("(select KCO_PERCENTUAL from KIT_COMISSAO where KIT_CODIGO = :kit)"); }

std::optional<int> Commission::fromColumn(const QVariant &stored)
{
    return stored.isNull() ? std::nullopt : std::optional<int>(hundredthsOf(stored));
}

void Commission::setForKit(Query &statement, const QVariant &kit, std::optional<int> hundredths)
{
    if (hundredths) {
        // Matching on KIT_CODIGO keeps at most one percentage row per kit.
        statement.setSql(QStringLiteral("update or insert into KIT_COMISSAO (KIT_CODIGO, KCO_PERCENTUAL)"
                                        " values (:kit, :percentual) matching (KIT_CODIGO)"));
        statement.setParam(QStringLiteral("percentual"), twoDecimals(*hundredths));
    } else {
        statement.setSql(QStringLiteral("delete from KIT_COMISSAO where KIT_CODIGO = :kit"));
    }
    statement.setParam(QStringLiteral("kit"), kit);
    statement.exec();
}

Commission::Booked Commission::addTo(WriteBatch &batch, int sale, int hundredths, Currency total)
{
    // The value is worked out once, and the same Booked is both written and returned.
    const Booked booked{hundredths, of(total, hundredths)};
    batch.add(QStringLiteral("insert into SAIDA_COMISSAO (SAI_CODIGO, SCO_PERCENTUAL, SCO_VALOR)"
                             " values (:sai_codigo, :percentual, :valor)"),
              {{QStringLiteral("sai_codigo"), sale},
               {QStringLiteral("percentual"), twoDecimals(hundredths)},
               {QStringLiteral("valor"), twoDecimals(cents(booked.value))}});
    return booked;
}

std::optional<Commission::Booked> Commission::ofSale(Query &statement, int sale)
{
    const QVariantList row = firstRow(statement, QStringLiteral("select SCO_PERCENTUAL, SCO_VALOR from SAIDA_COMISSAO where SAI_CODIGO = :sai_codigo"),
                                      QStringLiteral("sai_codigo"), sale);
    if (row.isEmpty())
        return std::nullopt;
    // SCO_VALOR is rounded to cents, so a stored 0.58 becomes 58.
    return Booked{hundredthsOf(row[0]), fromCents(std::llround(row[1].toDouble() * 100))};
}
