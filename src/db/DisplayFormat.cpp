/*
 * Compiles a display pattern once and formats values with it. An empty pattern stays plain. A
 * first section with an unquoted '9' becomes an edit mask. Every other pattern becomes number
 * sections. format() always sends dates and times to formatDate, which reads the raw pattern. Mask
 * patterns go to applyMask. Numbers become a decimal digit string plus the position of the point,
 * so that applySection rounds decimal digits rather than a binary double. Anything left over goes
 * to plainText.
 */
#include "DisplayFormat.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

// Each slot takes one character of the stored text. Their count, m_maskSlots, must equal the
// text's length before the mask is applied.
bool isMaskSlot(QChar c)
{
    switch (c.unicode()) {
    case '0': case '9': case '#':
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c':
        return true;
    default:
        return false;
    }
}

// Splits at ';' outside quoted text.
QStringList splitSections(const QString &pattern)
{
    // Starts with one empty section, so a pattern with no ';' gives one section. Quotes stay in
    // the section text for parseNumberSection. "#,0;(#,0)" gives two sections, while "'a;b'" gives
    // one.
    QStringList sections(QString{});
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    return sections;
}

// A '9' inside quoted literal text does not make a pattern a mask.
bool hasUnquoted(const QString &text, QChar wanted)
{
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == wanted) {
            return true;
        }
    }
    return false;
}

// Integer types take the exact toLongLong path, so large 64-bit values keep every digit instead of
// passing through a double.
bool isInteger(const QVariant &v)
{
    return DisplayFormat::isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

}  // namespace

bool DisplayFormat::isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

DisplayFormat::DisplayFormat(const QString &pattern, const QLocale &locale)
    : m_pattern(pattern), m_locale(locale)
{
    if (pattern.isEmpty())
        return;
    const QStringList sections = splitSections(pattern);
    if (hasUnquoted(sections.first(), u'9')) {
        m_kind = Kind::Mask;
        m_mask = sections.first();
        // A second section of "1" means the stored text already holds the literals, and applyMask
        // then returns it unchanged. "(99)9999-9999;0" gives false and 10 slots.
        m_maskStoresLiterals = sections.size() > 1 && sections[1].trimmed() == QLatin1String("1");
        // A backslash makes the next character literal, so "\(" is not counted as a slot.
        bool escaped = false;
        for (QChar c : m_mask) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (isMaskSlot(c))
                ++m_maskSlots;
        }
        return;
    }
    // Date patterns such as "dd/mm/yyyy" also land here. That harms nothing, since dates never
    // reach the number sections.
    m_kind = Kind::Number;
    for (const QString &s : sections)
        m_sections.append(parseNumberSection(s));
}

QString DisplayFormat::format(const QVariant &value, const QString &pattern, const QLocale &locale)
{
    return DisplayFormat(pattern, locale).format(value);
}

QString DisplayFormat::format(const QVariant &value) const
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A QDateTime at midnight shows without its time under the plain pattern.
        return formatDate(dt, dt.time() != QTime(0, 0));
    }
    case QMetaType::QDate:
        return formatDate(QDateTime(value.toDate(), QTime(0, 0)), false);
    case QMetaType::QTime:
        return formatDate(QDateTime(QDate(1899, 12, 30), value.toTime()), true);
    default:
        break;
    }
    if (m_kind == Kind::Mask)
        return applyMask(value.toString());
    if (m_kind == Kind::Number && isNumber(value)) {
        if (isInteger(value)) {
            const qlonglong n = value.toLongLong();
            // The digits go with pointPos equal to their count: 1234 is "1234" with 4, meaning
            // 0.1234 × 10^4.
            const QString digits = QString::number(n < 0 ? -n : n);
            return formatNumber(n < 0, digits, int(digits.size()));
        }
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return plainText(value);
        // Fifteen significant digits, as the values were meant: 2.675 rounds to 2.68.
        const QString e = QString::number(std::fabs(d), 'e', 14);
        // Example: 2.675 gives "2.67500000000000e+00". The digits are "267500000000000" and the
        // exponent 0 gives pointPos 1.
        const int ePos = int(e.indexOf(u'e'));
        const QString digits = e.left(1) + e.mid(2, ePos - 2);
        return formatNumber(d < 0, digits, e.mid(ePos + 1).toInt() + 1);
    }
    return plainText(value);
}

