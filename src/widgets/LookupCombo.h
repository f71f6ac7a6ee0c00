#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "DataSet.h"
class DataSetModel;

// A drop-down list of the rows of a data set showing one field (the shown
// field) whose value is another (the key field). The selection is a key or
// empty (null). Choosing a row, by the list, the arrow keys or by typing the
// start of a shown text, makes it the data set's current row; a row without
// a key empties the selection. changed() tells of every change the user makes
// and of setValue(); clearValue() changes silently.
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setListSource(DataSet *ds, const QString &keyField, const QString &shownField);
    DataSet *listSource() const { return m_ds; }

    QVariant value() const { return m_value; }
    bool isEmpty() const { return m_value.isNull(); }
    // Selects the first row whose key equals text, letters compared without
    // regard to case; none: the selection becomes empty. No change, no signal,
    // except for a text that no row has: that is always told.
    void setValue(const QString &text);
    void clearValue();

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void chooseRow(int row);
    void setSelection(const QVariant &value, int row);
    int findRow(int column, const std::function<bool(const QVariant &)> &match) const;
    void syncIndex();

    QPointer<DataSet> m_ds;
    DataSetModel *m_model;
    QString m_keyField;
    QString m_shownField;
    QVariant m_value;
    int m_row = -1;
    QString m_typed;
    QElapsedTimer m_lastKey;
    bool m_syncing = false;
};
