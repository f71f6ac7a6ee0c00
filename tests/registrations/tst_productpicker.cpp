/*
 * Drives a ProductPicker inside a small dialog under Qt Test, against a test database seeded with
 * four products. It checks what each window preset (purchases, supply, settlement, labels) does
 * when a barcode is scanned, typed, left empty or unknown, and when a row is chosen in the list.
 * init builds the database and a MessageRecorder before every test function, and cleanup tears the
 * fixtures down again. Each test opens its window through open(), which waits until the dialog is
 * active so that focus changes reach the picker. leaveCode and dropDown imitate a user, messages
 * shown are read back from m_messages, and one test reaches a separate server database through a
 * Relay.
 */
#include "LookupCombo.h"
#include "MessageRecorder.h"
#include "ModalCloser.h"
#include "Paths.h"
#include "PictureBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "Relay.h"
#include "TestDatabase.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QBuffer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A small window as the movement and label windows will hold the picker:
// the picker, then a quantity field to move on to.
class PickerWindow : public QDialog
{
public:
    // The picker is laid out first, then the quantity field it hands to installEnterKey, then the
    // button. abrirProdutos is called last, once every child exists.
    PickerWindow(Database *db, Transaction *tr, const ProductPicker::Options &options)
    {
        auto *layout = new QVBoxLayout(this);
        picker = new ProductPicker(db, tr, options, this);
        layout->addWidget(picker);
        quantity = new QLineEdit(this);
        quantity->setObjectName(QStringLiteral("CEQtde"));
        layout->addWidget(quantity);
        picker->installEnterKey(quantity);
        confirm = new QPushButton(QStringLiteral("Confirmar"), this);
        confirm->setObjectName(QStringLiteral("BBConfPro"));
        layout->addWidget(confirm);
        // As listReadWhenUsed checks, QProdutos is left unread after this call until the list is
        // first dropped down or keyed in.
        picker->abrirProdutos();
    }
    ProductPicker *picker;
    QLineEdit *quantity;
    QPushButton *confirm;
};

// Encodes a 16 by 16 image of one colour as BMP bytes, giving init a real picture to store in
// PRO_FOTO so that photoShown can tell a product with a photo from one without.
QByteArray bitmap(QColor color)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // save writes through the QBuffer straight into bytes, so no file is involved.
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace

class TestProductPicker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsOfTheTable_data();
    void rowsOfTheTable();
    void scanningPicks_data();
    void scanningPicks();
    void unknownBarcodeHasNoProduct_data();
    void unknownBarcodeHasNoProduct();
    void sameBarcodeRunsNoHandler();
    void choosingInTheList();
    void productWithoutBarcodeCannotBePicked();
    void emptyCodeField_data();
    void emptyCodeField();
    void enterConfirmsOnce_data();
    void enterConfirmsOnce();
    void clearingRunsNoHandler();
    void clickAfterAnUnknownBarcode_data();
    void clickAfterAnUnknownBarcode();
    void labelWindowCopiesBarcodeOnLeavingList();
    void lateBarcodeFoundWithoutWalkingTheList_data();
    void lateBarcodeFoundWithoutWalkingTheList();
    void knownBarcodeAfterAFailedConnection();
    // Takes the one-row-per-preset table of scanningPicks, since this test needs nothing else.
    void listReadWhenUsed_data() { scanningPicks_data(); }
    void listReadWhenUsed();

private:
    // The first overload uses the local test database; the second takes any connection and
    // transaction, as the relay test needs.
    std::unique_ptr<PickerWindow> open(const ProductPicker::Options &options);
    std::unique_ptr<PickerWindow> open(Database *db, Transaction *tr, const ProductPicker::Options &options);
    void leaveCode(const QString &text);
    // The list dropped down and closed up again, as a user looking at it.
    void dropDown()
    {
        // Showing and hiding the popup counts as using the list, which is what makes QProdutos be
        // read.
        m_w->picker->DBLCProduto->showPopup();
        m_w->picker->DBLCProduto->hidePopup();
    }
    // Once the photo, read when the window is idle, is in.
    bool photoShown() const
    {
        // Runs the idle work queued by the last action before looking. A null Image1, as in the
        // labels window, counts as not shown.
        QCoreApplication::processEvents();
        return m_w->picker->Image1 && !m_w->picker->Image1->isEmpty();
    }
    // Any name other than the first three falls back to the labels options.
    static ProductPicker::Options preset(const QString &name);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    // These four stay null except in knownBarcodeAfterAFailedConnection.
    std::unique_ptr<TestDatabase> m_serverDb;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<Database> m_relayed;  // a desktop reaching the server through the relay
    std::unique_ptr<Transaction> m_relayedTr;
    std::unique_ptr<PickerWindow> m_w;
};

