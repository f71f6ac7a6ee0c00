/*
 * Drives the label window TFUntEtiqueta as a person would, on a TestDatabase that init() fills
 * from kProducts. Tests open the window with open(), fill the batch RMDItens by typing with add()
 * or directly with addLine(), then press Imprimir. They check the print table RMDImp through
 * printedCodes(), the bytes the thermal (Argox) mode writes to the port file, or the PageSet that
 * ReportRecorder catches for the sheet mode. MessageRecorder catches every message box, so tests
 * can require that none appeared. cleanup() destroys the window before the database it works on,
 * and sheetBarcodesScan runs pdftoppm and zbarimg.
 */
#include "DataGrid.h"
#include "LabelSheet.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReportOutput.h"
#include "ReportRecorder.h"
#include "PickerReady.h"
#include "TFUntEtiqueta.h"
#include "TestDatabase.h"
#include "UpperCaseLineEdit.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QImageReader>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Sheet sizes in millimetres: a label row's top is kMargin + kTitle + row × kRow, so row 1 starts
// at 6.35 + 9.26 + 12.7 = 28.31.
constexpr qreal kTolerance = 0.001;
constexpr qreal kMargin = 6.35;
constexpr qreal kTitle = 9.26;
constexpr qreal kRow = 12.7;

// The price is a QVariant so a product can have none (a null price).
struct Product
{
    int code;
    const char *description;
    const char *barcode;
    QVariant price;
};

// A, B and C for the batch tables; the rest for the printer's bytes and the sheet.
const Product kProducts[] = {
    {1, "ANEL A", "A", 10.0},
    {2, "BRINCO B", "B", 20.0},
    {3, "COLAR C", "C", 3000.0},
    {10, "ANEL PRATA", "7891234567890", 10.0},
    {11, "BRINCO FOLHEADO OURO 18KT", "B123", 20.0},
    {12, "COLAR\tLONGO\r\nPEROLA", "C77", 3000.0},
    {13, "PULSEIRA CORAÇÃO", "4444", QVariant()},
    {14, "TORNOZELEIRA", "555", 0.0},
    {15, "PINGENTE", "PINGENTE12345", 1.5},
    {16, "ARGOLA", "BRINCOARGOLA9", 2.0},  // 13 characters in code set B: 27 mm of bars
};

}  // namespace

// The label window driven as a person would, on a real database: the batch,
// the print table both ways, the printer's bytes and the sheet.
class TestEtiquetas : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAsDesigned();
    void enterMovesOn();
    void printTable_data();
    void printTable();
    void installmentValue_data();
    void installmentValue();
    void purchaseReplacesTheBatch();
    void purchaseErrorKeepsTheBatch();
    void handAdding();
    void unknownCodeAddsNothing();
    void removingLines();
    void thermalBytes();
    void thermalFailureIsShown();
    void sheetPlaces();
    void sheetOfNothingIsOneBlankPage();
    void sheetBarcodesScan();
    void batchSurvivesThePreview();
    void batchTooLarge();

private:
    // The port is where the thermal mode writes; the default empty one is enough for tests that
    // never print to it.
    void open(const QString &port = QString());
    void add(const QString &code, const QString &quantity);
    void addLine(const QString &barcode, int quantity);
    QStringList printedCodes() const;
    void printSheet();
    QPushButton *button(const char *name) const { return m_w->findChild<QPushButton *>(QLatin1String(name)); }

    // Reset in cleanup() in the reverse order of creation, the window first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<ReportRecorder> m_viewer;
    std::unique_ptr<TFUntEtiqueta> m_w;
    QTemporaryDir m_dir;
};

// One parameterised insert serves every product; the cost is fixed at 1, and the commit makes the
// products visible to the window opened afterwards.
void TestEtiquetas::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
    m_viewer = std::make_unique<ReportRecorder>();
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                            "values (:c, :d, :b, 1, :v)"));
    for (const Product &p : kProducts) {
        q.setParam(QStringLiteral("c"), p.code);
        q.setParam(QStringLiteral("d"), QString::fromUtf8(p.description));
        q.setParam(QStringLiteral("b"), QString::fromUtf8(p.barcode));
        q.setParam(QStringLiteral("v"), p.price);
        q.exec();
    }
    m_db->tr().commit();
}

// The window goes first because it holds pointers to the database and its transaction.
void TestEtiquetas::cleanup()
{
    m_w.reset();
    m_viewer.reset();
    m_messages.reset();
    m_db.reset();
}

