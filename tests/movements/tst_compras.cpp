/*
 * Drives the purchase window (TFUntCompra) through its own buttons, keys and fields against a
 * database that init() fills with two suppliers, four products and two purchases, then checks what
 * the window shows and what a second connection reads back. Every test opens the window with
 * open(), acts through click() and pick(), and judges the result through header(), listed(),
 * storedItems() and stored(). The window and this test share one database object and its
 * transaction, so cleanup() destroys the window before the database. Several tests write from the
 * other connection between two steps to stand for another desktop changing the same rows
 * meanwhile.
 */
#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "DateBox.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "TFUntCompra.h"
#include "TestDatabase.h"
#include "PickerReady.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using Items = QList<QVariantList>;  // PRO_CODIGO, COP_QTDE, COP_VLUNIT

// The purchase window driven as a user would, on a real database.
class TestCompras : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test function, so each one starts with these rows: purchase 1
    // holds 3 × 12.5 + 4 × 4 = 53.5, and purchase 2 holds 2 × 2.25 = 4.5.
    void init();
    // The window is reset first because open() handed it pointers to the database and its
    // transaction; destroying the database first would leave those pointers dangling while the
    // window is torn down.
    void cleanup();

    // Each test function below is a private slot, which QtTest runs in the order declared; a
    // function with a _data partner runs once per row that partner adds.
    void opensOnNewestWithItems();
    void newPurchaseCodes_data();
    void newPurchaseCodes();
    void itemTotalsFollowTheList();
    void repeatedProductRefused_data();
    void repeatedProductRefused();
    void confirmWithoutProductAddsNothing_data();
    void confirmWithoutProductAddsNothing();
    void quantityBox_data();
    void quantityBox();
    void changeRemovesLoadedItem();
    void saveCommitsAndShowsSaved();
    void purchaseWithoutSupplier();
    void cancelLeavesNoTrace();
    void deletePurchase_data();
    void deletePurchase();
    void failedSaveKeepsTheEntry();
    void listLockedDuringEntry();
    void codeTakenByAnotherDesktop();
    void anotherDesktopsChangeStands_data();
    void anotherDesktopsChangeStands();
    void deleteOfAPurchaseChangedMeanwhile();
    void productDeletedMeanwhile();
    void impossibleDateRefused();
    void fiveHundredItems();
    void enterMovesAndEscapeKeepsOpen();
    void keysAloneAcrossASave();

private:
    // Creates the window on the shared database and transaction and waits until it is the active
    // window, so key clicks and focus checks that follow reach it.
    void open();
    // Fails when the named button is missing or disabled, instead of letting a click on a disabled
    // button pass without effect.
    void click(const char *name);
    // The quantity defaults to 1, the value the quantity box returns to after each confirmed item.
    void pick(const QString &barcode, int quantity = 1);
    // Rows come back ordered by product code, so an expected Items list must be written in that
    // order, whatever order the items were picked in.
    Items storedItems(int purchase) const;
    // Runs on the second connection, so it reads the database as another desktop would, not the
    // window's own transaction.
    QVariant stored(const QString &sql) const { return m_db->scalarFromOtherConnection(sql); }
    // Reads the window's purchase dataset at its current row, so during an entry it returns the
    // values not yet saved.
    QVariant header(const char *field) const { return m_w->QCompra->value(QLatin1String(field)); }
    // Row order follows the in-memory item table, which is the order used by QCOMPARE against the
    // expected lists.
    QList<QVariantList> listed() const;  // the item list: description, quantity, unit, total

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    // Declared last, so it would also be destroyed first by default; cleanup() still resets all
    // three explicitly, in this same order.
    std::unique_ptr<TFUntCompra> m_w;
};

void TestCompras::init()
{
    // The database object is created before the message recorder and the inserts, and the window
    // only later in open(), so a test may add rows of its own before opening.
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
    // Product 2 has a null cost, which itemTotalsFollowTheList relies on to test the unit value
    // used when there is no cost.
    m_db->execute({QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'ALFA JOIAS')"),
                   QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (2, 'BETA BIJUTERIAS')"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (1, 'ANEL', '111', 12.5, 30)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (2, 'BRINCO SEM CUSTO', '222', null, 20)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (3, 'COLAR', '333', 4, 10)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (4, 'PULSEIRA', '444', 2.25, 9.9)"),
                   QStringLiteral("insert into COMPRAS values (1, '2026-11-01', 53.5, 1)"),
                   QStringLiteral("insert into COMPRAS_PRO values (1, 1, 3, 12.5)"),
                   QStringLiteral("insert into COMPRAS_PRO values (1, 3, 4, 4)"),
                   QStringLiteral("insert into COMPRAS values (2, '2026-11-20', 4.5, 2)"),
                   QStringLiteral("insert into COMPRAS_PRO values (2, 4, 2, 2.25)")});
}

