#include "FieldText.h"

#include "DisplayFormat.h"

#include <QDateTime>

namespace FieldText {

QString edit(const FieldDef &def, const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (def.type) {
    case FieldType::Double:
        return DisplayFormat::brazil().toString(value.toDouble(), 'g', 15).remove(DisplayFormat::brazil().groupSeparator());
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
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

}  // namespace FieldText
