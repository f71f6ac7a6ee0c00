/*
 * Reads the next code from the first row of a query the caller has prepared, and optionally a
 * second value beside it, reporting integer overflow as codes having run out.
 */
#include "NextCode.h"

#include "DbError.h"
#include "Query.h"

namespace NextCode {

int read(Query &next, QVariant *alongside)
{
    // Closing first makes open() run the request anew, even on a query left open.
    next.close();
    int code = 0;
    try {
        next.open();
        code = next.value(0, 0).toInt();
        if (alongside)
            *alongside = next.value(0, 1);
    } catch (const DbError &e) {
        if (!e.isOverflow())
            throw;
        throw DbError(QStringLiteral("Os códigos acabaram: já existe um registro com o maior código possível, 2.147.483.647, "
                                     "e não há código para um novo."),
                      e.codes(), e.sqlCode());
    }
    next.close();
    return code;
}

}  // namespace NextCode