void TestCompras::cleanup()
{
    // m_w is reset first because the window may still use the transaction while it is torn down.
    m_w.reset();
    m_messages.reset();
    m_db.reset();
}

void TestCompras::open()
{
    // The window gets the database and the transaction by pointer; both must outlive it, which
    // cleanup() ensures.
    m_w = std::make_unique<TFUntCompra>(&m_db->db(), &m_db->tr());
    m_w->show();
    // QVERIFY here returns only from this helper; a window that never becomes active shows up as
    // the recorded failure.
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

void TestCompras::click(const char *name)
{
    // Buttons are found by object name, so the names passed to click() must match the window's
    // objectName values exactly.
    auto *button = m_w->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types (or scans) a barcode, leaves the field for the quantity, types it and
// confirms the item with its button.
void TestCompras::pick(const QString &barcode, int quantity)
{
    // The code field is cleared with select-all and Delete, so a leftover code from an earlier
    // item cannot join the new barcode.
    UpperCaseLineEdit *code = m_w->picker->ECodigo;
    code->setFocus();
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Delete);
    typeText(code, barcode);
    // Focus moves with TabFocusReason, as a Tab press would, so the code field is left before the
    // quantity is typed.
    m_w->CEQtde->setFocus(Qt::TabFocusReason);
    // Selecting all first makes the typed digits replace the box's current value, 1 after each
    // item, instead of being appended to it.
    m_w->CEQtde->selectAll();
    typeText(m_w->CEQtde, QString::number(quantity));
    click("BBConfPro");
}

Items TestCompras::storedItems(int purchase) const
{
    return m_db->rowsFromOtherConnection(
        QStringLiteral("select PRO_CODIGO, COP_QTDE, COP_VLUNIT from COMPRAS_PRO where COM_CODIGO = %1 order by PRO_CODIGO").arg(purchase));
}

QList<QVariantList> TestCompras::listed() const
{
    QList<QVariantList> rows;
    // Field indexes are looked up by name on each row, so a change in the table's column order
    // does not shift the values read.
    MemoryTable *t = m_w->RMDComItens;
    for (int r = 0; r < t->rowCount(); ++r) {
        rows << QVariantList{t->value(r, t->fieldIndex(QStringLiteral("PRO_DESCRICAO"))),
                             t->value(r, t->fieldIndex(QStringLiteral("COP_QTDE"))),
                             t->value(r, t->fieldIndex(QStringLiteral("COP_VLUNIT"))),
                             t->value(r, t->fieldIndex(QStringLiteral("total")))};
    }
    return rows;
}

void TestCompras::opensOnNewestWithItems()
{
    open();
    // The window opens on the newest purchase, code 2, and in browse mode, with every entry field
    // and item button disabled.
    QCOMPARE(m_w->PTitulo->text(), QStringLiteral("Compras"));
    // The window is expected at exactly 770 × 658.
    QCOMPARE(m_w->size(), QSize(770, 658));
    QCOMPARE(header("COM_CODIGO").toInt(), 2);
    QCOMPARE(listed(), (QList<QVariantList>{{"PULSEIRA", 2, 2.25, 4.5}}));
    QCOMPARE(m_w->DBLCFor->shownText(), QStringLiteral("BETA BIJUTERIAS"));
    QCOMPARE(m_w->DBData->displayText(), QStringLiteral("20/11/2026"));
    // The total is shown with a comma as decimal separator and two decimals, so 4.5 reads "4,50".
    QCOMPARE(m_w->DBETotal->text(), QStringLiteral("4,50"));
    for (QWidget *w : QList<QWidget *>{m_w->DBLCFor, m_w->DBData, m_w->picker->ECodigo, m_w->CEQtde, m_w->BBConfPro, m_w->BBExcluiPro})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(m_w->BBNovo->isEnabled() && m_w->BBAltera->isEnabled() && m_w->BBExclui->isEnabled());
    QVERIFY(!m_w->bbSalva->isEnabled() && !m_w->bbCancela->isEnabled());
    QVERIFY(m_w->GridCom->isEnabled());
    // Moving through the list shows each purchase's items, the supplier by name.
    QCOMPARE(m_w->GridCom->dataModel()->data(m_w->GridCom->dataModel()->index(1, 3), Qt::DisplayRole).toString(),
             QStringLiteral("ALFA JOIAS"));
    // A click on row 1 of the grid moves the purchase dataset to purchase 1, which reloads the
    // item list: 3 × 12.5 = 37.5 and 4 × 4 = 16.
    QTest::mouseClick(m_w->GridCom->viewport(), Qt::LeftButton, {},
                      m_w->GridCom->visualRect(m_w->GridCom->dataModel()->index(1, 0)).center());
    QCOMPARE(header("COM_CODIGO").toInt(), 1);
    QCOMPARE(listed(), (QList<QVariantList>{{"ANEL", 3, 12.5, 37.5}, {"COLAR", 4, 4.0, 16.0}}));
    // shown() lists every message the window raised; browsing must raise none.
    QVERIFY(m_messages->shown().isEmpty());
}

void TestCompras::newPurchaseCodes_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("code");
    // With no purchases the first code is 1; otherwise the code follows the highest, 2 + 1 = 3.
    QTest::newRow("no purchases") << true << 1;
    QTest::newRow("after the highest") << false << 3;
}

