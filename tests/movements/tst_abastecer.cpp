/*
 * Drives the kit supply window, TFUntAbastecer, through its buttons, keys and fields against a
 * TestDatabase that init() seeds afresh for every test function, and checks both what the window
 * lists and what reaches the database. Each test opens the window with open() and picks a kit
 * through its lookup. It then clicks buttons by object name and types barcodes ended by Return, as
 * a reader does. It reads back the in-memory item table with listed() or the stored rows with
 * storedItems(). Changes made by "another desktop" go through a second connection of the
 * TestDatabase. Message boxes land in the MessageRecorder, whose texts the tests compare and whose
 * next answer answerNext sets.
 */
#include "DataGrid.h"
#include "DateBox.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "TFUntAbastecer.h"
#include "TestDatabase.h"
#include "PickerReady.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QPushButton>
#include <QtTest>

using Rows = QList<QVariantList>;

// The kit supply window driven as a user would, on a real database.
class TestAbastecer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choosingAKitListsItsSupplies();
    void kitWithoutSupplies();
    void newSupplyRefused_data();
    void newSupplyRefused();
    void settledSupplyIsReadOnly_data();
    void settledSupplyIsReadOnly();
    void scanningPieceByPiece();
    void unknownBarcodeAddsNothing();
    void removingItems_data();
    void removingItems();
    void changeReplacesItems();
    void supplyWithoutItems();
    void cancelEmptiesTheItemList();
    void deleteOpenSupply();
    void failedSaveKeepsTheEntry();
    void anotherDesktopMeanwhile_data();
    void anotherDesktopMeanwhile();
    void settledMeanwhileWhileChanged();
    void enterKeys();
    void keysAloneAcrossASave();

private:
    void open();
    void click(const char *name);
    void chooseKit(int kit);
    void scan(const QString &barcode);
    Rows listed() const;  // barcode, description, quantity, price
    Rows storedItems(int supply) const;
    QVariant header(const char *field) const { return m_w->QAba->value(QLatin1String(field)); }
    QList<int> supplies() const;

    // Created in init() and destroyed in cleanup() for every test function. The window holds
    // pointers into the database object, so it must be destroyed first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TFUntAbastecer> m_w;
};

void TestAbastecer::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
    // Kit 1 has a settled supply 1 and a newer, open supply 2. Kit 2 has only the settled supply
    // 3, and kit 3 has none. Product 3 has no sale price. The last ABASTECER_PRO column is the
    // returned count, null on the open supply. The highest supply code is 3, so a new supply gets
    // 4.
    m_db->execute({QStringLiteral("insert into KIT values (1, 'MALETA ANA', 'ANA', null)"),
                   QStringLiteral("insert into KIT values (2, 'MALETA BIA', 'BIA', null)"),
                   QStringLiteral("insert into KIT values (3, 'MALETA CLEO', 'CLEO', null)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (1, 'ANEL', '111', 30)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (2, 'BRINCO', '222', 20)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (3, 'COLAR SEM PRECO', '333', null)"),
                   QStringLiteral("insert into ABASTECER values (1, '2026-10-01', '2026-10-20', 1)"),
                   QStringLiteral("insert into ABASTECER values (2, '2026-11-01', null, 1)"),
                   QStringLiteral("insert into ABASTECER values (3, '2026-11-05', '2026-11-30', 2)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 1, 5, 30, 2)"),
                   QStringLiteral("insert into ABASTECER_PRO values (2, 1, 3, 30, null)"),
                   QStringLiteral("insert into ABASTECER_PRO values (2, 2, 4, 20, null)"),
                   QStringLiteral("insert into ABASTECER_PRO values (3, 2, 2, 20, 0)")});
}

void TestAbastecer::cleanup()
{
    // The window goes before the recorder and the database, because it was built on pointers to
    // the database's connection and transaction.
    m_w.reset();
    m_messages.reset();
    m_db.reset();
}