// Waits for the window to become active, so key clicks reach it and the focus checks hold.
void TestEtiquetas::open(const QString &port)
{
    m_w = std::make_unique<TFUntEtiqueta>(&m_db->db(), &m_db->tr(), port);
    m_w->show();
    QApplication::setActiveWindow(m_w.get());
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

// Types (or scans) a code, moves on with Enter, types the quantity and clicks the confirm button.
void TestEtiquetas::add(const QString &code, const QString &quantity)
{
    // Enter in the code field looks the product up; selecting all makes the typed quantity replace
    // the default 1.
    m_w->ECodigo->setFocus();
    QTest::keyClicks(m_w->ECodigo, code);
    QTest::keyClick(m_w->ECodigo, Qt::Key_Return);
    m_w->CEQtde->setFocus();
    m_w->CEQtde->selectAll();
    QTest::keyClicks(m_w->CEQtde, quantity);
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
}

// A batch line as a purchase would bring it, without the picker.
void TestEtiquetas::addLine(const QString &barcode, int quantity)
{
    // Takes the description and price from kProducts, not from the database, and appends one line
    // for each product with that barcode; a barcode not in kProducts adds nothing.
    for (const Product &p : kProducts) {
        if (QString::fromUtf8(p.barcode) != barcode)
            continue;
        m_w->RMDItens->append();
        m_w->RMDItens->setValue(QStringLiteral("PRO_DESCRICAO"), QString::fromUtf8(p.description));
        m_w->RMDItens->setValue(QStringLiteral("PRO_CODIGOFOR"), barcode);
        m_w->RMDItens->setValue(QStringLiteral("PRO_VALORVENDA"), p.price);
        m_w->RMDItens->setValue(QStringLiteral("Pro_Qtde"), quantity);
        m_w->RMDItens->post();
    }
}

// Each row of the print table as "left|right": a barcode, "-" for a blank lead
// position (a single space and nothing else), "" for a position without a label.
QStringList TestEtiquetas::printedCodes() const
{
    // side() reads one half of a row through the column suffix "1" or "2"; a null code gives "",
    // so a missing right label shows as "A|".
    QStringList rows;
    MemoryTable *t = m_w->RMDImp;
    const auto side = [t](int row, const QString &n) {
        const QVariant description = t->value(row, t->fieldIndex(QStringLiteral("PRO_DESCRICAO") + n));
        const QVariant code = t->value(row, t->fieldIndex(QStringLiteral("PRO_CODIGOFOR") + n));
        const QVariant price = t->value(row, t->fieldIndex(QStringLiteral("PRO_VALORVENDA") + n));
        if (description.toString() == QLatin1String(" ") && code.isNull() && price.isNull())
            return QStringLiteral("-");
        return code.toString();
    };
    for (int row = 0; row < t->rowCount(); ++row)
        rows << side(row, QStringLiteral("1")) + QLatin1Char('|') + side(row, QStringLiteral("2"));
    return rows;
}

void TestEtiquetas::printSheet()
{
    // Outras is the sheet mode; its result goes to the preview that ReportRecorder catches.
    m_w->RBOutras->setChecked(true);
    QTest::mouseClick(m_w->BBImprimir, Qt::LeftButton);
}

// Checks captions, fonts, the fixed size, the starting values and focus, the column titles, the
// Tab order and the clamping of the two number boxes.
void TestEtiquetas::windowAsDesigned()
{
    open();
    QCOMPARE(m_w->objectName(), QStringLiteral("TFUntEtiqueta"));
    // The title must be whitespace only: not empty, yet blank after trimming.
    QVERIFY(!m_w->windowTitle().isEmpty());  // an empty one would show the program's name
    QCOMPARE(m_w->windowTitle().trimmed(), QString());
    QCOMPARE(m_w->minimumSize(), m_w->maximumSize());  // fixed size
    QVERIFY(!(m_w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_w->PTitulo->text(), QStringLiteral("Gerador de Etiquetas"));
    QCOMPARE(m_w->PTitulo->font().family(), QStringLiteral("Courier New"));
    QVERIFY(m_w->PTitulo->font().bold());
    const QList<QPair<const char *, const char *>> captions{{"Label6", "Qtde"}, {"Label4", "Código Compra"}, {"Label2", "Linha Inicial"}};
    for (const auto &[name, text] : captions)
        QCOMPARE(m_w->findChild<QLabel *>(QLatin1String(name))->text(), QString::fromUtf8(text));
    QCOMPARE(m_w->RBArgox->text(), QStringLiteral("Argox"));
    QCOMPARE(m_w->RBOutras->text(), QStringLiteral("Outras"));
    QVERIFY(m_w->RBArgox->isChecked());
    QCOMPARE(m_w->BBImprimir->text(), QStringLiteral("&Imprimir"));
    QCOMPARE(m_w->bbSair->text(), QStringLiteral("Sai&r"));
    for (QPushButton *b : {m_w->BBConfPro, m_w->BBExcluiPro, m_w->BBExecuta}) {
        QVERIFY(b->text().isEmpty());
        QVERIFY(!b->icon().isNull());
    }
    QCOMPARE(m_w->CEQtde->value(), 1.0);
    QCOMPARE(m_w->CEQtde->text(), QStringLiteral("1"));
    QCOMPARE(m_w->CELinha->value(), 1.0);
    QCOMPARE(m_w->ECodigo->maxLength(), 13);
    QCOMPARE(QApplication::focusWidget(), m_w->ECodigo);  // opens with the focus in the code field
    QStringList titles;
    for (int c = 0; c < m_w->GridItensKit->model()->columnCount(); ++c)
        titles << m_w->GridItensKit->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Cód. de Barra", "Descrição", "Qtde", "P. Venda"}));
    // Finds the index of the widest column; the description column (1) must be it.
    int widest = 0;
    for (int c = 1; c < titles.size(); ++c)
        widest = m_w->GridItensKit->columnWidth(c) > m_w->GridItensKit->columnWidth(widest) ? c : widest;
    QCOMPARE(widest, 1);

    // Tab order as designed; Tab stops once at the pair of radio buttons, as at any radio group.
    const QList<QWidget *> order{m_w->DBLCProduto, m_w->CEQtde, m_w->BBConfPro, m_w->BBExcluiPro, m_w->GridItensKit,
                                 m_w->BBImprimir, m_w->bbSair, m_w->RBArgox, m_w->CELinha, m_w->CECodCompra,
                                 m_w->BBExecuta, m_w->ECodigo};
    // Starts from ECodigo, where the window opens with the focus; the last Tab returns to it, so
    // the order is a full cycle.
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // Bounds: quantity at least 1, start line 1 to 20.
    for (const auto &[box, typed, value] : {std::tuple{m_w->CEQtde, "0", 1.0}, std::tuple{m_w->CELinha, "25", 20.0},
                                            std::tuple{m_w->CELinha, "0", 1.0}}) {
        // Moving the focus away is what commits the typed number, so the clamped value is read
        // only after that: 0 becomes 1, 25 becomes 20.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(typed));
        m_w->ECodigo->setFocus();
        QCOMPARE(box->value(), value);
    }
}

// Walks the Enter chain: code, product list, quantity, confirm button; only pressing the button
// adds a line.
void TestEtiquetas::enterMovesOn()
{
    open();
    // A lower-case "b" still finds BRINCO B.
    QTest::keyClicks(m_w->ECodigo, QStringLiteral("b"));
    QTest::keyClick(m_w->ECodigo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m_w->DBLCProduto);
    QCOMPARE(m_w->DBLCProduto->shownText(), QStringLiteral("BRINCO B"));
    QTest::keyClick(m_w->DBLCProduto, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), m_w->CEQtde);
    QTest::keyClick(m_w->CEQtde, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m_w->BBConfPro);
    QCOMPARE(m_w->RMDItens->rowCount(), 0);  // moving on adds nothing
    QTest::keyClick(m_w->BBConfPro, Qt::Key_Return);  // Enter presses the focused button
    QCOMPARE(m_w->RMDItens->rowCount(), 1);
    // notReadyForTheNextItem returns an empty string when the picker is ready for another item, or
    // else the reason.
    const QString notReady = notReadyForTheNextItem(m_w->picker);
    QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
    // The purchase code and the start line have no Enter of their own: no button is pressed for them.
    for (NumericBox *box : {m_w->CECodCompra, m_w->CELinha}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box);
    }
    QTest::keyClick(m_w->GridItensKit, Qt::Key_Escape);
    QVERIFY(m_w->isVisible());  // Escape does not throw the batch away
    QCOMPARE(m_w->RMDItens->rowCount(), 1);
    QVERIFY(m_messages->shown().isEmpty());
    QVERIFY(m_viewer->shown.isEmpty());
}

