#include "UpperCaseLineEdit.h"

#include <QTextBoundaryFinder>

namespace {

// Line breaks and tabs separate words: they become a blank.
bool separates(char32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

qsizetype codePoints(QStringView s)
{
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (s[i].isHighSurrogate() && s[i + 1].isLowSurrogate())
            --n;
    }
    return n;
}

}  // namespace

UpperCaseLineEdit::UpperCaseLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &UpperCaseLineEdit::clean);
}

void UpperCaseLineEdit::setCharacterLimit(int limit)
{
    m_limit = qMax(0, limit);
    limitUnits();
}

void UpperCaseLineEdit::setPrintableAsciiOnly(bool on)
{
    m_asciiOnly = on;
    limitUnits();
}

// Qt counts UTF-16 units: one per character of ASCII, two at most of any other
// kind, so Qt's own limit never cuts before the one in characters.
void UpperCaseLineEdit::limitUnits()
{
    setMaxLength(m_limit > 0 ? qMin((m_asciiOnly ? 1 : 2) * m_limit, 32767) : 32767);
}

QString UpperCaseLineEdit::cleaned(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (separates(c))
            out += QLatin1Char(' ');
        else if (!isControl(c))
            out += QString::fromUcs4(&c, 1);
    }
    if (m_upper)
        out = out.toUpper();
    if (m_asciiOnly)
        out.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x7E; });
    return out;
}

void UpperCaseLineEdit::clean()
{
    const QString before = text();
    const int cursor = cursorPosition();
    QString now = cleaned(before);
    int at = int(cleaned(before.left(cursor)).size());
    if (m_limit > 0 && codePoints(now) > m_limit) {
        // Drops whole characters just before the cursor, where the new text went in.
        const qsizetype total = codePoints(now);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, now);
        graphemes.setPosition(at);
        int from = at;
        while (from > 0 && total - codePoints(QStringView(now).mid(from, at - from)) > m_limit)
            from = int(graphemes.toPreviousBoundary());
        now.remove(from, at - from);
        at = from;
        // Longer still (the cursor was at the start): the end goes.
        graphemes = QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, now);
        int end = int(now.size());
        graphemes.toEnd();
        while (end > 0 && codePoints(QStringView(now).left(end)) > m_limit)
            end = int(graphemes.toPreviousBoundary());
        now.truncate(end);
        at = qMin(at, end);
    }
    if (now == before)
        return;
    setText(now);
    setCursorPosition(at);
}
