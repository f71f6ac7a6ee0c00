/*
 * Presents a data set's rows as a flat table model without copying any values. It keeps only the
 * row count, the current row and the field index behind each shown column, and reads each cell
 * from the data set when asked. The data set's signals drive it. rowsReset causes a full reset.
 * rowsAppended and rowRemoved become insert and remove notifications when they fit the count held.
 * rowChanged repaints a row, and afterScroll and stateChanged repaint the header marks of the old
 * and new current rows. Views pull in more rows through canFetchMore and fetchMore, and the data
 * set answers those with rowsAppended.
 */
#include "DataSetModel.h"

#include "DataSet.h"

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSet *ds)
{
    // Drops every connection from the previous data set, so its signals no longer change this
    // model's counts.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        connect(ds, &DataSet::rowsReset, this, &DataSetModel::reset);
        connect(ds, &DataSet::rowsAppended, this, &DataSetModel::appended);
        connect(ds, &DataSet::rowRemoved, this, &DataSetModel::removed);
        connect(ds, &DataSet::rowChanged, this, &DataSetModel::changed);
        connect(ds, &DataSet::afterScroll, this, &DataSetModel::currentMoved);
        connect(ds, &DataSet::stateChanged, this, &DataSetModel::currentMoved);
    }
    // Also runs with a null data set, leaving zero rows and the given columns with no fields.
    reset();
}

void DataSetModel::setColumns(const QVector<Column> &columns)
{
    m_columns = columns;
    reset();
}

void DataSetModel::resolveColumns()
{
    m_shown.clear();
    m_fieldColumns.clear();
    // Without an active data set, the columns stay as given and every field is -1, so cells are
    // empty and titles fall back to the title or the field name.
    if (!m_ds || !m_ds->isActive()) {
        m_shown = m_columns;
        m_fieldColumns.fill(-1, m_shown.size());
        return;
    }
    // Blob fields are left out along with hidden ones, and every column gets width 0 so its width
    // comes from the field.
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i) {
            const FieldDef &def = m_ds->fieldDef(i);
            if (def.visible && def.type != FieldType::Blob) {
                m_shown.append({def.name, QString(), 0});
                m_fieldColumns.append(i);
            }
        }
        return;
    }
    m_shown = m_columns;
    for (const Column &c : m_columns)
        m_fieldColumns.append(m_ds->fieldIndex(c.field));
}

// value() returns -1 for a column outside the list.
int DataSetModel::fieldColumn(int column) const { return m_fieldColumns.value(column, -1); }

void DataSetModel::reset()
{
    beginResetModel();
    resolveColumns();
    // The count is held here rather than read live, so that appended and removed can check each
    // signal against what the views were last told.
    m_rows = m_ds && m_ds->isActive() ? m_ds->rowCount() : 0;
    m_current = m_ds ? m_ds->currentRow() : -1;
    endResetModel();
}

void DataSetModel::appended(int first, int last)
{
    // For example, with 50 rows held, rowsAppended(50, 99) inserts rows 50..99 and leaves 100,
    // while rowsAppended(40, 60) resets.
    if (first != m_rows) {  // not at the end: start over
        reset();
        return;
    }
    beginInsertRows({}, first, last);
    m_rows = last + 1;
    endInsertRows();
}

void DataSetModel::removed(int row)
{
    // A row the views never saw cannot be removed one by one, so it resets instead.
    if (row < 0 || row >= m_rows) {
        reset();
        return;
    }
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

void DataSetModel::changed(int row)
{
    // Covers every shown column of the row, from 0 to the last.
    if (row >= 0 && row < m_rows && !m_shown.isEmpty())
        emit dataChanged(index(row, 0), index(row, m_shown.size() - 1));
}

void DataSetModel::currentMoved()
{
    // Both the old and the new current rows are repainted because the mark moves. A state change
    // repaints the same row when its mark switches.
    const int before = m_current;
    m_current = m_ds ? m_ds->currentRow() : -1;
    if (before >= 0 && before < m_rows)
        emit headerDataChanged(Qt::Vertical, before, before);
    if (m_current >= 0 && m_current < m_rows)
        emit headerDataChanged(Qt::Vertical, m_current, m_current);
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown.size(); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // Rows are also checked against the data set's own count, which can drop before the model is
    // told.
    if (!m_ds || !index.isValid() || index.row() >= m_ds->rowCount())
        return {};
    const int column = fieldColumn(index.column());
    if (column < 0)
        return {};
    const FieldDef &def = m_ds->fieldDef(column);
    switch (role) {
    case Qt::DisplayRole:
        return Field::displayText(def, m_ds->value(index.row(), column));
    case Qt::EditRole:
        return m_ds->value(index.row(), column);
    case Qt::TextAlignmentRole:
        // The field's own alignment wins; otherwise numbers are right-aligned and everything else
        // left-aligned, always vertically centred.
        if (def.alignment)
            return int(def.alignment | Qt::AlignVCenter);
        return int((def.isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        // Only the current row carries a mark; every other row gets an empty string.
        if (section != m_current || !m_ds)
            return QString();
        switch (m_ds->state()) {
        case DataSet::State::Insert:
            return QStringLiteral("*");
        case DataSet::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("\u25B6");
        }
    }
    if (section < 0 || section >= m_shown.size())
        return {};
    const Column &c = m_shown[section];
    // The column's title comes first, then the field's label, then the bare field name when the
    // data set lacks the field.
    if (!c.title.isEmpty())
        return c.title;
    const int column = fieldColumn(section);
    return column >= 0 ? m_ds->fieldDef(column).label() : c.field;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // No fetching while a row is being changed, the same rule DataGrid::exportTo enforces.
    return !parent.isValid() && m_ds && m_ds->isActive() && !m_ds->isEditing() && m_ds->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_ds->fetchMore();  // announces the rows through rowsAppended
}
