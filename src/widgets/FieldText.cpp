/*
 * Converts field values to the text an edit holds, and typed text back to values, using the
 * Brazilian locale from DisplayFormat. number() parses comma-decimal, dot-grouped text. read()
 * applies it, or the integer ranges, by field type and returns either a value or a refusal from
 * outOfRange().
 */
#include "FieldText.h"

#include "DisplayFormat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace FieldText {

QString edit(const FieldDef &def, const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (def.type) {
    case FieldType::Double:
        // Fifteen significant digits keep every decimal a double holds reliably. The group
        // separator is stripped, so 1234.5 shows as "1234,5".
        return DisplayFormat::brazil().toString(value.toDouble(), 'g', 15).remove(DisplayFormat::brazil().groupSeparator());
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A midnight time is taken for a date alone, and its time is left out.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                         : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

std::optional<double> number(const QString &text)
{
    // Captures the sign, the digits and dots before an optional comma, and the digits after it.
    // Letters or a second comma fail the match and give no number.
    static const QRegularExpression shape(QStringLiteral("^(-?)([0-9.]*)(?:,([0-9]*))?$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    QString decimals = m.captured(3);
    // A trailing comma with no decimals, as in "1.234,", still marks the dot as a thousands
    // separator.
    const bool hasComma = m.capturedLength(3) > 0 || text.contains(QLatin1Char(','));
    if (!hasComma && whole.count(QLatin1Char('.')) == 1) {
        // "1.234" is a thousand and more; "12.5" and "0.125" have a decimal point.
        static const QRegularExpression thousand(QStringLiteral("^[1-9][0-9]{0,2}\\.[0-9]{3}$"));
        // "12.5" fails this test, giving whole "12" and decimals "5". "0.125" fails too, because
        // of its leading zero. "1.234" matches, so its dot is removed below and the result is
        // 1234.
        if (!thousand.match(whole).hasMatch()) {
            decimals = whole.section(QLatin1Char('.'), 1);
            whole = whole.section(QLatin1Char('.'), 0, 0);
        }
    }
    whole.remove(QLatin1Char('.'));
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    const bool negative = !m.captured(1).isEmpty();
    bool ok = false;
    const double v = (m.captured(1) + (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.')
                      + (decimals.isEmpty() ? QStringLiteral("0") : decimals))
                         .toDouble(&ok);
    // Text too long for a double gives infinity with its sign kept, which read() then refuses as
    // out of range.
    if (!ok || !std::isfinite(v))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return v;
}

QString outOfRange(const QString &label, bool negative, const QString &bound)
{
    return negative ? QStringLiteral("O valor digitado é pequeno demais para o campo %1: o menor aceito é %2.").arg(label, bound)
                    : QStringLiteral("O valor digitado é grande demais para o campo %1: o maior aceito é %2.").arg(label, bound);
}

Reading read(const FieldDef &def, const QString &text)
{
    const QString t = text.trimmed();
    // A lone minus sign is a number still being typed, so it stores null.
    if (t.isEmpty() || t == QLatin1String("-"))
        return {};
    const QLocale br = DisplayFormat::brazil();
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::BigInt: {
        const bool big = def.type == FieldType::BigInt;
        const qlonglong low = big ? std::numeric_limits<qlonglong>::min() : std::numeric_limits<qint32>::min();
        const qlonglong high = big ? std::numeric_limits<qlonglong>::max() : std::numeric_limits<qint32>::max();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        const bool negative = t.startsWith(QLatin1Char('-'));
        // Any text toLongLong cannot read is refused as out of range, on the side its leading sign
        // points to.
        if (!ok || n < low || n > high)
            return {{}, outOfRange(def.label(), negative, br.toString(negative ? low : high))};
        // Integer fields store an int and BigInt fields store a qlonglong.
        return {big ? QVariant(n) : QVariant(int(n)), {}};
    }
    case FieldType::Double: {
        const std::optional<double> d = number(t);
        if (!d)
            return {};  // a comma alone: nothing typed yet
        const bool negative = *d < 0;
        // Compared by magnitude, so both -largestMoney and largestMoney themselves are accepted,
        // while infinity always fails.
        if (std::abs(*d) > largestMoney)
            return {{}, outOfRange(def.label(), negative, br.toString(negative ? -largestMoney : largestMoney, 'f', 2))};
        return {*d, {}};
    }
    case FieldType::DateTime:
    case FieldType::Date: {
        // Only a date is read, so DateTime fields also receive a QDate. An invalid date stores
        // null with no refusal.
        const QDate date = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        return {date.isValid() ? QVariant(date) : QVariant(), {}};
    }
    default:
        // Other types store the text untrimmed.
        return {text, {}};
    }
}

}  // namespace FieldText
