/*
 * Drives the kit window, the settlement window and the report classes against a fresh database for
 * each test, and checks what each one stores, shows and prints about a seller's commission. init
 * builds a TestDatabase loaded with fixture(), plus the recorders that catch message boxes and
 * report previews. Each test opens windows through shown() and acts on their widgets with mouse
 * and key events. It then reads the tables back through a second connection with stored().
 * settle() and typeCommission() repeat the steps a user takes in the two windows, and every
 * expected amount is derived from the fixture's supplies or from rows a test inserts itself.
 */
#include "DataBoundEdit.h"
#include "KitStatement.h"
#include "LookupCombo.h"
#include "MessageRecorder.h"
#include "NumericBox.h"
#include "PageLines.h"
#include "PdfText.h"
#include "PeriodReports.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReadBack.h"
#include "ReportRecorder.h"
#include "ReportTable.h"
#include "SpreadsheetWriter.h"
#include "TFCadVendedor.h"
#include "TFUntBaixar.h"
#include "TestDatabase.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Rows = QList<QVariantList>;

namespace {

// The exact texts of the settlement window's message boxes; success is compared whole, while the
// error is matched only as a prefix of the shown text.
const QString kSucesso = QStringLiteral("Baixa realizada com Sucesso !!!");
const QString kErro = QStringLiteral("Erro ao realizar Baixa, tente novamente se persistir entrar em contato com SUPORTE !!!");

// Kits 1 "MALETA ANA" (10%) and 2 "MALETA BIA" (no commission), each with an
// open supply of the same pieces: 5 at 10.00, 3 at 25.50 and 2 at 7.333.
QStringList fixture()
{
    // Each kit's supply comes to 5 × 10.00 + 3 × 25.50 + 2 × 7.333 = 50 + 76.5 + 14.666 = 141.166
    // over 10 pieces, the figure every settlement test starts from. The settled unit prices come
    // from ABASTECER_PRO, not from PRO_VALORVENDA's 99.
    QStringList rows{"insert into KIT values (1, 'MALETA ANA', 'ANA', null)",
                     "insert into KIT values (2, 'MALETA BIA', 'BIA', null)",
                     "insert into KIT_COMISSAO values (1, 10)",
                     "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (1, 'ANEL', '111', 99)",
                     "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (2, 'BRINCO', '222', 99)",
                     "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_VALORVENDA) values (3, 'COLAR', '333', 99)"};
    // Each supply code equals its kit code, so supply 1 belongs to kit 1 and supply 2 to kit 2,
    // and both start open.
    for (int kit : {1, 2}) {
        rows << QStringLiteral("insert into ABASTECER values (%1, '2026-11-01', null, %1)").arg(kit)
             << QStringLiteral("insert into ABASTECER_PRO values (%1, 1, 5, 10, null)").arg(kit)
             << QStringLiteral("insert into ABASTECER_PRO values (%1, 2, 3, 25.5, null)").arg(kit)
             << QStringLiteral("insert into ABASTECER_PRO values (%1, 3, 2, 7.333, null)").arg(kit);
    }
    return rows;
}

}  // namespace

// The seller's commission through the windows: the kit's field, the
// settlement with its receipt, and the sales report.
class TestComissao : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void kitWindowField();
    void kitWindowRefusesWhatIsNoPercentage_data();
    void kitWindowRefusesWhatIsNoPercentage();
    void settlementBooksTheCommissionAndPrintsIt();
    void kitWithoutCommissionSettlesAsBefore();
    void failedSettlementStoresNeither_data();
    void failedSettlementStoresNeither();
    void newPercentageLeavesSettlementsAlone();
    void salesReportShowsCommissionAndNet();

private:
    // A window of the program on the test's database, shown.
    template<class Window>
    std::unique_ptr<Window> shown()
    {
        // Every window is built on the test's own connection and transaction. A window that fails
        // to appear only logs a warning, so the test goes on instead of stopping here.
        auto w = std::make_unique<Window>(&m_db->db(), &m_db->tr());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("%s did not show", qPrintable(w->objectName()));
        return w;
    }
    std::unique_ptr<TFUntBaixar> openSettlement() { return shown<TFUntBaixar>(); }
    std::unique_ptr<TFCadVendedor> openKits() { return shown<TFCadVendedor>(); }
    void settle(TFUntBaixar &w, int kit, const QString &returnedBarcode = QString());
    void typeCommission(TFCadVendedor &w, const QString &typed);
    // Reads through a separate connection, so a row the window wrote but did not commit is not
    // seen.
    Rows stored(const QString &sql) const { return m_db->rowsFromOtherConnection(sql); }

    // Rebuilt for every test function by init and dropped by cleanup, so no test sees another
    // test's rows, messages or previews.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<ReportRecorder> m_viewer;
};

