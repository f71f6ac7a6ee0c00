#include "MovementGuards.h"

#include "DbError.h"
#include "Query.h"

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

void oneOpenSupply(Query &q, int kit)
{
    q.setSql(QStringLiteral("update or insert into TRAVA_KIT (KIT_CODIGO) values (:kit) matching (KIT_CODIGO)"));
    q.setParam(QStringLiteral("kit"), kit);
    // Another desktop's save holds the row for as long as it takes to commit.
    const QDeadlineTimer patience(2000);
    for (;;) {
        try {
            q.exec();
            break;
        } catch (const DbError &e) {
            if (!e.isLockConflict() && !e.isUniqueViolation())
                throw;
            if (patience.hasExpired())
                throw DbError::refused(kAberto);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(50);
    }
    if (hasOpenSupply(q, kit))
        throw DbError::refused(kAberto);
}

}  // namespace MovementGuards
