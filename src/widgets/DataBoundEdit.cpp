#include "DataBoundEdit.h"

#include "DataSet.h"
#include "DbError.h"
#include "FieldBinding.h"
#include "FieldText.h"
#include "MessageBoxes.h"

#include <QEvent>
#include <QRegularExpressionValidator>

DataBoundEdit::DataBoundEdit(QWidget *parent) : UpperCaseLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &DataBoundEdit::writeField);
    setReadOnly(true);
    // Disabled while browsing, the edit still shows the current row: its text
    // keeps the normal colour on the style's disabled (read-only) background.
    QPalette readable = palette();
    readable.setColor(QPalette::Disabled, QPalette::Text, readable.color(QPalette::Active, QPalette::Text));
    setPalette(readable);
}

void DataBoundEdit::bind(DataSet *ds, const QString &fieldName)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_field = fieldName;
    if (ds)
        FieldBinding::follow(ds, this, [this] { fieldsChanged(); }, [this] { showField(); });
    fieldsChanged();
}

int DataBoundEdit::fieldColumn() const
{
    return m_ds && m_ds->isActive() ? m_ds->fieldIndex(m_field) : -1;
}

// The field's type, size and mask are known once the data set is open.
void DataBoundEdit::fieldsChanged()
{
    const int column = fieldColumn();
    const FieldDef *def = column >= 0 ? &m_ds->fieldDef(column) : nullptr;
    m_mask = EditMask(def ? def->editMask : QString());
    setInputMask(m_mask.inputMask());
    if (m_mask.isEmpty())
        setCharacterLimit(def && def->type == FieldType::String ? def->size : 0);
    // Characters that cannot be part of the number are not taken; the range is FieldText's.
    static const QRegularExpression integer(QStringLiteral("-?\\d*"));
    static const QRegularExpression number(QStringLiteral("-?[\\d.]*,?\\d*"));
    delete validator();
    if (def && m_mask.isEmpty() && (def->type == FieldType::Integer || def->type == FieldType::BigInt))
        setValidator(new QRegularExpressionValidator(integer, this));
    else if (def && m_mask.isEmpty() && def->type == FieldType::Double)
        setValidator(new QRegularExpressionValidator(number, this));
    else
        setValidator(nullptr);
    showField();
}

void DataBoundEdit::showField()
{
    if (m_writing)
        return;
    const int column = fieldColumn();
    const bool editing = column >= 0 && m_ds->isEditing() && m_ds->currentRow() >= 0;
    setReadOnly(!editing);
    // A disabled edit (a total the window computes) is only ever read: formatted.
    const bool typing = editing && isEnabled();
    QString text;
    if (column >= 0 && m_ds->currentRow() >= 0) {
        const FieldDef &def = m_ds->fieldDef(column);
        const QVariant value = m_ds->value(m_ds->currentRow(), column);
        // With a mask the edit lays the stored characters out itself.
        text = typing || !m_mask.isEmpty() ? FieldText::edit(def, value) : Field::displayText(def, value);
    }
    m_accepted = text;
    if (text != this->text() || (!m_mask.isEmpty() && text.isEmpty())) {
        setText(text);
        if (!hasFocus())
            setCursorPosition(0);
    }
}

void DataBoundEdit::writeField()
{
    const int column = fieldColumn();
    if (column < 0 || !m_ds->isEditing())
        return;
    const FieldDef &def = m_ds->fieldDef(column);
    const QString typed = m_mask.isEmpty() ? text() : m_mask.storedValue(displayText());
    const FieldText::Reading reading = FieldText::read(def, typed);
    if (!reading.refusal.isEmpty()) {
        // The field keeps the value it had, and the edit the text that gave it.
        const int cursor = qMin(cursorPosition(), int(m_accepted.size()));
        setText(m_accepted);
        setCursorPosition(cursor);
        MessageBoxes::information(this, reading.refusal);
        return;
    }
    m_writing = true;
    try {
        m_ds->field(m_field).setValue(reading.value);
        m_accepted = text();
    } catch (const DbError &) {
        // Only values the validator lets through reach here; a refusal leaves the field as it was.
    }
    m_writing = false;
}

void DataBoundEdit::changeEvent(QEvent *event)
{
    UpperCaseLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        showField();
}

void DataBoundEdit::focusOutEvent(QFocusEvent *event)
{
    UpperCaseLineEdit::focusOutEvent(event);
    showField();
}
