/*
 * Tests the period reports window TFUntRelatorio by driving real keyboard and mouse events against
 * a fresh TestDatabase in each test. Each test builds the window over the database and its
 * transaction, shows it active, then works the report choice CBRel, the two DateBox dates and the
 * BBGerar button. A MessageRecorder and a ReportRecorder are created before the window so message
 * boxes and report previews are captured for checking. The stock test lets the real PreviewWindow
 * open and closes it from a zero-delay timer. initTestCase installs ClassicFonts once, before any
 * window is built.
 */
#include "ClassicFonts.h"
#include "DateBox.h"
#include "MessageRecorder.h"
#include "PreviewWindow.h"
#include "ReportRecorder.h"
#include "TFUntRelatorio.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The period reports window, driven as a person would.
class TestRelatorio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsAsDrawn();
    void tabOrderAndEnter();
    void leavingTheStartLimitsTheEnd_data();
    void leavingTheStartLimitsTheEnd();
    void gerarWithoutAChoiceDoesNothing();
    void eachChoiceShowsItsReportOverThePeriod_data();
    void eachChoiceShowsItsReportOverThePeriod();
    void halfTypedDateIsRefusedBeforeAnyReport();
    void databaseErrorIsShownAndTheWindowStaysUsable();
    void stockPreviewOpensOnPageOneOfAll();
};

namespace {

// Key clicks go to the focus widget, and focus only lands in an active window, so every test waits
// here first. A QVERIFY failure returns from this helper only; the calling test goes on.
void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

}  // namespace

void TestRelatorio::initTestCase() { ClassicFonts::install(); }

void TestRelatorio::controlsAsDrawn()
{
    TestDatabase t;
    TFUntRelatorio w(&t.db(), &t.tr());
    QCOMPARE(w.objectName(), QStringLiteral("TFUntRelatorio"));
    QVERIFY(!w.windowTitle().isEmpty());  // an empty one would show the program's name
    // Taken with the check above, the title must be blank but not empty: whitespace only.
    QCOMPARE(w.windowTitle().trimmed(), QString());
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.minimumSize(), w.maximumSize());  // fixed size

    QCOMPARE(w.PTitulo->text(), QStringLiteral("Relatório de Abastecimentos"));
    QCOMPARE(w.PTitulo->font().family(), QStringLiteral("Courier New"));
    QVERIFY(w.PTitulo->font().bold());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Tipo de relatório:"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Data inicial"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Data final"));
    QCOMPARE(w.BBGerar->text(), QStringLiteral("&Gerar"));

    QStringList items;
    for (int i = 0; i < w.CBRel->count(); ++i)
        items << w.CBRel->itemText(i);
    QCOMPARE(items, (QStringList{"ABASTECIMENTOS EM ABERTO", "ABASTECIMENTOS BAIXADOS", "COMPRAS", "SAÍDAS", "ESTOQUE"}));
    QVERIFY(!w.CBRel->isEditable());
    // No report is chosen at the start, which is the case gerarWithoutAChoiceDoesNothing relies
    // on.
    QCOMPARE(w.CBRel->currentIndex(), -1);

    // Today in both dates; the queries open when the window first shows, the
    // stock only with its report.
    QCOMPARE(w.edtDtInicial->date(), QDate::currentDate());
    QCOMPARE(w.edtDtFinal->date(), QDate::currentDate());
    QVERIFY(!w.relatorios.QAba.isActive());
    showActive(w);
    for (const Query *q : {&w.relatorios.QAba, &w.relatorios.QBaixado, &w.relatorios.QFor, &w.relatorios.QCompra, &w.relatorios.QSaida})
        QVERIFY(q->isActive());
    QVERIFY(!w.relatorios.QEstoque.isActive());
}