void TestProductPicker::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA, PRO_FOTO) "
                            "values (:c, :d, :b, :custo, :venda, :f)"));
    struct P { int c; const char *d; const char *b; double custo, venda; bool photo; };
    // Four rows cover what the tests need. Products 1 and 2 have a barcode and a photo, and 3 has
    // no barcode, so it cannot be picked. Product 4 has a letter barcode and no photo and is
    // scanned as lower-case abc. Settlement's expected order 2, 4, 3, 1 is the descriptions
    // sorted: ANEL, BRINCO, MEIO, ZINCO.
    const P rows[] = {{1, "ZINCO", "111", 1, 2, true}, {2, "ANEL", "222", 3, 4, true},
                      {3, "MEIO SEM CODIGO", nullptr, 5, 6, false}, {4, "BRINCO", "ABC", 7, 8, false}};
    for (const P &p : rows) {
        q.setParam(QStringLiteral("c"), p.c);
        q.setParam(QStringLiteral("d"), QString::fromUtf8(p.d));
        // An absent barcode or photo is bound as an invalid QVariant rather than an empty string
        // or empty bytes.
        q.setParam(QStringLiteral("b"), p.b ? QVariant(QString::fromUtf8(p.b)) : QVariant());
        q.setParam(QStringLiteral("custo"), p.custo);
        q.setParam(QStringLiteral("venda"), p.venda);
        q.setParam(QStringLiteral("f"), p.photo ? QVariant(bitmap(Qt::red)) : QVariant());
        q.exec();
    }
    // Committed before any window opens, so the picker's queries see the rows.
    m_db->tr().commit();
}

void TestProductPicker::cleanup()
{
    // The window goes first because it uses the database and transaction. The relayed transaction
    // goes before its Database, and the relay and server database are released after the client
    // that reached them.
    m_w.reset();
    m_relayedTr.reset();
    m_relayed.reset();
    m_relay.reset();
    m_serverDb.reset();
    m_messages.reset();
    m_db.reset();
}

ProductPicker::Options TestProductPicker::preset(const QString &name)
{
    if (name == QLatin1String("purchases"))
        return ProductPicker::Options::purchases();
    if (name == QLatin1String("supply"))
        return ProductPicker::Options::supply();
    if (name == QLatin1String("settlement"))
        return ProductPicker::Options::settlement();
    return ProductPicker::Options::labels();
}

std::unique_ptr<PickerWindow> TestProductPicker::open(const ProductPicker::Options &options)
{
    return open(&m_db->db(), &m_db->tr(), options);
}

