/*
 * Paints a grid row red on light red when its flag field in the watched data set is 1; every other
 * row keeps the default painting.
 */
#include "OverdueRows.h"

#include "DataSet.h"

OverdueRows::OverdueRows(DataSet *rows, const QString &flagField, QObject *parent)
    : QStyledItemDelegate(parent), m_rows(rows), m_flag(flagField)
{
}

void OverdueRows::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A destroyed data set (the QPointer goes null), a closed one or a row past its end all fall
    // back to the default look.
    if (!m_rows || !m_rows->isActive() || index.row() >= m_rows->rowCount())
        return;
    const int flag = m_rows->fieldIndex(m_flag);
    if (flag < 0 || m_rows->value(index.row(), flag).toInt() != 1)
        return;
    option->backgroundBrush = QColor(0xf4, 0xc7, 0xc3);
    option->palette.setColor(QPalette::Text, QColor(0x9c, 0x00, 0x06));
}