void TestCompras::newPurchaseCodes()
{
    QFETCH(bool, empty);
    QFETCH(int, code);
    if (empty)
        m_db->execute({QStringLiteral("delete from COMPRAS_PRO"), QStringLiteral("delete from COMPRAS")});
    open();
    click("BBNovo");
    QCOMPARE(header("COM_CODIGO").toInt(), code);
    // A new purchase is dated today at midnight, with no time part.
    QCOMPARE(header("COM_DATA").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QCOMPARE(header("COM_VALOR").toDouble(), 0.0);
    QVERIFY(listed().isEmpty());
    // After "&Novo", focus starts on the supplier box, the first field of the entry order.
    QCOMPARE(QApplication::focusWidget(), m_w->DBLCFor);
    QVERIFY(!m_w->BBNovo->isEnabled() && m_w->bbSalva->isEnabled() && m_w->bbCancela->isEnabled());
    // The total field stays disabled in entry, so the total comes only from the items.
    QVERIFY(m_w->picker->ECodigo->isEnabled() && !m_w->DBETotal->isEnabled());
}

void TestCompras::itemTotalsFollowTheList()
{
    open();
    click("BBNovo");
    pick(QStringLiteral("111"), 3);
    // ANEL costs 12.5, so 3 units give 37.5, and the purchase total follows at once.
    QCOMPARE(listed(), (QList<QVariantList>{{"ANEL", 3, 12.5, 37.5}}));
    QCOMPARE(header("COM_VALOR").toDouble(), 37.5);
    QCOMPARE(m_w->DBETotal->text(), QStringLiteral("37,50"));
    // After each item the code field, quantity and product box start afresh.
    QCOMPARE(m_w->picker->ECodigo->text(), QString());
    QCOMPARE(m_w->CEQtde->value(), 1.0);
    QVERIFY(!m_w->picker->product());
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);

    // BRINCO SEM CUSTO adds 2 × 1 = 2, so the total becomes 37.5 + 2 = 39.5.
    pick(QStringLiteral("222"), 2);  // no cost: the unit value is 1
    QCOMPARE(listed().last(), (QVariantList{"BRINCO SEM CUSTO", 2, 1.0, 2.0}));
    QCOMPARE(header("COM_VALOR").toDouble(), 39.5);

    // Removing by the code typed, then the row selected with the code empty.
    typeText(m_w->picker->ECodigo, QStringLiteral("111"));
    // With a code in the field, "BBExcluiPro" removes the listed item of that product and clears
    // the field; the total drops from 39.5 to 2.
    click("BBExcluiPro");
    QCOMPARE(listed(), (QList<QVariantList>{{"BRINCO SEM CUSTO", 2, 1.0, 2.0}}));
    QCOMPARE(header("COM_VALOR").toDouble(), 2.0);
    QCOMPARE(m_w->picker->ECodigo->text(), QString());
    // With the field empty, the same button removes the item at the current row of the list, here
    // the last one left.
    m_w->picker->ECodigo->clear();
    click("BBExcluiPro");
    QVERIFY(listed().isEmpty());
    QCOMPARE(header("COM_VALOR").toDouble(), 0.0);
    QVERIFY(m_messages->shown().isEmpty());
}

void TestCompras::repeatedProductRefused_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("added in this entry") << false;
    QTest::newRow("loaded with the purchase") << true;
}

void TestCompras::repeatedProductRefused()
{
    QFETCH(bool, change);
    open();
    if (change) {
        // Purchase 1 already holds product 1, whose barcode is 111, so the repeat comes from the
        // loaded items rather than from this entry.
        m_w->QCompra->locate(QStringLiteral("COM_CODIGO"), 1);
        click("BBAltera");
    } else {
        click("BBNovo");
        pick(QStringLiteral("111"));
    }
    const QList<QVariantList> before = listed();
    const double value = header("COM_VALOR").toDouble();
    // A different quantity, 5, is used so that a refused repeat cannot be confused with an
    // accepted one.
    pick(QStringLiteral("111"), 5);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Este produto já foi selecionado!")});
    QCOMPARE(listed(), before);
    QCOMPARE(header("COM_VALOR").toDouble(), value);
    // After the refusal the picker holds no product, ready for the next barcode.
    QVERIFY(!m_w->picker->product());
}