void TestEtiquetas::printTable_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<int>("startLine");
    QTest::addColumn<QStringList>("lines");  // "code×quantity"
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("sheet, start line 2, A × 3 and B × 2")
        << true << 2 << QStringList{"A×3", "B×2"} << QStringList{"-|-", "A|A", "A|B", "B|"};
    QTest::newRow("thermal, start line 2, A × 3 and B × 2")
        << false << 2 << QStringList{"A×3", "B×2"} << QStringList{"-|-", "A|", "A|", "A|", "B|", "B|"};
    QTest::newRow("sheet, 1 and 1 share a row") << true << 1 << QStringList{"A×1", "B×1"} << QStringList{"A|B"};
    QTest::newRow("thermal, 1 and 1 are two rows") << false << 1 << QStringList{"A×1", "B×1"} << QStringList{"A|", "B|"};
    QTest::newRow("sheet, odd count leaves the last right empty")
        << true << 1 << QStringList{"A×2", "B×1", "C×2"} << QStringList{"A|A", "B|C", "C|"};
    QTest::newRow("same product twice: two lines, five labels")
        << true << 1 << QStringList{"A×2", "A×3"} << QStringList{"A|A", "A|A", "A|"};
    QStringList blanks(19, QStringLiteral("-|-"));
    QTest::newRow("start line 20 adds 19 blank rows") << true << 20 << QStringList{"B×1"} << (QStringList(blanks) << "B|");
    QTest::newRow("start line 20, thermal") << false << 20 << QStringList{"B×1"} << (QStringList(blanks) << "B|");
    QTest::newRow("empty batch, start line 3") << true << 3 << QStringList() << QStringList{"-|-", "-|-"};
    QTest::newRow("quantity 0 and less give no label") << true << 1 << QStringList{"A×0", "B×-2", "C×1"} << QStringList{"C|"};
}

