#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>
#include <optional>

// The text of a field while it is being changed, both ways: what an edit shows
// (browsing shows Field::displayText) and what a typed text stores.
namespace FieldText {

// The text an edit holds while the value is being changed: no thousands
// separators, every decimal kept, masks left to the edit itself.
QString edit(const FieldDef &def, const QVariant &value);

// The largest money value taken: what the screens and reports show to the cent.
inline constexpr double largestMoney = 999999999999.99;

// A number typed the Brazilian way: a comma for decimals, dots between
// thousands ("1.234,56", "1234,56", "1.234.567"). A single dot that does not
// sit before a group of three digits is taken for a decimal point ("12.5").
// Infinity for one too large for a double; nothing when the text is no
// number at all.
std::optional<double> number(const QString &text);

// Why a number typed for a field is refused: beyond its range, whose bound
// (as shown) is named.
QString outOfRange(const QString &label, bool negative, const QString &bound);

// What a typed text stores in a field: the value, or the reason it is refused
// (a number out of the field's range). An empty text stores null.
struct Reading
{
    QVariant value;
    QString refusal;  // empty when the value is taken
};
Reading read(const FieldDef &def, const QString &text);

}  // namespace FieldText