void TestComissao::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_db->execute(fixture());
    m_messages = std::make_unique<MessageRecorder>();
    m_viewer = std::make_unique<ReportRecorder>();
}

void TestComissao::cleanup()
{
    // Released in the reverse of the order in which init created them, with the database last.
    m_viewer.reset();
    m_messages.reset();
    m_db.reset();
}

// The kit chosen, a piece back scanned, "&Baixar".
void TestComissao::settle(TFUntBaixar &w, int kit, const QString &returnedBarcode)
{
    // Choosing the kit loads its open supply's items. A barcode, when given, is typed into the
    // picker and confirmed with Return, which takes one piece of that product out of the sale:
    // 141.166 becomes 131.166 in kitWithoutCommissionSettlesAsBefore.
    w.DBLCKit->setValue(QString::number(kit));
    if (!returnedBarcode.isEmpty()) {
        w.picker->ECodigo->setFocus();
        typeText(w.picker->ECodigo, returnedBarcode);
        QTest::keyClick(w.picker->ECodigo, Qt::Key_Return);
    }
    QTest::mouseClick(w.bbSalva, Qt::LeftButton);
}

void TestComissao::typeCommission(TFCadVendedor &w, const QString &typed)
{
    // Select-all followed by Delete empties the field before typing, so the typed text replaces
    // the shown percentage, and an empty string leaves the field empty.
    auto *edit = w.findChild<DataBoundEdit *>(QStringLiteral("DBEComissao"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, typed);
}

// "Comissão (%)" after "Telefone": given, changed, emptied, and gone with its kit.
void TestComissao::kitWindowField()
{
    auto w = openKits();
    auto *telefone = w->findChild<DataBoundEdit *>(QStringLiteral("DBETelefone"));
    auto *comissao = w->findChild<DataBoundEdit *>(QStringLiteral("DBEComissao"));
    QVERIFY(comissao);
    // The field follows DBETelefone in the focus chain and stays disabled until the window enters
    // insert or edit mode.
    QCOMPARE(telefone->nextInFocusChain(), comissao);
    QVERIFY(!comissao->isEnabled());
    QCOMPARE(comissao->text(), QStringLiteral("10,00"));  // kit 1, the first row

    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BBNovo")), Qt::LeftButton);
    QVERIFY(comissao->isEnabled());
    typeText(w->findChild<DataBoundEdit *>(QStringLiteral("DBENome")), QStringLiteral("MALETA CLEO"));
    // Typed with a decimal comma; once saved, the field shows it with two decimals, "12,50".
    typeCommission(*w, QStringLiteral("12,5"));
    // Enter in the last field goes to "&Salva", and saving writes the kit and its percentage together.
    QTest::keyClick(comissao, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QPushButton *>(QStringLiteral("bbSalva")));
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("bbSalva")), Qt::LeftButton);
    QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('\n'))));
    // The new kit takes code 3 after the fixture's 1 and 2, and its 12.5 is stored beside kit 1's
    // 10.
    QCOMPARE(stored(QStringLiteral("select KIT_CODIGO, KCO_PERCENTUAL from KIT_COMISSAO order by KIT_CODIGO")),
             (Rows{{1, 10.0}, {3, 12.5}}));
    QCOMPARE(comissao->text(), QStringLiteral("12,50"));

    // Emptied: no commission any more.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BBAltera")), Qt::LeftButton);
    // Saving an empty field deletes kit 3's row rather than storing a zero.
    typeCommission(*w, QString());
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("bbSalva")), Qt::LeftButton);
    QCOMPARE(stored(QStringLiteral("select KIT_CODIGO from KIT_COMISSAO")), (Rows{{1}}));

    // A kit without movements is deleted with its percentage.
    m_db->executeFromOtherConnection({QStringLiteral("insert into KIT_COMISSAO values (3, 5)")});
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BBExclui")), Qt::LeftButton);
    // The confirmation is the only message shown, and the delete goes ahead after it.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Confirma Exclusão do Funcionário?")});
    QCOMPARE(stored(QStringLiteral("select count(*) from KIT where KIT_CODIGO = 3")), (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select KIT_CODIGO from KIT_COMISSAO")), (Rows{{1}}));
}

void TestComissao::kitWindowRefusesWhatIsNoPercentage_data()
{
    QTest::addColumn<QString>("typed");
    // Each row breaks one part of the rule in the message: over 100, more than two decimals, or
    // negative.
    QTest::newRow("above 100") << "100,01";
    QTest::newRow("three decimals") << "12,345";
    QTest::newRow("below zero") << "-1";
}

void TestComissao::kitWindowRefusesWhatIsNoPercentage()
{
    QFETCH(QString, typed);
    auto w = openKits();
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BBAltera")), Qt::LeftButton);
    typeCommission(*w, typed);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("bbSalva")), Qt::LeftButton);
    // A refusal shows the message, puts focus back on the field and keeps the window in its
    // editing state, while kit 1's stored 10 stays untouched.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("A comissão deve ser de 0 a 100%, com no máximo duas casas decimais.")});
    QCOMPARE(QApplication::focusWidget(), w->findChild<DataBoundEdit *>(QStringLiteral("DBEComissao")));
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("bbSalva"))->isEnabled());  // still entering
    QCOMPARE(stored(QStringLiteral("select KIT_CODIGO, KCO_PERCENTUAL from KIT_COMISSAO")), (Rows{{1, 10.0}}));
}

