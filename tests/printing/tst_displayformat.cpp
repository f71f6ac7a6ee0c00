/*
 * Tests DisplayFormat's static format(value, pattern[, locale]) and a DisplayFormat built once
 * from a pattern and then reused. format_data fills a table that Qt Test runs through format() one
 * row at a time; the column names and types must match the QFETCH calls. The rows cover number
 * patterns split by ';' into sections, grouping, rounding, null values, telephone masks and date
 * patterns. With no locale given, the expected strings use '.' to group thousands and ',' for
 * decimals; otherLocale passes a US locale instead.
 */
#include "DisplayFormat.h"

#include <QDateTime>
#include <QTest>

class TestDisplayFormat : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void otherLocale();
    void compiledOnceFormatsMany();
};

void TestDisplayFormat::format_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // The first section formats positives and zero. The second formats negatives, which appear in
    // brackets with no minus sign.
    const QString money = QStringLiteral("R$#,0.00;(R$#,0.00)");
    QTest::newRow("money thousands") << QVariant(1234.5) << money << "R$1.234,50";
    QTest::newRow("money negative in brackets") << QVariant(-1234.5) << money << "(R$1.234,50)";
    QTest::newRow("money zero") << QVariant(0.0) << money << "R$0,00";
    QTest::newRow("money small") << QVariant(0.5) << money << "R$0,50";
    QTest::newRow("money millions") << QVariant(1234567.891) << money << "R$1.234.567,89";
    // As a double, 2.675 is stored a little below 2.675, so "R$2,68" shows that rounding is not a
    // plain binary truncation.
    QTest::newRow("money rounds half up") << QVariant(2.675) << money << "R$2,68";
    // 999.995 becomes 1000.00 before grouping, which gives the extra "1." thousands group.
    QTest::newRow("money rounds up to next thousand") << QVariant(999.995) << money << "R$1.000,00";
    // -0.001 rounds to zero and so takes the positive section, with no brackets.
    QTest::newRow("money tiny negative is zero") << QVariant(-0.001) << money << "R$0,00";
    QTest::newRow("money integer value") << QVariant(1500) << money << "R$1.500,00";
    // An invalid QVariant and a null typed double both give empty text.
    QTest::newRow("money null") << QVariant() << money << "";
    QTest::newRow("money null double") << QVariant(QMetaType(QMetaType::Double)) << money << "";

    const QString screenMoney = QStringLiteral(",0.00");
    QTest::newRow(",0.00 thousands") << QVariant(1234.5) << screenMoney << "1.234,50";
    QTest::newRow(",0.00 negative") << QVariant(-1234.5) << screenMoney << "-1.234,50";
    QTest::newRow(",0.00 third of ten") << QVariant(10.0 / 3) << screenMoney << "3,33";
    QTest::newRow(",0.00 third of 3000") << QVariant(3000.0 / 3) << screenMoney << "1.000,00";
    QTest::newRow(",0.00 zero") << QVariant(0.0) << screenMoney << "0,00";

    const QString quantity = QStringLiteral("#,0.00;-#,0.00");
    QTest::newRow("#,0.00 positive") << QVariant(3) << quantity << "3,00";
    QTest::newRow("#,0.00 negative") << QVariant(-12345) << quantity << "-12.345,00";
    QTest::newRow("#,0.00 zero") << QVariant(0) << quantity << "0,00";

    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    QTest::newRow("0 rounds") << QVariant(2.5) << "0" << "3";
    QTest::newRow("0 rounds negative away from zero") << QVariant(-2.5) << "0" << "-3";
    QTest::newRow("0 no thousands") << QVariant(123456) << "0" << "123456";
    QTest::newRow("0 zero") << QVariant(0) << "0" << "0";
    QTest::newRow("0 null") << QVariant() << "0" << "";

    QTest::newRow(",0;-,0 thousands") << QVariant(1234567) << ",0;-,0" << "1.234.567";
    QTest::newRow(",0;-,0 negative") << QVariant(-1234) << ",0;-,0" << "-1.234";
    QTest::newRow(",0;-,0 zero") << QVariant(0) << ",0;-,0" << "0";

    // A lone '#' shows nothing for zero.
    QTest::newRow("# hides zero") << QVariant(0) << "#" << "";
    QTest::newRow("optional decimals") << QVariant(1.5) << "0.##" << "1,5";
    // A third section is used for exactly zero, and its quoted text is printed as is.
    QTest::newRow("zero section") << QVariant(0.0) << "0.00;(0.00);'nada'" << "nada";
    // An empty pattern still uses the locale's decimal comma.
    QTest::newRow("no pattern double") << QVariant(1234.5) << "" << "1234,5";
    QTest::newRow("no pattern integer") << QVariant(-42) << "" << "-42";
    // A non-numeric value passes through a number pattern unchanged.
    QTest::newRow("text under a number pattern") << QVariant("ABC") << ",0.00" << "ABC";

    const QString landline = QStringLiteral("(99)9999-9999;0");
    const QString mobile = QStringLiteral("(99)99999-9999;0");
    QTest::newRow("landline") << QVariant("1133334444") << landline << "(11)3333-4444";
    QTest::newRow("mobile") << QVariant("11988887777") << mobile << "(11)98888-7777";
    // When the digit count does not match the mask's 9 slots (11 digits into 10 slots here, or 8
    // below), the raw text is kept.
    QTest::newRow("mobile number under landline mask kept") << QVariant("11988887777") << landline << "11988887777";
    QTest::newRow("short number kept") << QVariant("33334444") << landline << "33334444";
    QTest::newRow("empty telephone") << QVariant("") << landline << "";
    QTest::newRow("null telephone") << QVariant() << mobile << "";
    // A leading '!' and backslash-escaped brackets give the same result as the plain mask.
    QTest::newRow("edit mask with escapes") << QVariant("1133334444") << "!\\(99\\)9999-9999;0;_" << "(11)3333-4444";

    const QDateTime noon(QDate(2024, 3, 7), QTime(12, 5, 9));
    QTest::newRow("date") << QVariant(QDate(2024, 3, 7)) << "dd/mm/yyyy" << "07/03/2024";
    QTest::newRow("date-time as date") << QVariant(noon) << "dd/mm/yyyy" << "07/03/2024";
    QTest::newRow("date-time with time") << QVariant(noon) << "dd/mm/yyyy hh:nn" << "07/03/2024 12:05";
    // "mm" right after "hh" means minutes. In the date rows it means month.
    QTest::newRow("minutes after hours") << QVariant(noon) << "hh:mm" << "12:05";
    QTest::newRow("short year") << QVariant(QDate(2024, 3, 7)) << "d/m/yy" << "7/3/24";
    // With no pattern, a time of midnight prints only the date. Any other time adds hh:mm:ss.
    QTest::newRow("date without pattern") << QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))) << "" << "31/12/2024";
    QTest::newRow("date-time without pattern") << QVariant(noon) << "" << "07/03/2024 12:05:09";
    QTest::newRow("null date") << QVariant(QMetaType(QMetaType::QDateTime)) << "dd/mm/yyyy" << "";
}

void TestDisplayFormat::format()
{
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(DisplayFormat::format(value, pattern), expected);
}

void TestDisplayFormat::otherLocale()
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The locale changes only the separators; the literal "R$" stays.
    QCOMPARE(DisplayFormat::format(1234.5, QStringLiteral("R$#,0.00;(R$#,0.00)"), us), QStringLiteral("R$1,234.50"));
}

void TestDisplayFormat::compiledOnceFormatsMany()
{
    const DisplayFormat money(QStringLiteral("R$#,0.00;(R$#,0.00)"));
    QCOMPARE(money.format(-0.5), QStringLiteral("(R$0,50)"));
    QCOMPARE(money.format(1e9), QStringLiteral("R$1.000.000.000,00"));
    // 0.1 + 0.2 is slightly above 0.3 as a double and still prints as 0,30.
    QCOMPARE(money.format(0.1 + 0.2), QStringLiteral("R$0,30"));
}

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
