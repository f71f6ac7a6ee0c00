#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include "DataSet.h"

class QCalendarWidget;

// A date typed as dd/mm/yyyy or chosen on a calendar (the button at its right).
// Only a whole, existing date is ever taken: while the text is partial or
// impossible (31/02/2026) the box holds no date, and leaving it says so in
// Portuguese and brings the focus back. Bound to a field of a data set, it shows
// the current row's date and writes each whole date into the field while the
// row is being entered; unbound, date() and setDate() serve the window.
class DateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    void bind(DataSet *ds, const QString &fieldName);

    // The date shown; invalid while the text is blank, partial or impossible.
    QDate date() const;
    void setDate(const QDate &date);

    // A date before it is brought up to it, typed or chosen.
    void setMinimumDate(const QDate &date);
    QDate minimumDate() const { return m_minimum; }

    // A blank box is refused as well (the default); off: blank means no date.
    void setRequired(bool required) { m_required = required; }

    // Leaving the box for one of these (the buttons that abandon an entry) does
    // not check it: a wrong date never traps the user.
    void setUncheckedExits(const QList<QWidget *> &controls);

    // Whether the box holds an acceptable date; when not, tells the user, puts the
    // focus back here and returns false. Windows call it before they save.
    bool check();

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    // A whole date was typed, chosen or set.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textWasEdited();
    void take(const QDate &date);
    void showField();
    void writeField(const QDate &date);
    bool isBlank() const;
    bool bound() const;

    QPointer<DataSet> m_ds;
    QString m_field;
    QDate m_minimum;
    bool m_required = true;
    bool m_writing = false;
    QList<QPointer<QWidget>> m_uncheckedExits;
    QAction *m_calendarAction;
    QCalendarWidget *m_calendar = nullptr;
};
