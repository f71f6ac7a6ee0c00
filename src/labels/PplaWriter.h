#pragma once

#include <QByteArray>
#include <QString>

// The bytes of PPLA labels (the language of Argox and other Datamax-derived
// thermal printers) with the label printer's settings: positions and sizes in
// tenths of a millimetre from the label's bottom-left corner, heat 10, the
// printer's own speed, its memory cleared after each label. Compose a label
// with barcode() and text(), end it with print(), and send bytes() at once.
class PplaWriter
{
public:
    // Code 128, narrowest bar one dot, the code printed under the bars. Data
    // beginning with A, B or C gets the code-set selector B, or the printer
    // would take that letter for one and leave it out.
    void barcode(int row, int column, int height, const QString &data);
    // A line in built-in font 0 to 8, enlarged 1 to 24 times across and down.
    void text(int row, int column, int font, int widthMultiplier, int heightMultiplier, const QString &text);
    // Ends the label being composed: it prints that many times.
    void print(int copies = 1);

    QByteArray bytes() const { return m_bytes; }

    // What the printer can take of a text: one Latin-1 byte per character;
    // control characters become blanks, a letter Latin-1 lacks becomes its
    // plain letter, anything else "?". asciiOnly keeps to what Code 128
    // encodes without extensions.
    static QByteArray printable(const QString &text, bool asciiOnly = false);

private:
    void record(char kind, int widthCode, int heightCode, int size, int row, int column, const QByteArray &data);

    QByteArray m_label;  // the records of the label being composed
    QByteArray m_bytes;
};
