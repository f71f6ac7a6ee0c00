#include "NumericBox.h"

#include "DisplayFormat.h"

#include <QLineEdit>
#include <QRegularExpression>

NumericBox::NumericBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setLocale(DisplayFormat::brazil());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setRange(-1e12, 1e12);
    setDecimals(2);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void NumericBox::setDisplayFormat(const QString &pattern)
{
    m_format = pattern;
    setValue(value());
    lineEdit()->setText(textFromValue(value()));
}

void NumericBox::setWholeNumbers(bool whole) { setDecimals(whole ? 0 : 2); }

QString NumericBox::textFromValue(double value) const
{
    if (m_format.isEmpty())
        return locale().toString(value, 'f', decimals()).remove(locale().groupSeparator());
    return DisplayFormat::format(value, m_format, locale());
}

// What the user types: digits, at most one decimal comma (a dot counts as one
// while typing), a sign; thousands separators of a formatted text are ignored.
double NumericBox::valueFromText(const QString &text) const
{
    QString plain = text.trimmed();
    plain.remove(locale().groupSeparator());
    plain.replace(QLatin1Char('.'), locale().decimalPoint());
    QString kept;
    for (QChar c : plain) {
        if (c.isDigit() || c == QLatin1Char('-') || c == locale().decimalPoint().at(0))
            kept += c;
    }
    bool ok = false;
    const double v = locale().toDouble(kept, &ok);
    return ok ? v : 0.0;
}

void NumericBox::fixup(QString &input) const
{
    input = textFromValue(qBound(minimum(), valueFromText(input), maximum()));
}

QValidator::State NumericBox::validate(QString &input, int &) const
{
    QString plain = input.trimmed();
    plain.remove(locale().groupSeparator());
    for (QChar c : std::as_const(plain)) {
        // Besides the number itself only the format's own text may appear.
        if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char(',') && !m_format.contains(c))
            return QValidator::Invalid;
    }
    if (decimals() == 0 && (plain.contains(QLatin1Char(',')) || plain.contains(QLatin1Char('.'))))
        return QValidator::Invalid;
    if (!plain.contains(QRegularExpression(QStringLiteral("\\d"))))
        return QValidator::Intermediate;
    const double v = valueFromText(input);
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}