void TestCompras::confirmWithoutProductAddsNothing_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QStringList>("messages");
    // An empty code raises no message; an unknown barcode raises one. In both rows nothing is
    // added.
    QTest::newRow("empty code") << QString() << QStringList();
    QTest::newRow("no such barcode") << "999" << QStringList{QStringLiteral("Nenhum produto selecionado!")};
}

void TestCompras::confirmWithoutProductAddsNothing()
{
    QFETCH(QString, barcode);
    QFETCH(QStringList, messages);
    open();
    click("BBNovo");
    pick(QStringLiteral("333"));
    // The recorder is cleared so only the messages of the second pick are compared.
    m_messages->clear();
    pick(barcode, 2);
    QCOMPARE(m_messages->texts(), messages);
    QCOMPARE(listed().size(), 1);
    // COLAR alone gives 1 × 4 = 4, which must stand after the failed confirm.
    QCOMPARE(header("COM_VALOR").toDouble(), 4.0);
    // The quantity box returns to 1 even though no item was added.
    QCOMPARE(m_w->CEQtde->value(), 1.0);
}

void TestCompras::quantityBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QStringList>("messages");
    // PULSEIRA costs 2.25, so 1500 units give 3375; the expected total is computed from the row's
    // quantity.
    QTest::newRow("two") << "2" << 2 << QStringList();
    QTest::newRow("thousands") << "1500" << 1500 << QStringList();
    // Zero is raised to 1; letters are not typed into the box, so it stays empty and the item
    // takes 1 as well.
    QTest::newRow("zero becomes the least") << "0" << 1 << QStringList();
    QTest::newRow("letters are not taken") << "abc" << 1 << QStringList();
    // A number past 999.999 is refused with a message, and the box keeps what it had before; after
    // the Delete below, the item again takes 1.
    QTest::newRow("beyond the largest: refused, the box as it was")
        << "99999999999" << 1 << QStringList{QStringLiteral("O valor digitado é grande demais para o campo Qtde: o maior aceito é 999.999.")};
}

void TestCompras::quantityBox()
{
    QFETCH(QString, typed);
    QFETCH(int, quantity);
    QFETCH(QStringList, messages);
    open();
    click("BBNovo");
    typeText(m_w->picker->ECodigo, QStringLiteral("444"));
    m_w->CEQtde->setFocus(Qt::TabFocusReason);
    m_w->CEQtde->selectAll();
    // Unlike pick(), the box is emptied with Delete before typing, so rows such as letters start
    // from an empty box.
    QTest::keyClick(m_w->CEQtde, Qt::Key_Delete);
    typeText(m_w->CEQtde, typed);
    click("BBConfPro");
    QCOMPARE(m_messages->texts(), messages);
    QCOMPARE(listed(), (QList<QVariantList>{{"PULSEIRA", quantity, 2.25, quantity * 2.25}}));
}

void TestCompras::changeRemovesLoadedItem()
{
    open();
    // locate moves the purchase dataset to purchase 1 before "BBAltera", so the change is made on
    // that purchase.
    m_w->QCompra->locate(QStringLiteral("COM_CODIGO"), 1);
    click("BBAltera");
    // In change mode focus starts on the code field, not on the supplier as for a new purchase.
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
    // Moving the item table to COLAR makes it the current row, which the button removes since the
    // code field is empty.
    m_w->RMDComItens->locate(QStringLiteral("PRO_DESCRICAO"), QStringLiteral("COLAR"));
    click("BBExcluiPro");
    pick(QStringLiteral("444"), 10);
    // 53.5 − 4 × 4 + 10 × 2.25 = 53.5 − 16 + 22.5 = 60.
    QCOMPARE(header("COM_VALOR").toDouble(), 53.5 - 16 + 22.5);
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    // COLAR, product 3, is gone from the stored items, and PULSEIRA, product 4, is added with
    // quantity 10.
    QCOMPARE(storedItems(1), (Items{{1, 3, 12.5}, {4, 10, 2.25}}));
    QCOMPARE(stored(QStringLiteral("select COM_VALOR from COMPRAS where COM_CODIGO = 1")).toDouble(), 60.0);
    QCOMPARE(header("COM_CODIGO").toInt(), 1);  // the list stands on the purchase saved
    QCOMPARE(listed().size(), 2);
}

