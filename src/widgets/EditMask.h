#pragma once

#include <QString>
#include <QVector>

// An edit mask as the business's screens were designed with ("!\(99\)9999-9999;0;_",
// "!99/99/9999;1;_"): the Qt input mask that shows it, and the value a field
// stores from what the edit shows (digits only unless the mask keeps literals).
class EditMask
{
public:
    explicit EditMask(const QString &mask = QString());

    bool isEmpty() const { return m_slots.isEmpty(); }
    QString inputMask() const { return m_inputMask; }
    bool storesLiterals() const { return m_storesLiterals; }
    QChar blank() const { return m_blank; }

    // What the field stores for the text an edit shows with this mask; an edit
    // with nothing typed stores an empty text.
    QString storedValue(const QString &shown) const;
    // The text shown with every place the user types into holding c.
    QString filled(QChar c) const;

private:
    QString m_inputMask;
    QVector<bool> m_slots;  // per position: true for a place the user types into
    QString m_literals;     // per position: the literal shown there, for the other places
    bool m_storesLiterals = false;
    QChar m_blank = QLatin1Char('_');
};