// Each "code×quantity" string is split at the × sign into a barcode and a count for addLine.
void TestEtiquetas::printTable()
{
    QFETCH(bool, sheet);
    QFETCH(int, startLine);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    open(m_dir.filePath(QStringLiteral("etiquetas.prn")));
    for (const QString &line : lines)
        addLine(line.section(QChar(0xd7), 0, 0), line.section(QChar(0xd7), 1).toInt());
    (sheet ? m_w->RBOutras : m_w->RBArgox)->setChecked(true);
    m_w->CELinha->setValue(startLine);
    QTest::mouseClick(m_w->BBImprimir, Qt::LeftButton);
    QCOMPARE(printedCodes(), rows);
    // Only the sheet mode opens a preview; the thermal one writes to the port file given to
    // open().
    QCOMPARE(m_viewer->shown.size(), sheet ? 1 : 0);
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(m_w->RMDItens->rowCount(), lines.size());  // the batch stays as it was
}

// The installment is the price over three, unrounded; a zero or missing price gives none.
void TestEtiquetas::installmentValue_data()
{
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("installment");
    QTest::newRow("10: unrounded") << QVariant(10.0) << QVariant(10.0 / 3);
    QTest::newRow("3000") << QVariant(3000.0) << QVariant(1000.0);
    QTest::newRow("0: none") << QVariant(0.0) << QVariant();
    QTest::newRow("no price: none") << QVariant() << QVariant();
}

// For each side in turn the table is emptied and one row posted with only that side's price; the
// other side's installment must stay null.
void TestEtiquetas::installmentValue()
{
    QFETCH(QVariant, price);
    QFETCH(QVariant, installment);
    open(m_dir.filePath(QStringLiteral("etiquetas.prn")));
    for (int side = 1; side <= 2; ++side) {
        m_w->RMDImp->emptyTable();
        m_w->RMDImp->append();
        m_w->RMDImp->setValue(QStringLiteral("PRO_VALORVENDA%1").arg(side), price);
        m_w->RMDImp->post();
        const QVariant value = m_w->RMDImp->value(QStringLiteral("PRO_3VEZES%1").arg(side));
        QCOMPARE(value.isNull(), installment.isNull());
        if (!installment.isNull())
            QCOMPARE(value.toDouble(), installment.toDouble());
        QVERIFY(m_w->RMDImp->value(QStringLiteral("PRO_3VEZES%1").arg(3 - side)).isNull());
    }
}

// Purchase 7 has products 1 and 3 (A twice, C once); purchase 8 has no items and 999 does not
// exist.
void TestEtiquetas::purchaseReplacesTheBatch()
{
    m_db->execute({QStringLiteral("insert into COMPRAS (COM_CODIGO, COM_VALOR) values (7, 0)"),
                   QStringLiteral("insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (7, 1, 2, 99)"),
                   QStringLiteral("insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (7, 3, 1, 99)"),
                   QStringLiteral("insert into COMPRAS (COM_CODIGO, COM_VALOR) values (8, 0)")});
    open();
    add(QStringLiteral("B"), QStringLiteral("4"));
    m_w->CECodCompra->setFocus();
    QTest::keyClicks(m_w->CECodCompra, QStringLiteral("7"));
    // Loading twice still gives two lines: the purchase replaces the batch, including the
    // hand-added B × 4, instead of adding to it.
    for (int click = 0; click < 2; ++click) {  // loaded twice: one copy
        QTest::mouseClick(m_w->BBExecuta, Qt::LeftButton);
        QCOMPARE(m_w->RMDItens->rowCount(), 2);
    }
    QMap<QString, QStringList> lines;
    for (int row = 0; row < m_w->RMDItens->rowCount(); ++row) {
        QStringList fields;
        for (const char *f : {"PRO_DESCRICAO", "Pro_Qtde", "PRO_VALORVENDA"})
            fields << m_w->RMDItens->value(row, m_w->RMDItens->fieldIndex(QLatin1String(f))).toString();
        lines.insert(m_w->RMDItens->value(row, m_w->RMDItens->fieldIndex(QStringLiteral("PRO_CODIGOFOR"))).toString(), fields);
    }
    // The product's current price, not the purchase's unit price.
    QCOMPARE(lines.value(QStringLiteral("A")), (QStringList{"ANEL A", "2", "10"}));
    QCOMPARE(lines.value(QStringLiteral("C")), (QStringList{"COLAR C", "1", "3000"}));
    QCOMPARE(m_w->GridItensKit->model()->rowCount(), 2);
    QCOMPARE(m_w->GridItensKit->model()->index(0, 3).data().toString().isEmpty(), false);

    // A purchase without items, or no purchase at all, leaves the batch empty.
    for (const QString &code : {QStringLiteral("8"), QStringLiteral("999")}) {
        m_w->CECodCompra->setFocus();
        m_w->CECodCompra->selectAll();
        QTest::keyClicks(m_w->CECodCompra, code);
        QTest::mouseClick(m_w->BBExecuta, Qt::LeftButton);
        QCOMPARE(m_w->RMDItens->rowCount(), 0);
    }
    QVERIFY(m_messages->shown().isEmpty());
}

