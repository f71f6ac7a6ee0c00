#pragma once

#include <QDoubleSpinBox>

// A box for a number between a minimum and a maximum, shown with a display
// format (",0.00") in the Brazilian way; whole numbers take no decimals.
class NumericBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit NumericBox(QWidget *parent = nullptr);

    void setDisplayFormat(const QString &pattern);
    QString displayFormat() const { return m_format; }
    void setWholeNumbers(bool whole);
    bool wholeNumbers() const { return decimals() == 0; }

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    // A number out of range becomes the nearest bound.
    void fixup(QString &input) const override;

    // A number typed above the maximum is refused instead, as the data-bound
    // edits refuse one: leaving the box says so, naming the field by this
    // label and the maximum, and the box keeps the value it had, the focus too.
    void refuseAboveMaximum(const QString &label);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void refuse();

    QString m_format;
    QString m_refusalLabel;
    double m_valueOnEntry = 0;  // what a refusal puts back: typing may have passed through the maximum
};