void TestAbastecer::open()
{
    // The window works on the test database's own connection and transaction. The wait for
    // activation lets the focus checks and key clicks below reach it.
    m_w = std::make_unique<TFUntAbastecer>(&m_db->db(), &m_db->tr());
    m_w->show();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

void TestAbastecer::click(const char *name)
{
    auto *button = m_w->findChild<QPushButton *>(QLatin1String(name));
    // A missing or disabled button fails with its name as the message instead of silently clicking
    // nothing.
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestAbastecer::chooseKit(int kit)
{
    // The kit is chosen by setting the lookup's value to the kit code as text. The tests rely on
    // the window listing that kit's supplies from this alone, with no click.
    m_w->DBLCKit->setValue(QString::number(kit));
}

// A barcode reader: the code, then Enter.
void TestAbastecer::scan(const QString &barcode)
{
    UpperCaseLineEdit *code = m_w->picker->ECodigo;
    // Focus first, so the Return reaches the barcode field and is handled as the end of a scan.
    code->setFocus();
    typeText(code, barcode);
    QTest::keyClick(code, Qt::Key_Return);
}

Rows TestAbastecer::listed() const
{
    Rows rows;
    MemoryTable *t = m_w->RMDAbaItens;
    for (int r = 0; r < t->rowCount(); ++r) {
        QVariantList row;
        // Fields are read in the order of the Rows literals used by the tests, barcode first and
        // unit price last.
        for (const char *f : {"PRO_CODIGOFOR", "PRO_DESCRICAO", "ABP_QTDE", "ABP_VLUNIT"})
            row << t->value(r, t->fieldIndex(QLatin1String(f)));
        rows << row;
    }
    return rows;
}

Rows TestAbastecer::storedItems(int supply) const
{
    // Read through a second connection, as another desktop would see the table, and ordered by
    // product code so comparisons do not depend on insert order.
    return m_db->rowsFromOtherConnection(
        QStringLiteral("select PRO_CODIGO, ABP_QTDE, ABP_VLUNIT, ABP_DEVOLVIDO from ABASTECER_PRO where ABA_CODIGO = %1 order by PRO_CODIGO")
            .arg(supply));
}

QList<int> TestAbastecer::supplies() const
{
    QList<int> codes;
    Query *q = m_w->QAba;
    // The supply query is inactive until a kit is chosen, and then this yields an empty list.
    for (int r = 0; q->isActive() && r < q->rowCount(); ++r)
        codes << q->value(r, q->fieldIndex(QStringLiteral("ABA_CODIGO"))).toInt();
    return codes;
}

void TestAbastecer::choosingAKitListsItsSupplies()
{
    open();
    QCOMPARE(m_w->size(), QSize(771, 565));
    QVERIFY(!m_w->QAba->isActive());  // nothing listed before a kit is chosen
    QVERIFY(m_w->DBLCKit->isEnabled() && m_w->DBGAba->isEnabled() && !m_w->picker->ECodigo->isEnabled());
    chooseKit(1);
    // Newest first: open supply 2 comes before the older, settled supply 1. The current row starts
    // on supply 2, whose items are the ones listed.
    QCOMPARE(supplies(), (QList<int>{2, 1}));
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 3, 30.0}, {"222", "BRINCO", 4, 20.0}}));
    // Column 3 of the items grid is the unit price, shown in Brazilian currency format.
    QCOMPARE(m_w->GridItensKit->dataModel()->data(m_w->GridItensKit->dataModel()->index(0, 3), Qt::DisplayRole).toString(),
             QStringLiteral("R$ 30,00"));
    DataSetModel *supplyModel = m_w->DBGAba->dataModel();
    // Row 1, column 2 of the supplies grid is supply 1's settlement date, shown day first.
    QCOMPARE(supplyModel->data(supplyModel->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("20/10/2026"));
    // Moving the supply query to its next row reloads the item list with supply 1's single item.
    m_w->QAba->next();
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 5, 30.0}}));
    // The returned count is read from the current item row, which is supply 1's only item.
    QCOMPARE(m_w->RMDAbaItens->value(QStringLiteral("ABP_DEVOLVIDO")).toInt(), 2);
    chooseKit(2);
    QCOMPARE(supplies(), (QList<int>{3}));
    QCOMPARE(listed(), (Rows{{"222", "BRINCO", 2, 20.0}}));
    QVERIFY(m_messages->shown().isEmpty());
}

