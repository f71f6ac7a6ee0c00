/*
 * Implements a date line edit with a fixed dd/MM/yyyy input mask, a trailing calendar action that
 * opens a popup QCalendarWidget, and an optional binding to a data set field. Every date accepted,
 * whether typed in full, picked or set, goes through take. take raises the date to the minimum,
 * shows it, writes it to the field and emits dateChanged; partial text writes nothing. The
 * callback handed to FieldExit::install checks the box unless the widget now holding focus is one
 * of the unchecked exits. The field is written only while the data set edits, and m_writing keeps
 * showField from redrawing the box during a write.
 */
#include "DateBox.h"

#include "DbError.h"
#include "FieldBinding.h"
#include "FieldExit.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Used both to show and to parse a date, and it matches the input mask position by position.
const QString kFormat = QStringLiteral("dd/MM/yyyy");

QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(180, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            p.drawRect(3 + column * 3, 7 + row * 2, 1, 1);
    }
    return QIcon(pixmap);
}

}  // namespace

DateBox::DateBox(QWidget *parent) : QLineEdit(parent)
{
    // In a Qt mask each 9 requires a digit, and '_' is the character shown in empty places.
    setInputMask(QStringLiteral("99/99/9999;_"));
    m_calendarAction = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    m_calendarAction->setToolTip(QStringLiteral("Calendário (F4)"));
    connect(m_calendarAction, &QAction::triggered, this, &DateBox::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateBox::textWasEdited);

    // As a Qt::Popup, the frame closes when the user clicks outside it.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setFrameStyle(QFrame::Box);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(popup);
    m_calendar->setObjectName(QStringLiteral("calendario"));
    m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_calendar->setGridVisible(true);
    layout->addWidget(m_calendar);
    // The popup is hidden before the date is taken, and focus returns to the box.
    connect(m_calendar, &QCalendarWidget::activated, this, [this, popup](QDate date) {
        popup->hide();
        take(date);
        setFocus(Qt::PopupFocusReason);
    });
    // Forwarding clicked makes one click choose a date, not only a double-click or Enter.
    connect(m_calendar, &QCalendarWidget::clicked, m_calendar, &QCalendarWidget::activated);

    FieldExit::install(this, [this] {
        QWidget *to = QApplication::focusWidget();
        // Exits already deleted are null QPointers, and they never match.
        for (const QPointer<QWidget> &exit : std::as_const(m_uncheckedExits)) {
            if (exit && exit == to)
                return;
        }
        check();
    });
}

void DateBox::bind(DataSet *ds, const QString &fieldName)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_field = fieldName;
    if (ds)
        FieldBinding::follow(ds, this, [this] { showField(); }, [this] { showField(); });
    showField();
}

// Bound means an active data set, a current row and a field with this name.
bool DateBox::bound() const { return m_ds && m_ds->isActive() && m_ds->currentRow() >= 0 && m_ds->fieldIndex(m_field) >= 0; }

bool DateBox::isBlank() const
{
    const QString shown = displayText();
    // Blank means no digit at all, as in the mask's empty "__/__/____".
    return std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
}

QDate DateBox::date() const
{
    // Every place of the mask typed: a partial text is no date, not a guess.
    return QDate::fromString(displayText(), kFormat);
}

void DateBox::setDate(const QDate &date)
{
    if (!date.isValid()) {
        clear();
        writeField(QDate());
        return;
    }
    take(date);
}

void DateBox::setMinimumDate(const QDate &date)
{
    m_minimum = date;
    // With no minimum, the calendar's limit is pushed back to a distant early date.
    m_calendar->setMinimumDate(date.isValid() ? date : QDate(100, 1, 1));
    // A date already shown below the new minimum is raised to it at once.
    if (date.isValid() && this->date().isValid() && this->date() < date)
        take(date);
}

void DateBox::setUncheckedExits(const QList<QWidget *> &controls)
{
    m_uncheckedExits.clear();
    for (QWidget *w : controls)
        m_uncheckedExits.append(w);
}

void DateBox::take(const QDate &date)
{
    // A date before the minimum is replaced by the minimum itself.
    const QDate taken = m_minimum.isValid() && date < m_minimum ? m_minimum : date;
    const QString text = taken.toString(kFormat);
    // setText is skipped when the text already matches, so the cursor is not reset.
    if (displayText() != text)
        setText(text);
    writeField(taken);
    emit dateChanged(taken);
}

void DateBox::textWasEdited()
{
    const QDate typed = date();
    // Partial or impossible text is ignored here; check reports it when the user leaves.
    if (typed.isValid()) {
        // Written at once, so a save clicked from here stores what is shown.
        writeField(typed);
        emit dateChanged(typed);
    }
}

bool DateBox::check()
{
    // A box the user cannot change has nothing to refuse.
    if (isReadOnly() || !isEnabled())
        return true;
    const QDate typed = date();
    if (typed.isValid()) {
        take(typed);
        return true;
    }
    // A blank, optional box clears the field; a blank required box falls through to the message.
    if (isBlank() && !m_required) {
        writeField(QDate());
        return true;
    }
    // Blank and invalid text get different messages, and the invalid one quotes the text shown.
    MessageBoxes::information(this, isBlank() ? QStringLiteral("Informe a data (dd/mm/aaaa).")
                                              : QStringLiteral("Data inválida: %1. Informe uma data que exista, "
                                                               "no formato dd/mm/aaaa.").arg(displayText()));
    // Focus returns and the text is selected, so retyping replaces it.
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    // The calendar opens on the date shown, or on today when there is none.
    const QDate shown = date().isValid() ? date() : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    QWidget *popup = m_calendar->parentWidget();
    popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // If the popup would run past the screen's bottom it opens above the box, and its x is
        // clamped to the screen.
        if (at.y() + popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        at.setX(qBound(area.left(), at.x(), area.right() - popup->width()));
    }
    popup->move(at);
    popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // F4 and Alt+Down open the calendar; every other key goes to QLineEdit.
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateBox::showField()
{
    // Skipped while this box is writing the field itself.
    if (m_writing || !m_ds)
        return;
    const bool editing = bound() && m_ds->isEditing();
    // The box and its calendar can only be used while the bound row is being edited.
    setReadOnly(!editing);
    m_calendarAction->setEnabled(editing);
    QString text;
    if (bound()) {
        const QVariant value = m_ds->value(m_ds->currentRow(), m_ds->fieldIndex(m_field));
        if (!value.isNull())
            text = value.toDate().toString(kFormat);
    }
    // A null field clears the box, discarding any partial typing.
    if (text != displayText() || text.isEmpty())
        setText(text);
}

void DateBox::writeField(const QDate &date)
{
    // Unbound, or while not editing, the date is only shown, never written.
    if (!bound() || !m_ds->isEditing())
        return;
    const int column = m_ds->fieldIndex(m_field);
    QVariant value;
    // A Date field gets a QDate and any other type gets a QDateTime at midnight; an invalid date
    // writes a null value.
    if (date.isValid())
        value = m_ds->fieldDef(column).type == FieldType::Date ? QVariant(date) : QVariant(QDateTime(date, QTime(0, 0)));
    // While this is set, showField returns early, so the field's own change notice does not redraw
    // the box mid-write.
    m_writing = true;
    try {
        m_ds->field(m_field).setValue(value);
    } catch (const DbError &) {
        // A field that refuses the value keeps what it had; the box shows it on the next move.
    }
    m_writing = false;
}