DisplayFormat DisplayFormat::bareNumber() const
{
    // A mask pattern, or a first section without digit characters, gives an empty pattern, which
    // formats as plain text.
    if (m_kind != Kind::Number || !m_sections.first().hasDigits)
        return DisplayFormat(QString(), m_locale);
    const NumberSection &s = m_sections.first();
    QString pattern = QStringLiteral("0");
    // For "R$#,0.00", minDecimals and maxDecimals are both 2, so the pattern is "0.00".
    if (s.maxDecimals > 0)
        pattern += QLatin1Char('.') + QString(s.minDecimals, u'0') + QString(s.maxDecimals - s.minDecimals, u'#');
    return DisplayFormat(pattern, m_locale);
}

DisplayFormat::NumberSection DisplayFormat::parseNumberSection(const QString &text)
{
    NumberSection s;
    // Lets formatNumber skip a section left empty, as the middle one in "0;;'zero'".
    s.empty = text.isEmpty();
    bool afterPoint = false;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (s.hasDigits ? s.suffix : s.prefix).append(c);
            continue;
        }
        switch (c.unicode()) {
        case '\'': case '"':
            quote = c;
            break;
        case '0': case '#':
            s.hasDigits = true;
            if (afterPoint) {
                ++s.maxDecimals;
                if (c == u'0')
                    s.minDecimals = s.maxDecimals;
            } else if (c == u'0') {
                ++s.minIntegerDigits;
            }
            break;
        case '.':
            if (!afterPoint) {
                afterPoint = true;
                // A lone '.' counts as a digit part. Any later '.' is ignored.
                s.hasDigits = true;
            }
            break;
        case ',':
            // A ',' anywhere only switches grouping on; its position does not matter.
            s.thousands = true;
            break;
        default:
            (s.hasDigits ? s.suffix : s.prefix).append(c);
        }
    }
    return s;
}

QString DisplayFormat::formatNumber(bool negative, const QString &digits, int pointPos) const
{
    const NumberSection &first = m_sections.first();
    const NumberSection *negativeSection = m_sections.size() > 1 && !m_sections[1].empty ? &m_sections[1] : nullptr;
    const NumberSection *zeroSection = m_sections.size() > 2 && !m_sections[2].empty ? &m_sections[2] : nullptr;
    bool zero = false;
    // A value that rounds to zero is shown as zero, without a sign.
    if (negative && negativeSection) {
        const QString text = applySection(*negativeSection, digits, pointPos, &zero);
        if (!zero)
            return text;
    }
    const QString text = applySection(first, digits, pointPos, &zero);
    if (zero)
        return zeroSection ? applySection(*zeroSection, digits, pointPos, &zero) : text;
    // Without a negative section the sign goes before the prefix: "R$#,0.00" shows -5 as
    // "-R$5,00".
    return negative ? QStringLiteral("-") + text : text;
}

