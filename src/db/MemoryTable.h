#pragma once

#include "DataSet.h"

// An in-memory data set with the same row and field interface as Query. Its
// fields are declared once; open() and close() empty it.
class MemoryTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemoryTable(QObject *parent = nullptr) : DataSet(parent) {}

    void addField(const QString &name, FieldType type, int size = 0, bool required = false);
    void emptyTable();  // close and open

    // Appends one row per row of source, copying fields of the same name.
    void appendFrom(DataSet &source);

protected:
    void doOpen() override;

private:
    QVector<FieldDef> m_declared;
};