std::unique_ptr<PickerWindow> TestProductPicker::open(Database *db, Transaction *tr, const ProductPicker::Options &options)
{
    // Waits for activation because the picker reacts to focus leaving its code field. A window
    // that never activates only warns, leaving failure to the test's own checks.
    auto w = std::make_unique<PickerWindow>(db, tr, options);
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

void TestProductPicker::leaveCode(const QString &text)
{
    // Imitates a user or scanner filling ECodigo and tabbing away. The old text is selected so
    // typing replaces it, and for empty text Delete clears it instead, since typing nothing would
    // leave it. Moving focus with TabFocusReason is what sets off the picker's lookup.
    UpperCaseLineEdit *code = m_w->picker->ECodigo;
    code->setFocus();
    code->selectAll();
    if (text.isEmpty())
        QTest::keyClick(code, Qt::Key_Delete);
    typeText(code, text);
    m_w->quantity->setFocus(Qt::TabFocusReason);
}

void TestProductPicker::rowsOfTheTable_data()
{
    // photoSize stays invalid for labels because that window has no Image1. The expected message
    // differs between labels and the other three.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<bool>("hasPhoto");
    QTest::addColumn<QSize>("photoSize");
    QTest::addColumn<QString>("unknownMessage");
    QTest::newRow("purchases") << "purchases" << QList<int>{1, 2, 3, 4} << true << QSize(189, 127) << "Nenhum produto selecionado!";
    QTest::newRow("supply") << "supply" << QList<int>{1, 2, 3, 4} << true << QSize(260, 144) << "Nenhum produto selecionado!";
    QTest::newRow("settlement") << "settlement" << QList<int>{2, 4, 3, 1} << true << QSize(260, 144) << "Nenhum produto selecionado!";
    QTest::newRow("labels") << "labels" << QList<int>{1, 2, 3, 4} << false << QSize() << "Este produto não consta nos registros!";
}

// Reads the whole list in its window's order and checks the fixed sizes of the list, photo and
// code field. Then it checks that an unknown code shows exactly one message and picks nothing.
void TestProductPicker::rowsOfTheTable()
{
    QFETCH(QString, window);
    QFETCH(QList<int>, order);
    QFETCH(bool, hasPhoto);
    QFETCH(QSize, photoSize);
    QFETCH(QString, unknownMessage);
    m_w = open(preset(window));
    dropDown();
    Query *q = m_w->picker->QProdutos;
    // All rows are fetched first, because rowCount is compared as a complete count here, while
    // lateBarcodeFoundWithoutWalkingTheList shows it can stay below the table's size.
    q->fetchAll();
    QList<int> codes;
    for (int r = 0; r < q->rowCount(); ++r)
        codes << q->value(r, q->fieldIndex(QStringLiteral("PRO_CODIGO"))).toInt();
    QCOMPARE(codes, order);
    QCOMPARE(m_w->picker->Image1 != nullptr, hasPhoto);
    if (hasPhoto)
        QCOMPARE(m_w->picker->Image1->size(), photoSize);
    QCOMPARE(m_w->picker->DBLCProduto->width(), 257);
    QCOMPARE(m_w->picker->DBLCProduto->maxVisibleItems(), 8);
    QCOMPARE(m_w->picker->ECodigo->maxLength(), 13);
    leaveCode(QStringLiteral("NADA"));
    QCOMPARE(m_messages->texts(), QStringList{unknownMessage});
    QVERIFY(!m_w->picker->product());
}

void TestProductPicker::scanningPicks_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("purchases") << "purchases";
    QTest::newRow("supply") << "supply";
    QTest::newRow("settlement") << "settlement";
    QTest::newRow("labels") << "labels";
}

void TestProductPicker::scanningPicks()
{
    QFETCH(QString, window);
    // No dropDown here: a scan must pick without the list having been read.
    m_w = open(preset(window));
    leaveCode(QStringLiteral("abc"));  // typed in lower case, matched without regard to case
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(m_w->picker->DBLCProduto->shownText(), QStringLiteral("BRINCO"));
    const auto p = m_w->picker->product();
    QVERIFY(p);
    QCOMPARE(p->codigo, 4);
    QCOMPARE(p->custo, std::optional<double>(7));
    QCOMPARE(p->valorVenda, std::optional<double>(8));
    QVERIFY(!photoShown());  // BRINCO has no photo
    leaveCode(QStringLiteral("111"));
    QCOMPARE(m_w->picker->product()->codigo, 1);
    QCOMPARE(m_w->picker->DBLCProduto->shownText(), QStringLiteral("ZINCO"));
    // The labels window has no photo area, so ZINCO's photo is shown only in the other three.
    QCOMPARE(photoShown(), window != QLatin1String("labels"));
}

void TestProductPicker::unknownBarcodeHasNoProduct_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("message");
    QTest::newRow("purchases") << "purchases" << "Nenhum produto selecionado!";
    QTest::newRow("supply") << "supply" << "Nenhum produto selecionado!";
    QTest::newRow("settlement") << "settlement" << "Nenhum produto selecionado!";
    QTest::newRow("labels") << "labels" << "Este produto não consta nos registros!";
}

