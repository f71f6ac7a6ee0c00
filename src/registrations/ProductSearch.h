#pragma once

#include <QString>

class Query;

// The product list for a search text: products whose description begins with
// the text (a "%" or "_" in it acting as a LIKE wildcard) and those whose
// barcode equals its first 13 characters, by description.
//
// LIKE with a parameter cannot use the index on the description, so a text
// without wildcards runs the same search as STARTING WITH, which can; both
// give the same rows in the same order.
namespace ProductSearch {

QString likeSql();
QString prefixSql();
bool hasWildcards(const QString &text);

// Sets the statement and its parameters on a closed query.
void prepare(Query &query, const QString &text);

}  // namespace ProductSearch