// A database on a file that does not exist: the window opens, but loading a purchase fails with an
// error naming the file, and the batch already there stays.
void TestEtiquetas::purchaseErrorKeepsTheBatch()
{
    Database lost;
    lost.setConnectionString(m_dir.filePath(QStringLiteral("NAO-EXISTE.FDB")));
    Transaction tr(&lost);
    // Built here rather than through open(), which needs m_db; the test waits only for the window
    // to be exposed.
    m_w = std::make_unique<TFUntEtiqueta>(&lost, &tr, QString());
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QVERIFY(m_messages->shown().isEmpty());  // the product list failing to open is not told
    addLine(QStringLiteral("A"), 2);
    m_w->CECodCompra->setValue(7);
    QTest::mouseClick(m_w->BBExecuta, Qt::LeftButton);
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("NAO-EXISTE.FDB")), qPrintable(m_messages->lastText()));
    QCOMPARE(m_w->RMDItens->rowCount(), 1);
    m_w.reset();  // before the connection it works on
}

// Four hand additions make four lines even for the same product; a quantity of 0 becomes 1 and
// "1.000" is one thousand, the dot being a thousands separator.
void TestEtiquetas::handAdding()
{
    open();
    add(QStringLiteral("a"), QStringLiteral("2"));  // typed in lower case
    add(QStringLiteral("A"), QStringLiteral("3"));
    add(QStringLiteral("C"), QStringLiteral("0"));  // becomes 1
    add(QStringLiteral("B"), QStringLiteral("1.000"));
    QCOMPARE(m_w->RMDItens->rowCount(), 4);  // lines are never merged
    const QStringList expected{"ANEL A|A|2|10", "ANEL A|A|3|10", "COLAR C|C|1|3000", "BRINCO B|B|1000|20"};
    QStringList lines;
    for (int row = 0; row < m_w->RMDItens->rowCount(); ++row) {
        QStringList fields;
        for (const char *f : {"PRO_DESCRICAO", "PRO_CODIGOFOR", "Pro_Qtde", "PRO_VALORVENDA"})
            fields << m_w->RMDItens->value(row, m_w->RMDItens->fieldIndex(QLatin1String(f))).toString();
        lines << fields.join(QLatin1Char('|'));
    }
    QCOMPARE(lines, expected);
    // After each addition: focus in the code field, fields emptied, quantity back to 1.
    QCOMPARE(QApplication::focusWidget(), m_w->ECodigo);
    QCOMPARE(m_w->ECodigo->text(), QString());
    QVERIFY(m_w->DBLCProduto->isEmpty());
    QCOMPARE(m_w->CEQtde->value(), 1.0);
    // The grid shows the lines with the price as money.
    QCOMPARE(m_w->GridItensKit->model()->index(3, 2).data().toString(), QStringLiteral("1.000"));
    QCOMPARE(m_w->GridItensKit->model()->index(2, 3).data().toString(), QStringLiteral("3.000,00"));

    // Clicked straight from the code field: leaving it picks the product first.
    QTest::keyClicks(m_w->ECodigo, QStringLiteral("B"));
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
    QCOMPARE(m_w->RMDItens->rowCount(), 5);
    QCOMPARE(m_w->RMDItens->value(4, m_w->RMDItens->fieldIndex(QStringLiteral("PRO_DESCRICAO"))).toString(),
             QStringLiteral("BRINCO B"));

    // An empty code adds nothing and asks nothing.
    m_w->CEQtde->setValue(5);
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
    QCOMPARE(m_w->RMDItens->rowCount(), 5);
    QCOMPARE(m_w->CEQtde->value(), 1.0);
    QVERIFY(m_messages->shown().isEmpty());

    // Chosen in the list: the list's product goes in.
    m_w->DBLCProduto->setFocus();
    // Typing "T" in the list chooses TORNOZELEIRA, the only product starting with T, and fills the
    // code field with its code, 555.
    QTest::keyClicks(m_w->DBLCProduto, QStringLiteral("T"));
    QCOMPARE(m_w->ECodigo->text(), QStringLiteral("555"));
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
    QCOMPARE(m_w->RMDItens->value(5, m_w->RMDItens->fieldIndex(QStringLiteral("PRO_DESCRICAO"))).toString(),
             QStringLiteral("TORNOZELEIRA"));
}