void TestProductPicker::unknownBarcodeHasNoProduct()
{
    QFETCH(QString, window);
    QFETCH(QString, message);
    m_w = open(preset(window));
    // The list is read first so QProdutos has a current row to inspect at the end.
    dropDown();
    leaveCode(QStringLiteral("111"));
    QCOMPARE(m_w->picker->product()->codigo, 1);
    leaveCode(QStringLiteral("999"));
    QCOMPARE(m_messages->texts(), QStringList{message});
    // The unknown text stays in the field while the box and photo are emptied.
    QCOMPARE(m_w->picker->ECodigo->text(), QStringLiteral("999"));
    QVERIFY(m_w->picker->DBLCProduto->isEmpty());
    QCOMPARE(m_w->picker->DBLCProduto->shownText(), QString());
    QVERIFY(!photoShown());
    // The earlier product is still the list's current row, but it is not picked.
    QCOMPARE(m_w->picker->QProdutos->value(QStringLiteral("PRO_CODIGO")).toInt(), 1);
    QVERIFY(!m_w->picker->product());
}

void TestProductPicker::sameBarcodeRunsNoHandler()
{
    m_w = open(ProductPicker::Options::purchases());
    // The spy counts runs of the list's change handler. The second scan of the same barcode must
    // not add one, yet the photo cleared in between must come back without any message.
    QSignalSpy changes(m_w->picker->DBLCProduto, &LookupCombo::changed);
    leaveCode(QStringLiteral("222"));
    QCOMPARE(changes.size(), 1);
    m_w->picker->clearPhoto();
    leaveCode(QStringLiteral("222"));
    QCOMPARE(changes.size(), 1);
    QVERIFY(photoShown());  // shown again
    QVERIFY(m_messages->shown().isEmpty());
}

void TestProductPicker::choosingInTheList()
{
    m_w = open(ProductPicker::Options::purchases());
    LookupCombo *list = m_w->picker->DBLCProduto;
    list->setFocus();
    // Typing 'z' lands on ZINCO; its barcode 111 is copied into ECodigo and its photo is shown.
    typeText(list, QStringLiteral("z"));  // typing searches the descriptions
    QCOMPARE(list->currentText(), QStringLiteral("ZINCO"));
    QCOMPARE(m_w->picker->ECodigo->text(), QStringLiteral("111"));
    QVERIFY(photoShown());
    QTest::keyClick(list, Qt::Key_Down);  // the next row of the list: ANEL
    QCOMPARE(m_w->picker->ECodigo->text(), QStringLiteral("222"));
    QCOMPARE(m_w->picker->product()->codigo, 2);
    QVERIFY(m_messages->shown().isEmpty());
}

void TestProductPicker::productWithoutBarcodeCannotBePicked()
{
    m_w = open(ProductPicker::Options::purchases());
    LookupCombo *list = m_w->picker->DBLCProduto;
    list->setFocus();
    // MEIO reaches product 3, which has no barcode, so the box stays empty.
    typeText(list, QStringLiteral("MEIO"));
    QVERIFY(list->isEmpty());
    QVERIFY(m_messages->shown().isEmpty());  // nothing was selected before
    leaveCode(QStringLiteral("222"));
    list->setFocus();
    // Now that 222 is picked, the same choice shows one message and also drops the earlier pick.
    typeText(list, QStringLiteral("MEIO"));
    QVERIFY(list->isEmpty());
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Nenhum produto selecionado!")});
    QVERIFY(!m_w->picker->product());
}

void TestProductPicker::emptyCodeField_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("picked");
    QTest::addColumn<bool>("shown");
    // A product picked, its photo area emptied: is the photo shown again?
    QTest::newRow("purchases, picked: shown again") << "purchases" << true << true;
    QTest::newRow("supply, picked: shown again") << "supply" << true << true;
    QTest::newRow("settlement, picked: not looked for") << "settlement" << true << false;
    // The code field and the selection emptied, as after an item is confirmed:
    // is the last photo still there?
    QTest::newRow("purchases, emptied: the area is cleared before the check") << "purchases" << false << false;
    QTest::newRow("supply, emptied: a failed check leaves the photo") << "supply" << false << true;
    QTest::newRow("settlement, emptied: nothing looked for") << "settlement" << false << true;
}