// 10% of 141.166 is 14.1166: R$14,12 booked and printed, R$127,05 left.
void TestComissao::settlementBooksTheCommissionAndPrintsIt()
{
    // No barcode is scanned, so all 10 pieces sell for 141.166. Its 10%, 14.1166, rounds to 14.12,
    // and the net 141.166 − 14.12 = 127.046 prints as R$127,05, while SAI_VALOR keeps all four
    // decimals.
    auto w = openSettlement();
    settle(*w, 1);
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, SCO_PERCENTUAL, SCO_VALOR from SAIDA_COMISSAO")), (Rows{{1, 10.0, 14.12}}));
    QCOMPARE(stored(QStringLiteral("select SAI_VALOR from SAIDA")), (Rows{{141.166}}));

    // The first recorded preview is the receipt; linesOf gives "page: item|item" for each line
    // holding the label.
    const PageSet &receipt = m_viewer->shown.first();
    QCOMPARE(linesOf(receipt, QStringLiteral("Comissão (10%)")), QStringList{QStringLiteral("1: Comissão (10%)|R$14,12")});
    QCOMPARE(linesOf(receipt, QStringLiteral("Valor líquido")), QStringList{QStringLiteral("1: Valor líquido|R$127,05")});
    // Right after the grand total, before the footer.
    QStringList texts = receipt.texts(0);
    // Empty items are dropped so that the seven texts from "Total Geral" on are contiguous: the
    // quantity, the total, then the two commission lines with their amounts.
    texts.removeAll(QString());
    const int total = int(texts.indexOf(QStringLiteral("Total Geral")));
    QCOMPARE(texts.mid(total, 7), (QStringList{"Total Geral", "10,00", "R$141,17", "Comissão (10%)", "R$14,12", "Valor líquido", "R$127,05"}));

    // The pattern allows any run of spaces between columns and any whitespace between lines, so it
    // checks the order of the text, not its exact spacing.
    const QString text = pdfText(receipt, m_viewer->titles.first());
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Total Geral +10,00 +R\\$141,17\\s+Comissão \\(10%\\) +R\\$14,12\\s+"
                                                             "Valor líquido +R\\$127,05"))),
             qPrintable(text));
}

