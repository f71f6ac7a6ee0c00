/*
 * Tests the data-bound widgets against three kinds of data set: a MemoryTable filled by fill(),
 * GeneratedRows lists of 500 rows, and a Query over KIT rows inserted into a TestDatabase. Each
 * slot with a _data companion runs once per row that companion adds, reading it through QFETCH.
 * The widgets bind to a data set and follow its current row and its state (browsing, editing,
 * appending), so the tests move or change the data set or press keys, then compare what the widget
 * shows with what the data set holds. A MessageRecorder made at the start of a test gives the
 * messages shown, which count the refusals.
 */
#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "EditMask.h"
#include "GeneratedRows.h"
#include "LookupCombo.h"
#include "MessageRecorder.h"
#include "MemoryTable.h"
#include "NumericBox.h"
#include "UpperCaseLineEdit.h"
#include "Query.h"
#include "ScreenCheck.h"
#include "TestDatabase.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

// The data-bound widgets over in-memory and real data sets.
class TestDataBound : public QObject
{
    Q_OBJECT

private slots:
    void editMask_data();
    void editMask();
    void numberEdits_data();
    void numberEdits();
    void editFollowsCurrentRowAndState();
    void lookupMatching_data();
    void lookupMatching();
    void lookupTypingSearch();
    void lookupKeysReachRowsNotFetched_data();
    void lookupKeysReachRowsNotFetched();
    void lookupDropDownHasItsHeight();
    void lookupEmptiedIsPaintedEmpty();
    void gridFetchesAsItScrolls();
    void gridPaintsItsFirstScreenWithThatScreenOnly();
    void gridFormatsAndIndicator();
    void gridMaskedColumnsHoldWholeValues_data();
    void gridMaskedColumnsHoldWholeValues();
    void numericBox_data();
    void numericBox();
    void textRules_data();
    void textRules();

private:
    static void fill(MemoryTable &t);
};

// Row 3 has null BARRA and VALOR for the empty cases, "abd" is stored in lower case, and row 4
// repeats row 1's key "ABC", so a key search and a pick from the list can land on different rows.
void TestDataBound::fill(MemoryTable &t)
{
    t.addField(QStringLiteral("COD"), FieldType::Integer);
    t.addField(QStringLiteral("BARRA"), FieldType::String, 13);
    t.addField(QStringLiteral("NOME"), FieldType::String, 20);
    t.addField(QStringLiteral("VALOR"), FieldType::Double);
    t.open();
    const QList<QVariantList> rows{{1, "ABC", "ZEBRA", 1234.5}, {2, "abd", "ANEL", 0.1}, {3, QVariant(), "BOLA", QVariant()},
                                   {4, "ABC", "DUPLICADO", 2.0}};
    for (const QVariantList &r : rows) {
        t.append();
        t.setValue(QStringLiteral("COD"), r[0]);
        t.setValue(QStringLiteral("BARRA"), r[1]);
        t.setValue(QStringLiteral("NOME"), r[2]);
        t.setValue(QStringLiteral("VALOR"), r[3]);
        t.post();
    }
    // Leaves row 1 (COD 1) current; a lookup that finds nothing keeps the table there, which is
    // why lookupMatching expects code 1 for "XYZ".
    t.first();
}

void TestDataBound::editMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("inputMask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // After the first semicolon, 0 stores only what was typed ("1134567890") and 1 keeps the
    // literals ("25/12/2024"); each 9 becomes Qt's 0, a digit that may be left blank.
    QTest::newRow("landline") << "!\\(99\\)9999-9999;0;_" << "(00)0000-0000;_" << "1134567890" << "(11)3456-7890" << "1134567890";
    QTest::newRow("mobile") << "!\\(99\\)99999-9999;0;_" << "(00)00000-0000;_" << "11987654321" << "(11)98765-4321" << "11987654321";
    // Only typed digits are stored: the blanks still showing as "_" are left out, giving "113".
    QTest::newRow("half typed") << "!\\(99\\)9999-9999;0;_" << "(00)0000-0000;_" << "113" << "(11)3___-____" << "113";
    QTest::newRow("nothing typed") << "!\\(99\\)9999-9999;0;_" << "(00)0000-0000;_" << "" << "(__)____-____" << "";
    QTest::newRow("date keeps literals") << "!99/99/9999;1;_" << "00/00/0000;_" << "25122024" << "25/12/2024" << "25/12/2024";
}

