/*
 * Drives the kit settlement window, TFUntBaixar, on a TestDatabase seeded afresh for each test. A
 * kit is chosen, returned pieces are scanned against its latest open supply, and the Baixar button
 * settles it. Settling marks the supply settled and stores the returned counts. It also writes a
 * sale in SAIDA, with SAIDA_PRO rows for the pieces not returned, and shows a receipt.
 * ReceiptViewer keeps each receipt and can run a check while it is on screen, MessageRecorder
 * keeps the messages, and stored rows are read through a second connection. Tests also change the
 * database from that connection mid-entry, or add failing triggers, to check what stays unchanged
 * when a settlement fails or is overtaken.
 */
#include "DataGrid.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "NumericBox.h"
#include "PictureBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReportRecorder.h"
#include "TFUntBaixar.h"
#include "TestDatabase.h"
#include "PickerReady.h"
#include "ScreenCheck.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QBuffer>
#include <QPushButton>
#include <QtTest>
#include <functional>

using Rows = QList<QVariantList>;

namespace {

// The preview, standing in for the user who looks at the receipt: keeps it and
// lets the test look at the database while it is on screen.
class ReceiptViewer : public ReportRecorder
{
public:
    // Runs after the base has recorded the receipt, at the moment the preview would be open. It is
    // empty unless a test sets it.
    std::function<void()> whileShown;
    void view(QWidget *parent, const QString &title, const PageSet &pages) override
    {
        // The base records the title and pages first, so titles and shown already hold this
        // receipt when the hook runs.
        ReportRecorder::view(parent, title, pages);
        if (whileShown)
            whileShown();
    }
};

// The window's failure and success texts, compared exactly by the tests.
const QString kErro = QStringLiteral("Erro ao realizar Baixa, tente novamente se persistir entrar em contato com SUPORTE !!!");
const QString kSucesso = QStringLiteral("Baixa realizada com Sucesso !!!");

}  // namespace

// The kit settlement window driven as a user would, on a real database.
class TestBaixar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choosingAKitShowsItsOpenSupply();
    void returnsAccumulateNeverBeyondWhatIsOut();
    void refusedReturns_data();
    void refusedReturns();
    void settlement_data();
    void settlement();
    void committedBeforeTheReceipt();
    void latestOfTwoOpenSupplies();
    void kitWithoutOpenSupply();
    void failureKeepsTheReturns();
    void settledMeanwhileByAnotherDesktop();
    void thousandItemsAddUpExactly();
    void receiptLayout();
    void enterNeverSettles();
    void keysAloneAcrossTwoSettlements();
    void kitBoxWholeAfterSettling_data();
    void kitBoxWholeAfterSettling();

private:
    void open();
    void chooseKit(int kit);
    void scan(const QString &barcode, int pieces = 1);
    void settle() { QTest::mouseClick(m_w->bbSalva, Qt::LeftButton); }
    QList<int> returned() const;
    Rows stored(const QString &sql) const { return m_db->rowsFromOtherConnection(sql); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<ReceiptViewer> m_receipts;
    std::unique_ptr<TFUntBaixar> m_w;
};

void TestBaixar::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
    m_receipts = std::make_unique<ReceiptViewer>();
    // Kit 3's supply 4 is settled, with 1 of its 2 PULSEIRA back. Product 4 is in no open supply,
    // which the refusal tests rely on.
    m_db->execute({QStringLiteral("insert into KIT values (1, 'MALETA ANA', 'ANA', null)"),
                   QStringLiteral("insert into KIT values (2, 'MALETA BIA', 'BIA', null)"),
                   QStringLiteral("insert into KIT values (3, 'MALETA CLEO', 'CLEO', null)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (1, 'ANEL', '111', 99)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (2, 'BRINCO', '222', 99)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (3, 'COLAR', '333', 99)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (4, 'PULSEIRA', '444', 99)"),
                   // Kit 1: one open supply, priced as it was supplied (not the products' current prices).
                   QStringLiteral("insert into ABASTECER values (1, '2026-11-01', null, 1)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 1, 5, 10, null)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 2, 3, 25.5, null)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 3, 2, 7.333, null)"),
                   // Kit 2: two open supplies; the later date is the one settled.
                   QStringLiteral("insert into ABASTECER values (2, '2026-10-01', null, 2)"),
                   QStringLiteral("insert into ABASTECER_PRO values (2, 1, 4, 10, null)"),
                   QStringLiteral("insert into ABASTECER values (3, '2026-11-15', null, 2)"),
                   QStringLiteral("insert into ABASTECER_PRO values (3, 2, 1, 20, null)"),
                   // Kit 3: settled already.
                   QStringLiteral("insert into ABASTECER values (4, '2026-09-01', '2026-09-30', 3)"),
                   QStringLiteral("insert into ABASTECER_PRO values (4, 4, 2, 9, 1)")});
}