QString DisplayFormat::applySection(const NumberSection &section, QString digits, int pointPos, bool *isZero) const
{
    // digits × 10^(pointPos - digits.size()) is the value; round it to maxDecimals.
    const int roundAt = pointPos + section.maxDecimals;
    // A negative roundAt means the first digit lies two or more places past the last decimal
    // shown, so the value becomes zero. With 2 decimals, 0.0005 has pointPos -3 and roundAt -1.
    if (roundAt < 0) {
        digits.clear();
    } else if (roundAt < digits.size()) {
        const bool up = digits[roundAt] >= u'5';
        digits.truncate(roundAt);
        if (up) {
            int i = int(digits.size()) - 1;
            // The carry turns trailing 9s into 0s. 9.996 with 2 decimals gives digits "9996" and
            // pointPos 1. Truncating leaves "999", which becomes "000". The prepended "1" and
            // pointPos 2 then give 10,00. Likewise 0.005 gives "", then "1" with pointPos -1,
            // which shows as 0,01.
            while (i >= 0 && digits[i] == u'9')
                digits[i--] = u'0';
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++pointPos;
            }
        }
    }
    // When there are fewer digits than pointPos, zeros fill the integer part: "12" with pointPos 4
    // gives "1200".
    QString integer = pointPos > 0 ? digits.left(pointPos).leftJustified(pointPos, u'0') : QString();
    QString fraction = pointPos >= 0 ? digits.mid(pointPos) : QString(-pointPos, u'0') + digits;
    fraction = fraction.left(section.maxDecimals).leftJustified(section.maxDecimals, u'0');
    // '#' places drop trailing zeros, but never below the count of '0' places.
    while (fraction.size() > section.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    int lead = 0;
    while (lead < integer.size() && integer[lead] == u'0')
        ++lead;
    // Leading zeros return only up to minIntegerDigits, so "#.##" shows 0.5 as ",5".
    integer.remove(0, lead);
    *isZero = integer.isEmpty() && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == u'0'; });
    if (!section.hasDigits)
        return section.prefix + section.suffix;
    if (integer.size() < section.minIntegerDigits)
        integer = integer.rightJustified(section.minIntegerDigits, u'0');
    if (section.thousands) {
        const QString sep = m_locale.groupSeparator();
        // Groups of three from the right: 1234567 becomes 1.234.567 with the Brazilian separator.
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, sep);
    }
    QString text = section.prefix + integer;
    if (!fraction.isEmpty())
        text += m_locale.decimalPoint() + fraction;
    return text + section.suffix;
}

QString DisplayFormat::applyMask(const QString &text) const
{
    // Stored values hold the digits only; a value that does not fill the mask
    // exactly (an old number, a typing slip) is shown as stored, never cut.
    if (m_maskStoresLiterals || text.size() != m_maskSlots)
        return text;
    QString out;
    int next = 0;
    bool escaped = false;
    for (QChar c : m_mask) {
        if (escaped) {
            out.append(c);
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (isMaskSlot(c)) {
            // Safe to index, since the text length equals m_maskSlots.
            out.append(text[next++]);
        } else if (c != u'!' && c != u'>' && c != u'<') {
            out.append(c);
        }
    }
    return out;
}

QString DisplayFormat::formatDate(const QDateTime &value, bool hasTime) const
{
    // Only the plain kind gets the default pattern. A time part is added just when the value has
    // one.
    QString pattern = m_kind == Kind::Plain ? QStringLiteral("dd/mm/yyyy") : m_pattern;
    if (m_kind == Kind::Plain && hasTime)
        pattern += QStringLiteral(" hh:nn:ss");
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;  // "m" right after an hour means minutes
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // The quoted text is copied without its quotes. An unclosed quote runs to the end of the
        // pattern.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        // Runs are case-insensitive. Two or more letters pad to two digits, so "ddd" shows the
        // same as "dd".
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lower)
            ++run;
        auto number = [&](int v) { return run >= 2 ? QString::number(v).rightJustified(2, u'0') : QString::number(v); };
        switch (lower.unicode()) {
        case 'd': out += number(d.day()); afterHour = false; break;
        // afterHour survives literal characters, so in "hh:mm" the "mm" shows minutes, while in
        // "dd/mm" it shows the month.
        case 'm': out += afterHour ? number(t.minute()) : number(d.month()); afterHour = false; break;
        case 'y': out += run >= 4 ? QString::number(d.year()).rightJustified(4, u'0')
                                  : QString::number(d.year() % 100).rightJustified(2, u'0');
                  afterHour = false; break;
        case 'h': out += number(t.hour()); afterHour = true; break;
        case 'n': out += number(t.minute()); afterHour = false; break;
        case 's': out += number(t.second()); afterHour = false; break;
        // Any other character is copied, with its whole run.
        default: out += pattern.mid(i, run); break;
        }
        i += run;
    }
    return out;
}

QString DisplayFormat::plainText(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        QLocale plain = m_locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits, with the locale's decimal point and no grouping: 1234.5
        // gives "1234,5".
        return plain.toString(value.toDouble(), 'g', 15);
    }
    return value.toString();
}