// Leaving an empty code field selects nothing new.
void TestProductPicker::emptyCodeField()
{
    QFETCH(QString, window);
    QFETCH(bool, picked);
    QFETCH(bool, shown);
    m_w = open(preset(window));
    leaveCode(QStringLiteral("222"));
    QVERIFY(photoShown());
    // Each row first picks 222. The picked rows then empty only the field and the photo, while the
    // other rows call clear. The pick survives only in the picked rows, whatever each preset does
    // with the photo.
    if (picked) {
        m_w->picker->ECodigo->clear();
        m_w->picker->clearPhoto();
    } else {
        m_w->picker->clear();
    }
    leaveCode(QString());
    QCOMPARE(photoShown(), shown);
    QCOMPARE(m_w->picker->product().has_value(), picked);
    if (picked)
        QCOMPARE(m_w->picker->product()->codigo, 2);
    QVERIFY(m_messages->shown().isEmpty());
}

void TestProductPicker::enterConfirmsOnce_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("confirmations");
    // Only supply and settlement confirm on Enter; purchases and labels expect no
    // confirmRequested.
    QTest::newRow("purchases wait for the button") << "purchases" << 0;
    QTest::newRow("supply") << "supply" << 1;
    QTest::newRow("settlement") << "settlement" << 1;
    QTest::newRow("labels") << "labels" << 0;
}

void TestProductPicker::enterConfirmsOnce()
{
    QFETCH(QString, window);
    QFETCH(int, confirmations);
    // Enter in ECodigo must move focus to the list, pick 222, emit confirmRequested at most once
    // and leave isAuto false.
    m_w = open(preset(window));
    QSignalSpy confirmed(m_w->picker, &ProductPicker::confirmRequested);
    UpperCaseLineEdit *code = m_w->picker->ECodigo;
    code->setFocus();
    typeText(code, QStringLiteral("222"));
    QTest::keyClick(code, Qt::Key_Return);  // a barcode reader ends with Enter
    QCOMPARE(QApplication::focusWidget(), m_w->picker->DBLCProduto);
    QCOMPARE(m_w->picker->product()->codigo, 2);
    QCOMPARE(confirmed.size(), confirmations);
    QVERIFY(!m_w->picker->isAuto());
    // Leaving the list shows the photo again, but the item is not confirmed twice.
    m_w->quantity->setFocus(Qt::TabFocusReason);
    // Repeats by hand the lookup that leaving the list runs, and the count must not grow.
    m_w->picker->buscarproduto();
    QCOMPARE(confirmed.size(), confirmations);
}

void TestProductPicker::clearingRunsNoHandler()
{
    m_w = open(ProductPicker::Options::purchases());
    leaveCode(QStringLiteral("222"));
    // Created after the pick, so only the effects of clear are counted.
    QSignalSpy changes(m_w->picker->DBLCProduto, &LookupCombo::changed);
    m_w->picker->clear();
    QCOMPARE(changes.size(), 0);
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(m_w->picker->ECodigo->text(), QString());
    QVERIFY(!m_w->picker->product());
}

void TestProductPicker::clickAfterAnUnknownBarcode_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("clicks");
    // Unknown: one message box appears and is closed, and the button never emits clicked. Known:
    // no box appears, and the click goes through once.
    QTest::newRow("unknown: the message is answered, the click dropped") << "999" << 1 << 0;
    QTest::newRow("known: the click goes through") << "222" << 0 << 1;
}