void TestBaixar::cleanup()
{
    // The window goes first, because it was built on the database's connection and transaction;
    // the recorders go after it.
    m_w.reset();
    m_receipts.reset();
    m_messages.reset();
    m_db.reset();
}

void TestBaixar::open()
{
    // Waits for activation so the focus checks and key clicks below reach the window.
    m_w = std::make_unique<TFUntBaixar>(&m_db->db(), &m_db->tr());
    m_w->show();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

void TestBaixar::chooseKit(int kit) { m_w->DBLCKit->setValue(QString::number(kit)); }

// The pieces typed, then the barcode scanned (a reader ends it with Enter).
void TestBaixar::scan(const QString &barcode, int pieces)
{
    // The quantity is set before the code, because the Enter that ends the scan uses it.
    m_w->CEQtde->setValue(pieces);
    UpperCaseLineEdit *code = m_w->picker->ECodigo;
    code->setFocus();
    typeText(code, barcode);
    QTest::keyClick(code, Qt::Key_Return);
}

QList<int> TestBaixar::returned() const
{
    QList<int> counts;
    MemoryTable *t = m_w->RMDAbaItens;
    // Returned counts in list order, which for supply 1 is 111, 222, 333.
    for (int r = 0; r < t->rowCount(); ++r)
        counts << t->value(r, t->fieldIndex(QStringLiteral("ABP_DEVOLVIDO"))).toInt();
    return counts;
}

void TestBaixar::choosingAKitShowsItsOpenSupply()
{
    open();
    QCOMPARE(m_w->size(), QSize(764, 542));
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Baixar"));
    // The save button is relabelled "&Baixar" here, which makes Alt+B its shortcut.
    QCOMPARE(m_w->bbSalva->text(), QStringLiteral("&Baixar"));
    chooseKit(1);
    QCOMPARE(m_w->QAba->value(QStringLiteral("ABA_CODIGO")).toInt(), 1);
    QCOMPARE(m_w->RMDAbaItens->rowCount(), 3);
    // Every item starts at 0 returned, though the stored count is null on an open supply.
    QCOMPARE(returned(), (QList<int>{0, 0, 0}));
    DataSetModel *items = m_w->GridItensKit->dataModel();
    QStringList titles;
    for (int c = 0; c < items->columnCount(); ++c)
        titles << items->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Five columns, with Devolvido between quantity and unit price, so the price is column 4.
    QCOMPARE(titles, (QStringList{"Cód. de Barra", "Produto", "Quantidade", "Devolvido", "Vlr Unitário"}));
    // Row 1 is BRINCO at its supply price of 25.5, not the product's 99.
    QCOMPARE(items->data(items->index(1, 4), Qt::DisplayRole).toString(), QStringLiteral("R$ 25,50"));
    // Nothing is ever locked here.
    QVERIFY(m_w->DBLCKit->isEnabled() && m_w->DBGAba->isEnabled() && m_w->picker->ECodigo->isEnabled());
    QVERIFY(m_messages->shown().isEmpty());
}

void TestBaixar::returnsAccumulateNeverBeyondWhatIsOut()
{
    open();
    chooseKit(1);
    for (int i = 0; i < 3; ++i)
        scan(QStringLiteral("111"));
    // Each scan with the default quantity of 1 returns one piece.
    QCOMPARE(returned(), (QList<int>{3, 0, 0}));
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
    QCOMPARE(m_w->CEQtde->value(), 1.0);  // ready for the next scan
    scan(QStringLiteral("111"), 3);        // only 2 are still out
    // Three more would make 6 of 5, so the scan is refused with a message and nothing is added.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Irá ultrapassar a quantidade forneceda, VERIFIQUE!!!")});
    QCOMPARE(returned(), (QList<int>{3, 0, 0}));
    // The remaining 2 bring ANEL to its full 5.
    scan(QStringLiteral("111"), 2);
    // Picking by description and confirming with the button counts the same.
    m_w->CEQtde->setValue(3);
    m_w->picker->DBLCProduto->setFocus();
    // Typing BRI in the description lookup picks BRINCO, and the button confirms it with the 3 set
    // before, all 3 of its pieces.
    typeText(m_w->picker->DBLCProduto, QStringLiteral("BRI"));
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
    QCOMPARE(returned(), (QList<int>{5, 3, 0}));
    // Only the over-limit message was shown in the whole run.
    QCOMPARE(m_messages->shown().size(), 1);
}

void TestBaixar::refusedReturns_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<QStringList>("messages");
    const QString noQuantity = QStringLiteral("Informe um produto e a quantidade maior que zero !!!");
    QTest::newRow("not in the supply") << "444" << "1" << QStringList{QStringLiteral("Este produto não está na relação!!!")};
    // An unknown code gives the lookup's message first and then the confirm's own message.
    QTest::newRow("no such product") << "999" << "1" << QStringList{QStringLiteral("Nenhum produto selecionado!"), noQuantity};
    QTest::newRow("nothing picked") << "" << "1" << QStringList{noQuantity};
    // Zero and negative counts are refused just like a missing product.
    QTest::newRow("no pieces") << "111" << "0" << QStringList{noQuantity};
    QTest::newRow("fewer than no pieces") << "111" << "-2" << QStringList{noQuantity};
}

