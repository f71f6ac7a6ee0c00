#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include "DataSet.h"

// A read-only table model over a data set: one column per chosen field, the
// rows the data set holds, more fetched as a view scrolls down. The vertical
// header marks the current row as the old grids did (an arrow, "*" for a new
// row, "I" for one being changed).
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;   // the field's label when empty
        int width = 0;   // pixels; 0 = from the field
    };

    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const { return m_ds; }
    // No columns: every visible field of the data set, in field order.
    void setColumns(const QVector<Column> &columns);
    QVector<Column> columns() const { return m_columns; }
    // The field behind a column of the model, -1 when the data set lacks it.
    int fieldColumn(int column) const;
    int columnWidth(int column) const { return m_shown.value(column).width; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void reset();
    void appended(int first, int last);
    void removed(int row);
    void changed(int row);
    void currentMoved();
    void resolveColumns();

    QPointer<DataSet> m_ds;
    QVector<Column> m_columns;      // as given
    QVector<Column> m_shown;        // as shown now
    QVector<int> m_fieldColumns;    // field index per shown column
    int m_rows = 0;
    int m_current = -1;
};
