#include "EditMask.h"

namespace {

// Old mask characters for what may be typed, and the Qt ones that mean the same.
QChar qtSlot(QChar c)
{
    switch (c.unicode()) {
    case '0': return QLatin1Char('9');  // digit required
    case '9': return QLatin1Char('0');  // digit allowed
    case '#': return QLatin1Char('#');  // digit or sign allowed
    case 'L': return QLatin1Char('A');  // letter required
    case 'l': return QLatin1Char('a');
    case 'A': return QLatin1Char('N');  // letter or digit required
    case 'a': return QLatin1Char('n');
    case 'C': return QLatin1Char('X');  // any character required
    case 'c': return QLatin1Char('x');
    default: return QChar();
    }
}

bool qtSpecial(QChar c) { return QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\").contains(c); }

}  // namespace

EditMask::EditMask(const QString &mask)
{
    if (mask.isEmpty())
        return;
    // The last two sections say whether literals are stored and which character
    // marks an empty place; the mask itself may hold escaped semicolons.
    QString body = mask;
    const QStringList parts = mask.split(QLatin1Char(';'));
    if (parts.size() >= 3 && parts.last().size() == 1) {
        m_blank = parts.last().at(0);
        m_storesLiterals = parts[parts.size() - 2].trimmed() != QLatin1String("0");
        body = parts.mid(0, parts.size() - 2).join(QLatin1Char(';'));
    } else if (parts.size() == 2) {
        m_storesLiterals = parts[1].trimmed() != QLatin1String("0");
        body = parts[0];
    }
    QString qt;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == QLatin1Char('!'))
            continue;  // blanks at the start: Qt keeps the layout fixed anyway
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            const bool off = c == QLatin1Char('<') && i + 1 < body.size() && body[i + 1] == QLatin1Char('>');
            qt += off ? QStringLiteral("!") : QString(c);
            i += off ? 1 : 0;
            continue;
        }
        QChar literal = c;
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            literal = body[++i];
        } else if (const QChar slot = qtSlot(c); !slot.isNull()) {
            qt += slot;
            m_slots.append(true);
            m_literals += m_blank;
            continue;
        } else if (c == QLatin1Char('_')) {
            literal = QLatin1Char(' ');
        }
        if (qtSpecial(literal))
            qt += QLatin1Char('\\');
        qt += literal;
        m_slots.append(false);
        m_literals += literal;
    }
    m_inputMask = qt + QLatin1Char(';') + m_blank;
}

QString EditMask::storedValue(const QString &shown) const
{
    QString typed;
    QString whole;
    for (int i = 0; i < shown.size() && i < m_slots.size(); ++i) {
        const QChar c = shown[i];
        if (m_slots[i]) {
            if (c != m_blank && c != QLatin1Char(' '))
                typed += c;
            whole += c == m_blank ? QLatin1Char(' ') : c;
        } else {
            whole += c;
        }
    }
    if (typed.isEmpty())
        return QString();
    return m_storesLiterals ? whole : typed;
}

QString EditMask::filled(QChar c) const
{
    QString text = m_literals;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (m_slots[i])
            text[i] = c;
    }
    return text;
}