void TestDataBound::editMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, inputMask);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const EditMask m(mask);
    QCOMPARE(m.inputMask(), inputMask);
    QLineEdit edit;
    edit.setInputMask(m.inputMask());
    // Typing starts at the first blank of the mask, so every digit lands in its slot.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.displayText(), shown);
    QCOMPARE(m.storedValue(edit.displayText()), stored);
}

void TestDataBound::numberEdits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("refusals");
    // A comma or a lone point is a decimal separator; a point before a comma, or several points,
    // are thousands separators, so "1.234.567" stores 1234567.
    QTest::newRow("decimal comma") << "VALOR" << "12,5" << "12,5" << QVariant(12.5) << 0;
    QTest::newRow("decimal point") << "VALOR" << "12.5" << "12.5" << QVariant(12.5) << 0;
    // Letters are dropped without a message, so this row expects no refusals.
    QTest::newRow("letters refused") << "VALOR" << "1a2" << "12" << QVariant(12.0) << 0;
    QTest::newRow("integer") << "COD" << "42x" << "42" << QVariant(42) << 0;
    QTest::newRow("emptied") << "VALOR" << "" << "" << QVariant() << 0;
    QTest::newRow("thousands and decimals") << "VALOR" << "1.234,56" << "1.234,56" << QVariant(1234.56) << 0;
    QTest::newRow("thousands") << "VALOR" << "1.234.567" << "1.234.567" << QVariant(1234567.0) << 0;
    // The last "0" would take 2147483647 past the integer column, so that one key is refused with
    // one message and 2147483647 stays.
    QTest::newRow("integer beyond the column: refused") << "COD" << "21474836470" << "2147483647" << QVariant(2147483647) << 1;
    // Sixteen nines are typed, twelve are taken, and each of the other four keys brings its own
    // message, so four refusals.
    QTest::newRow("money beyond the largest: refused") << "VALOR" << QString(16, QLatin1Char('9')) << QString(12, QLatin1Char('9'))
                                                      << QVariant(999999999999.0) << 4;
}

void TestDataBound::numberEdits()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, accepted);
    QFETCH(QVariant, stored);
    QFETCH(int, refusals);
    MessageRecorder messages;
    MemoryTable t;
    fill(t);
    DataBoundEdit edit;
    edit.bind(&t, field);
    // Bound to a browsing table the edit takes no typing; t.edit() is what opens it.
    QVERIFY(edit.isReadOnly());
    t.edit();
    QVERIFY(!edit.isReadOnly());
    // Select-all and Delete empty the field first, so the "emptied" row stores null with nothing
    // typed at all.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), accepted);
    // Nullness is compared on its own because a null value read as a number gives 0 and would pass
    // for a typed 0.
    QCOMPARE(t.value(field).isNull(), stored.isNull());
    // Compared as doubles so an integer field's 42 matches the data row's QVariant(42) whatever
    // variant type the table returns.
    if (!stored.isNull())
        QCOMPARE(t.value(field).toDouble(), stored.toDouble());
    // Characters that are no part of a number go unsaid; a number out of range is refused with a word.
    QCOMPARE(messages.shown().size(), refusals);
}

void TestDataBound::editFollowsCurrentRowAndState()
{
    MemoryTable t;
    fill(t);
    // The format is set, then the table is closed, reopened and filled again, so the format must
    // still hold after a reopen.
    t.fieldSettings(QStringLiteral("VALOR")).displayFormat = QStringLiteral(",0.00");
    t.close();
    t.open();
    fill(t);
    DataBoundEdit value;
    value.bind(&t, QStringLiteral("VALOR"));
    DataBoundEdit name;
    name.bind(&t, QStringLiteral("NOME"));
    QCOMPARE(name.characterLimit(), 20);
    // The display format groups thousands with a point and shows two decimals after a comma:
    // 1234.5 reads "1.234,50".
    QCOMPARE(value.text(), QStringLiteral("1.234,50"));  // browsing: the display format
    t.edit();
    QCOMPARE(value.text(), QStringLiteral("1234,5"));    // changing: the plain number
    // Cancelling first means the move to row 2 happens while browsing, so its value shows
    // formatted as "0,10".
    t.cancel();
    t.next();
    QCOMPARE(name.text(), QStringLiteral("ANEL"));
    QCOMPARE(value.text(), QStringLiteral("0,10"));
    // With the table closed, the bound edits show nothing.
    t.close();
    QCOMPARE(name.text(), QString());
}