// Clicking the confirm button straight from the code field.
void TestProductPicker::clickAfterAnUnknownBarcode()
{
    QFETCH(QString, barcode);
    QFETCH(int, messages);
    QFETCH(int, clicks);
    m_w = open(ProductPicker::Options::purchases());
    QSignalSpy clicked(m_w->confirm, &QPushButton::clicked);
    m_w->picker->ECodigo->setFocus();
    typeText(m_w->picker->ECodigo, barcode);
    m_messages.reset();  // the real message boxes, each with its own modal loop
    ModalCloser closer;
    // The click takes focus from ECodigo, so the lookup runs before the button can fire.
    QTest::mouseClick(m_w->confirm, Qt::LeftButton);
    QCOMPARE(closer.count, messages);
    QCOMPARE(clicked.size(), clicks);
    // Either way the button must end up released, not stuck down.
    QVERIFY(!m_w->confirm->isDown());
}

void TestProductPicker::labelWindowCopiesBarcodeOnLeavingList()
{
    m_w = open(ProductPicker::Options::labels());
    LookupCombo *list = m_w->picker->DBLCProduto;
    list->setFocus();
    // 'B' lands on BRINCO, whose barcode ABC is copied into ECodigo.
    typeText(list, QStringLiteral("B"));
    QCOMPARE(m_w->picker->ECodigo->text(), QStringLiteral("ABC"));
    m_w->picker->ECodigo->clear();
    // In the labels window, leaving with ECodigo cleared copies the barcode of the chosen row back
    // in.
    m_w->quantity->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_w->picker->ECodigo->text(), QStringLiteral("ABC"));
}

void TestProductPicker::lateBarcodeFoundWithoutWalkingTheList_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("typed");
    // Z0999 is the last generated barcode (code 1099). LOWER must match the barcode stored as
    // 'lower'.
    QTest::newRow("purchases") << "purchases" << "Z0999";
    QTest::newRow("settlement") << "settlement" << "Z0999";
    QTest::newRow("stored in lower case") << "supply" << "LOWER";
}

// A scanned barcode is found by the index: the list is not fetched up to it,
// yet the box shows the product and the window gets it with its photo.
void TestProductPicker::lateBarcodeFoundWithoutWalkingTheList()
{
    QFETCH(QString, window);
    QFETCH(QString, typed);
    QStringList inserts;
    // Row i gets code 100 + i, description 'ZZ PECA ' plus the code, and barcode Z plus i padded
    // to four digits. For i = 999 that gives 1099, 'ZZ PECA 1099' and Z0999. By code and by
    // description they come after the four seeded rows.
    for (int i = 0; i < 1000; ++i)
        inserts << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) "
                                  "values (%1, 'ZZ PECA %1', 'Z%2', %1)").arg(100 + i).arg(i, 4, 10, QLatin1Char('0'));
    inserts << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) "
                              "values (2000, 'ZZZ MINUSCULO', 'lower', 5)");
    m_db->execute(inserts);
    m_w = open(preset(window));
    leaveCode(typed);
    QVERIFY(m_messages->shown().isEmpty());
    const auto p = m_w->picker->product();
    QVERIFY(p);
    const bool lower = typed == QLatin1String("LOWER");
    QCOMPARE(p->codigo, lower ? 2000 : 1099);
    QCOMPARE(p->valorVenda, std::optional<double>(lower ? 5 : 1099));
    QCOMPARE(m_w->picker->DBLCProduto->shownText(), lower ? QStringLiteral("ZZZ MINUSCULO") : QStringLiteral("ZZ PECA 1099"));
    // The field is rewritten with the stored barcode, so LOWER comes back in lower case.
    QCOMPARE(m_w->picker->ECodigo->text(), lower ? QStringLiteral("lower") : typed);
    // Fewer than 1000 fetched rows shows the match did not come from fetching down the list.
    QVERIFY(m_w->picker->QProdutos->rowCount() < 1000);
    // The same product chosen again from the code field runs no handler.
    QSignalSpy changes(m_w->picker->DBLCProduto, &LookupCombo::changed);
    leaveCode(typed);
    QCOMPARE(changes.size(), 0);
}