void TestRelatorio::tabOrderAndEnter()
{
    TestDatabase t;
    MessageRecorder messages;
    ReportRecorder viewer;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    // Focus starts on the button, so the first Tab wraps to CBRel and the fourth brings it back to
    // BBGerar.
    QCOMPARE(QApplication::focusWidget(), w.BBGerar);
    const QList<QWidget *> order{w.CBRel, w.edtDtInicial, w.edtDtFinal, w.BBGerar};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Enter moves on from the choice and the dates, and is not passed on.
    w.CBRel->setFocus();
    // Index 4 is ESTOQUE. The check after the loop shows that Enter on the combo did not change
    // the choice.
    w.CBRel->setCurrentIndex(4);
    // order.mid(1) starts at edtDtInicial: three Enters take focus from the combo to the start
    // date, the end date, and then the button.
    for (QWidget *next : order.mid(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Nothing opened, so Enter on the dates was not passed on to press the button.
    QVERIFY(viewer.shown.isEmpty());
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(w.CBRel->currentIndex(), 4);
    QTest::keyClick(w.BBGerar, Qt::Key_Return);  // on the button, Enter presses it
    // Stock was chosen above, so the one press gives exactly one preview with the stock title.
    QCOMPARE(viewer.titles, QStringList{QStringLiteral("Relatório de estoque")});
}

void TestRelatorio::leavingTheStartLimitsTheEnd_data()
{
    // Dates are typed as bare digits, day then month then year; 10032024 is 10 March 2024.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("endAfterLeavingStart");
    QTest::addColumn<QString>("endTypedLater");
    QTest::addColumn<QDate>("endTaken");
    // The start is 10/03 and the end 01/03. Leaving the start raises the end to 10/03 and makes it
    // the minimum. Typing 05/03 afterwards is below that minimum, so the box keeps 10/03.
    QTest::newRow("end before the start is brought to it") << "10032024" << "01032024" << QDate(2024, 3, 10)
                                                           << "05032024" << QDate(2024, 3, 10);
    QTest::newRow("end after the start stays") << "01032024" << "31032024" << QDate(2024, 3, 31)
                                               << "15032024" << QDate(2024, 3, 15);
    // When the end equals the start it stays. Typing the day before, 04/03, falls back to 5 March.
    QTest::newRow("one day") << "05032024" << "05032024" << QDate(2024, 3, 5) << "04032024" << QDate(2024, 3, 5);
}

void TestRelatorio::leavingTheStartLimitsTheEnd()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDate, endAfterLeavingStart);
    QFETCH(QString, endTypedLater);
    QFETCH(QDate, endTaken);
    TestDatabase t;
    MessageRecorder messages;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    // Clears the box with select-all and Delete, puts the cursor at the start without selecting,
    // then types the keys one by one.
    auto type = [](DateBox *box, const QString &keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        box->home(false);
        QTest::keyClicks(box, keys);
    };
    // The end is typed first, so the start's limit applies only when focus leaves the start below.
    type(w.edtDtFinal, end);
    type(w.edtDtInicial, start);
    QTest::keyClick(w.edtDtInicial, Qt::Key_Tab);
    QCOMPARE(w.edtDtFinal->date(), endAfterLeavingStart);
    // The end's minimum follows the start date that was just left.
    QCOMPARE(w.edtDtFinal->minimumDate(), w.edtDtInicial->date());
    type(w.edtDtFinal, endTypedLater);
    QTest::keyClick(w.edtDtFinal, Qt::Key_Tab);
    // A date below the minimum is not kept: the box holds the minimum instead.
    QCOMPARE(w.edtDtFinal->date(), endTaken);
    // Clamping the end is silent; no message box is shown.
    QVERIFY(messages.shown().isEmpty());
}

void TestRelatorio::gerarWithoutAChoiceDoesNothing()
{
    TestDatabase t;
    MessageRecorder messages;
    ReportRecorder viewer;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    // With CBRel still at -1, neither the click nor Alt+G (the & in &Gerar) may show anything,
    // open the stock query or close the window.
    QTest::mouseClick(w.BBGerar, Qt::LeftButton);
    QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
    QVERIFY(viewer.shown.isEmpty());
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(!w.relatorios.QEstoque.isActive());
    QVERIFY(w.isVisible());
}

void TestRelatorio::eachChoiceShowsItsReportOverThePeriod_data()
{
    // choice is the CBRel index, in the order of its items.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("inPeriod");     // a text of a row of the period
    QTest::addColumn<QString>("outOfPeriod");  // a text of a row outside it
    QTest::newRow("open supplies") << 0 << "Relatório de Abastecimentos" << "ABERTO NO PERIODO" << "ABERTO DEPOIS";
    QTest::newRow("settled supplies") << 1 << "Relatório de Abastecimentos baixados" << "BAIXADO NO PERIODO" << "BAIXADO DEPOIS";
    QTest::newRow("purchases") << 2 << "Relatório de compra" << "COMPRADO NO PERIODO" << "COMPRADO DEPOIS";
    QTest::newRow("sales") << 3 << "Relatório de vendas das maletas" << "VENDIDO NO PERIODO" << "VENDIDO DEPOIS";
    // Stock lists products whatever the dates, so one bought on 6 March appears. The empty
    // outOfPeriod skips the checks that a row is absent.
    QTest::newRow("stock, whatever the period") << 4 << "Relatório de estoque" << "COMPRADO DEPOIS" << "";
}

