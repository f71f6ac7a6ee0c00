#include "ProductSearch.h"

#include "Query.h"

namespace ProductSearch {

namespace {
// Every column, and the version the product window's save checks.
QString selectProducts() { return QStringLiteral("select %1 from PRODUTOS\n").arg(Query::columnsWithVersion(QStringLiteral("PRODUTOS"))); }
}  // namespace

QString likeSql()
{
    return selectProducts() + QStringLiteral("where pro_descricao like :desc or pro_codigofor=:codigofor\n"
                                             "order by pro_descricao");
}

QString prefixSql()
{
    return selectProducts() + QStringLiteral("where pro_descricao starting with :desc or pro_codigofor=:codigofor\n"
                                             "order by pro_descricao");
}

bool hasWildcards(const QString &text)
{
    return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
}

void prepare(Query &query, const QString &text)
{
    if (hasWildcards(text)) {
        query.setSql(likeSql());
        query.setParam(QStringLiteral("desc"), text + QLatin1Char('%'));
    } else {
        query.setSql(prefixSql());
        query.setParam(QStringLiteral("desc"), text);
    }
    query.setParam(QStringLiteral("codigofor"), text.left(13));
}

}  // namespace ProductSearch