// After A was chosen in the list, an unknown code gives one message and clears the field, so the
// click that follows finds no product and says nothing more.
void TestEtiquetas::unknownCodeAddsNothing()
{
    open();
    add(QStringLiteral("B"), QStringLiteral("1"));
    // Picked first, then a code no product has: the earlier product must not take its place.
    m_w->DBLCProduto->setFocus();
    QTest::keyClicks(m_w->DBLCProduto, QStringLiteral("A"));
    m_w->ECodigo->setFocus();
    m_w->ECodigo->selectAll();
    QTest::keyClicks(m_w->ECodigo, QStringLiteral("NADA"));
    QTest::keyClick(m_w->ECodigo, Qt::Key_Return);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Este produto não consta nos registros!")});
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Este produto não consta nos registros!")});  // said once
    QCOMPARE(m_w->RMDItens->rowCount(), 1);
    QCOMPARE(m_w->ECodigo->text(), QString());
    QCOMPARE(QApplication::focusWidget(), m_w->ECodigo);
}

void TestEtiquetas::removingLines()
{
    open();
    add(QStringLiteral("A"), QStringLiteral("1"));
    add(QStringLiteral("B"), QStringLiteral("1"));
    add(QStringLiteral("C"), QStringLiteral("1"));
    // Clicks the description of the middle line (B), making it the current row, which the delete
    // button removes.
    QTest::mouseClick(m_w->GridItensKit->viewport(), Qt::LeftButton, {},
                      m_w->GridItensKit->visualRect(m_w->GridItensKit->model()->index(1, 1)).center());
    QCOMPARE(m_w->RMDItens->currentRow(), 1);
    QTest::mouseClick(m_w->BBExcluiPro, Qt::LeftButton);
    QCOMPARE(m_w->RMDItens->rowCount(), 2);
    QCOMPARE(m_w->RMDItens->value(1, m_w->RMDItens->fieldIndex(QStringLiteral("PRO_CODIGOFOR"))).toString(), QStringLiteral("C"));
    QCOMPARE(QApplication::focusWidget(), m_w->ECodigo);
    QTest::mouseClick(m_w->BBExcluiPro, Qt::LeftButton);
    QTest::mouseClick(m_w->BBExcluiPro, Qt::LeftButton);
    QCOMPARE(m_w->RMDItens->rowCount(), 0);
    QVERIFY(m_messages->shown().isEmpty());
    // Deleting from an empty batch shows the data set's own error message instead of doing
    // nothing.
    QTest::mouseClick(m_w->BBExcluiPro, Qt::LeftButton);  // nothing left
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Operação não permitida: o conjunto de dados está vazio.")});
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
}

