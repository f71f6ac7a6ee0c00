#pragma once

#include "DataSet.h"
#include "DbError.h"

// Rows made as they are fetched, like a query's, that say how many were read:
// ID "R1", "R2", ... and GRUPO, one group per seven rows. Reading past
// failAt throws, as a lost connection would.
class GeneratedRows : public DataSet
{
public:
    explicit GeneratedRows(int total, int failAt = -1) : m_total(total), m_failAt(failAt) {}
    int fetched() const { return m_next; }
    bool canFetchMore() const override { return isActive() && m_next < m_total; }

protected:
    void doOpen() override
    {
        m_next = 0;
        FieldDef id;
        id.name = QStringLiteral("ID");
        FieldDef group;
        group.name = QStringLiteral("GRUPO");
        setFields({id, group});
    }
    int doFetch(int count) override
    {
        int added = 0;
        for (; added < count && m_next < m_total; ++added, ++m_next) {
            if (m_next == m_failAt)
                throw DbError(QStringLiteral("conexão perdida"));
            addFetchedRow({QStringLiteral("R%1").arg(m_next + 1), QStringLiteral("G%1").arg(m_next / 7)});
        }
        return added;
    }

private:
    int m_total;
    int m_failAt;
    int m_next = 0;
};