// The same pieces settled for a kit without a commission: the sale, its items
// and every line of the receipt as they were, and nothing booked beside them.
void TestComissao::kitWithoutCommissionSettlesAsBefore()
{
    // Kit 2 is settled first, so its sale takes code 1. Each settlement returns one ANEL, so both
    // sell 4 × 10 + 76.5 + 14.666 = 131.166, and only kit 1's sale 2 gets a SAIDA_COMISSAO row.
    auto w = openSettlement();
    settle(*w, 2, QStringLiteral("111"));
    settle(*w, 1, QStringLiteral("111"));
    QCOMPARE(m_messages->texts(), (QStringList{kSucesso, kSucesso}));
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, SAI_VALOR, KIT_CODIGO from SAIDA order by SAI_CODIGO")),
             (Rows{{1, 131.166, 2}, {2, 131.166, 1}}));
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT from SAIDA_PRO where SAI_CODIGO = 1 order by PRO_CODIGO")),
             (Rows{{1, 1, 4, 10.0}, {1, 2, 3, 25.5}, {1, 3, 2, 7.333}}));
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO from SAIDA_COMISSAO")), (Rows{{2}}));

    // Every item of the two receipts alike, but the sale's code, the kit's name
    // and the commission's lines of the kit that has one.
    const PageSet &without = m_viewer->shown.at(0);
    const PageSet &with = m_viewer->shown.at(1);
    QList<PageItem> rest;
    // Removes from kit 1's receipt the four items its commission adds: 10% of 131.166 is 13.1166,
    // booked as R$13,12, and 131.166 − 13.12 = 118.046 prints as R$118,05.
    for (const PageItem &item : with.page(0)) {
        if (!QStringList{"Comissão (10%)", "R$13,12", "Valor líquido", "R$118,05"}.contains(item.text))
            rest << item;
    }
    QCOMPARE(without.page(0).size(), rest.size());
    // Compares the receipts item by item in order, with the same rectangle and font. Texts may
    // differ only in the sale code (1 against 2) and the kit name, so the commission lines neither
    // move nor restyle anything else.
    for (int i = 0; i < rest.size(); ++i) {
        const PageItem &a = without.page(0).at(i);
        const PageItem &b = rest.at(i);
        QCOMPARE(a.rect, b.rect);
        QCOMPARE(without.font(a.font), with.font(b.font));
        if (a.text != b.text)
            QVERIFY2((a.text == "1" && b.text == "2") || (a.text == "MALETA BIA" && b.text == "MALETA ANA"), qPrintable(a.text + " / " + b.text));
    }
    const QString text = pdfText(without, m_viewer->titles.first());
    QVERIFY(text.contains(QStringLiteral("Total Geral")));
    // Nor does the PDF of the kit without a commission carry either label.
    QVERIFY(!text.contains(QStringLiteral("Comissão")) && !text.contains(QStringLiteral("líquido")));
}

// A settlement that fails on the way, or that is refused because the supply
// changed on another computer after its items were read: no sale, no item, no
// commission, the supply still open. Tried again, the commission is booked on
// what the list then shows.
void TestComissao::failedSettlementStoresNeither_data()
{
    // An empty failingTable means no trigger is made, and an empty otherDesktop means nothing
    // changes behind the window. message is matched as a prefix, and bookedOnRetry is the
    // SCO_VALOR expected once the second click succeeds.
    QTest::addColumn<QString>("failingTable");
    QTest::addColumn<QString>("otherDesktop");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("bookedOnRetry");
    // A trigger on SAIDA_COMISSAO fails the commission's write, while one on SAIDA_PRO fails an
    // item's write before it. Either way the retry sells the unchanged 141.166 and books 14.12.
    QTest::newRow("the commission refused") << "SAIDA_COMISSAO" << "" << kErro << 14.12;
    QTest::newRow("an item refused before it") << "SAIDA_PRO" << "" << kErro << 14.12;
    // One more ring at 10.00 on the supply: 151.166 at 10%.
    QTest::newRow("the supply changed on another computer")
        << "" << "update ABASTECER_PRO set ABP_QTDE = 6 where ABA_CODIGO = 1 and PRO_CODIGO = 1"
        << "O abastecimento 1 foi alterado em outro computador" << 15.12;
}