void TestCompras::saveCommitsAndShowsSaved()
{
    open();
    click("BBNovo");
    // setValue on the supplier box sets the purchase's supplier code to 1, as choosing ALFA JOIAS
    // would.
    m_w->DBLCFor->setValue(QStringLiteral("1"));
    pick(QStringLiteral("111"), 2);
    pick(QStringLiteral("444"), 4);
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    // The products picked by their barcodes: their list was never read, nor after the save.
    QVERIFY(!m_w->picker->QProdutos->isActive());
    // Committed: another desktop sees it at once, header and items.
    QCOMPARE(m_db->rowsFromOtherConnection(QStringLiteral("select COM_CODIGO, COM_VALOR, FOR_CODIGO, COM_DATA from COMPRAS where COM_CODIGO = 3")),
             (QList<QVariantList>{{3, 34.0, 1, QDateTime(QDate::currentDate(), QTime(0, 0))}}));
    // 2 × 12.5 + 4 × 2.25 = 25 + 9 = 34, the COM_VALOR read above.
    QCOMPARE(storedItems(3), (Items{{1, 2, 12.5}, {4, 4, 2.25}}));
    // Browsing again, on the purchase saved, its items as the database holds them.
    QVERIFY(m_w->BBNovo->isEnabled() && !m_w->bbSalva->isEnabled());
    QVERIFY(!m_w->picker->ECodigo->isEnabled() && m_w->GridCom->isEnabled());
    // After the save the dataset stands on purchase 3, and its items are read again from the
    // database.
    QCOMPARE(header("COM_CODIGO").toInt(), 3);
    QCOMPARE(listed(), (QList<QVariantList>{{"ANEL", 2, 12.5, 25.0}, {"PULSEIRA", 4, 2.25, 9.0}}));
}

void TestCompras::purchaseWithoutSupplier()
{
    open();
    click("BBNovo");
    pick(QStringLiteral("333"));
    click("bbSalva");
    // With no supplier chosen, FOR_CODIGO is stored as null.
    QCOMPARE(m_db->rowsFromOtherConnection(QStringLiteral("select FOR_CODIGO from COMPRAS where COM_CODIGO = 3")),
             (QList<QVariantList>{{QVariant()}}));
    DataSetModel *model = m_w->GridCom->dataModel();
    // The grid column for the supplier's name shows empty text for a purchase with no supplier.
    QCOMPARE(model->data(model->index(m_w->QCompra->currentRow(), 3), Qt::DisplayRole).toString(), QString());
}

void TestCompras::cancelLeavesNoTrace()
{
    open();
    click("BBNovo");
    pick(QStringLiteral("111"));
    click("bbCancela");
    // Cancel goes back to purchase 2 and its one item.
    QCOMPARE(header("COM_CODIGO").toInt(), 2);
    QCOMPARE(listed(), (QList<QVariantList>{{"PULSEIRA", 2, 2.25, 4.5}}));
    // Committing the shared transaction would make any row the cancelled entry had left pending
    // visible to the other connection; the counts must still be the 2 purchases and 3 items from
    // init().
    m_db->tr().commit();  // nothing pending either
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS")).toInt(), 2);
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS_PRO")).toInt(), 3);
}

void TestCompras::deletePurchase_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("answered no") << false;
}

void TestCompras::deletePurchase()
{
    QFETCH(bool, yes);
    open();
    // The recorder answers the next question with yes or no instead of waiting for a user.
    m_messages->answerNext(yes);
    click("BBExclui");
    QCOMPARE(m_messages->shown().size(), 1);
    // The confirmation is a question, and it is the only message in either case.
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Question);
    QCOMPARE(m_messages->shown().first().text, QStringLiteral("Confirma Exclusão da compra?"));
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS where COM_CODIGO = 2")).toInt(), yes ? 0 : 1);
    QCOMPARE(storedItems(2).size(), yes ? 0 : 1);
    // After a confirmed delete the window stands on purchase 1, whose two items are listed.
    QCOMPARE(header("COM_CODIGO").toInt(), yes ? 1 : 2);
    QCOMPARE(listed().size(), yes ? 2 : 1);
}