void TestDataBound::lookupMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("currentCode");
    QTest::addColumn<int>("signals_");
    // Keys are matched without regard to case: "abc" takes row 1's "ABC", the first in order, not
    // row 4's; "ABD" finds "abd" and the value is the key as stored.
    QTest::newRow("exact") << "ABC" << QVariant("ABC") << 1 << 1;
    QTest::newRow("other case, first in order") << "abc" << QVariant("ABC") << 1 << 1;
    QTest::newRow("stored in lower case") << "ABD" << QVariant("abd") << 2 << 1;
    // A key not in the list leaves the value null and the current row where fill() left it, and
    // still emits changed once.
    QTest::newRow("no such key: empty, told") << "XYZ" << QVariant() << 1 << 1;
}

void TestDataBound::lookupMatching()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(int, currentCode);
    QFETCH(int, signals_);
    MemoryTable t;
    fill(t);
    LookupCombo combo;
    combo.setListSource(&t, QStringLiteral("BARRA"), QStringLiteral("NOME"));
    // Binding the list source chooses no row; the box starts empty.
    QVERIFY(combo.isEmpty());
    QCOMPARE(combo.currentIndex(), -1);  // no row chosen by itself
    QSignalSpy spy(&combo, &LookupCombo::changed);
    combo.setValue(text);
    QCOMPARE(combo.value(), value);
    QCOMPARE(t.value(QStringLiteral("COD")).toInt(), currentCode);
    QCOMPARE(spy.size(), signals_);
    // Setting the same key again emits nothing when it was found, but a missing key emits changed
    // each time it is set.
    combo.setValue(text);  // the same again
    QCOMPARE(spy.size(), value.isNull() ? signals_ + 1 : signals_);
    // clearValue emits no changed in either case: the count after it equals the count before it.
    combo.clearValue();
    QCOMPARE(spy.size(), value.isNull() ? signals_ + 1 : signals_);
    QVERIFY(combo.isEmpty());
    QCOMPARE(combo.currentText(), QString());
}

void TestDataBound::lookupTypingSearch()
{
    MemoryTable t;
    fill(t);
    LookupCombo combo;
    combo.setListSource(&t, QStringLiteral("BARRA"), QStringLiteral("NOME"));
    QSignalSpy spy(&combo, &LookupCombo::changed);
    // Typing searches the shown NOME texts: "du" reaches "DUPLICADO", whose key "ABC" is row 1's
    // too, yet the table moves to row 4.
    QTest::keyClicks(&combo, QStringLiteral("du"));
    QCOMPARE(combo.currentText(), QStringLiteral("DUPLICADO"));
    QCOMPARE(combo.value(), QVariant("ABC"));
    QCOMPARE(t.value(QStringLiteral("COD")).toInt(), 4);  // the row chosen, not the first with its key
    QTest::keyClick(&combo, Qt::Key_Delete);
    QVERIFY(combo.isEmpty());
    // One changed for the row chosen by typing, one for Delete emptying the box.
    QCOMPARE(spy.size(), 2);
}

void TestDataBound::lookupKeysReachRowsNotFetched_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("reached");
    const int down = Qt::Key_Down;
    // With nothing chosen the first Down takes the first row, so three Downs reach R3.
    QTest::newRow("Down from the first, none chosen") << "" << QList<int>{down, down, down} << "R3";
    QTest::newRow("Down past the rows read") << "R201" << QList<int>{down, down, down} << "R204";
    QTest::newRow("Page Down") << "R201" << QList<int>{Qt::Key_PageDown} << "R202";
    // End reaches the 500th row even though only one row was read before it.
    QTest::newRow("End") << "R1" << QList<int>{Qt::Key_End} << "R500";
    // Typing "R427" reaches a row well past those read when the key was set.
    QTest::newRow("typed") << "R201" << QList<int>{Qt::Key_R, Qt::Key_4, Qt::Key_2, Qt::Key_7} << "R427";
}

