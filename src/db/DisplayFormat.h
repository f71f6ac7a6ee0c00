#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVector>

// Turns a field value into the text shown in grids and reports, following the
// display formats the business's screens and reports were designed with:
//  - number patterns as in ",0.00", "R$#,0.00;(R$#,0.00)", "#,0.00;-#,0.00",
//    "0", ",0;-,0": sections for positive;negative;zero, '0' a digit always
//    shown, '#' a digit shown when significant, '.' the decimal point, ',' anywhere
//    asks for thousands separators, quoted or other characters are literal text;
//    the separators are the locale's;
//  - edit masks applied to a stored text that holds no literals, as in
//    "(99)9999-9999;0";
//  - date patterns with d, dd, m, mm, yy, yyyy, h, hh, nn, ss, as in "dd/mm/yyyy".
// A null value is shown as an empty text. A pattern is compiled once; reports
// keep the compiled object for their columns.
class DisplayFormat
{
public:
    explicit DisplayFormat(const QString &pattern = QString(), const QLocale &locale = brazil());

    QString format(const QVariant &value) const;
    QString pattern() const { return m_pattern; }
    // The same figures as a spreadsheet takes them: the decimals of the first
    // section, without literal text or thousands separators, a minus sign for
    // negatives ("R$#,0.00;(R$#,0.00)" shows -1234.5 as -1234,50). An empty
    // format when this is no number's (a mask, a date).
    DisplayFormat bareNumber() const;

    static QString format(const QVariant &value, const QString &pattern, const QLocale &locale = brazil());
    static QLocale brazil() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }
    // A value of a number type (not a text of digits).
    static bool isNumber(const QVariant &value);

private:
    struct NumberSection
    {
        QString prefix;
        QString suffix;
        int minIntegerDigits = 0;
        int minDecimals = 0;
        int maxDecimals = 0;
        bool thousands = false;
        bool hasDigits = false;
        bool empty = true;
    };
    enum class Kind { Plain, Number, Mask, Date };

    static NumberSection parseNumberSection(const QString &text);
    // |value| = 0.digits × 10^pointPos; picks the section for the sign and zero.
    QString formatNumber(bool negative, const QString &digits, int pointPos) const;
    // Rounds half away from zero to the section's decimals and lays the digits out.
    QString applySection(const NumberSection &section, QString digits, int pointPos, bool *isZero) const;
    QString applyMask(const QString &text) const;
    QString formatDate(const QDateTime &value, bool hasTime) const;
    QString plainText(const QVariant &value) const;

    QString m_pattern;
    QLocale m_locale;
    Kind m_kind = Kind::Plain;
    QVector<NumberSection> m_sections;
    QString m_mask;           // the mask section of an edit mask
    bool m_maskStoresLiterals = false;
    int m_maskSlots = 0;
};
