#include "UpperCaseLineEdit.h"

UpperCaseLineEdit::UpperCaseLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &UpperCaseLineEdit::makeUpper);
}

void UpperCaseLineEdit::makeUpper()
{
    if (!m_upper)
        return;
    const QString upper = text().toUpper();
    if (upper == text())
        return;
    const int cursor = cursorPosition();
    setText(upper);
    setCursorPosition(cursor);
}