void TestRelatorio::eachChoiceShowsItsReportOverThePeriod()
{
    QFETCH(int, choice);
    QFETCH(QString, title);
    QFETCH(QString, inPeriod);
    QFETCH(QString, outOfPeriod);
    TestDatabase t;
    QStringList statements{"insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'MALETA')",
                           "insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'ACME')"};
    // Product codes are 1 to 8 in this order, so each description names the single row that uses
    // it. A text in the report shows which record was selected.
    const QStringList names{"ABERTO NO PERIODO", "ABERTO DEPOIS", "BAIXADO NO PERIODO", "BAIXADO DEPOIS",
                            "COMPRADO NO PERIODO", "COMPRADO DEPOIS", "VENDIDO NO PERIODO", "VENDIDO DEPOIS"};
    for (int i = 0; i < names.size(); ++i)
        statements << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (%1, '%2')").arg(i + 1).arg(names[i]);
    // Each kind has one row on 5 March and one on 6 March. Supply 3 dates from February but was
    // settled on 5 March, yet it is expected in the 5 March settled report, so that report selects
    // by settle date.
    statements << "insert into ABASTECER (ABA_CODIGO, ABA_DATA, KIT_CODIGO) values (1, '2024-03-05', 1)"
               << "insert into ABASTECER (ABA_CODIGO, ABA_DATA, KIT_CODIGO) values (2, '2024-03-06', 1)"
               << "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (3, '2024-02-01', '2024-03-05', 1)"
               << "insert into ABASTECER (ABA_CODIGO, ABA_DATA, ABA_DTBAIXADO, KIT_CODIGO) values (4, '2024-03-05', '2024-03-06', 1)"
               << "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT) values (1, 1, 1, 10)"
               << "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT) values (2, 2, 1, 10)"
               << "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT) values (3, 3, 1, 10)"
               << "insert into ABASTECER_PRO (ABA_CODIGO, PRO_CODIGO, ABP_QTDE, ABP_VLUNIT) values (4, 4, 1, 10)"
               << "insert into COMPRAS (COM_CODIGO, COM_DATA, FOR_CODIGO) values (1, '2024-03-05', 1)"
               << "insert into COMPRAS (COM_CODIGO, COM_DATA, FOR_CODIGO) values (2, '2024-03-06', 1)"
               << "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (1, 5, 1, 10)"
               << "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (2, 6, 1, 10)"
               << "insert into SAIDA (SAI_CODIGO, SAI_DATA, KIT_CODIGO) values (1, '2024-03-05', 1)"
               << "insert into SAIDA (SAI_CODIGO, SAI_DATA, KIT_CODIGO) values (2, '2024-03-06', 1)"
               << "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (1, 7, 1, 10)"
               << "insert into SAIDA_PRO (SAI_CODIGO, PRO_CODIGO, SAP_QTDE, SAP_VLUNIT) values (2, 8, 1, 10)";
    t.execute(statements);

    MessageRecorder messages;
    ReportRecorder viewer;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    // The period is the single day 5 March, with both bounds equal.
    w.edtDtInicial->setDate(QDate(2024, 3, 5));
    w.edtDtFinal->setDate(QDate(2024, 3, 5));
    w.CBRel->setCurrentIndex(choice);
    QTest::mouseClick(w.BBGerar, Qt::LeftButton);
    QCOMPARE(messages.shown().size(), 0);
    QCOMPARE(viewer.titles, QStringList{title});
    QStringList texts;
    // Texts are gathered from every page, so a row printed past page one still counts. On failure,
    // QVERIFY2 prints them joined by '|'.
    for (int p = 0; p < viewer.shown.first().pageCount(); ++p)
        texts << viewer.shown.first().texts(p);
    QVERIFY2(texts.contains(inPeriod), qPrintable(texts.join(QLatin1Char('|'))));
    if (!outOfPeriod.isEmpty())
        QVERIFY(!texts.contains(outOfPeriod));

    // Again, with the period moved on a day: the query runs again with the new dates.
    w.edtDtInicial->setDate(QDate(2024, 3, 6));
    w.edtDtFinal->setDate(QDate(2024, 3, 6));
    QTest::mouseClick(w.BBGerar, Qt::LeftButton);
    // The new preview is appended, so last() below is the report for 6 March.
    QCOMPARE(viewer.shown.size(), 2);
    texts.clear();
    for (int p = 0; p < viewer.shown.last().pageCount(); ++p)
        texts << viewer.shown.last().texts(p);
    // For stock both days list the same products, so only the period kinds are checked.
    if (!outOfPeriod.isEmpty()) {
        QVERIFY(texts.contains(outOfPeriod));
        QVERIFY(!texts.contains(inPeriod));
    }
}

