#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>

// The text a grid or an edit shows for a value of a field: its display format,
// else its edit mask, dates as day/month/year, numbers in the Brazilian way.
namespace FieldText {

QString display(const FieldDef &def, const QVariant &value);

// The text an edit holds while the value is being changed: no thousands
// separators, every decimal kept, masks left to the edit itself.
QString edit(const FieldDef &def, const QVariant &value);

}  // namespace FieldText