void TestBaixar::refusedReturns()
{
    QFETCH(QString, barcode);
    QFETCH(QString, pieces);
    QFETCH(QStringList, messages);
    open();
    chooseKit(1);
    typeText(m_w->picker->ECodigo, barcode);
    // The count is typed rather than set, so the window sees the box's own handling of the text,
    // "-2" included.
    m_w->CEQtde->setFocus(Qt::TabFocusReason);
    m_w->CEQtde->selectAll();
    QTest::keyClick(m_w->CEQtde, Qt::Key_Delete);
    typeText(m_w->CEQtde, pieces);
    QTest::mouseClick(m_w->BBConfPro, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), messages);
    // No refusal changes any returned count.
    QCOMPARE(returned(), (QList<int>{0, 0, 0}));
}

void TestBaixar::settlement_data()
{
    QTest::addColumn<QStringList>("returns");  // barcode:pieces
    QTest::addColumn<Rows>("stock");           // PRO_CODIGO, ABP_DEVOLVIDO as stored
    QTest::addColumn<Rows>("sold");            // PRO_CODIGO, SAP_QTDE, SAP_VLUNIT
    QTest::addColumn<double>("value");
    // Traced: ANEL has 5 out and 2 back, so 3 are sold at 10 for 30. BRINCO sells 3 at 25.5 for
    // 76.5, and COLAR 2 at 7.333 for 14.666. The sale totals 121.166. Items with nothing back are
    // stored with 0, not left null.
    QTest::newRow("2 of 5 at 10.00 back") << QStringList{"111:2"} << Rows{{1, 2}, {2, 0}, {3, 0}}
                                          << Rows{{1, 3, 10.0}, {2, 3, 25.5}, {3, 2, 7.333}} << 30 + 76.5 + 14.666;
    QTest::newRow("nothing back: all sold") << QStringList{} << Rows{{1, 0}, {2, 0}, {3, 0}}
                                            << Rows{{1, 5, 10.0}, {2, 3, 25.5}, {3, 2, 7.333}} << 50 + 76.5 + 14.666;
    // With everything back there are no SAIDA_PRO rows, yet a SAIDA of value 0 is still written.
    QTest::newRow("everything back: a sale of 0") << QStringList{"111:5", "222:3", "333:2"} << Rows{{1, 5}, {2, 3}, {3, 2}}
                                                  << Rows{} << 0.0;
}