// Five lines covering a long description, control characters, accents, no price and a zero price
// are printed to a file standing for the port and compared byte for byte with lote.ppla.
void TestEtiquetas::thermalBytes()
{
    const QString port = m_dir.filePath(QStringLiteral("lp0"));
    open(port);
    add(QStringLiteral("7891234567890"), QStringLiteral("2"));  // 10,00
    add(QStringLiteral("B123"), QStringLiteral("1"));           // 25 characters, 20,00
    add(QStringLiteral("C77"), QStringLiteral("1"));            // control characters, 3000,00
    add(QStringLiteral("4444"), QStringLiteral("1"));           // no price, accents
    add(QStringLiteral("555"), QStringLiteral("1"));            // price 0
    // The start line is set to 3, yet the bytes must match the test data file: on a roll it is
    // ignored.
    m_w->CELinha->setValue(3);  // a roll has no lines: nothing for them
    QTest::mouseClick(m_w->BBImprimir, Qt::LeftButton);
    QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
    QVERIFY(m_viewer->shown.isEmpty());
    QFile expected(QFINDTESTDATA("lote.ppla"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QFile printed(port);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QCOMPARE(printed.readAll(), expected.readAll());

    // An empty batch prints the closing blank label only.
    while (m_w->RMDItens->rowCount() > 0)
        QTest::mouseClick(m_w->BBExcluiPro, Qt::LeftButton);
    QTest::mouseClick(m_w->BBImprimir, Qt::LeftButton);
    // Reopened to read what the second print wrote to the port file.
    printed.close();
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QCOMPARE(printed.readAll(), QByteArray("\x02m\r\x02L\rD11\rH10\r111100000700340 \rQ0001\rE\r\x02Q\r"));
}

// A Windows share name as the port fails on this system; the error is shown once and the batch and
// window stay.
void TestEtiquetas::thermalFailureIsShown()
{
    open(QStringLiteral("\\\\SERVIDOR\\ARGOX"));
    add(QStringLiteral("A"), QStringLiteral("1"));
    QTest::mouseClick(m_w->BBImprimir, Qt::LeftButton);
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Error);
    QVERIFY(m_messages->lastText().startsWith(QStringLiteral("\"\\\\SERVIDOR\\ARGOX\" é uma porta do Windows")));
    QCOMPARE(m_w->RMDItens->rowCount(), 1);
    QVERIFY(m_w->isVisible());
}

void TestEtiquetas::sheetPlaces()
{
    open();
    add(QStringLiteral("A"), QStringLiteral("2"));
    add(QStringLiteral("PINGENTE12345"), QStringLiteral("1"));
    m_w->CELinha->setValue(2);
    printSheet();
    QCOMPARE(m_viewer->titles, QStringList{QStringLiteral("Etiquetas")});
    const PageSet &pages = m_viewer->shown.first();
    QCOMPARE(pages.pageCount(), 1);
    QCOMPARE(pages.paperSize(), QSizeF(210, 297));
    // Row 1 is blank (its descriptions a single space); row 2 A | A; row 3 PINGENTE | (empty).
    QCOMPARE(pages.texts(0), (QStringList{" ", " ", "A", "ANEL A", "3 X", "R$ 3,33", "A", "ANEL A", "3 X", "R$ 3,33",
                                          "PINGENTE12345", "PINGENTE", "3 X", "R$ 0,50"}));
    QVector<PageItem> texts;
    for (const PageItem &item : pages.page(0)) {
        if (item.kind == PageItem::Kind::Text)
            texts << item;
    }
    const auto near = [](qreal a, qreal b) { return qAbs(a - b) < kTolerance; };
    // The first text of each label: its code; then description, mark and value.
    for (const auto &[first, left, valueLeft, row] : {std::tuple{2, 31.5, 36.0, 1}, std::tuple{6, 130.2, 134.9, 1},
                                                      std::tuple{10, 31.5, 36.0, 2}}) {
        const qreal top = kMargin + kTitle + row * kRow;
        const PageItem &code = texts[first];
        QCOMPARE(pages.font(code.font).pointSizeF(), 5.0);
        QVERIFY(near(code.rect.bottom(), top + 7.7));  // under the bars, 7.7 mm from the row's top
        const PageItem &description = texts[first + 1];
        QVERIFY(near(description.rect.left(), kMargin + left));
        QVERIFY(near(description.rect.top(), top + 0.3));
        QVERIFY(near(description.rect.width(), 26.2));  // cut at its box
        QCOMPARE(pages.font(description.font).pointSizeF(), 6.0);
        QCOMPARE(pages.font(description.font).family(), QStringLiteral("Arial"));
        const PageItem &mark = texts[first + 2];
        QVERIFY(near(mark.rect.left(), kMargin + left));
        QVERIFY(near(mark.rect.top(), top + 4.2));
        const PageItem &value = texts[first + 3];
        QVERIFY(near(value.rect.left(), kMargin + valueLeft));
        QVERIFY(near(value.rect.top(), top + 4.2));
        QVERIFY(near(value.rect.width(), 14.3));
    }
    // The bars of each barcode start at its place and keep the narrowest bar of 0.152 mm.
    qreal narrowest = 1;
    // Starts at 297, more than any x on the page, so the first bar found always replaces it.
    QList<qreal> firstBar{297, 297, 297};  // row 2 left, row 2 right, row 3 left
    qreal rowThreeEnd = 0;
    for (const PageItem &item : pages.page(0)) {
        if (item.kind != PageItem::Kind::Fill)
            continue;
        narrowest = qMin(narrowest, item.rect.width());
        // Bars below the top of row 2 belong to PINGENTE; the rest are split into left and right
        // at 100 mm from the margin.
        const bool rowThree = item.rect.top() > kMargin + kTitle + 2 * kRow - kTolerance;
        const int label = rowThree ? 2 : item.rect.left() > kMargin + 100 ? 1 : 0;
        firstBar[label] = qMin(firstBar[label], item.rect.left());
        if (rowThree)
            rowThreeEnd = qMax(rowThreeEnd, item.rect.right());
    }
    QVERIFY(near(narrowest, 0.152));
    QVERIFY(near(firstBar[0], kMargin + 4.2));
    QVERIFY(near(firstBar[1], kMargin + 102.4));
    QVERIFY(near(firstBar[2], kMargin + 4.2));
    // 13 letters and digits need more than the 24.3 mm box: every bar is drawn, short of the description.
    QVERIFY(rowThreeEnd > kMargin + 4.2 + 24.3);
    QVERIFY(rowThreeEnd < kMargin + 31.5);
}

// Printing with an empty batch still makes one page, with nothing drawn on it.
void TestEtiquetas::sheetOfNothingIsOneBlankPage()
{
    open();
    printSheet();
    QCOMPARE(m_viewer->shown.size(), 1);
    QCOMPARE(m_viewer->shown.first().pageCount(), 1);
    QCOMPARE(m_viewer->shown.first().page(0).size(), 0);
}

// Printed as a laser printer would (600 dpi), each label read on its own by a real
// decoder: zbarimg reports a code once per picture however often it appears.
// At 300 dpi the narrowest bar of 0.152 mm is 1.8 pixels, finer than zbarimg
// resolves for codes of many letters, on the same exact bars.
void TestEtiquetas::sheetBarcodesScan()
{
    open();
    QStringList codes;
    // Every product three times makes 30 labels, 15 rows on one page; codes lists the barcode each
    // label must give, in print order.
    for (const Product &p : kProducts) {
        add(QString::fromUtf8(p.barcode), QStringLiteral("3"));
        codes << QStringList(3, QString::fromUtf8(p.barcode));
    }
    printSheet();
    QCOMPARE(m_viewer->shown.size(), 1);
    QCOMPARE(m_viewer->shown.first().pageCount(), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("etiquetas.pdf"));
    QString error;
    QVERIFY2(ReportOutput::writePdf(m_viewer->shown.first(), pdf, LabelSheet::kTitle, &error), qPrintable(error));
    constexpr int kDpi = 600;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), QStringLiteral("-gray"),
                                              QStringLiteral("-singlefile"), pdf, m_dir.filePath(QStringLiteral("folha"))});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    // The limit is in megabytes.
    QImageReader::setAllocationLimit(512);  // a whole page at 600 dpi is more than the default allows
    QImageReader reader(m_dir.filePath(QStringLiteral("folha.png")));
    const QImage page = reader.read();
    QVERIFY2(!page.isNull(), qPrintable(reader.errorString()));
    QVERIFY(!page.isNull());

    // One picture per label: its barcode with the description and value beside it.
    const qreal pixels = kDpi / 25.4;
    QStringList crops;
    for (int label = 0; label < codes.size(); ++label) {
        const qreal top = kMargin + kTitle + (label / 2) * kRow;
        const qreal left = kMargin + (label % 2 ? 102.4 : 4.2);
        // The crop starts 3 mm left of and 1 mm above the label's bars and spans 53 × 12 mm,
        // enough for one label without its neighbour.
        const QRect area(int((left - 3) * pixels), int((top - 1) * pixels), int(53 * pixels), int(12 * pixels));
        crops << m_dir.filePath(QStringLiteral("etiqueta-%1.png").arg(label, 2, 10, QLatin1Char('0')));
        QVERIFY(page.copy(area).save(crops.last()));
    }
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--xml"), QStringLiteral("-q")} + crops);
    QVERIFY(scan.waitForFinished(60000));
    QStringList decoded(crops.size());
    QXmlStreamReader xml(scan.readAllStandardOutput());
    // Each result is filed under the crop named by its source element, and the data texts found
    // for one crop are joined, so a crop read twice or not read at all makes the comparison fail.
    int source = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("source"))
            source = int(crops.indexOf(xml.attributes().value(QLatin1String("href")).toString()));
        else if (xml.isStartElement() && xml.name() == QLatin1String("data") && source >= 0)
            decoded[source] += xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(decoded, codes);
}

