#pragma once

#include "EditMask.h"
#include "UpperCaseLineEdit.h"

#include <QPointer>

#include "DataSet.h"

// An edit bound to one field of a data set. It shows the field of the current
// row (formatted while browsing, plainly while the row is being changed) and
// writes what the user types into the field while the data set is editing.
// Upper case by default; the length limit is the field's size in characters;
// the field's edit mask shows as a Qt input mask, and the field stores what the
// mask keeps (the typed characters only, for the telephone masks). Numbers are
// read as FieldText::read says: one out of the field's range is refused with
// a message, and the field keeps the value it had. Disabled, it stays
// readable: normal text on a read-only background.
class DataBoundEdit : public UpperCaseLineEdit
{
    Q_OBJECT
public:
    explicit DataBoundEdit(QWidget *parent = nullptr);

    void bind(DataSet *ds, const QString &fieldName);
    DataSet *dataSet() const { return m_ds; }
    QString fieldName() const { return m_field; }

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fieldsChanged();
    void showField();
    void writeField();
    int fieldColumn() const;

    QPointer<DataSet> m_ds;
    QString m_field;
    EditMask m_mask;
    QString m_accepted;  // the text of the value the field holds
    bool m_writing = false;
};
