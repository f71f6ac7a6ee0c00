/*
 * Checks the exact bytes PplaWriter produces for barcode and text records, for the label frame
 * around them, and for the character mapping done by its static printable helper. Each records row
 * gives a kind, its numbers, its data and the one record expected. records() writes that single
 * record, prints once and compares the whole output with framed(), so the fixed header and trailer
 * are checked on every row as well. labelFrame covers an empty writer, two labels in one buffer
 * and the copies field, and printable calls the mapping directly, with and without asciiOnly.
 */
#include "PplaWriter.h"

#include <QTest>

// The PPLA bytes, record by record: every printer fact is one row here.
class TestPplaWriter : public QObject
{
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void labelFrame();
    void printable_data();
    void printable();
};

namespace {

// The bytes of one printed label around its records.
QByteArray framed(const QByteArray &records, const QByteArray &copies = "0001")
{
    // Records go between the fixed header and trailer. copies is the four-character count that
    // print() writes, "0001" when print() is called with no count.
    return "\x02m\r\x02L\rD11\rH10\r" + records + "Q" + copies + "\rE\r\x02Q\r";
}

}  // namespace

void TestPplaWriter::records_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("record");

    // barcode: row, column, height
    QTest::newRow("barcode of digits") << "barcode" << QList<int>{25, 70, 50} << "7891234567890"
                                       << QByteArray("1E11050002500707891234567890\r");
    // Barcode data starting with A, B or C gets a B put in front, so "ABC" goes out as "BABC".
    // Data of digits (the row above) and a lower-case b (below) go unchanged.
    QTest::newRow("barcode starting with A gets the selector B") << "barcode" << QList<int>{25, 70, 50} << "ABC"
                                                                 << QByteArray("1E1105000250070BABC\r");
    QTest::newRow("barcode starting with B") << "barcode" << QList<int>{25, 70, 50} << "B123"
                                             << QByteArray("1E1105000250070BB123\r");
    QTest::newRow("barcode starting with C") << "barcode" << QList<int>{25, 70, 50} << "C9"
                                             << QByteArray("1E1105000250070BC9\r");
    QTest::newRow("barcode with a lower-case b is left alone") << "barcode" << QList<int>{25, 70, 50} << "b1"
                                                               << QByteArray("1E1105000250070b1\r");
    // Traced: height 3 fills three digits as "003", and row 1 and column 2 take four digits each
    // as "0001" and "0002". CR and LF each become a blank, and Ç becomes its plain C.
    QTest::newRow("barcode with a control character and an accent") << "barcode" << QList<int>{1, 2, 3} << "X\r\nÇ1"
                                                                    << QByteArray("1E1100300010002X  C1\r");
    // An empty barcode writes no record, yet print() still frames an empty label around nothing.
    QTest::newRow("empty barcode: no record") << "barcode" << QList<int>{25, 70, 50} << "" << QByteArray();
    // Each number is held within its field: row -5 goes out as "0000", column 12345 as "9999", and
    // height 1000, three digits wide, as "999".
    QTest::newRow("positions beyond four digits are clamped") << "barcode" << QList<int>{-5, 12345, 1000} << "1"
                                                              << QByteArray("1E11999000099991\r");
    // text: row, column, font, multipliers
    QTest::newRow("text in font 1") << "text" << QList<int>{70, 340, 1, 1, 1} << "ANEL PRATA"
                                    << QByteArray("111100000700340ANEL PRATA\r");
    // After its first character, a text record carries the font and the two multipliers as one
    // character each, then "000", the row and the column in four digits each. So font 1,
    // multipliers 2 and 2, row 35 and column 380 give "1122000003503803".
    QTest::newRow("text twice as large") << "text" << QList<int>{35, 380, 1, 2, 2} << "3x3,33"
                                         << QByteArray("1122000003503803x3,33\r");
    // A multiplier of 10 goes out as A and 24 as O, so each multiplier still takes one character.
    QTest::newRow("multipliers 10 and 24 are letters") << "text" << QList<int>{0, 0, 8, 10, 24} << "X"
                                                       << QByteArray("18AO00000000000X\r");
    // A single blank counts as data and still yields a record, unlike the empty barcode.
    QTest::newRow("a blank prints") << "text" << QList<int>{70, 340, 1, 1, 1} << " "
                                    << QByteArray("111100000700340 \r");
    // Each control character, including the tab and DEL, becomes exactly one blank, so the data
    // keeps its length.
    QTest::newRow("CR, LF, STX, SOH, tab and DEL become blanks")
        << "text" << QList<int>{70, 340, 1, 1, 1} << "A\rB\nC\x02" "D\x01" "E\tF\x7fG"
        << QByteArray("111100000700340A B C D E F G\r");
    // Latin-1 letters are written as their single Latin-1 byte rather than as UTF-8: Ç as 0xC7, Ã
    // as 0xC3, é as 0xE9.
    QTest::newRow("Latin-1 letters go as one byte") << "text" << QList<int>{70, 340, 1, 1, 1} << "CORAÇÃO é"
                                                    << QByteArray("111100000700340CORA\xc7\xc3O \xe9\r");
    // Of the 300 characters, only the first 255 reach the record.
    QTest::newRow("data beyond 255 characters is cut") << "text" << QList<int>{1, 1, 1, 1, 1} << QString(300, QLatin1Char('x'))
                                                       << QByteArray("111100000010001" + QByteArray(255, 'x') + "\r");
}