// A date box left half typed is not a period: the box says so, no report runs.
void TestRelatorio::halfTypedDateIsRefusedBeforeAnyReport()
{
    TestDatabase t;
    MessageRecorder messages;
    ReportRecorder viewer;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    w.CBRel->setCurrentIndex(2);
    // 31 February does not exist. setText fills the box without leaving it, so no check on leaving
    // the box has run yet.
    w.edtDtInicial->setText(QStringLiteral("31/02/2024"));
    w.BBGerar->click();  // as Alt+G would, without leaving the box
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Data inválida: 31/02/2024. Informe uma data que exista, no formato dd/mm/aaaa.")});
    QVERIFY(viewer.shown.isEmpty());
    // Focus stays in the bad box so the date can be corrected at once.
    QCOMPARE(QApplication::focusWidget(), w.edtDtInicial);
}

void TestRelatorio::databaseErrorIsShownAndTheWindowStaysUsable()
{
    TestDatabase t;
    QTemporaryDir elsewhere;
    // Closes the connection and points it at a file in an empty temporary folder, so every open of
    // a query fails.
    t.db().close();
    t.db().setConnectionString(elsewhere.filePath(QStringLiteral("NAOEXISTE.FDB")));
    MessageRecorder messages;
    ReportRecorder viewer;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    // The queries that open on showing fail once, giving one message before any report is asked
    // for.
    QCOMPARE(messages.shown().size(), 1);  // the queries could not open as the window showed
    // Compras opens with the window and stock only with its report; both must fail the same way.
    for (int choice : {2, 4}) {
        // Clearing the recorder makes each pass count only its own message.
        messages.clear();
        w.CBRel->setCurrentIndex(choice);
        QTest::mouseClick(w.BBGerar, Qt::LeftButton);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().kind, MessageBoxes::Kind::Error);
        QVERIFY2(messages.lastText().contains(QStringLiteral("NAOEXISTE.FDB")), qPrintable(messages.lastText()));
        QVERIFY(viewer.shown.isEmpty());
        QVERIFY(w.isVisible());
        QVERIFY(w.isEnabled());
    }
    // No override cursor is left set after the failures, so the pointer is not left busy.
    QVERIFY(!QGuiApplication::overrideCursor());
    // The failed connection must not have created the database file.
    QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("NAOEXISTE.FDB"))));
}

// The class is declared in this .cpp with Q_OBJECT, so its moc output is included here; QTEST_MAIN
// supplies main.
QTEST_MAIN(TestRelatorio)
#include "tst_relatorio.moc"

// The stock report lists every product: its preview opens on page 1, which
// already says how many pages there are, before every product's stock is read.
void TestRelatorio::stockPreviewOpensOnPageOneOfAll()
{
    TestDatabase t;
    QStringList inserts;
    // 2500 products give enough pages for the checks below, which need more than ten.
    for (int code = 1; code <= 2500; ++code)
        inserts << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CUSTO, PRO_VALORVENDA)"
                                  " values (%1, 'PRODUTO %1', 1, 2)").arg(code);
    t.execute(inserts);
    MessageRecorder messages;
    TFUntRelatorio w(&t.db(), &t.tr());
    showActive(w);
    // The CBRel index equals the PeriodReports::Kind value, so the enum picks the stock item.
    w.CBRel->setCurrentIndex(int(PeriodReports::Kind::Estoque));
    QString pageBox;
    int read = -1;  // products read when page 1 shows
    // The preview is modal, so the click blocks. This zero-delay timer runs inside the preview's
    // event loop once it is open, records the page box and the rows fetched so far, then closes
    // the preview so the click returns.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget());
        // If no PreviewWindow is modal, pageBox stays empty and read stays -1, and the checks
        // below fail.
        if (!preview)
            return;
        pageBox = preview->findChild<QSpinBox *>(QStringLiteral("pageBox"))->text();
        read = w.relatorios.QEstoque.rowCount();
        preview->close();
    });
    QTest::mouseClick(w.BBGerar, Qt::LeftButton);
    QVERIFY(messages.shown().isEmpty());
    // Stock ignores the period, so building it with null dates gives the full page count to
    // compare against.
    const int pages = w.relatorios.build(PeriodReports::Kind::Estoque, QDate(), QDate()).pageCount();
    QVERIFY(pages > 10);
    QCOMPARE(pageBox, QStringLiteral("Página 1 de %1").arg(pages));
    // Fewer than 2500 rows read means page 1, with its total, was shown before every product had
    // been fetched.
    QVERIFY(read < 2500);
}