void TestAbastecer::kitWithoutSupplies()
{
    open();
    chooseKit(1);
    // Choosing kit 1 first shows that switching to a kit without supplies empties both lists
    // instead of leaving kit 1's on screen.
    chooseKit(3);
    QVERIFY(supplies().isEmpty());
    QVERIFY(listed().isEmpty());
    click("BBNovo");
    QVERIFY(m_messages->shown().isEmpty());
    // The new code is one above the highest stored code, 3, even though kit 3 has no supplies of
    // its own. The header and the cod member carry it alike.
    QCOMPARE(header("ABA_CODIGO").toInt(), 4);
    QCOMPARE(m_w->cod, 4);
    QCOMPARE(header("KIT_CODIGO").toInt(), 3);
    // The date is today at midnight, and the settlement date stays empty, as on any open supply.
    QCOMPARE(header("ABA_DATA").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QVERIFY(header("ABA_DTBAIXADO").isNull());
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
    // While editing, the kit and supply lists are disabled and the date field is enabled. Novo
    // stays off and Salva on until the entry is saved or cancelled.
    QVERIFY(!m_w->DBLCKit->isEnabled() && !m_w->DBGAba->isEnabled() && m_w->DBEData->isEnabled());
    QVERIFY(!m_w->BBNovo->isEnabled() && m_w->bbSalva->isEnabled());
}

void TestAbastecer::newSupplyRefused_data()
{
    QTest::addColumn<int>("kit");
    QTest::addColumn<bool>("olderSelected");
    QTest::addColumn<QString>("message");
    const QString open = QStringLiteral("ATENÇÃO, não pode ser feito novo abastecimento enquanto não realizar a baixo do anterior!");
    QTest::newRow("no kit chosen") << 0 << false << "Selecione uma maleta!";
    QTest::newRow("the newest supply is open") << 1 << false << open;
    // Even with kit 1's older, settled supply selected, the open newer supply still blocks a new
    // one.
    QTest::newRow("an older settled supply selected") << 1 << true << open;
}

void TestAbastecer::newSupplyRefused()
{
    QFETCH(int, kit);
    QFETCH(bool, olderSelected);
    QFETCH(QString, message);
    open();
    // A kit of 0 stands for no choice, so the lookup is left empty.
    if (kit)
        chooseKit(kit);
    if (olderSelected)
        m_w->QAba->last();
    click("BBNovo");
    QCOMPARE(m_messages->texts(), QStringList{message});
    QVERIFY(m_w->BBNovo->isEnabled() && !m_w->bbSalva->isEnabled());
    // A refusal leaves the header out of edit mode and writes nothing: the count stays at the
    // three seeded supplies.
    QVERIFY(!m_w->QAba->isEditing());
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER")).toInt(), 3);
}

void TestAbastecer::settledSupplyIsReadOnly_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("change") << "BBAltera";
    QTest::newRow("delete") << "BBExclui";
}

void TestAbastecer::settledSupplyIsReadOnly()
{
    QFETCH(QString, button);
    open();
    // Kit 2's only supply, 3, is settled, and it is the current row once the kit is chosen.
    chooseKit(2);
    click(qPrintable(button));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Não pode ser alterado Abastecimento Baixado !!!")});
    QVERIFY(!m_w->QAba->isEditing() && m_w->BBNovo->isEnabled());
    // Its single item keeps its stored quantity, price and returned count of 0.
    QCOMPARE(storedItems(3), (Rows{{2, 2, 20.0, 0}}));
}

