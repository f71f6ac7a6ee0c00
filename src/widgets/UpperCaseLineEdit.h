#pragma once

#include <QLineEdit>

// A line edit that turns every letter typed or pasted into upper case, keeping
// the cursor where it was.
class UpperCaseLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit UpperCaseLineEdit(QWidget *parent = nullptr);

    // Off: letters stay as typed (the supplier's city).
    void setUpperCase(bool on) { m_upper = on; }
    bool upperCase() const { return m_upper; }

private:
    void makeUpper();
    bool m_upper = true;
};