// A connection that failed never makes a known barcode look unknown: the
// list closed by the end of a transaction opens again for the lookup; a
// server that does not answer is said to be so; and a confirmation looks the
// barcode up again once it answers.
void TestProductPicker::knownBarcodeAfterAFailedConnection()
{
    m_w = open(ProductPicker::Options::purchases());
    // Ending the transaction closes QProdutos. The lookup must still find 222, with no message, as
    // the check below shows.
    m_db->tr().commit();  // a window whose connection was lost could not open its lists again
    QVERIFY(!m_w->picker->QProdutos->isActive());
    leaveCode(QStringLiteral("222"));
    QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
    QCOMPARE(m_w->picker->product()->codigo, 2);

    // The rest needs a server port from the environment. Unset or non-numeric values give zero and
    // skip it.
    const quint16 server = quint16(qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT"));
    if (!server)
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    m_w.reset();
    // A database of the server's own: this process never opens its file itself.
    qputenv("LUMAREL_TEST_VIA_SERVER", "1");
    m_serverDb = std::make_unique<TestDatabase>();
    qunsetenv("LUMAREL_TEST_VIA_SERVER");
    m_serverDb->execute(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (1, 'ZINCO', '111')"));
    m_relay = std::make_unique<Relay>(server, false);
    m_relayed = std::make_unique<Database>();
    // The relayed Database reaches the server database's file through the relay's local port. Its
    // one-second timeout is the figure the expected message names.
    m_relayed->setConnectionString(QStringLiteral("127.0.0.1/%1:%2").arg(m_relay->port()).arg(m_serverDb->file()));
    m_relayed->setCredentials(TestDatabase::user(), TestDatabase::password());
    m_relayed->setTimeout(1);
    m_relayedTr = std::make_unique<Transaction>(m_relayed.get());
    m_w = open(m_relayed.get(), m_relayedTr.get(), ProductPicker::Options::purchases());
    // With the relay frozen the server does not answer. Leaving 111 must give exactly one Error
    // message about the timeout rather than the unknown-product message.
    m_relay->freeze(true);
    leaveCode(QStringLiteral("111"));
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("não respondeu em 1 segundos")), qPrintable(m_messages->lastText()));
    m_relay->freeze(false);
    m_messages->clear();
    // Once the relay answers again, productForCode looks up the text left in ECodigo and finds
    // product 1 without any message.
    const std::optional<ProductPicker::Product> picked = m_w->picker->productForCode();
    QVERIFY(picked);
    QCOMPARE(picked->codigo, 1);
    QVERIFY(m_messages->shown().isEmpty());
}

// The list of products is read when the user drops it down or keys in it,
// not when the window opens or a barcode is scanned; made current again (as
// after a save), it is read anew when next used, with what other desktops
// stored meanwhile.
void TestProductPicker::listReadWhenUsed()
{
    QFETCH(QString, window);
    m_w = open(preset(window));
    Query *list = m_w->picker->QProdutos;
    // Neither opening the window nor scanning 222 reads the list.
    QVERIFY(!list->isActive());
    leaveCode(QStringLiteral("222"));
    QCOMPARE(m_w->picker->product()->codigo, 2);
    QVERIFY(!list->isActive());

    // Keys that reach no row leave it unread: Alt on the way to a shortcut, Delete.
    m_w->picker->DBLCProduto->setFocus();
    QTest::keyClick(m_w->picker->DBLCProduto, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(m_w->picker->DBLCProduto, Qt::Key_Delete);
    QVERIFY(!list->isActive());
    // Down reaches a row, so the list is read here and holds the four seeded products.
    QTest::keyClick(m_w->picker->DBLCProduto, Qt::Key_Down);
    QVERIFY(list->isActive());
    list->fetchAll();
    QCOMPARE(list->rowCount(), 4);

    // Inserted through another connection: a list already read does not show it, but after
    // abrirProdutos closes the list, the next drop-down reads all five rows.
    m_db->executeFromOtherConnection({QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (5, 'COLAR', '555')")});
    dropDown();
    list->fetchAll();
    QCOMPARE(list->rowCount(), 4);  // read already: as it was
    m_w->picker->abrirProdutos();
    QVERIFY(!list->isActive());
    dropDown();
    list->fetchAll();
    QCOMPARE(list->rowCount(), 5);
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot, with init
// before and cleanup after each test function.
QTEST_MAIN(TestProductPicker)
#include "tst_productpicker.moc"