void TestCompras::failedSaveKeepsTheEntry()
{
    // The third item's insert fails while the table FALHA has a row.
    m_db->execute({QStringLiteral("create table FALHA (X integer)"),
                   QStringLiteral("create exception E_FALHA 'Falha provocada no terceiro item'")});
    // The trigger refuses an insert while purchase 3 already has two items, so only the third item
    // fails: 111 and 333 go in, 444 raises E_FALHA.
    m_db->execute({QStringLiteral("insert into FALHA values (1)"),
                   QStringLiteral("create trigger T_FALHA for COMPRAS_PRO before insert as begin "
                                  "if (exists(select 1 from FALHA) and (select count(*) from COMPRAS_PRO where COM_CODIGO = new.COM_CODIGO) >= 2) "
                                  "then exception E_FALHA; end")});
    open();
    click("BBNovo");
    m_w->DBLCFor->setValue(QStringLiteral("2"));
    pick(QStringLiteral("111"));
    pick(QStringLiteral("333"), 2);
    pick(QStringLiteral("444"), 4);
    const QList<QVariantList> entered = listed();
    click("bbSalva");
    // Only one message is shown, and it carries the exception's text.
    QCOMPARE(m_messages->shown().size(), 1);
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("Falha provocada no terceiro item")), qPrintable(m_messages->lastText()));
    // Neither the header nor the two items already inserted remain after the failure.
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS where COM_CODIGO = 3")).toInt(), 0);
    QVERIFY(storedItems(3).isEmpty());
    // The entry is as the user left it, ready to be saved again.
    QVERIFY(m_w->bbSalva->isEnabled() && !m_w->BBNovo->isEnabled() && m_w->picker->ECodigo->isEnabled());
    // The dataset stays in Insert with code 3 and supplier 2, so a second save can write the same
    // entry.
    QCOMPARE(m_w->QCompra->state(), DataSet::State::Insert);
    QCOMPARE(header("COM_CODIGO").toInt(), 3);
    QCOMPARE(header("FOR_CODIGO").toInt(), 2);
    // 12.5 + 2 × 4 + 4 × 2.25 = 12.5 + 8 + 9 = 29.5.
    QCOMPARE(header("COM_VALOR").toDouble(), 12.5 + 8 + 9);
    QCOMPARE(m_w->DBLCFor->shownText(), QStringLiteral("BETA BIJUTERIAS"));
    QCOMPARE(listed(), entered);

    // The row is deleted from the other connection, so the trigger no longer fires for the next
    // save.
    m_db->executeFromOtherConnection({QStringLiteral("delete from FALHA")});
    m_messages->clear();
    pick(QStringLiteral("222"));  // the picker works again after the rollback
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    // Nothing half written was left behind for a later commit to store.
    m_w.reset();
    // Only the four items of the second save may remain once the shared transaction is committed,
    // and purchase 3 is stored once.
    m_db->tr().commit();
    QCOMPARE(storedItems(3), (Items{{1, 1, 12.5}, {2, 1, 1.0}, {3, 2, 4.0}, {4, 4, 2.25}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS")).toInt(), 3);
}

void TestCompras::listLockedDuringEntry()
{
    open();
    click("BBAltera");
    // The grid is disabled during a change and during a new entry, so the current purchase cannot
    // be moved away from mid-entry.
    QVERIFY(!m_w->GridCom->isEnabled());
    click("bbCancela");
    QVERIFY(m_w->GridCom->isEnabled());
    click("BBNovo");
    QVERIFY(!m_w->GridCom->isEnabled());
    click("bbCancela");
    QCOMPARE(header("COM_CODIGO").toInt(), 2);
    QCOMPARE(listed().size(), 1);
}

void TestCompras::codeTakenByAnotherDesktop()
{
    open();
    click("BBNovo");
    // The window proposes code 3 when the entry begins, and the other desktop then takes that same
    // code.
    QCOMPARE(header("COM_CODIGO").toInt(), 3);
    m_db->executeFromOtherConnection({QStringLiteral("insert into COMPRAS values (3, '2026-12-01', 0, 1)")});
    pick(QStringLiteral("111"), 2);
    click("bbSalva");
    // The save stores the purchase under the next free code, 4, and says so in one message.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("O código 3 foi usado em outro computador enquanto esta compra era "
                                                            "digitada. A compra foi gravada com o código 4.")});
    QCOMPARE(storedItems(4), (Items{{1, 2, 12.5}}));
    // Purchase 3 stays as the other desktop wrote it, with value 0.
    QCOMPARE(stored(QStringLiteral("select COM_VALOR from COMPRAS where COM_CODIGO = 3")).toDouble(), 0.0);
    QCOMPARE(header("COM_CODIGO").toInt(), 4);
}

void TestCompras::anotherDesktopsChangeStands_data()
{
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<QString>("message");
    // shown is also the case switch: 1 for the changed row, 2 for the removed one.
    QTest::addColumn<int>("shown");  // the purchase current afterwards
    QTest::newRow("changed") << QStringList{QStringLiteral("update COMPRAS set COM_VALOR = 99 where COM_CODIGO = 1")}
                             << "O registro foi alterado por outro usuário depois de lido." << 1;
    QTest::newRow("removed") << QStringList{QStringLiteral("delete from COMPRAS_PRO where COM_CODIGO = 1"),
                                            QStringLiteral("delete from COMPRAS where COM_CODIGO = 1")}
                             << "O registro foi excluído por outro usuário depois de lido." << 2;
}