// Printing the same batch twice gives equal texts, so the first preview changed neither the batch
// nor what the next sheet prints.
void TestEtiquetas::batchSurvivesThePreview()
{
    open();
    add(QStringLiteral("A"), QStringLiteral("1"));
    add(QStringLiteral("B"), QStringLiteral("1"));
    printSheet();
    printSheet();  // the same batch again, after the preview closed
    QCOMPARE(m_viewer->shown.size(), 2);
    QCOMPARE(m_viewer->shown[1].texts(0), m_viewer->shown[0].texts(0));
    QCOMPARE(m_w->RMDItens->rowCount(), 2);
    // Closing the preview or a message does not activate the window anew.
    m_w->hide();
    m_w->show();
    QCOMPARE(m_w->RMDItens->rowCount(), 2);
}

// One label over kMaxLabels is refused with a message giving both counts, before anything is
// written: no port file and an empty print table.
void TestEtiquetas::batchTooLarge()
{
    const QString port = m_dir.filePath(QStringLiteral("lote-grande.prn"));
    open(port);
    addLine(QStringLiteral("A"), TFUntEtiqueta::kMaxLabels);
    addLine(QStringLiteral("B"), 1);
    QTest::mouseClick(m_w->BBImprimir, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("São 100.001 etiquetas; imprima no máximo 100.000 de cada vez.")});
    QVERIFY(!QFile::exists(port));
    QCOMPARE(m_w->RMDImp->rowCount(), 0);
}

QTEST_MAIN(TestEtiquetas)
#include "tst_etiquetas.moc"
