#pragma once

#include <QLineEdit>

// A single-line edit for text that reaches the data. Whatever is typed, pasted
// or dropped into it: letters turn into upper case (unless turned off); tab,
// line breaks and the other control characters never stay (a tab or a line
// break becomes a blank, the rest is dropped); a limit, when given, counts
// characters as the database does and never cuts one in half; and, for a
// barcode, only printable ASCII is kept. The cursor stays where it was.
class UpperCaseLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit UpperCaseLineEdit(QWidget *parent = nullptr);

    // Off: letters stay as typed (the supplier's city).
    void setUpperCase(bool on) { m_upper = on; }
    bool upperCase() const { return m_upper; }

    // At most this many characters (Unicode code points); 0 for no limit. What
    // goes beyond it is what was just typed or pasted, and is dropped whole.
    void setCharacterLimit(int limit);
    int characterLimit() const { return m_limit; }

    // Only the characters from blank to tilde: what a Code 128 barcode carries.
    void setPrintableAsciiOnly(bool on);
    bool printableAsciiOnly() const { return m_asciiOnly; }

    // The text as this edit keeps it, with no limit applied.
    QString cleaned(const QString &text) const;

private:
    void clean();
    void limitUnits();
    bool m_upper = true;
    bool m_asciiOnly = false;
    int m_limit = 0;
};
