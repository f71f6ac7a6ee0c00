/*
 * FieldOf caches a field's column by name and checks it again on each use. product builds a
 * per-row handler that captures three such lookups, reads both operands as optional numbers and
 * writes their product, or an empty value, into the result field.
 */
#include "CalcFields.h"

namespace CalcFields {

Field FieldOf::operator()(DataSet &ds)
{
    // Found again should the statement, and with it the columns, change.
    if (m_column < 0 || m_column >= ds.fieldCount() || ds.fieldDef(m_column).name.compare(m_name, Qt::CaseInsensitive) != 0)
        m_column = ds.field(m_name).column();
    return Field(&ds, m_column);
}

std::function<void(DataSet &)> product(const QString &result, const QString &a, const QString &b)
{
    // mutable so that each FieldOf keeps its cached column between rows. Every copy of the
    // returned function carries its own cache.
    return [total = FieldOf(result), left = FieldOf(a), right = FieldOf(b)](DataSet &ds) mutable {
        const std::optional<double> x = left(ds).optionalFloat();
        const std::optional<double> y = right(ds).optionalFloat();
        // For example, 3 × 2.5 gives 7.5; an empty quantity gives an empty total rather than 0.
        total(ds).setValue(x && y ? QVariant(*x * *y) : QVariant());
    };
}

}  // namespace CalcFields