void TestBaixar::settlement()
{
    QFETCH(QStringList, returns);
    QFETCH(Rows, stock);
    QFETCH(Rows, sold);
    QFETCH(double, value);
    open();
    chooseKit(1);
    for (const QString &r : returns)
        scan(r.section(QLatin1Char(':'), 0, 0), r.section(QLatin1Char(':'), 1).toInt());
    settle();
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
    QCOMPARE(stored(QStringLiteral("select PRO_CODIGO, ABP_DEVOLVIDO from ABASTECER_PRO where ABA_CODIGO = 1 order by PRO_CODIGO")), stock);
    QCOMPARE(stored(QStringLiteral("select ABA_DTBAIXADO from ABASTECER where ABA_CODIGO = 1")),
             (Rows{{QDateTime(QDate::currentDate(), QTime(0, 0))}}));
    // The sale is code 1, dated today at midnight like the settlement date, for kit 1.
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO from SAIDA")),
             (Rows{{1, QDateTime(QDate::currentDate(), QTime(0, 0)), value, 1}}));
    QCOMPARE(stored(QStringLiteral("select PRO_CODIGO, SAP_QTDE, SAP_VLUNIT from SAIDA_PRO where SAI_CODIGO = 1 order by PRO_CODIGO")), sold);
    // The receipt was shown; the kit stays chosen with nothing left open.
    QCOMPARE(m_receipts->titles, QStringList{QStringLiteral("Comprovante da saída 1")});
    // The kit stays chosen. Kit 1 had one open supply, so none is listed now, and the full product
    // list was never opened.
    QCOMPARE(m_w->DBLCKit->value().toInt(), 1);
    QCOMPARE(m_w->QAba->rowCount(), 0);
    QCOMPARE(m_w->RMDAbaItens->rowCount(), 0);
    QVERIFY(!m_w->picker->QProdutos->isActive());
    if (sold.isEmpty())
        QCOMPARE(m_receipts->shown.first().texts(0).filter(QStringLiteral("Saída")).size(), 0);  // no rows: a blank page
}

void TestBaixar::committedBeforeTheReceipt()
{
    open();
    chooseKit(1);
    scan(QStringLiteral("222"), 3);
    QStringList seen;
    m_receipts->whileShown = [&] {
        // A program killed now has lost nothing, and success is not told yet.
        seen << stored(QStringLiteral("select count(*) from SAIDA")).first().first().toString()
             << stored(QStringLiteral("select count(*) from ABASTECER where ABA_CODIGO = 1 and ABA_DTBAIXADO is not null")).first().first().toString()
             << QString::number(m_messages->shown().size());
    };
    settle();
    // One sale, one settled supply and no message yet: the commit comes before the receipt, and
    // the success message after it.
    QCOMPARE(seen, (QStringList{"1", "1", "0"}));
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
}

void TestBaixar::latestOfTwoOpenSupplies()
{
    open();
    chooseKit(2);
    // Both open supplies are listed, and the current one is supply 3, the later of the two.
    QCOMPARE(m_w->QAba->rowCount(), 2);
    QCOMPARE(m_w->QAba->value(QStringLiteral("ABA_CODIGO")).toInt(), 3);
    settle();
    // Only supply 3 is settled; supplies 1 and 2 remain open.
    QCOMPARE(stored(QStringLiteral("select ABA_CODIGO from ABASTECER where ABA_DTBAIXADO is null")), (Rows{{1}, {2}}));
    // The sale holds only supply 3's single BRINCO and none of supply 2's ANEL.
    QCOMPARE(stored(QStringLiteral("select PRO_CODIGO, SAP_QTDE from SAIDA_PRO")), (Rows{{2, 1}}));
    // The older one is open still, and the kit now shows it.
    QCOMPARE(m_w->QAba->value(QStringLiteral("ABA_CODIGO")).toInt(), 2);
}

void TestBaixar::kitWithoutOpenSupply()
{
    open();
    chooseKit(3);
    QCOMPARE(m_w->QAba->rowCount(), 0);
    QCOMPARE(m_w->RMDAbaItens->rowCount(), 0);
    // With no open supply, settling fails with the general error. There is no receipt and no sale,
    // and supply 4's settlement date stays as seeded.
    settle();
    QCOMPARE(m_messages->texts(), QStringList{kErro});
    QVERIFY(m_receipts->titles.isEmpty());
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA")), (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select ABA_DTBAIXADO from ABASTECER where ABA_CODIGO = 4")), (Rows{{QDateTime(QDate(2026, 9, 30), QTime(0, 0))}}));
}

