/*
 * Keeps rows in memory under fields declared with addField. Opening installs those declarations as
 * the fields. appendFrom copies rows from another data set, matching fields by name, and then
 * announces the new range once.
 */
#include "MemoryTable.h"

void MemoryTable::addField(const QString &name, FieldType type, int size, bool required)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    m_declared.append(def);
}

void MemoryTable::doOpen() { setFields(m_declared); }

void MemoryTable::emptyTable()
{
    close();
    open();
}

void MemoryTable::appendFrom(DataSet &source)
{
    if (!isActive())
        open();
    source.fetchAll();
    QVector<int> from(dataFieldCount(), -1);
    for (int i = 0; i < dataFieldCount(); ++i)
        from[i] = source.fieldIndex(fieldDef(i).name);
    const int firstNew = rowCount();
    for (int r = 0; r < source.rowCount(); ++r) {
        Row row(fieldCount());
        for (int i = 0; i < dataFieldCount(); ++i) {
            if (from[i] >= 0)
                row[i] = source.value(r, from[i]);
        }
        addFetchedRow(std::move(row));
    }
    announceFetched(firstNew, rowCount() - 1);
    // Moves to the first row only when no row was current, so an existing position is kept.
    if (currentRow() < 0 && rowCount() > 0)
        first();
}