void TestPplaWriter::records()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, data);
    QFETCH(QByteArray, record);
    // A fresh writer for each row, so bytes() holds exactly one label.
    PplaWriter writer;
    if (kind == QLatin1String("barcode"))
        writer.barcode(numbers[0], numbers[1], numbers[2], data);
    else
        writer.text(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], data);
    // print() closes the label with the copies field and the trailer that framed() expects.
    writer.print();
    QCOMPARE(writer.bytes(), framed(record));
}

void TestPplaWriter::labelFrame()
{
    PplaWriter writer;
    // A writer that has printed nothing holds no bytes at all, not even a header.
    QVERIFY(writer.bytes().isEmpty());
    writer.text(70, 340, 1, 1, 1, QStringLiteral("A"));
    // Labels accumulate in one buffer, each with its own header and trailer; this first one is
    // printed three times.
    writer.print(3);
    writer.print(12000);  // an empty label, copies within the printer's four digits
    QCOMPARE(writer.bytes(), framed("111100000700340A\r", "0003") + framed(QByteArray(), "9999"));
}

void TestPplaWriter::printable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asciiOnly");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "ANEL 925" << false << QByteArray("ANEL 925");
    // C1 controls U+0085 and U+009F become blanks, just as C0 controls do in records.
    QTest::newRow("C1 controls") << QString::fromUtf8("A\u0085B\u009fC") << false << QByteArray("A B C");
    // Ő and Ā drop to their plain letters, while Ł becomes ? because it gets no plain letter.
    QTest::newRow("letter outside Latin-1: its plain letter") << QString::fromUtf8("ŐŁĀ") << false << QByteArray("O?A");
    QTest::newRow("signs outside Latin-1: ?") << QString::fromUtf8("€✓😀") << false << QByteArray("???");
    // With asciiOnly set, as for barcodes, Latin-1 letters lose their accents too, and a sign such
    // as ° that has no plain letter becomes ?.
    QTest::newRow("Latin-1 in a barcode: plain letter") << QString::fromUtf8("ÇÃO°") << true << QByteArray("CAO?");
    // With asciiOnly set, a non-breaking space becomes ?, not a blank.
    QTest::newRow("non-breaking space in a barcode") << QString::fromUtf8("1\u00a02") << true << QByteArray("1?2");
}

void TestPplaWriter::printable()
{
    QFETCH(QString, text);
    QFETCH(bool, asciiOnly);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PplaWriter::printable(text, asciiOnly), bytes);
}

// Runs without an application object, since nothing here needs widgets or an event loop.
QTEST_APPLESS_MAIN(TestPplaWriter)
#include "tst_pplawriter.moc"
