/*
 * Keeps a kit to one open supply. hasOpenSupply counts the committed open rows as a quick check.
 * oneOpenSupply adds two batch steps: it locks the kit's TRAVA_KIT row, then asserts that no
 * supply is open.
 */
#include "MovementGuards.h"

#include "Query.h"
#include "WriteBatch.h"

namespace MovementGuards {

bool hasOpenSupply(Query &q, int kit)
{
    q.setSql(QStringLiteral("select count(*) from ABASTECER where KIT_CODIGO = :kit and ABA_DTBAIXADO is null"));
    q.setParam(QStringLiteral("kit"), kit);
    q.open();
    // Any count above zero means open.
    const bool open = q.value(0, 0).toInt() > 0;
    q.close();
    return open;
}

void oneOpenSupply(WriteBatch &batch, int kit)
{
    const QVariantHash values{{QStringLiteral("kit"), kit}};
    batch.add(QStringLiteral("update or insert into TRAVA_KIT (KIT_CODIGO) values (:kit) matching (KIT_CODIGO)"), values,
              WriteBatch::Check::NoConflict);
    batch.add(QStringLiteral("not exists (select 1 from ABASTECER where KIT_CODIGO = :kit and ABA_DTBAIXADO is null)"), values,
              WriteBatch::Check::Holds);
}

}  // namespace MovementGuards
