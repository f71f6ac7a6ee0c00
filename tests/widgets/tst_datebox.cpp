/*
 * Tests DateBox: what it stores when a date is typed and the box is left, when the calendar
 * chooses a date, and when a minimum date applies. init() builds a fresh window for every test,
 * holding the box, a line edit to move on to, a Cancel button, and a MemoryTable whose one DATA
 * row, dated 12/12/2026, is appended but not posted. The table therefore stays appending and the
 * bound box takes typing; cleanup() deletes the window with its children, then the recorder.
 * Leaving the box by Tab checks the text, and a refused date keeps the stored value, shows a
 * message and brings the focus back.
 */
#include "DateBox.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The date box: what typing, leaving, the calendar and the minimum date store.
class TestDateBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typed_data();
    void typed();
    void abandoningButtonsLeaveUnchecked();
    void calendarChoosesDate();
    void minimumDate();
    void followsCurrentRowReadOnlyWhileBrowsing();

private:
    // Stored values are QDateTime with time 00:00, so dates are compared as dates at midnight.
    QDateTime stored() const { return m_table->value(QStringLiteral("DATA")).toDateTime(); }

    QWidget *m_window = nullptr;
    DateBox *m_box = nullptr;
    QLineEdit *m_next = nullptr;
    QPushButton *m_cancel = nullptr;
    MemoryTable *m_table = nullptr;
    MessageRecorder *m_messages = nullptr;
};

void TestDateBox::init()
{
    m_messages = new MessageRecorder;
    m_window = new QWidget;
    auto *layout = new QHBoxLayout(m_window);
    m_box = new DateBox(m_window);
    m_box->setObjectName(QStringLiteral("DBData"));
    m_next = new QLineEdit(m_window);
    m_cancel = new QPushButton(QStringLiteral("&Cancela"), m_window);
    layout->addWidget(m_box);
    layout->addWidget(m_next);
    layout->addWidget(m_cancel);
    // A child of the window, so cleanup's delete of the window deletes it too.
    m_table = new MemoryTable(m_window);
    m_table->addField(QStringLiteral("DATA"), FieldType::DateTime);
    m_table->open();
    m_table->append();
    m_table->setValue(QStringLiteral("DATA"), QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    m_box->bind(m_table, QStringLiteral("DATA"));
    // Moving the focus to Cancel leaves the box without checking what was typed.
    m_box->setUncheckedExits({m_cancel});
    m_window->show();
    // Focus changes only bring the box's leave check when the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_box->setFocus();
}

void TestDateBox::cleanup()
{
    delete m_window;
    delete m_messages;
}

void TestDateBox::typed_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("stored");  // invalid: refused, the old date kept
    QTest::addColumn<QString>("message");
    const QDate before(2026, 12, 12);
    QTest::newRow("whole date") << "05032026" << QDate(2026, 3, 5) << QString();
    QTest::newRow("leap day") << "29022024" << QDate(2024, 2, 29) << QString();
    QTest::newRow("no 29 February") << "29022026" << QDate() << "Data inválida: 29/02/2026. Informe uma data que exista, no formato dd/mm/aaaa.";
    QTest::newRow("31 February") << "31022026" << QDate() << "Data inválida: 31/02/2026. Informe uma data que exista, no formato dd/mm/aaaa.";
    QTest::newRow("month 13") << "01132026" << QDate() << "Data inválida: 01/13/2026. Informe uma data que exista, no formato dd/mm/aaaa.";
    QTest::newRow("day 0") << "00012026" << QDate() << "Data inválida: 00/01/2026. Informe uma data que exista, no formato dd/mm/aaaa.";
    // A partial date names the blanks left, as the mask shows them.
    QTest::newRow("partial") << "120" << QDate() << "Data inválida: 12/0_/____. Informe uma data que exista, no formato dd/mm/aaaa.";
    QTest::newRow("blank") << "" << QDate() << "Informe a data (dd/mm/aaaa).";
}

