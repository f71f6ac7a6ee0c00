#pragma once

#include "EditMask.h"
#include "UpperCaseLineEdit.h"

#include <QPointer>

#include "DataSet.h"

// An edit bound to one field of a data set. It shows the field of the current
// row (formatted while browsing, plainly while the row is being changed) and
// writes what the user types into the field while the data set is editing.
// Upper case by default; the length limit is the field's size unless set; an
// edit mask of the field (or one set here) shows as a Qt input mask, and the
// field stores the typed characters only.
class DataBoundEdit : public UpperCaseLineEdit
{
    Q_OBJECT
public:
    explicit DataBoundEdit(QWidget *parent = nullptr);

    void bind(DataSet *ds, const QString &fieldName);
    DataSet *dataSet() const { return m_ds; }
    QString fieldName() const { return m_field; }

    // An explicit mask or length wins over the field's own.
    void setEditMask(const QString &mask);
    void setLengthLimit(int chars);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void fieldsChanged();
    void showField();
    void writeField();
    int fieldColumn() const;

    QPointer<DataSet> m_ds;
    QString m_field;
    QString m_maskText;       // explicit mask
    EditMask m_mask;
    int m_lengthLimit = 0;    // explicit limit
    bool m_writing = false;
};
