#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class DataSet;

// Paints the rows of a grid whose flag field is 1 in red on light red: the
// overdue kits of the situation window, which also say so in words.
class OverdueRows : public QStyledItemDelegate
{
    Q_OBJECT
public:
    OverdueRows(DataSet *rows, const QString &flagField, QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QPointer<DataSet> m_rows;
    QString m_flag;
};
