/*
 * Builds the byte stream for PPLA label printers. barcode() and text() each turn their inputs into
 * one fixed-width record, which record() appends to m_label. print() wraps those records in setup
 * commands and a closing quantity and end command, appends the result to m_bytes and clears
 * m_label. Several labels therefore pile up in m_bytes in the order they were printed. Numbers are
 * clamped and zero-padded so every record field keeps its width, and text becomes one byte per
 * character through printable().
 */
#include "PplaWriter.h"

#include <QList>

namespace {

constexpr char kStx = '\x02';
constexpr char kCr = '\r';
constexpr int kMaxData = 255;  // characters of a record's data

// Multipliers and bar widths: 1 to 9, then A for 10 up to O for 24.
char scaleCode(int n)
{
    // Out-of-range values are clamped rather than rejected: 0 gives '1' and 30 gives 'O'. For 12,
    // 'A' + 12 - 10 gives 'C'.
    n = qBound(1, n, 24);
    return n <= 9 ? char('0' + n) : char('A' + n - 10);
}

QByteArray digits(int value, int width)
{
    // Width 3 caps at 999 and any other width at 9999, so the padded field never grows longer. For
    // example, digits(45, 4) gives "0045", digits(-5, 3) gives "000" and digits(12345, 4) gives
    // "9999".
    return QByteArray::number(qBound(0, value, width == 3 ? 999 : 9999)).rightJustified(width, '0');
}

}  // namespace

QByteArray PplaWriter::printable(const QString &text, bool asciiOnly)
{
    const uint highest = asciiOnly ? 0x7e : 0xff;
    QByteArray out;
    for (const uint c : text.toUcs4()) {
        // A CR in the data would end the record early, so C0 controls and the 0x7f–0x9f range
        // become blanks.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            out += ' ';
        } else if (c <= highest) {
            out += char(c);
        } else {
            // "Ő" and "Ç" keep their letter; "€" and "✓" have none.
            const char32_t point = c;
            // NFD decomposition puts the base letter first. "Ő" becomes "O" plus a combining mark,
            // so 'O' is written. Outside the BMP the first unit is a surrogate, which is not a
            // letter, so '?' is written.
            const QString plain = QString::fromUcs4(&point, 1).normalized(QString::NormalizationForm_D);
            const QChar base = plain.isEmpty() ? QChar() : plain.front();
            out += base.isLetter() && base.unicode() <= highest ? char(base.unicode()) : '?';
        }
    }
    return out;
}

void PplaWriter::record(char kind, int widthCode, int heightCode, int size, int row, int column, const QByteArray &data)
{
    // Empty data writes no record at all.
    if (data.isEmpty())
        return;
    m_label += '1';  // not rotated
    m_label += kind;
    m_label += scaleCode(widthCode);
    m_label += scaleCode(heightCode);
    m_label += digits(size, 3);
    m_label += digits(row, 4);
    m_label += digits(column, 4);
    m_label += data.left(kMaxData);
    m_label += kCr;
}

void PplaWriter::barcode(int row, int column, int height, const QString &data)
{
    QByteArray code = printable(data, true);
    if (code.startsWith('A') || code.startsWith('B') || code.startsWith('C'))
        code.prepend('B');
    record('E', 1, 1, height, row, column, code);
}

void PplaWriter::text(int row, int column, int font, int widthMultiplier, int heightMultiplier, const QString &text)
{
    record(char('0' + qBound(0, font, 8)), widthMultiplier, heightMultiplier, 0, row, column, printable(text));
}

void PplaWriter::print(int copies)
{
    m_bytes += kStx;
    m_bytes += "m";  // metric: tenths of a millimetre
    m_bytes += kCr;
    m_bytes += kStx;
    m_bytes += "L";
    m_bytes += kCr;
    m_bytes += "D11";  // one dot per dot: 203 dpi as it is
    m_bytes += kCr;
    m_bytes += "H10";
    m_bytes += kCr;
    m_bytes += m_label;
    m_bytes += 'Q';
    // The copy count is held to 1–9999 and written as four digits.
    m_bytes += digits(qBound(1, copies, 9999), 4);
    m_bytes += kCr;
    m_bytes += 'E';
    m_bytes += kCr;
    m_bytes += kStx;
    m_bytes += "Q";  // clears the printer's memory
    m_bytes += kCr;
    // Only the composed label is cleared; m_bytes keeps every earlier label.
    m_label.clear();
}