// Two desktops change one purchase: the second save is told, and writes over nothing.
void TestCompras::anotherDesktopsChangeStands()
{
    QFETCH(QStringList, meanwhile);
    QFETCH(QString, message);
    QFETCH(int, shown);
    open();
    m_w->QCompra->locate(QStringLiteral("COM_CODIGO"), 1);
    click("BBAltera");
    // With the code field empty, removing the first row of the item table takes out ANEL.
    m_w->RMDComItens->first();
    click("BBExcluiPro");
    pick(QStringLiteral("444"), 10);
    // The other desktop writes between the edit and the save, after the window has read purchase
    // 1.
    m_db->executeFromOtherConnection(meanwhile);
    click("bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{message});
    // When the purchase was changed, its items stay as init() stored them; when it was removed,
    // none remain.
    const Items before = shown == 1 ? Items{{1, 3, 12.5}, {3, 4, 4.0}} : Items{};
    QCOMPARE(storedItems(1), before);
    // The other desktop's value 99 is kept when the purchase was changed; a removed purchase
    // leaves no row.
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS where COM_CODIGO = 1 and COM_VALOR = 99")).toInt(), shown == 1 ? 1 : 0);
    // Browsing again, on the purchase as the other desktop left it.
    QVERIFY(m_w->BBNovo->isEnabled() && !m_w->bbSalva->isEnabled() && m_w->GridCom->isEnabled());
    // After a refused save the window browses again, on purchase 1 read afresh, or on purchase 2
    // when purchase 1 is gone.
    QCOMPARE(header("COM_CODIGO").toInt(), shown);
    if (shown == 1) {
        QCOMPARE(header("COM_VALOR").toDouble(), 99.0);
        QCOMPARE(listed().size(), 2);
    }
}

void TestCompras::deleteOfAPurchaseChangedMeanwhile()
{
    open();
    // The other desktop changes purchase 2's supplier after the window read it, so the window's
    // delete finds the row changed.
    m_db->executeFromOtherConnection({QStringLiteral("update COMPRAS set FOR_CODIGO = 1 where COM_CODIGO = 2")});
    m_messages->answerNext(true);
    click("BBExclui");
    QCOMPARE(m_messages->texts(), (QStringList{QStringLiteral("Confirma Exclusão da compra?"),
                                               QStringLiteral("O registro foi alterado por outro usuário depois de lido.")}));
    // The delete had already removed the items; the refusal rolls that back, so item 4 × 2 × 2.25
    // is still stored.
    QCOMPARE(storedItems(2), (Items{{4, 2, 2.25}}));  // its items were put back with the rollback
    // The header now shows the supplier as the other desktop left it, 1.
    QCOMPARE(header("FOR_CODIGO").toInt(), 1);
}

void TestCompras::productDeletedMeanwhile()
{
    // Product 5 is inserted without a sale value, after init(), so it exists only in this test.
    m_db->execute(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO) values (5, 'TIARA', '555', 3)"));
    open();
    click("BBNovo");
    pick(QStringLiteral("555"));
    // The product is deleted after it was picked but before the save, so the item insert meets the
    // foreign key FK_COMPRAS_PRO_PRODUTOS.
    m_db->executeFromOtherConnection({QStringLiteral("delete from PRODUTOS where PRO_CODIGO = 5")});
    click("bbSalva");
    QCOMPARE(m_messages->shown().size(), 1);
    // Said in Portuguese first; the engine's own words follow for the support.
    QVERIFY2(m_messages->lastText().startsWith(QStringLiteral("Não foi possível gravar porque o cadastro do produto de código 5 não "
                                                              "existe mais; ele pode ter sido excluído em outro computador.\n\n"
                                                              "Mensagem do Firebird:\n")),
             qPrintable(m_messages->lastText()));
    // The foreign key's name must appear within the engine's own text, after the explanation.
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("FK_COMPRAS_PRO_PRODUTOS")), qPrintable(m_messages->lastText()));
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS")).toInt(), 2);
    // Nothing is stored, and the entry stays in Insert with its one item.
    QCOMPARE(m_w->QCompra->state(), DataSet::State::Insert);
    QCOMPARE(listed().size(), 1);
}

void TestCompras::impossibleDateRefused()
{
    open();
    click("BBNovo");
    pick(QStringLiteral("111"));
    m_w->DBData->setFocus();
    m_w->DBData->selectAll();
    // Eight digits are typed without separators, and the field shows them as 31/02/2026, a day
    // that does not exist.
    typeText(m_w->DBData, QStringLiteral("31022026"));
    // Alt+S triggers the save while focus is still in the date field.
    QTest::keyClick(m_w->DBData, Qt::Key_S, Qt::AltModifier);  // saved without leaving the date
    // QTRY_COMPARE keeps checking until the message appears or the timeout ends, because the
    // message may come after the key click returns.
    QTRY_COMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Data inválida: 31/02/2026. Informe uma data que exista, no formato dd/mm/aaaa.")});
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS")).toInt(), 2);
    QVERIFY(m_w->bbSalva->isEnabled());
    // Focus goes back to the date field so it can be corrected, and the save button stays enabled.
    QCOMPARE(QApplication::focusWidget(), m_w->DBData);
}