void TestComissao::failedSettlementStoresNeither()
{
    QFETCH(QString, failingTable);
    QFETCH(QString, otherDesktop);
    QFETCH(QString, message);
    QFETCH(double, bookedOnRetry);
    if (!failingTable.isEmpty()) {
        // The trigger raises a database exception before each insert into the chosen table, so
        // that write fails inside the settlement.
        m_db->execute({QStringLiteral("create exception E_FALHA 'falha provocada'")});
        m_db->execute({QStringLiteral("create trigger T_FALHA for %1 before insert as begin exception E_FALHA; end").arg(failingTable)});
    }
    auto w = openSettlement();
    // The kit is chosen, and its items read, before the other connection changes the supply, which
    // is the change the settlement has to detect.
    w->DBLCKit->setValue(QStringLiteral("1"));
    if (!otherDesktop.isEmpty())
        m_db->executeFromOtherConnection({otherDesktop});
    QTest::mouseClick(w->bbSalva, Qt::LeftButton);
    QCOMPARE(m_messages->texts().size(), 1);
    QVERIFY2(m_messages->texts().first().startsWith(message), qPrintable(m_messages->texts().first()));
    // No receipt is previewed for a failed settlement.
    QVERIFY(m_viewer->titles.isEmpty());
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA")), (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA_PRO")), (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA_COMISSAO")), (Rows{{0}}));
    // Both fixture supplies still count as not settled.
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER where ABA_DTBAIXADO is null")), (Rows{{2}}));

    // Dropped from the other connection so the retry runs without the trigger. The supply case
    // needs nothing undone, and its retry books on the list read again: 6 × 10 + 76.5 + 14.666 =
    // 151.166, and 10% of that is 15.1166, booked as 15.12.
    if (!failingTable.isEmpty())
        m_db->executeFromOtherConnection({QStringLiteral("drop trigger T_FALHA")});
    // Cleared so that the retry's check sees only the retry's own message.
    m_messages->clear();
    QTest::mouseClick(w->bbSalva, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, SCO_VALOR from SAIDA_COMISSAO")), (Rows{{1, bookedOnRetry}}));
}

// A settlement keeps the percentage it was made with: its row, its receipt
// printed again and the statement's line; the kit shows its new one.
void TestComissao::newPercentageLeavesSettlementsAlone()
{
    {
        // Each window lives in its own block, so it is destroyed before the next one opens.
        auto w = openSettlement();
        settle(*w, 1);
    }
    {
        auto w = openKits();
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BBAltera")), Qt::LeftButton);
        typeCommission(*w, QStringLiteral("20"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("bbSalva")), Qt::LeftButton);
    }
    // The kit now holds 20, while sale 1's row keeps the 10% and the 14.12 it was settled with.
    QCOMPARE(stored(QStringLiteral("select KCO_PERCENTUAL from KIT_COMISSAO where KIT_CODIGO = 1")), (Rows{{20.0}}));
    QCOMPARE(stored(QStringLiteral("select SAI_CODIGO, SCO_PERCENTUAL, SCO_VALOR from SAIDA_COMISSAO")), (Rows{{1, 10.0, 14.12}}));

    // Opening sale 1's receipt again shows the stored percentage and amount, not the kit's current
    // percentage.
    SettlementReceipt receipt(&m_db->db(), &m_db->tr());
    QCOMPARE(linesOf(receipt.open(1).layout(), QStringLiteral("Comissão (10%)")), QStringList{QStringLiteral("1: Comissão (10%)|R$14,12")});
    KitStatement statement(&m_db->db(), &m_db->tr());
    const PageSet pages = statement.open(1).layout();
    // The statement's header shows the kit's current 20%, while the line dated today, the
    // settlement's, keeps R$14,12 and its net.
    QCOMPARE(linesOf(pages, QStringLiteral("Vendedor:")), QStringList{QStringLiteral("1: Vendedor:|ANA|Comissão:|20%")});
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(linesOf(pages, today).filter(QStringLiteral("R$")), QStringList{QStringLiteral("1: %1|10|0|10|R$141,17|R$14,12|R$127,05").arg(today)});
}

// Per kit with a commission: what it sold, her share and what is left; the
// same for the period. A kit without one ends as it always did.
void TestComissao::salesReportShowsCommissionAndNet()
{
    // Kit 1 sells 2 × 25 + 2 × 10 = 70 and 3 × 13.5 = 40.5, seven pieces for 110.50. Its
    // commissions, 7 and 5.06 (12.5% of 40.5 is 5.0625), add up to 12.06, leaving a net of 98.44.
    // Kit 2 sells 3 × 5 + 4 × 12 = 63 with no commission rows. For the period that makes 14
    // pieces, 173.50, a commission of 12.06 and a net of 161.44.
    m_db->execute({"insert into SAIDA values (1, '2024-03-05', 70, 1)",
                   "insert into SAIDA values (2, '2024-03-20', 63, 2)",
                   "insert into SAIDA values (3, '2024-03-25', 40.5, 1)",
                   "insert into SAIDA_PRO values (1, 1, 2, 25)",
                   "insert into SAIDA_PRO values (1, 2, 2, 10)",
                   "insert into SAIDA_PRO values (2, 1, 3, 5)",
                   "insert into SAIDA_PRO values (2, 3, 4, 12)",
                   "insert into SAIDA_PRO values (3, 3, 3, 13.5)",
                   "insert into SAIDA_COMISSAO values (1, 10, 7)",
                   "insert into SAIDA_COMISSAO values (3, 12.5, 5.06)"});
    PeriodReports reports(&m_db->db(), &m_db->tr());
    const PageSet pages = reports.build(PeriodReports::Kind::Saidas, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // One page per kit, with kit 2's page last, where the period's totals also go.
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(linesOf(pages, QStringLiteral("Total da maleta")), QStringList{QStringLiteral("1: Total da maleta|7|R$110,50")});
    QCOMPARE(linesOf(pages, QStringLiteral("Comissão")),
             (QStringList{QStringLiteral("1: Comissão|R$12,06"), QStringLiteral("2: Comissão|R$12,06")}));
    QCOMPARE(linesOf(pages, QStringLiteral("Valor líquido")),
             (QStringList{QStringLiteral("1: Valor líquido|R$98,44"), QStringLiteral("2: Valor líquido|R$161,44")}));
    QCOMPARE(linesOf(pages, QStringLiteral("Total Geral")), QStringList{QStringLiteral("2: Total Geral|14|R$173,50")});

    const QString text = pdfText(pages, PeriodReports::title(PeriodReports::Kind::Saidas));
    // Splitting on form feeds gives one string per printed page.
    const QStringList printed = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 2);
    QVERIFY2(printed[0].contains(QRegularExpression(QStringLiteral("Total da maleta +7 +R\\$110,50\\s+Comissão +R\\$12,06\\s+"
                                                                   "Valor líquido +R\\$98,44"))), qPrintable(printed[0]));
    // The kit without a commission: no such lines of its own, the period's after the grand total.
    QVERIFY2(printed[1].contains(QRegularExpression(QStringLiteral("Total Geral +14 +R\\$173,50\\s+Comissão +R\\$12,06\\s+"
                                                                   "Valor líquido +R\\$161,44"))), qPrintable(printed[1]));
    // Kit 2's page holds only the period's commission line.
    QCOMPARE(printed[1].count(QStringLiteral("Comissão")), 1);
    QVERIFY(!printed[1].contains(QStringLiteral("Total da maleta")));

    // As a spreadsheet: the commission and the net in columns of their own, on
    // the totals of the kit that has them and of the period.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vendas.csv"));
    SpreadsheetWriter writer(file);
    // The same report is written as CSV and read back cell by cell.
    ReportTable::write(reports.open(PeriodReports::Kind::Saidas, QDate(2024, 3, 1), QDate(2024, 3, 31)), writer);
    QVERIFY2(writer.commit(), qPrintable(writer.errorMessage()));
    const QList<QStringList> lines = ReadBack::csv(file);
    QCOMPARE(lines.first().mid(lines.first().size() - 2), (QStringList{"Comissão", "Valor líquido"}));
    QStringList totals;
    for (const QStringList &line : lines) {
        // Keeps the rows whose first cell holds a total or commission label, joined with "|" so
        // they can be compared at once.
        if (line.first().contains(QStringLiteral("Total")) || line.first().contains(QStringLiteral("Comissão")))
            totals << line.join(QLatin1Char('|'));
    }
    // Kit 1's labels share the first cell of its total row, with the amounts in the last two
    // columns. The grand-total row leaves those two columns empty, and the period's commission and
    // net follow on a row of their own.
    QCOMPARE(totals, (QStringList{"Total da maleta Comissão Valor líquido||||||7||110,50|12,06|98,44",
                                  "Total Geral||||||14||173,50||", "Comissão Valor líquido|||||||||12,06|161,44"}));
}

QTEST_MAIN(TestComissao)
#include "tst_comissao.moc"