void TestBaixar::failureKeepsTheReturns()
{
    m_db->execute({QStringLiteral("create table FALHA (X integer)"), QStringLiteral("create exception E_FALHA 'falha provocada'")});
    // While FALHA has a row, inserting COLAR's sale row raises, partway through the settlement.
    m_db->execute({QStringLiteral("insert into FALHA values (1)"),
                   QStringLiteral("create trigger T_FALHA for SAIDA_PRO before insert as begin "
                                  "if (exists(select 1 from FALHA) and new.PRO_CODIGO = 3) then exception E_FALHA; end")});
    open();
    chooseKit(1);
    scan(QStringLiteral("111"), 2);
    scan(QStringLiteral("222"));
    settle();
    QCOMPARE(m_messages->texts(), QStringList{kErro});
    QVERIFY(m_receipts->titles.isEmpty());
    // All of the settlement is undone: there is no sale, supply 1 is still open, and no returned
    // count is written, not even 0.
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA")), (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER where ABA_CODIGO = 1 and ABA_DTBAIXADO is null")), (Rows{{1}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER_PRO where ABA_CODIGO = 1 and ABP_DEVOLVIDO is not null")), (Rows{{0}}));
    // The returns entered are still there, on the same supply, to try again.
    QCOMPARE(returned(), (QList<int>{2, 1, 0}));
    QCOMPARE(m_w->QAba->value(QStringLiteral("ABA_CODIGO")).toInt(), 1);

    // Emptying FALHA from the other connection lets the retry go through.
    m_db->executeFromOtherConnection({QStringLiteral("delete from FALHA")});
    m_messages->clear();
    settle();
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
    // Sold on the retry, from the returns kept: ANEL 5 - 2 = 3, BRINCO 3 - 1 = 2, COLAR 2.
    QCOMPARE(stored(QStringLiteral("select PRO_CODIGO, SAP_QTDE from SAIDA_PRO order by PRO_CODIGO")), (Rows{{1, 3}, {2, 2}, {3, 2}}));
}

void TestBaixar::settledMeanwhileByAnotherDesktop()
{
    open();
    chooseKit(1);
    scan(QStringLiteral("111"));
    // The other desktop settles supply 1 and writes its own sale 1 while this window is entering
    // returns.
    m_db->executeFromOtherConnection({QStringLiteral("update ABASTECER set ABA_DTBAIXADO = '2026-12-01' where ABA_CODIGO = 1"),
                                      QStringLiteral("insert into SAIDA values (1, '2026-12-01', 10, 1)")});
    settle();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("O abastecimento 1 foi baixado em outro computador; a baixa não foi feita aqui.")});
    // One sale only, the other desktop's; the kit shows nothing open any more.
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, SAI_VALOR from SAIDA")), (Rows{{1, 10.0}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA_PRO")), (Rows{{0}}));
    // The view is refreshed to what now stands: nothing open and no items listed.
    QCOMPARE(m_w->QAba->rowCount(), 0);
    QCOMPARE(m_w->RMDAbaItens->rowCount(), 0);
}

void TestBaixar::thousandItemsAddUpExactly()
{
    // Supply 10 becomes kit 3's only open supply and holds 1000 products of one piece each at 0.1.
    QStringList statements{QStringLiteral("insert into ABASTECER values (10, '2026-12-01', null, 3)")};
    for (int i = 0; i < 1000; ++i) {
        // Products 100 to 1099 have barcodes P100 onward and no sale price.
        statements << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR) values (%1, 'PECA %1', 'P%1')").arg(100 + i)
                   << QStringLiteral("insert into ABASTECER_PRO values (10, %1, 1, 0.1, null)").arg(100 + i);
    }
    m_db->execute(statements);
    open();
    chooseKit(3);
    // All 1000 items are listed at once.
    QCOMPARE(m_w->RMDAbaItens->rowCount(), 1000);
    settle();
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
    // 0.1 a thousand times in binary floating point is 99.9999999999986; QCOMPARE
    // of doubles would forgive that, so the value is compared exactly.
    const double value = stored(QStringLiteral("select SAI_VALOR from SAIDA")).first().first().toDouble();
    QVERIFY2(value == 100.0, qPrintable(QString::number(value, 'g', 17)));
    // One sale row per product, each with its single piece sold.
    QCOMPARE(stored(QStringLiteral("select count(*), sum(SAP_QTDE) from SAIDA_PRO")), (Rows{{1000, 1000}}));
}