// A list opened again (after a commit, say) holds only the rows read so far.
void TestDataBound::lookupKeysReachRowsNotFetched()
{
    QFETCH(QString, chosen);
    QFETCH(QList<int>, keys);
    QFETCH(QString, reached);
    GeneratedRows rows(500);
    rows.open();
    LookupCombo combo;
    combo.setListSource(&rows, QStringLiteral("ID"), QStringLiteral("ID"));
    if (!chosen.isEmpty())
        combo.setValue(chosen);
    // The box holds exactly the rows the data set has fetched.
    QCOMPARE(combo.count(), rows.fetched());
    // Reading stops at the chosen row: choosing "R201" gives index 200 and 201 rows fetched; with
    // nothing chosen the index is -1 and only one row is read.
    QCOMPARE(rows.fetched(), combo.currentIndex() + (chosen.isEmpty() ? 2 : 1));  // nothing read after the row chosen
    for (int key : keys)
        QTest::keyClick(&combo, Qt::Key(key));
    QCOMPARE(combo.value().toString(), reached);
    QCOMPARE(combo.currentText(), reached);
}

void TestDataBound::lookupDropDownHasItsHeight()
{
    GeneratedRows rows(500);
    QWidget window;
    LookupCombo combo(&window);
    combo.setListSource(&rows, QStringLiteral("ID"), QStringLiteral("ID"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Opened while the box is on screen, it has read one row when the drop-down is asked for.
    rows.open();  // opened again while the window is on screen
    QCOMPARE(combo.count(), 1);
    combo.showPopup();
    QTRY_VERIFY(combo.view()->isVisible());
    // Eight rows show, as many as the box lets down at once.
    const int rowHeight = combo.view()->sizeHintForRow(0);
    QVERIFY2(combo.view()->viewport()->height() >= 8 * rowHeight,
             qPrintable(QStringLiteral("%1 < 8 × %2").arg(combo.view()->viewport()->height()).arg(rowHeight)));
    // A point in the eighth row of the list must be "R8", so the drop-down read rows beyond the
    // one it held.
    QCOMPARE(combo.view()->indexAt(QPoint(1, 7 * rowHeight + 1)).data().toString(), QStringLiteral("R8"));
    combo.hidePopup();
}

// A product found by its barcode and not read by the list is painted from its
// text; emptied, the box must not go on showing it.
void TestDataBound::lookupEmptiedIsPaintedEmpty()
{
    GeneratedRows rows(500);
    rows.open();
    QWidget window;
    LookupCombo combo(&window);
    combo.setListSource(&rows, QStringLiteral("ID"), QStringLiteral("ID"));
    // The finder accepts any text, returning it as the key with "ACHADO " before it as the text
    // shown.
    combo.setFinder([](const QString &text) { return std::optional<LookupCombo::Found>({text, QStringLiteral("ACHADO ") + text}); });
    window.resize(combo.sizeHint() + QSize(20, 20));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo.setValue(QStringLiteral("R450"));
    // R450 lies past the rows read, so no list index is current; the box shows the finder's text.
    QCOMPARE(combo.currentIndex(), -1);  // not read
    QVERIFY(screenShowsCurrent(&combo));
    const QImage shown = combo.grab().toImage();
    combo.clearValue();
    // Emptying must change what is painted, not only the value.
    QVERIFY(combo.grab().toImage() != shown);
    QVERIFY(screenShowsCurrent(&combo));
}

void TestDataBound::gridFetchesAsItScrolls()
{
    TestDatabase tdb;
    QStringList rows;
    for (int i = 1; i <= 600; ++i)
        rows << QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (%1, 'K%1')").arg(i);
    // 600 rows with codes 1 to 600, more than the grid reads in its first batch.
    tdb.execute(rows);
    Query q(&tdb.db(), &tdb.tr());
    q.setSql(QStringLiteral("select * from KIT order by KIT_CODIGO"));
    DataGrid grid;
    grid.resize(400, 300);
    grid.setDataSet(&q);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The query opens only after the grid is on screen, so what it reads first depends on the
    // visible rows.
    q.open();
    QTRY_VERIFY(grid.model()->rowCount() > 1);
    QVERIFY(grid.model()->rowCount() < 600);
    // Scrolling to the bottom makes the grid read further rows.
    grid.scrollToBottom();
    QTRY_VERIFY(grid.model()->rowCount() > 200);
    // Choosing grid row 150 moves the query to its row 150, whose code is 151 because codes start
    // at 1 and rows at 0.
    grid.setCurrentIndex(grid.model()->index(150, 1));
    QCOMPARE(q.currentRow(), 150);
    QCOMPARE(q.value(QStringLiteral("KIT_CODIGO")).toInt(), 151);
    // Moving the query to its last row makes the grid read all 600 rows and follow to row 599.
    q.last();
    QCOMPARE(grid.model()->rowCount(), 600);
    QCOMPARE(grid.currentIndex().row(), 599);
}

// The first paint after a list opens comes as soon as the rows of the screen
// are read, not after a batch of rows nobody sees yet.
void TestDataBound::gridPaintsItsFirstScreenWithThatScreenOnly()
{
    // Event filter that keeps the model's row count at the first paint of the viewport with rows
    // in it, and lets every event through.
    struct FirstPaint : QObject
    {
        QAbstractItemModel *model = nullptr;
        int rows = -1;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // rows < 0 keeps only the first such paint; paints before any row arrives are skipped.
            if (event->type() == QEvent::Paint && rows < 0 && model->rowCount() > 0)
                rows = model->rowCount();
            return false;
        }
    };
    TestDatabase tdb;
    QStringList rows;
    for (int i = 1; i <= 600; ++i)
        rows << QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (%1, 'K%1')").arg(i);
    tdb.execute(rows);
    Query q(&tdb.db(), &tdb.tr());
    q.setSql(QStringLiteral("select * from KIT order by KIT_CODIGO"));
    DataGrid grid;
    grid.resize(400, 300);
    grid.setDataSet(&q);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    FirstPaint watcher;
    watcher.model = grid.model();
    grid.viewport()->installEventFilter(&watcher);
    q.open();
    QTRY_VERIFY(watcher.rows > 0);
    // The column headings that come with the first rows may take a row's height
    // off the screen after it was measured.
    const int screen = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1;
    QVERIFY2(watcher.rows >= screen && watcher.rows <= screen + 1, qPrintable(QString::number(watcher.rows)));
    // Every row of the screen is there to be painted.
    QVERIFY(grid.rowAt(grid.viewport()->height() - 1) < watcher.rows);
}

void TestDataBound::gridFormatsAndIndicator()
{
    MemoryTable t;
    // Settings are given by field name before fill() adds the field, and they hold once it is
    // added.
    t.fieldSettings(QStringLiteral("VALOR")).displayFormat = QStringLiteral(",0.00");
    t.fieldSettings(QStringLiteral("VALOR")).displayLabel = QStringLiteral("Valor");
    fill(t);
    DataGrid grid;
    // Each column is field, heading and width; VALOR's empty heading is taken from the field's
    // displayLabel.
    grid.setDataSet(&t, {{QStringLiteral("NOME"), QStringLiteral("Nome"), 120}, {QStringLiteral("VALOR"), QString(), 0}});
    QAbstractItemModel *m = grid.model();
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Nome"));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Valor"));
    QCOMPARE(grid.columnWidth(0), 120);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("1.234,50"));
    // Row 3's null VALOR shows as empty text, not "0,00".
    QCOMPARE(m->index(2, 1).data().toString(), QString());
    QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    // The current row's vertical heading shows a mark while browsing; in edit state it shows "I".
    QCOMPARE(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("\u25B6"));
    t.edit();
    QCOMPARE(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("I"));
    t.cancel();
    // The appended row becomes a fifth grid row marked "*", and row 0 loses its mark.
    t.append();
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(m->headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("*"));
    QCOMPARE(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    // Cancelling the append takes the new row out of the grid again.
    t.cancel();
    QCOMPARE(m->rowCount(), 4);
}

