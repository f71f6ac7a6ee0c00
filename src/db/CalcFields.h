#pragma once

#include "DataSet.h"

#include <functional>

// Pieces for the worked-out (calculated) fields of a data set.
namespace CalcFields {

// A field of the row being worked out, found by name on its first use only:
// looking every field of every row up by name costs a tenth of a long fetch.
class FieldOf
{
public:
    explicit FieldOf(const QString &name) : m_name(name) {}

    Field operator()(DataSet &ds);

private:
    QString m_name;
    int m_column = -1;
};

// The handler that sets 'result' to a × b of each row ("quantity × unit
// price"); the result is empty when either operand is.
std::function<void(DataSet &)> product(const QString &result, const QString &a, const QString &b);

}  // namespace CalcFields
