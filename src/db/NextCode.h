#pragma once

#include <QVariant>

class Query;

// The code a new header or registration takes: the highest code of its table
// plus one, read by a query whose first column it is.
namespace NextCode {

// Opens the query, reads the code and closes it; a second column, something
// else the same request reads, goes to *alongside. When the highest code is
// the largest an integer column holds (2,147,483,647) there is no next one: the
// DbError thrown says so in Portuguese. Other errors come as they are.
int read(Query &next, QVariant *alongside = nullptr);

}  // namespace NextCode