void TestDataBound::gridMaskedColumnsHoldWholeValues_data()
{
    QTest::addColumn<QFont>("font");
    // Several font families and sizes, so no width can be right by chance for a single one.
    QTest::newRow("Tahoma 8") << QFont(QStringLiteral("Tahoma"), 8);
    QTest::newRow("Arial 8") << QFont(QStringLiteral("Arial"), 8);
    QTest::newRow("Arial 12 bold") << QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    QTest::newRow("Courier New 10") << QFont(QStringLiteral("Courier New"), 10);
}

// Widths given for another font never cut a telephone or a date: the grid's own
// measure of what each cell shows fits in its column, in any font.
void TestDataBound::gridMaskedColumnsHoldWholeValues()
{
    QFETCH(QFont, font);
    MemoryTable t;
    // Masks are set by field name before the fields exist.
    t.fieldSettings(QStringLiteral("FONE")).editMask = QStringLiteral("!\\(99\\)9999-9999;0;_");
    t.fieldSettings(QStringLiteral("CEL")).editMask = QStringLiteral("!\\(99\\)99999-9999;0;_");
    t.fieldSettings(QStringLiteral("DIA")).editMask = QStringLiteral("!99/99/9999;1;_");
    t.addField(QStringLiteral("NOME"), FieldType::String, 40);
    t.addField(QStringLiteral("FONE"), FieldType::String, 12);
    t.addField(QStringLiteral("CEL"), FieldType::String, 12);
    t.addField(QStringLiteral("DIA"), FieldType::String, 10);
    t.open();
    const QList<QStringList> rows{{"UM", "1134567890", "11949651234", "31/12/2026"},
                                  {"DOIS", "8888888888", "00000000000", "08/08/2088"}};
    for (const QStringList &r : rows) {
        t.append();
        t.setValue(QStringLiteral("NOME"), r[0]);
        t.setValue(QStringLiteral("FONE"), r[1]);
        t.setValue(QStringLiteral("CEL"), r[2]);
        t.setValue(QStringLiteral("DIA"), r[3]);
        t.post();
    }
    DataGrid grid;
    grid.setFont(font);
    grid.resize(700, 200);
    // The given widths 40, 76 and 0 are too small for masked values; NOME, with no mask, keeps its
    // 30.
    grid.setDataSet(&t, {{QStringLiteral("NOME"), QStringLiteral("Nome"), 30},
                         {QStringLiteral("FONE"), QStringLiteral("Telefone"), 40},
                         {QStringLiteral("CEL"), QStringLiteral("Celular"), 76},
                         {QStringLiteral("DIA"), QStringLiteral("Dia"), 0}});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // CEL is stored as digits only and shown through its mask.
    QCOMPARE(grid.model()->index(0, 2).data().toString(), QStringLiteral("(11)94965-1234"));
    QCOMPARE(grid.columnWidth(0), 30);  // a column without a mask keeps the width it was given
    // Reached through QAbstractItemView, where sizeHintForColumn is public.
    const QAbstractItemView &view = grid;  // the view's measure of the cells it shows
    for (int c = 1; c <= 3; ++c)
        QVERIFY2(grid.columnWidth(c) >= view.sizeHintForColumn(c),
                 qPrintable(QStringLiteral("column %1: %2 < %3").arg(c).arg(grid.columnWidth(c)).arg(view.sizeHintForColumn(c))));
    // The same after the font changes under a grid already filled.
    QFont bigger = font;
    // Six points larger after the grid is filled, so the masked columns must widen again.
    bigger.setPointSize(font.pointSize() + 6);
    grid.setFont(bigger);
    for (int c = 1; c <= 3; ++c)
        QVERIFY2(grid.columnWidth(c) >= view.sizeHintForColumn(c), qPrintable(QString::number(c)));
}