void TestAbastecer::scanningPieceByPiece()
{
    open();
    chooseKit(3);
    click("BBNovo");
    scan(QStringLiteral("111"));
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 1, 30.0}}));
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);  // ready for the next piece
    // The field is emptied after each accepted scan, so the next code is not appended to the last
    // one.
    QCOMPARE(m_w->picker->ECodigo->text(), QString());
    scan(QStringLiteral("111"));
    // Scanning a product already listed adds one to its row rather than making a second row.
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 2, 30.0}}));
    // A quantity typed first counts for a new product; a repeat still adds one.
    m_w->CEQtde->setValue(5);
    scan(QStringLiteral("222"));
    m_w->CEQtde->setValue(7);
    scan(QStringLiteral("111"));
    scan(QStringLiteral("333"));
    // Traced: 222 is new and takes the 5. 111 is a repeat and goes from 2 to 3 despite the 7. 333
    // is new and then gets only 1, since the 7 was not kept for it, and the box ends at 1. Product
    // 3 has no sale price, so its price stays null.
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 3, 30.0}, {"222", "BRINCO", 5, 20.0}, {"333", "COLAR SEM PRECO", 1, QVariant()}}));
    QCOMPARE(m_w->CEQtde->value(), 1.0);
    // No "auto" state of the picker is left armed by scanning alone.
    QVERIFY(!m_w->picker->isAuto());
    QVERIFY(m_messages->shown().isEmpty());
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    QVERIFY(!m_w->picker->QProdutos->isActive());  // scanned and saved without reading every product
    // Quantities and prices are stored as listed, and product 3's price stays null. The returned
    // count is null on every item of an open supply.
    QCOMPARE(storedItems(4), (Rows{{1, 3, 30.0, QVariant()}, {2, 5, 20.0, QVariant()}, {3, 1, QVariant(), QVariant()}}));
    QCOMPARE(m_db->rowsFromOtherConnection(QStringLiteral("select KIT_CODIGO, ABA_DATA, ABA_DTBAIXADO from ABASTECER where ABA_CODIGO = 4")),
             (Rows{{3, QDateTime(QDate::currentDate(), QTime(0, 0)), QVariant()}}));
    // Browsing again on the supply saved.
    QVERIFY(m_w->BBNovo->isEnabled() && m_w->DBLCKit->isEnabled() && !m_w->picker->ECodigo->isEnabled());
    QCOMPARE(header("ABA_CODIGO").toInt(), 4);
    QCOMPARE(listed().size(), 3);
}

void TestAbastecer::unknownBarcodeAddsNothing()
{
    open();
    chooseKit(3);
    click("BBNovo");
    scan(QStringLiteral("111"));
    scan(QStringLiteral("999"));
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Nenhum produto selecionado!")});
    // The unknown code reported that no product was picked, and the later confirm adds nothing:
    // 111, the previous product, is not added again.
    click("BBConfPro");
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 1, 30.0}}));
}

void TestAbastecer::removingItems_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("by the barcode typed") << "111" << QStringList{"222"};
    QTest::newRow("the row selected, the code empty") << "" << QStringList{"111"};
    // A code that is not in the list removes nothing, not even the selected row.
    QTest::newRow("a barcode not in the list") << "333" << QStringList{"111", "222"};
}

void TestAbastecer::removingItems()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, left);
    open();
    chooseKit(1);
    click("BBAltera");
    // The last item row, 222, is selected in every case, so each data row shows whether the typed
    // code or the selection decides what goes.
    m_w->RMDAbaItens->last();
    typeText(m_w->picker->ECodigo, typed);
    click("BBExcluiPro");
    QStringList codes;
    for (const QVariantList &row : listed())
        codes << row.first().toString();
    QCOMPARE(codes, left);
    // The code field is emptied in every case, whatever was removed.
    QCOMPARE(m_w->picker->ECodigo->text(), QString());
}

void TestAbastecer::changeReplacesItems()
{
    open();
    chooseKit(1);
    click("BBAltera");
    // Changing works on kit 1's newest supply, the open supply 2, and the cod member follows it.
    QCOMPARE(m_w->cod, 2);
    m_w->RMDAbaItens->locate(QStringLiteral("PRO_CODIGOFOR"), QStringLiteral("222"));
    // The code is cleared so the removal takes the row located, 222, rather than a typed barcode.
    m_w->picker->ECodigo->clear();
    click("BBExcluiPro");
    scan(QStringLiteral("333"));
    scan(QStringLiteral("111"));
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    // The save replaces the stored items with the list: 222 is gone, 111 went from 3 to 4 through
    // the scan, and 333 is new with a null price.
    QCOMPARE(storedItems(2), (Rows{{1, 4, 30.0, QVariant()}, {3, 1, QVariant(), QVariant()}}));
}

