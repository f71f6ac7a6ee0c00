/*
 * A spin box that shows its number through a display pattern in the Brazilian locale and reads it
 * back from text that may carry the pattern's own characters. textFromValue formats the number.
 * validate, valueFromText and fixup first cut the text down to its digits, signs, dots and commas
 * with numberPart, then parse it with FieldText::number. Refusal above the maximum relies on
 * focusInEvent recording the value on entry before refuse can put it back.
 */
#include "NumericBox.h"

#include "DisplayFormat.h"
#include "FieldExit.h"
#include "FieldText.h"
#include "MessageBoxes.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>
#include <limits>

NumericBox::NumericBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setLocale(DisplayFormat::brazil());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setRange(-FieldText::largestMoney, FieldText::largestMoney);
    setDecimals(2);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void NumericBox::setDisplayFormat(const QString &pattern)
{
    m_format = pattern;
    // Re-applies the current value and then rewrites the edit's text, so the shown text follows
    // the new pattern at once.
    setValue(value());
    lineEdit()->setText(textFromValue(value()));
}

void NumericBox::setWholeNumbers(bool whole)
{
    setDecimals(whole ? 0 : 2);
    // Whole numbers go into integer columns: a bound beyond them would wrap there.
    if (whole)
        setRange(qMax(minimum(), double(std::numeric_limits<qint32>::min())), qMin(maximum(), double(std::numeric_limits<qint32>::max())));
}

QString NumericBox::textFromValue(double value) const
{
    // With no pattern, the number gets the box's decimals and no group separators, e.g. 1234.5
    // shows as "1234,50".
    if (m_format.isEmpty())
        return locale().toString(value, 'f', decimals()).remove(locale().groupSeparator());
    return DisplayFormat::format(value, m_format, locale());
}

namespace {

// The number itself out of a text that may carry the format's own words and signs.
QString numberPart(const QString &text)
{
    // Keeps only what a number can hold, e.g. "R$ 1.234,56" gives "1.234,56"; digits inside the
    // pattern's text are kept too.
    QString kept;
    for (QChar c : text) {
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(','))
            kept += c;
    }
    return kept;
}

}  // namespace

// What the user types, read the Brazilian way (FieldText::number): "1.234,56",
// "1234,56", and "12.5" with a dot for the decimal point.
double NumericBox::valueFromText(const QString &text) const
{
    const std::optional<double> v = FieldText::number(numberPart(text));
    // Text that does not parse reads as 0; a parse that overflows to infinity becomes the largest
    // double with the same sign.
    return v && std::isfinite(*v) ? *v : (v ? std::copysign(std::numeric_limits<double>::max(), *v) : 0.0);
}

void NumericBox::fixup(QString &input) const
{
    // With a maximum of 1000 and no pattern, "1500" becomes "1000,00".
    input = textFromValue(qBound(minimum(), valueFromText(input), maximum()));
}

QValidator::State NumericBox::validate(QString &input, int &) const
{
    for (QChar c : std::as_const(input)) {
        // Besides the number itself only the format's own text may appear.
        if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char(',') && c != QLatin1Char(' ')
            && !m_format.contains(c))
            return QValidator::Invalid;
    }
    const QString plain = numberPart(input);
    // The comma is the decimal mark, so a whole-number box refuses it outright.
    if (decimals() == 0 && plain.contains(QLatin1Char(',')))
        return QValidator::Invalid;
    // No digit yet, as in "" or "-": the user may still be typing.
    if (!plain.contains(QRegularExpression(QStringLiteral("\\d"))))
        return QValidator::Intermediate;
    const std::optional<double> v = FieldText::number(plain);
    if (!v)
        return QValidator::Invalid;
    if (decimals() == 0 && *v != std::floor(*v))
        return QValidator::Intermediate;
    // A value out of range is Intermediate, not Invalid, so typing can pass through it on the way
    // to a valid number.
    return *v >= minimum() && *v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumericBox::refuseAboveMaximum(const QString &label)
{
    // The exit hook is installed only while no label is stored; later calls just replace the
    // label.
    if (m_refusalLabel.isEmpty())
        FieldExit::install(this, [this] { refuse(); });
    m_refusalLabel = label;
}

void NumericBox::refuse()
{
    const std::optional<double> typed = FieldText::number(numberPart(lineEdit()->text()));
    // Unreadable text, or a number within the maximum, is left to the spin box's own handling.
    if (!typed || *typed <= maximum())
        return;
    // Both value and text go back to what the box held when it took the focus.
    setValue(m_valueOnEntry);
    lineEdit()->setText(textFromValue(value()));
    MessageBoxes::information(this, FieldText::outOfRange(m_refusalLabel, false, textFromValue(maximum())));
    // The focus returns to the box with its text selected, ready to be typed over.
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void NumericBox::focusInEvent(QFocusEvent *event)
{
    // Recorded before the base class handles the event, so the value is the one from before any
    // typing.
    m_valueOnEntry = value();
    QDoubleSpinBox::focusInEvent(event);
}