void TestDataBound::numericBox_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<double>("maximum");  // 0: the box's own
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // Typed text is read in the box's own form: a comma is the decimal separator, and points
    // before it group thousands.
    QTest::newRow("money") << ",0.00" << false << 1e6 << "1234,5" << 1234.5 << "1.234,50";
    QTest::newRow("money with thousands") << ",0.00" << false << 1e6 << "1.234,56" << 1234.56 << "1.234,56";
    // A lone point with digits after it counts as a decimal separator, so "12.5" gives 12.5.
    QTest::newRow("money, decimal point") << ",0.00" << false << 1e6 << "12.5" << 12.5 << "12,50";
    QTest::newRow("whole numbers") << "" << true << 1000.0 << "12" << 12.0 << "12";
    // With whole numbers a point groups thousands: "1.234" is 1234.
    QTest::newRow("quantity with thousands") << ",0" << true << 1e6 << "1.234" << 1234.0 << "1.234";
    QTest::newRow("above the maximum: the maximum") << "" << true << 1000.0 << "2000" << 1000.0 << "1000";
    // setRange(1, maximum) makes 1 the minimum, so "-5" ends as 1.
    QTest::newRow("below the minimum: the minimum") << ",0.00" << false << 1e6 << "-5" << 1.0 << "1,00";
    // A maximum of 0 keeps the box's own range, which stops whole numbers at 2147483647.
    QTest::newRow("quantity beyond an integer column") << "" << true << 0.0 << "99999999999" << 2147483647.0 << "2147483647";
    QTest::newRow("money beyond the largest") << ",0.00" << false << 0.0 << QString(20, QLatin1Char('9')) << 999999999999.99
                                              << "999.999.999.999,99";
}

