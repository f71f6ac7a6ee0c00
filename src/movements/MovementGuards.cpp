#include "MovementGuards.h"

#include "DbError.h"
#include "Query.h"
#include "WriteBatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace MovementGuards {

bool hasOpenSupply(Query &q, int kit)
{
    q.setSql(QStringLiteral("select count(*) from ABASTECER where KIT_CODIGO = :kit and ABA_DTBAIXADO is null"));
    q.setParam(QStringLiteral("kit"), kit);
    q.open();
    const bool open = q.value(0, 0).toInt() > 0;
    q.close();
    return open;
}

void oneOpenSupply(Database *db, Transaction *tr, int kit)
{
    WriteBatch batch(db, tr);
    const QVariantHash values{{QStringLiteral("kit"), kit}};
    // Another desktop's save holds the row for as long as it takes to commit.
    const QDeadlineTimer patience(2000);
    for (;;) {
        batch.add(QStringLiteral("update or insert into TRAVA_KIT (KIT_CODIGO) values (:kit) matching (KIT_CODIGO)"), values,
                  WriteBatch::Check::NoConflict);
        const int open = batch.add(QStringLiteral("not exists (select 1 from ABASTECER where KIT_CODIGO = :kit and ABA_DTBAIXADO is null)"),
                                   values, WriteBatch::Check::Holds);
        const std::optional<int> stopped = batch.run();
        if (!stopped)
            return;
        if (*stopped == open || patience.hasExpired())
            throw DbError::refused(kAberto);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(50);
    }
}

}  // namespace MovementGuards