void TestBaixar::receiptLayout()
{
    open();
    chooseKit(1);
    // Two ANEL come back, so 3 are sold; the other items are sold whole.
    scan(QStringLiteral("111"), 2);
    settle();
    QCOMPARE(m_receipts->shown.size(), 1);
    const PageSet &pages = m_receipts->shown.first();
    // The whole receipt fits on one page.
    QCOMPARE(pages.pageCount(), 1);
    const QStringList texts = pages.texts(0);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Heading, the sale, the products with their formats, the grand total, the footer: in drawing order.
    const QStringList expected{QStringLiteral("Vantor - Sistema Gestão de Negócios e Estoque"), QStringLiteral("Página 1 de 1"), today,
                               QStringLiteral("Saída"), QStringLiteral("Código"), QStringLiteral("1"), QStringLiteral("Data"), today,
                               QStringLiteral("Valor"), QStringLiteral("R$121,17"), QStringLiteral("Maleta"), QStringLiteral("MALETA ANA"),
                               QStringLiteral("PRODUTOS"), QStringLiteral("Cód. Barra"), QStringLiteral("Descrição"),
                               QStringLiteral("Quantidade"), QStringLiteral("Vlr. Unitário"), QStringLiteral("Total"),
                               QStringLiteral("111"), QStringLiteral("ANEL"), QStringLiteral("3,00"), QStringLiteral("10"), QStringLiteral("R$30,00"),
                               QStringLiteral("222"), QStringLiteral("BRINCO"), QStringLiteral("3,00"), QStringLiteral("25,5"), QStringLiteral("R$76,50"),
                               QStringLiteral("333"), QStringLiteral("COLAR"), QStringLiteral("2,00"), QStringLiteral("7,333"), QStringLiteral("R$14,67"),
                               QStringLiteral("Total Geral"), QStringLiteral("8,00"), QStringLiteral("R$121,17")};
    QStringList shown = texts;
    shown.removeAll(QString());  // the empty company and title variables
    // Only the leading part is compared. Traced: quantities show two decimals, unit prices show as
    // stored (10, 25,5 and 7,333), and totals appear in currency rounded to cents. So COLAR's
    // 14.666 shows as R$14,67 and the grand 121.166 as R$121,17, and the quantity total is 3 + 3 +
    // 2 = 8,00.
    QCOMPARE(shown.mid(0, expected.size()), expected);
    // The last text drawn is the footer line.
    QVERIFY(shown.last().startsWith(QStringLiteral("Quilmark - Desenvolvimento de Sistemas e Site")));
}

void TestBaixar::enterNeverSettles()
{
    open();
    chooseKit(1);
    // Return and Enter are pressed on each list control in turn.
    for (QWidget *w : QList<QWidget *>{m_w->DBLCKit, m_w->DBGAba, m_w->GridItensKit}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter);
    }
    // The wait gives any settlement queued by those keys time to run before the checks.
    QTest::qWait(300);
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA")), (Rows{{0}}));
    QVERIFY(m_receipts->titles.isEmpty());
    // Tab leaves a list for the next control, as the scanner's user expects.
    m_w->DBGAba->setFocus();
    QTest::keyClick(m_w->DBGAba, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
}

