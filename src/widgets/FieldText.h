#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>

// The text an edit holds while a value is being changed (browsing shows
// Field::displayText).
namespace FieldText {

// The text an edit holds while the value is being changed: no thousands
// separators, every decimal kept, masks left to the edit itself.
QString edit(const FieldDef &def, const QVariant &value);

}  // namespace FieldText