void TestDataBound::numericBox()
{
    QFETCH(QString, format);
    QFETCH(bool, whole);
    QFETCH(double, maximum);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    NumericBox box;
    // The minimum is always 1 when a maximum is given.
    if (maximum > 0)
        box.setRange(1, maximum);
    box.setWholeNumbers(whole);
    box.setDisplayFormat(format);
    box.selectAll();
    QTest::keyClicks(&box, typed);
    // The typed text is read at once, then Tab and clearFocus leave the box, so value and text are
    // the ones after leaving.
    box.interpretText();
    QTest::keyClick(&box, Qt::Key_Tab);
    box.clearFocus();
    QCOMPARE(box.value(), value);
    QCOMPARE(box.text(), shown);
}

void TestDataBound::textRules_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("inserted");  // as typed or pasted at the cursor
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");
    // In a full field the typed letter is dropped and the cursor stays.
    QTest::newRow("typed into a full field: what was typed goes") << 5 << false << "ABCDE" << 2 << "X" << "ABCDE" << 2;
    // Pasted text is upper-cased and cut at the limit: "cdefgh" adds only "CDE".
    QTest::newRow("pasted past the limit: the rest goes") << 5 << false << "AB" << 2 << "cdefgh" << "ABCDE" << 5;
    // "ß" upper-cases to two letters; with one place free only the first "S" fits.
    QTest::newRow("a letter that grows in upper case") << 3 << false << "AB" << 2 << QStringLiteral("ß") << "ABS" << 3;
    // Letter and accent are two code units; with one place free both are dropped rather than
    // split.
    QTest::newRow("an accent stays with its letter") << 3 << false << "AB" << 2 << QStringLiteral("e\u0301") << "AB" << 2;
    // The emoji counts as one character but takes two UTF-16 units, so the cursor goes from 2 to
    // 4.
    QTest::newRow("an emoji is one character") << 3 << false << "AB" << 2 << QStringLiteral("\U0001F48E") << QStringLiteral("AB\U0001F48E") << 4;
    // A limit of 0 sets no limit here; tab, carriage return and line feed each become a space.
    QTest::newRow("tab and line break in the middle") << 0 << false << "AB" << 1 << "\t\r\n" << "A   B" << 4;
    QTest::newRow("escape and delete dropped") << 0 << false << "AB" << 1 << "\x1B\x7F" << "AB" << 1;
    // Characters outside printable ASCII, like "ó", are dropped; the rest is upper-cased, leaving
    // "CDIGO ~1" and the cursor at 8.
    QTest::newRow("barcode: printable ASCII") << 13 << true << "" << 0 << QStringLiteral("código ~1") << "CDIGO ~1" << 8;
}

void TestDataBound::textRules()
{
    QFETCH(int, limit);
    QFETCH(bool, ascii);
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, inserted);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);
    UpperCaseLineEdit edit;
    edit.setCharacterLimit(limit);
    edit.setPrintableAsciiOnly(ascii);
    edit.setText(start);
    edit.setCursorPosition(cursor);
    edit.insert(inserted);  // the way typing and pasting go in
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.cursorPosition(), cursorAfter);
}

QTEST_MAIN(TestDataBound)
#include "tst_databound.moc"