void TestCompras::fiveHundredItems()
{
    QStringList products;
    // Products P100 to P599 are created, each costing 0.1, so 500 items give 500 × 0.1 = 50.
    for (int i = 0; i < 500; ++i)
        products << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO) values (%1, 'PECA %1', 'P%1', 0.1)")
                        .arg(100 + i);
    m_db->execute(products);
    open();
    click("BBNovo");
    for (int i = 0; i < 500; ++i)
        pick(QStringLiteral("P%1").arg(100 + i));
    QCOMPARE(listed().size(), 500);
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS_PRO where COM_CODIGO = 3")).toInt(), 500);
    QCOMPARE(stored(QStringLiteral("select sum(COP_QTDE * COP_VLUNIT) from COMPRAS_PRO where COM_CODIGO = 3")).toDouble(), 50.0);
    // The header total is built item by item in floating point, so it is compared with 50 within
    // 1e-9.
    QVERIFY(qAbs(stored(QStringLiteral("select COM_VALOR from COMPRAS where COM_CODIGO = 3")).toDouble() - 50.0) < 1e-9);
}

void TestCompras::enterMovesAndEscapeKeepsOpen()
{
    open();
    click("BBNovo");
    // Enter moves focus along this order, from the supplier through the date, code, product and
    // quantity to the confirm button.
    const QList<QWidget *> order{m_w->DBLCFor, m_w->DBData, m_w->picker->ECodigo, m_w->picker->DBLCProduto, m_w->CEQtde, m_w->BBConfPro};
    // The loop stops one short of the end, so Enter is never pressed on "BBConfPro" and no item is
    // confirmed.
    for (int i = 0; i + 1 < order.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), order[i]);
        QTest::keyClick(order[i], Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), m_w->BBConfPro);
    QVERIFY(m_messages->shown().isEmpty());
    // Escape does not close the window or leave the entry: it stays visible and in Insert.
    QTest::keyClick(m_w.get(), Qt::Key_Escape);
    QVERIFY(m_w->isVisible());
    QCOMPARE(m_w->QCompra->state(), DataSet::State::Insert);
}

// A purchase entered from the keyboard alone, as a scanner's user does: the
// barcode, Enter to the product, Enter to the quantity, the quantity, Enter to
// the confirm button, Enter on it; saved with Alt+S, then the next purchase
// begun with Enter on "&Novo", where the save leaves the focus.
void TestCompras::keysAloneAcrossASave()
{
    open();
    const QList<QStringList> scanned{{QStringLiteral("111"), QStringLiteral("3"), QStringLiteral("444"), QStringLiteral("2")},
                                     {QStringLiteral("333"), QStringLiteral("5"), QStringLiteral("111"), QStringLiteral("1")}};
    const QList<Items> saved{{{1, 3, 12.5}, {4, 2, 2.25}}, {{1, 1, 12.5}, {3, 5, 4.0}}};
    // Alt+N is pressed once; each later purchase is begun by Enter on "&Novo" at the end of the
    // loop.
    pressKeys({QStringLiteral("<Alt+N>")});
    for (int i = 0; i < scanned.size(); ++i) {
        QCOMPARE(m_w->QCompra->state(), DataSet::State::Insert);
        QCOMPARE(QApplication::focusWidget(), m_w->DBLCFor);
        pressKeys({QStringLiteral("<Enter>"), QStringLiteral("<Enter>")});  // supplier and date as they are
        for (int item = 0; item < scanned[i].size(); item += 2) {
            // notReadyForTheNextItem returns an empty string when the picker can take the next
            // barcode, else text saying why not, which is shown on failure.
            const QString notReady = notReadyForTheNextItem(m_w->picker);
            QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
            QCOMPARE(m_w->CEQtde->value(), 1.0);
            // Barcode, Enter, Enter, quantity, Enter to the confirm button and Enter on it add one
            // item.
            pressKeys({scanned[i][item], QStringLiteral("<Enter>"), QStringLiteral("<Enter>"), scanned[i][item + 1],
                       QStringLiteral("<Enter>"), QStringLiteral("<Enter>")});
        }
        const QString notReady = notReadyForTheNextItem(m_w->picker);
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        pressKeys({QStringLiteral("<Alt+S>")});
        QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
        // Purchase 3 expects 111 × 3 and 444 × 2; purchase 4 expects 111 × 1 and 333 × 5, in
        // product code order.
        QCOMPARE(storedItems(3 + i), saved[i]);
        // The save leaves focus on "&Novo", so the Enter below begins the next purchase.
        QCOMPARE(QApplication::focusWidget(), m_w->BBNovo);
        pressKeys({QStringLiteral("<Enter>")});
    }
}

// QTEST_MAIN creates the application object and runs every private slot of TestCompras, with
// init() and cleanup() around each.
QTEST_MAIN(TestCompras)
#include "tst_compras.moc"