void TestAbastecer::supplyWithoutItems()
{
    open();
    chooseKit(3);
    click("BBNovo");
    click("bbSalva");
    // A supply with no items is still saved as its header alone: code 4, for kit 3.
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER where ABA_CODIGO = 4 and KIT_CODIGO = 3")).toInt(), 1);
    QVERIFY(storedItems(4).isEmpty());
}

void TestAbastecer::cancelEmptiesTheItemList()
{
    open();
    chooseKit(1);
    click("BBAltera");
    scan(QStringLiteral("111"));
    // Cancel empties the item list instead of reloading it, while the header stays on supply 2.
    click("bbCancela");
    QVERIFY(listed().isEmpty());
    QCOMPARE(header("ABA_CODIGO").toInt(), 2);
    QVERIFY(m_w->BBNovo->isEnabled() && m_w->DBLCKit->isEnabled());
    // Destroying the window and committing the shared transaction makes anything the window wrote
    // readable through the other connection. The unchanged items show that the scanned 111 was
    // never saved.
    m_w.reset();
    m_db->tr().commit();
    QCOMPARE(storedItems(2), (Rows{{1, 3, 30.0, QVariant()}, {2, 4, 20.0, QVariant()}}));
}

void TestAbastecer::deleteOpenSupply()
{
    open();
    chooseKit(1);
    // The confirmation that the delete asks for is answered yes in advance.
    m_messages->answerNext(true);
    click("BBExclui");
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Confirma Exclusão do Abastecimento?")});
    // The items go together with their header, supply 2.
    QVERIFY(storedItems(2).isEmpty());
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER where ABA_CODIGO = 2")).toInt(), 0);
    // The kit is shown again with its remaining supply.
    QCOMPARE(m_w->DBLCKit->value().toInt(), 1);
    // After the delete, the kit is still chosen, and its remaining settled supply 1 is listed with
    // its item.
    QCOMPARE(supplies(), (QList<int>{1}));
    QCOMPARE(listed(), (Rows{{"111", "ANEL", 5, 30.0}}));
}

void TestAbastecer::failedSaveKeepsTheEntry()
{
    // The table and the exception are created in one batch, and the trigger that uses them is
    // created in a later one.
    m_db->execute({QStringLiteral("create table FALHA (X integer)"),
                   QStringLiteral("create exception E_FALHA 'Falha provocada no terceiro item'")});
    // While FALHA has a row, the trigger raises on any item inserted once the supply already has
    // two.
    m_db->execute({QStringLiteral("insert into FALHA values (1)"),
                   QStringLiteral("create trigger T_FALHA for ABASTECER_PRO before insert as begin "
                                  "if (exists(select 1 from FALHA) and (select count(*) from ABASTECER_PRO where ABA_CODIGO = new.ABA_CODIGO) >= 2) "
                                  "then exception E_FALHA; end")});
    open();
    chooseKit(3);
    click("BBNovo");
    // The four scans make three rows, with 111 at 2, so the trigger fires on whichever row is
    // inserted third.
    for (const char *code : {"111", "222", "333", "111"})
        scan(QLatin1String(code));
    const Rows entered = listed();
    click("bbSalva");
    QCOMPARE(m_messages->shown().size(), 1);
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("Falha provocada no terceiro item")), qPrintable(m_messages->lastText()));
    // The header insert is undone with the failed items: there are still three supplies and no
    // fourth.
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER")).toInt(), 3);
    // The window stays in insert mode with the kit and the whole entry intact, ready for another
    // save.
    QCOMPARE(m_w->QAba->state(), DataSet::State::Insert);
    QCOMPARE(header("KIT_CODIGO").toInt(), 3);
    QCOMPARE(listed(), entered);
    QVERIFY(m_w->bbSalva->isEnabled() && !m_w->DBLCKit->isEnabled());

    // Emptying FALHA through the other connection disarms the trigger for the retry.
    m_db->executeFromOtherConnection({QStringLiteral("delete from FALHA")});
    m_messages->clear();
    click("bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    m_w.reset();
    // The window is destroyed and the transaction committed before the stored rows are read
    // through the other connection.
    m_db->tr().commit();
    QCOMPARE(storedItems(4), (Rows{{1, 2, 30.0, QVariant()}, {2, 1, 20.0, QVariant()}, {3, 1, QVariant(), QVariant()}}));
    QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER")).toInt(), 4);
}