// Two settlements from the keyboard alone: the kit taken from the drop-down,
// or from the closed box with the arrow key, each piece back scanned (the
// reader ends the code with Enter) or its count typed and confirmed with Enter
// on the button, "&Baixar" by its letter. A settlement leaves no product on
// screen, its photo neither.
void TestBaixar::keysAloneAcrossTwoSettlements()
{
    // A 16x16 BMP becomes every product's photo, so the picker has one to show for each piece
    // scanned.
    QImage photo(16, 16, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "BMP");
    Query q(&m_db->db(), &m_db->tr());
    q.setSql(QStringLiteral("update PRODUTOS set PRO_FOTO = :foto"));
    q.setParam(QStringLiteral("foto"), bitmap);
    q.exec();
    // The update is committed before the window opens.
    m_db->tr().commit();
    open();
    QCOMPARE(QApplication::focusWidget(), m_w->DBLCKit);

    const QString scanned = QStringLiteral("<Return>");
    // First round: F4 opens the drop-down and Return takes kit 1. After that settlement the box is
    // back on kit 1, so in the second round Down gives kit 2 and two Tabs reach the barcode field.
    const QList<QStringList> kitKeys{{QStringLiteral("<F4>"), QStringLiteral("<Return>")},
                                     {QStringLiteral("<Down>"), QStringLiteral("<Tab>"), QStringLiteral("<Tab>")}};
    // Traced for supply 1: 111 is scanned twice for 2 back, and 222 gets 3 typed and confirmed
    // with Enter on the button, for 3 back. In the second round, one BRINCO is scanned against kit
    // 2's later open supply, 3.
    const QList<QStringList> returns{{QStringLiteral("111"), scanned, QStringLiteral("111"), scanned, QStringLiteral("222"),
                                      QStringLiteral("<Tab>"), QStringLiteral("<Tab>"), QStringLiteral("3"), QStringLiteral("<Return>"),
                                      QStringLiteral("<Return>")},
                                     {QStringLiteral("222"), scanned}};
    // The supply settled in each round: 1 for kit 1, and 3, the later, for kit 2.
    const QList<int> supplies{1, 3};
    const QList<Rows> back{{{1, 2}, {2, 3}, {3, 0}}, {{2, 1}}};
    for (int i = 0; i < returns.size(); ++i) {
        m_w->DBLCKit->setFocus(Qt::MouseFocusReason);
        pressKeys(kitKeys[i]);
        m_w->activateWindow();  // the test platform does not give the window back its activation after a drop-down
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QCOMPARE(m_w->DBLCKit->value().toInt(), i + 1);
        QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
        pressKeys(returns[i]);
        const QString notReady = notReadyForTheNextItem(m_w->picker);
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        QTRY_VERIFY(!m_w->picker->Image1->isEmpty());  // the photo of the last piece back
        pressKeys({QStringLiteral("<Alt+B>")});
        QCOMPARE(m_messages->texts(), QStringList{kSucesso});
        m_messages->clear();
        QCOMPARE(stored(QStringLiteral("select PRO_CODIGO, ABP_DEVOLVIDO from ABASTECER_PRO where ABA_CODIGO = %1 order by PRO_CODIGO")
                            .arg(supplies[i])),
                 back[i]);
        QCoreApplication::processEvents();  // no photo comes late
        // Settling clears the product photo.
        QVERIFY(m_w->picker->Image1->isEmpty());
        QVERIFY(screenShowsCurrent(m_w->picker->Image1));
    }
    // Each settlement shows one receipt, for sales 1 and 2 in turn.
    QCOMPARE(m_receipts->titles, (QStringList{QStringLiteral("Comprovante da saída 1"), QStringLiteral("Comprovante da saída 2")}));
}

void TestBaixar::kitBoxWholeAfterSettling_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("settled") << false;
    QTest::newRow("failed") << true;
}

// The kit list is read anew after "&Baixar", with the first kit chosen: the
// arrow key and the drop-down still reach every kit.
void TestBaixar::kitBoxWholeAfterSettling()
{
    QFETCH(bool, fails);
    // In the failing case every SAIDA insert raises, so no settlement can succeed.
    if (fails)
        m_db->execute({QStringLiteral("create exception E_FALHA 'falha provocada'"),
                       QStringLiteral("create trigger T_FALHA for SAIDA before insert as begin exception E_FALHA; end")});
    open();
    chooseKit(1);
    settle();
    QCOMPARE(m_messages->texts(), QStringList{fails ? kErro : kSucesso});
    m_w->DBLCKit->setFocus(Qt::MouseFocusReason);
    m_w->DBLCKit->showPopup();
    QTRY_VERIFY(m_w->DBLCKit->view()->isVisible());
    // The popup lists all three kits and is tall enough to show them all without scrolling.
    QCOMPARE(m_w->DBLCKit->count(), 3);
    QVERIFY(m_w->DBLCKit->view()->viewport()->height() >= 3 * m_w->DBLCKit->view()->sizeHintForRow(0));
    m_w->DBLCKit->hidePopup();
    // Closing the popup puts focus back on the barcode field.
    QCOMPARE(QApplication::focusWidget(), m_w->picker->ECodigo);
    // A loaded machine may hand the activation to the closing popup late.
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    m_w->DBLCKit->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), m_w->DBLCKit);
    // From the first kit, two Downs reach kit 3, the last one, while focus stays in the box.
    pressKeys({QStringLiteral("<Down>"), QStringLiteral("<Down>")});
    QCOMPARE(m_w->DBLCKit->value().toInt(), 3);
    QCOMPARE(QApplication::focusWidget(), m_w->DBLCKit);  // the arrow keys go from kit to kit
}

QTEST_MAIN(TestBaixar)
#include "tst_baixar.moc"