void TestDateBox::typed()
{
    QFETCH(QString, keys);
    QFETCH(QDate, stored);
    QFETCH(QString, message);
    m_box->selectAll();
    QTest::keyClick(m_box, Qt::Key_Delete);
    // Typing starts at the first place of the emptied mask.
    m_box->home(false);
    QTest::keyClicks(m_box, keys);
    // Tab focus to the next field is what triggers the check on leaving.
    m_next->setFocus(Qt::TabFocusReason);

    if (stored.isValid()) {
        QCOMPARE(this->stored(), QDateTime(stored, QTime(0, 0)));
        QVERIFY(m_messages->shown().isEmpty());
        QVERIFY(m_next->hasFocus());
        QVERIFY(m_box->check());
    } else {
        // Refused: the field keeps its date, the user is told and comes back here.
        QCOMPARE(this->stored(), QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
        QCOMPARE(m_messages->texts(), QStringList{message});
        QVERIFY(m_box->hasFocus());
        QVERIFY(!m_box->date().isValid());
        m_messages->clear();
        // A later check() finds the same bad text and shows the same message again.
        QVERIFY(!m_box->check());  // a save asks again and is refused again
        QCOMPARE(m_messages->texts(), QStringList{message});
    }
}

void TestDateBox::abandoningButtonsLeaveUnchecked()
{
    // "3102" is a partial date, which would be refused if the box were left any other way.
    QTest::keyClicks(m_box, "3102");
    m_cancel->setFocus(Qt::MouseFocusReason);
    QVERIFY(m_messages->shown().isEmpty());
    QVERIFY(m_cancel->hasFocus());
    QCOMPARE(stored(), QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
}

void TestDateBox::calendarChoosesDate()
{
    QSignalSpy changed(m_box, &DateBox::dateChanged);
    // F4 opens the calendar on the stored date.
    QTest::keyClick(m_box, Qt::Key_F4);
    QCalendarWidget *calendar = m_box->calendar();
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 12));
    calendar->setSelectedDate(QDate(2027, 1, 20));
    // Return on the calendar's focused part closes it and takes the selected date, which is stored
    // and emitted once.
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(m_box->displayText(), QStringLiteral("20/01/2027"));
    QCOMPARE(stored(), QDateTime(QDate(2027, 1, 20), QTime(0, 0)));
    QCOMPARE(changed.count(), 1);
}

void TestDateBox::minimumDate()
{
    // An unbound box, as the period of a report.
    DateBox end;
    // An unbound box: nothing is stored, only the box's own date changes.
    end.setDate(QDate(2026, 1, 10));
    end.setMinimumDate(QDate(2026, 2, 1));
    QCOMPARE(end.date(), QDate(2026, 2, 1));  // an end before the start is brought to it
    // An earlier text passes check() and is raised to the minimum rather than refused.
    end.setText(QStringLiteral("15/01/2026"));
    QVERIFY(end.check());
    QCOMPARE(end.date(), QDate(2026, 2, 1));
    end.setText(QStringLiteral("15/03/2026"));
    QVERIFY(end.check());
    QCOMPARE(end.date(), QDate(2026, 3, 15));
    // The calendar shares the minimum, so earlier days cannot be picked there either.
    QCOMPARE(end.calendar()->minimumDate(), QDate(2026, 2, 1));
}

void TestDateBox::followsCurrentRowReadOnlyWhileBrowsing()
{
    // Posting the first row, then appending and posting a null second row, leaves the table
    // browsing on row 2.
    m_table->post();
    m_table->append();
    m_table->setValue(QStringLiteral("DATA"), QVariant());
    m_table->post();
    QVERIFY(m_box->isReadOnly());
    QVERIFY(m_box->date().isNull());
    m_table->first();
    QCOMPARE(m_box->date(), QDate(2026, 12, 12));
    QTest::keyClicks(m_box, "01012020");
    // Keys typed while browsing are not taken, so the stored date is unchanged.
    QCOMPARE(stored(), QDateTime(QDate(2026, 12, 12), QTime(0, 0)));  // browsing: nothing typed is taken
    m_table->edit();
    QVERIFY(!m_box->isReadOnly());
}

QTEST_MAIN(TestDateBox)
#include "tst_datebox.moc"