void TestAbastecer::anotherDesktopMeanwhile_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("savedAs");  // 0: refused, the entry kept
    // The other desktop takes code 4, the one this entry got at Novo, for kit 2. The save moves to
    // the next free code, 5, and tells the user.
    QTest::newRow("took the code, for another kit")
        << "insert into ABASTECER values (4, '2026-12-01', null, 2)"
        << "O código 4 foi usado em outro computador enquanto este abastecimento era digitado. O abastecimento foi gravado com o código 5."
        << 5;
    // The other desktop opens supply 9 for kit 3 itself, so kit 3 now has an open supply and the
    // save is refused with the new-supply message.
    QTest::newRow("opened a supply for this kit")
        << "insert into ABASTECER values (9, '2026-12-01', null, 3)"
        << "ATENÇÃO, não pode ser feito novo abastecimento enquanto não realizar a baixo do anterior!" << 0;
}

void TestAbastecer::anotherDesktopMeanwhile()
{
    QFETCH(QString, statement);
    QFETCH(QString, message);
    QFETCH(int, savedAs);
    open();
    chooseKit(3);
    click("BBNovo");
    scan(QStringLiteral("222"));
    // The change is made after Novo, while the entry is on screen, so it is the save that must
    // notice it.
    m_db->executeFromOtherConnection({statement});
    click("bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{message});
    if (savedAs) {
        QCOMPARE(storedItems(savedAs), (Rows{{2, 1, 20.0, QVariant()}}));
        QCOMPARE(header("ABA_CODIGO").toInt(), savedAs);
    } else {
        QCOMPARE(m_w->QAba->state(), DataSet::State::Insert);
        QCOMPARE(listed().size(), 1);
        // Kit 3 has only the other desktop's supply, because this entry was not written.
        QCOMPARE(m_db->scalarFromOtherConnection(QStringLiteral("select count(*) from ABASTECER where KIT_CODIGO = 3")).toInt(), 1);
    }
}

// A settlement on another desktop while this one changes the supply: the
// change is refused, and the settled items are never written over.
void TestAbastecer::settledMeanwhileWhileChanged()
{
    open();
    chooseKit(1);
    click("BBAltera");
    scan(QStringLiteral("333"));
    m_db->executeFromOtherConnection({QStringLiteral("update ABASTECER set ABA_DTBAIXADO = '2026-12-10' where ABA_CODIGO = 2"),
                                      QStringLiteral("update ABASTECER_PRO set ABP_DEVOLVIDO = 1 where ABA_CODIGO = 2")});
    click("bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("O registro foi alterado por outro usuário depois de lido.")});
    // The returned counts of 1 written by the other desktop stay, and the scanned 333 is not
    // added.
    QCOMPARE(storedItems(2), (Rows{{1, 3, 30.0, 1}, {2, 4, 20.0, 1}}));
    QVERIFY(m_w->BBNovo->isEnabled() && m_w->DBLCKit->isEnabled());
    QCOMPARE(header("ABA_CODIGO").toInt(), 2);
    QVERIFY(!header("ABA_DTBAIXADO").isNull());  // shown as it now stands: settled
    QCOMPARE(listed().size(), 2);
}

void TestAbastecer::enterKeys()
{
    open();
    chooseKit(3);
    click("BBNovo");
    // From the quantity, Enter goes to the confirm button, arming "auto" without confirming.
    m_w->CEQtde->setFocus();
    QTest::keyClick(m_w->CEQtde, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m_w->BBConfPro);
    QVERIFY(m_w->picker->isAuto());
    // On the button, Enter presses it: with no code, nothing is added and "auto" goes.
    QTest::keyClick(m_w->BBConfPro, Qt::Key_Return);
    QVERIFY(listed().isEmpty());
    QVERIFY(!m_w->picker->isAuto());
    m_w->DBEData->setFocus();
    QTest::keyClick(m_w->DBEData, Qt::Key_Return);  // the date only moves on
    QCOMPARE(QApplication::focusWidget(), m_w->BBExcluiPro);
    // Only Enter from the quantity arms "auto"; Enter from the date leaves it off.
    QVERIFY(!m_w->picker->isAuto());
}

// Two supplies from the keyboard alone, across a save: the kit taken with the
// arrow key, "&Novo" and "&Salva" by their letters, each piece scanned (the
// reader ends the code with Enter), or its quantity typed and confirmed with
// Enter on the button. The kit box reaches every kit after the save, though
// the list was read anew with the first kit chosen.
void TestAbastecer::keysAloneAcrossASave()
{
    // A fourth kit, so the box holds four and the drop-down check at the end counts every one of
    // them.
    m_db->execute(QStringLiteral("insert into KIT values (4, 'MALETA ALICE', 'ALICE', null)"));
    open();
    m_w->DBLCKit->setFocus(Qt::MouseFocusReason);
    const QString scan1 = QStringLiteral("<Return>");
    // The first supply takes one Down from a box with no kit yet. After the save, the box is back
    // on its first kit, and two Downs give the second supply's kit, as kits holds.
    const QList<QStringList> kitKeys{{QStringLiteral("<Down>")}, {QStringLiteral("<Down>"), QStringLiteral("<Down>")}};
    const QList<int> kits{4, 2};
    // Traced: 111 scanned twice gives 2. Then 222, Tab Tab to the quantity, 3, Enter to the button
    // and Enter to press it gives 3. The second supply has 333 with 4 entered the same way, then
    // 111 scanned once.
    const QList<QStringList> entries{
        {QStringLiteral("111"), scan1, QStringLiteral("111"), scan1, QStringLiteral("222"), QStringLiteral("<Tab>"),
         QStringLiteral("<Tab>"), QStringLiteral("3"), QStringLiteral("<Return>"), QStringLiteral("<Return>")},
        {QStringLiteral("333"), QStringLiteral("<Tab>"), QStringLiteral("<Tab>"), QStringLiteral("4"), QStringLiteral("<Return>"),
         QStringLiteral("<Return>"), QStringLiteral("111"), scan1}};
    // Sorted by product code, as storedItems reads them: products 1 and 2 with 2 and 3 pieces for
    // the first supply, products 1 and 3 with 1 and 4 for the second.
    const QList<Rows> saved{{{1, 2, 30.0, QVariant()}, {2, 3, 20.0, QVariant()}}, {{1, 1, 30.0, QVariant()}, {3, 4, QVariant(), QVariant()}}};
    for (int i = 0; i < kits.size(); ++i) {
        pressKeys(kitKeys[i]);
        QCOMPARE(m_w->DBLCKit->value().toInt(), kits[i]);
        QCOMPARE(QApplication::focusWidget(), m_w->DBLCKit);
        // Alt+N presses Novo, which puts focus on the barcode field.
        pressKeys({QStringLiteral("<Alt+N>")});
        QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
        pressKeys(entries[i]);
        // An empty string means the picker is ready for another item; otherwise it says what is
        // not ready.
        const QString notReady = notReadyForTheNextItem(m_w->picker);
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        // Every item entered is in the list before the save: a save without them
        // (seen once under a loaded machine, its cause not found) fails here, not
        // as a supply stored empty.
        QTRY_COMPARE(m_w->RMDAbaItens->rowCount(), int(saved[i].size()));
        pressKeys({QStringLiteral("<Alt+S>")});
        QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
        // The two supplies are saved as codes 4 and 5 in turn, the next free codes.
        QCOMPARE(storedItems(4 + i), saved[i]);
        // After a save, focus rests on Novo.
        QCOMPARE(QApplication::focusWidget(), m_w->BBNovo);
        m_w->DBLCKit->setFocus(Qt::MouseFocusReason);
    }
    // The drop-down shows every kit at once.
    pressKeys({QStringLiteral("<F4>")});
    QTRY_VERIFY(m_w->DBLCKit->view()->isVisible());
    QCOMPARE(m_w->DBLCKit->count(), 4);
    // The viewport fits all four rows, so no kit is hidden behind a scroll.
    QVERIFY(m_w->DBLCKit->view()->viewport()->height() >= 4 * m_w->DBLCKit->view()->sizeHintForRow(0));
    m_w->DBLCKit->hidePopup();
}

QTEST_MAIN(TestAbastecer)
#include "tst_abastecer.moc"
