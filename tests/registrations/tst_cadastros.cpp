/*
 * Drives the supplier, kit and product registration windows with simulated clicks and typing
 * against a test database, then checks the buttons, edits, grid, stored rows and message boxes.
 * init builds a new TestDatabase and MessageRecorder before every test function and every data
 * row, and cleanup drops them afterwards. Most tests are data-driven over the three kinds: kinds()
 * fills the kind column, info() maps a kind to its table, column and edit names, and open() builds
 * the matching window and waits for it to become active. Writes by another desktop go through
 * otherDesktop or a second connection, and reads through other(), so the window's own open
 * transaction is bypassed.
 */
#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "MessageRecorder.h"
#include "Query.h"
#include "RecordNavigator.h"
#include "Relay.h"
#include "TestDatabase.h"
#include "TFCadFornecedores.h"
#include "TFCadProdutos.h"
#include "TFCadVendedor.h"
#include "Typing.h"

#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The three registration windows driven as a user would, on a real database.
class TestCadastros : public QObject
{
    Q_OBJECT

public:
    // The three windows under test; data rows carry the kind as an int, and each test casts it
    // back with Kind(kind).
    enum Kind { Supplier, Kit, Product };

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modes_data() { kinds(); }
    void modes();
    void browsingShowsTheRowReadably_data() { kinds(); }
    void browsingShowsTheRowReadably();
    void saveWithoutRequiredField_data() { kinds(); }
    void saveWithoutRequiredField();
    void saveCommits_data() { kinds(); }
    void saveCommits();
    void concurrentNewCodeKeepsTheEntry_data() { kinds(); }
    void concurrentNewCodeKeepsTheEntry();
    void changedOrRemovedElsewhere_data();
    void changedOrRemovedElsewhere();
    void lockedElsewhereKeepsTheEntry_data() { kinds(); }
    void lockedElsewhereKeepsTheEntry();
    void serverStopsAnsweringOnSave();
    void nextCodeUnreadable_data() { kinds(); }
    void nextCodeUnreadable();
    void codesExhausted_data() { kinds(); }
    void codesExhausted();
    void deleteRow_data();
    void deleteRow();
    void nextCodes_data() { kinds(); }
    void nextCodes();
    void changeAndDeleteOnEmptyList_data() { kinds(); }
    void changeAndDeleteOnEmptyList();
    void closingWhileEnteringDiscards_data() { kinds(); }
    void closingWhileEnteringDiscards();

    void supplierDefaults();
    void telephoneMasks_data();
    void telephoneMasks();
    void letterCase_data();
    void letterCase();
    void enterFromLastFieldGoesToSave_data();
    void enterFromLastFieldGoesToSave();
    void gridColumns_data();
    void gridColumns();
    void navigatorMoves();
    void minimizeTakesTheWholeProgram();

private:
    // Per-kind names that let one test body drive any of the three windows: the table with its
    // code and name columns, the name edit, a second edit with its column and a value to type into
    // it, and the text of the delete confirmation.
    struct Info
    {
        QString table, codeColumn, nameColumn, nameEdit, otherEdit, otherColumn, otherTyped, question;
        QStringList referenceRows;  // rows that refer to code 1
        QString changeFocus;        // the edit "&Altera" and a refused save focus
        QString codeLabel;          // how the post names the code column
    };
    static void kinds();
    static Info info(Kind kind);
    std::unique_ptr<TFCadPadrao> open(Kind kind);
    // Widgets are looked up by object name anywhere below w; these names are the contract between
    // the tests and the windows.
    QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(QLatin1String(name)); }
    DataBoundEdit *edit(QWidget *w, const QString &name) { return w->findChild<DataBoundEdit *>(name); }
    // The window's main dataset, found by the object name QCad; the tests read its state, current
    // row and values after each click.
    Query *qcad(QWidget *w) { return w->findChild<Query *>(QStringLiteral("QCad")); }
    void checkBrowse(QWidget *w);
    void checkEntering(QWidget *w);
    // Reads one value through another connection, so a row counts as stored only once the window
    // has committed it.
    QVariant other(const QString &sql) { return m_db->scalarFromOtherConnection(sql); }
    void otherDesktop(const QString &sql);

    // Rebuilt in init for each test; open() hands each window this database's connection and
    // transaction.
    std::unique_ptr<TestDatabase> m_db;
    // Records every message box the windows show, and supplies the answer to the next question
    // (answerNext), so tests can check texts and kinds and choose Yes or No.
    std::unique_ptr<MessageRecorder> m_messages;
};

// Skips the whole class when a server run is wanted but no server address is set, rather than
// letting every test fail on the connection.
void TestCadastros::initTestCase()
{
    if (TestDatabase::serverWanted() && TestDatabase::server().isEmpty())
        QSKIP("no test server runs: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
}

// A fresh database and recorder for every test function and every data row, so each one starts
// from empty tables and no recorded messages.
void TestCadastros::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
}

// The recorder is dropped before the database, the reverse of the order init creates them in.
void TestCadastros::cleanup()
{
    m_messages.reset();
    m_db.reset();
}

// Shared data function: one row per window kind, named so that a failure report shows which window
// it came from.
void TestCadastros::kinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("supplier") << int(Supplier);
    QTest::newRow("kit") << int(Kit);
    QTest::newRow("product") << int(Product);
}

// The otherEdit and otherTyped pair gives each window a field besides the name to fill in.
// changeFocus is where focus lands on Altera and after a refused save; for products it is the code
// edit, since the product code may be typed. referenceRows are rows in other tables that point at
// code 1.
TestCadastros::Info TestCadastros::info(Kind kind)
{
    switch (kind) {
    case Supplier:
        return {"FORNECEDOR", "FOR_CODIGO", "FOR_NOME", "DBENome", "DBEBairro", "FOR_BAIRRO", "CENTRO",
                "Confirma Exclusão do Funcionário?",
                {"insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (1, '2024-01-02', 10, 1)"},
                "DBENome", "Código"};
    // The kit window titles its code column with a trailing colon, which appears in the
    // required-value message checked in nextCodeUnreadable.
    case Kit:
        return {"KIT", "KIT_CODIGO", "KIT_NOME", "DBENome", "DBEVendedor", "KIT_VENDEDOR", "MARIA",
                "Confirma Exclusão do Funcionário?",
                {"insert into ABASTECER (ABA_CODIGO, ABA_DATA, KIT_CODIGO) values (1, '2024-01-02', 1)"},
                "DBENome", "Código:"};
    // For products a supplier and a purchase are inserted before the purchase item, so the item
    // has something to refer to besides product 1.
    case Product:
        return {"PRODUTOS", "PRO_CODIGO", "PRO_DESCRICAO", "DBEDesc", "DBECodFor", "PRO_CODIGOFOR", "789123",
                "Confirma Exclusão do Produto?",
                {"insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'F')",
                 "insert into COMPRAS (COM_CODIGO, COM_DATA, COM_VALOR, FOR_CODIGO) values (1, '2024-01-02', 10, 1)",
                 "insert into COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_QTDE, COP_VLUNIT) values (1, 1, 2, 5)"},
                "DBECod", "Código"};
    }
    // Only reached for an int outside the three enumerators.
    return {};
}

// Builds the window for kind on the test database's connection and transaction, shows it and makes
// it the active window, so focus checks and key clicks reach it. A window that never becomes
// active only produces a warning, and the test goes on.
std::unique_ptr<TFCadPadrao> TestCadastros::open(Kind kind)
{
    std::unique_ptr<TFCadPadrao> w;
    switch (kind) {
    case Supplier: w = std::make_unique<TFCadFornecedores>(&m_db->db(), &m_db->tr()); break;
    case Kit: w = std::make_unique<TFCadVendedor>(&m_db->db(), &m_db->tr()); break;
    case Product: w = std::make_unique<TFCadProdutos>(&m_db->db(), &m_db->tr()); break;
    }
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

// Browse mode: Novo, Altera, Exclui and Sair are enabled, Salva and Cancela disabled, the grid
// enabled and every data-bound edit disabled. A failed QVERIFY returns only from this helper, so
// the calling test carries on after it.
void TestCadastros::checkBrowse(QWidget *w)
{
    QVERIFY(button(w, "BBNovo")->isEnabled());
    QVERIFY(button(w, "BBAltera")->isEnabled());
    QVERIFY(button(w, "BBExclui")->isEnabled());
    QVERIFY(!button(w, "bbSalva")->isEnabled());
    QVERIFY(!button(w, "bbCancela")->isEnabled());
    QVERIFY(button(w, "bbSair")->isEnabled());
    QVERIFY(w->findChild<DataGrid *>()->isEnabled());
    const auto edits = w->findChildren<DataBoundEdit *>();
    for (DataBoundEdit *e : edits)
        QVERIFY2(!e->isEnabled(), qPrintable(e->objectName()));
}

// Entering mode, the mirror of browse: only Salva, Cancela and Sair work, the grid is disabled,
// and every edit except DBECodigo is enabled.
void TestCadastros::checkEntering(QWidget *w)
{
    QVERIFY(!button(w, "BBNovo")->isEnabled());
    QVERIFY(!button(w, "BBAltera")->isEnabled());
    QVERIFY(!button(w, "BBExclui")->isEnabled());
    QVERIFY(button(w, "bbSalva")->isEnabled());
    QVERIFY(button(w, "bbCancela")->isEnabled());
    QVERIFY(button(w, "bbSair")->isEnabled());
    QVERIFY(!w->findChild<DataGrid *>()->isEnabled());
    // The navigator is only checked when the window has one and it is visible.
    if (auto *nav = w->findChild<RecordNavigator *>(QStringLiteral("DBNav")); nav && nav->isVisible())
        QVERIFY(!nav->isEnabled());
    const auto edits = w->findChildren<DataBoundEdit *>();
    for (DataBoundEdit *e : edits) {
        // The supplier and kit code is never typed; the product code may be.
        const bool codeLocked = e->objectName() == QLatin1String("DBECodigo");
        // isEnabled must differ from codeLocked: DBECodigo is disabled, and every other edit, the
        // product's DBECod included, is enabled.
        QVERIFY2(e->isEnabled() != codeLocked, qPrintable(e->objectName()));
    }
}

// One row with code 7. Novo proposes the next code and focuses the name; Cancela leaves the single
// row as it was. Altera edits code 7 with focus on changeFocus, and Cancela throws away what was
// typed. No message box appears at any point.
void TestCadastros::modes()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    m_db->execute(QStringLiteral("insert into %1 (%2, %3) values (7, 'PRIMEIRO')").arg(in.table, in.codeColumn, in.nameColumn));
    auto w = open(Kind(kind));
    checkBrowse(w.get());
    QCOMPARE(edit(w.get(), in.nameEdit)->text(), QStringLiteral("PRIMEIRO"));

    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    checkEntering(w.get());
    QCOMPARE(qcad(w.get())->state(), DataSet::State::Insert);
    // The next code is the highest plus one: 7 + 1 = 8, both in the dataset and in the window's
    // cod.
    QCOMPARE(qcad(w.get())->value(in.codeColumn).toInt(), 8);
    QCOMPARE(w->cod, 8);
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), in.nameEdit));
    QTest::mouseClick(button(w.get(), "bbCancela"), Qt::LeftButton);
    checkBrowse(w.get());
    // Cancelling an insert drops the pending row, so the count is still one.
    QCOMPARE(qcad(w.get())->rowCount(), 1);
    QCOMPARE(edit(w.get(), in.nameEdit)->text(), QStringLiteral("PRIMEIRO"));

    QTest::mouseClick(button(w.get(), "BBAltera"), Qt::LeftButton);
    checkEntering(w.get());
    QCOMPARE(qcad(w.get())->state(), DataSet::State::Edit);
    QCOMPARE(w->cod, 7);
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), in.changeFocus));
    // The X typed here must not survive Cancela; the name reads PRIMEIRO again afterwards.
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("X"));
    QTest::mouseClick(button(w.get(), "bbCancela"), Qt::LeftButton);
    checkBrowse(w.get());
    QCOMPARE(edit(w.get(), in.nameEdit)->text(), QStringLiteral("PRIMEIRO"));
    QVERIFY(m_messages->shown().isEmpty());
}

// While browsing the fields show the current row in text as dark as while
// entering it, and still take no typing.
void TestCadastros::browsingShowsTheRowReadably()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    m_db->execute(QStringLiteral("insert into %1 (%2, %3) values (7, 'MMMMMMMM')").arg(in.table, in.codeColumn, in.nameColumn));
    auto w = open(Kind(kind));
    DataBoundEdit *name = edit(w.get(), in.nameEdit);
    // Darkest gray level over every pixel of the edit's rendering, where 0 is black and 255 white.
    // Dark text gives a low value; text drawn in a light disabled gray gives a higher one.
    const auto darkest = [&] {
        const QImage shot = name->grab().toImage();
        int least = 255;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                least = qMin(least, qGray(shot.pixel(x, y)));
        return least;
    };
    QVERIFY(!name->isEnabled());
    const int browsing = darkest();
    // Clicking and typing into the disabled edit changes nothing and does not give it focus.
    QTest::mouseClick(name, Qt::LeftButton);
    typeText(name, QStringLiteral("X"));
    QCOMPARE(name->text(), QStringLiteral("MMMMMMMM"));
    QVERIFY(!name->hasFocus());

    QTest::mouseClick(button(w.get(), "BBAltera"), Qt::LeftButton);
    QVERIFY(name->isEnabled());
    const int entering = darkest();
    // Browsing may be at most 16 gray levels lighter than entering and must be below 96 outright;
    // for example, 40 while entering allows up to 56 while browsing.
    QVERIFY2(browsing <= entering + 16 && browsing < 96, qPrintable(QStringLiteral("%1 / %2").arg(browsing).arg(entering)));
}

// Salva with only the second field filled: an information box asks for the fields, the insert
// stays open with the typed value kept, focus moves to changeFocus, and nothing reaches the table.
// Filling in the name then lets the same entry save.
void TestCadastros::saveWithoutRequiredField()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    typeText(edit(w.get(), in.otherEdit), in.otherTyped);
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);

    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Favor preencher os campos para o cadastro !!!")});
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Information);
    checkEntering(w.get());
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), in.changeFocus));
    QCOMPARE(qcad(w.get())->state(), DataSet::State::Insert);
    QCOMPARE(qcad(w.get())->value(in.otherColumn).toString(), in.otherTyped);
    QCOMPARE(edit(w.get(), in.otherEdit)->text(), in.otherTyped);
    // Counted through the other connection, so zero means nothing was committed.
    QCOMPARE(other(QStringLiteral("select count(*) from %1").arg(in.table)).toInt(), 0);

    // The entry goes on: typing the name now saves it.
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("NOME"));
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(other(QStringLiteral("select %1 from %2").arg(in.otherColumn, in.table)).toString(), in.otherTyped);
}

// Rows 1 and 2 exist, so the new row gets code 3, and the lowercase name is stored in uppercase.
// After the save the grid's current row follows the dataset's current row.
void TestCadastros::saveCommits()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    m_db->execute({QStringLiteral("insert into %1 (%2, %3) values (1, 'ZZ ÚLTIMO')").arg(in.table, in.codeColumn, in.nameColumn),
                   QStringLiteral("insert into %1 (%2, %3) values (2, 'AA PRIMEIRO')").arg(in.table, in.codeColumn, in.nameColumn)});
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("mm meio"));
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);

    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(other(QStringLiteral("select %1 from %2 where %3 = 3").arg(in.nameColumn, in.table, in.codeColumn)).toString(),
             QStringLiteral("MM MEIO"));
    checkBrowse(w.get());
    Query *q = qcad(w.get());
    QCOMPARE(q->value(in.codeColumn).toInt(), 3);
    QCOMPARE(w->findChild<DataGrid *>()->currentIndex().row(), q->currentRow());

    // A change is committed too, and the changed row stays current.
    QTest::mouseClick(button(w.get(), "BBAltera"), Qt::LeftButton);
    // end(false) moves the cursor past the text without selecting it, so the '!' is appended and
    // does not replace the name.
    edit(w.get(), in.nameEdit)->end(false);
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("!"));
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(other(QStringLiteral("select %1 from %2 where %3 = 3").arg(in.nameColumn, in.table, in.codeColumn)).toString(),
             QStringLiteral("MM MEIO!"));
    // The dataset stays on code 3 after the change is saved.
    QCOMPARE(q->value(in.codeColumn).toInt(), 3);
}

// Another desktop writes and commits through its own connection.
void TestCadastros::otherDesktop(const QString &sql)
{
    auto otherDb = m_db->openOtherConnection();
    Transaction tr(otherDb.get());
    Query q(otherDb.get(), &tr);
    q.setSql(sql);
    q.exec();
    tr.commit();
}

void TestCadastros::concurrentNewCodeKeepsTheEntry()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    m_db->execute(QStringLiteral("insert into %1 (%2, %3) values (5, 'AAA ANTES')").arg(in.table, in.codeColumn, in.nameColumn));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    // The highest code is 5, so the new entry takes 6.
    QCOMPARE(w->cod, 6);
    // Another desktop takes code 6 meanwhile: the post fails on the key.
    otherDesktop(QStringLiteral("insert into %1 (%2, %3) values (6, 'DO OUTRO')").arg(in.table, in.codeColumn, in.nameColumn));
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("MEU"));
    typeText(edit(w.get(), in.otherEdit), in.otherTyped);
    // The post collides on code 6. The window moves the entry to 7, the next free code, tells the
    // user, and leaves focus on Salva.
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);

    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("O código 6 foi usado em outro computador enquanto este cadastro era "
                                                             "preenchido. O cadastro passou a ter o código 7; clique em Salva para gravá-lo.")});
    // The entry is kept, with the next free code, and saves as it is.
    checkEntering(w.get());
    Query *q = qcad(w.get());
    QCOMPARE(q->state(), DataSet::State::Insert);
    QCOMPARE(q->value(in.codeColumn).toInt(), 7);
    QCOMPARE(w->cod, 7);
    QCOMPARE(edit(w.get(), in.nameEdit)->text(), QStringLiteral("MEU"));
    QCOMPARE(QApplication::focusWidget(), button(w.get(), "bbSalva"));
    // The second Salva stores the entry without a new message: the single box recorded is still
    // the earlier one.
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(m_messages->shown().size(), 1);
    checkBrowse(w.get());
    QCOMPARE(q->value(in.codeColumn).toInt(), 7);
    // list() joins every row in code order as code=name/other. This checks both that the other
    // desktop's row survived and that this entry landed at 7 with its second field.
    QCOMPARE(other(QStringLiteral("select list(%1 || '=' || %2 || '/' || coalesce(%3, '')) from (select * from %4 order by %1)")
                       .arg(in.codeColumn, in.nameColumn, in.otherColumn, in.table))
                 .toString(),
             QStringLiteral("5=AAA ANTES/,6=DO OUTRO/,7=MEU/%1").arg(in.otherTyped));
}

// Four cases per kind, crossing what the other desktop does (change or remove row 1) with what is
// done here (save an edit or delete). After the conflict the window shows row 1 as stored, 'DE
// LA', or, if it was removed, moves to the remaining row 2, 'B SEGUNDO'. An empty stored means
// code 1 is gone.
void TestCadastros::changedOrRemovedElsewhere_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("elsewhere");  // "changed" or "removed", committed there while here the row is open
    QTest::addColumn<bool>("deleteHere");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");   // the name shown afterwards, the row as it now stands
    QTest::addColumn<QString>("stored");  // what the database holds for code 1
    const QString changedOnSave = QStringLiteral("Este registro foi alterado em outro computador enquanto você o editava. "
                                                 "Ele é mostrado agora como está gravado; as suas alterações não foram salvas.");
    const QString removedOnSave = QStringLiteral("Este registro foi excluído em outro computador enquanto você o editava; "
                                                 "as suas alterações não foram salvas.");
    const QString changedOnDelete = QStringLiteral("Este registro foi alterado em outro computador e não foi excluído. "
                                                   "Ele é mostrado agora como está gravado.");
    const QString removedOnDelete = QStringLiteral("Este registro já tinha sido excluído em outro computador.");
    for (int k : {Supplier, Kit, Product}) {
        const char *name = k == Supplier ? "supplier" : k == Kit ? "kit" : "product";
        QTest::addRow("%s changed, saved here", name) << k << "changed" << false << changedOnSave << "DE LA" << "DE LA";
        QTest::addRow("%s removed, saved here", name) << k << "removed" << false << removedOnSave << "B SEGUNDO" << "";
        QTest::addRow("%s changed, deleted here", name) << k << "changed" << true << changedOnDelete << "DE LA" << "DE LA";
        QTest::addRow("%s removed, deleted here", name) << k << "removed" << true << removedOnDelete << "B SEGUNDO" << "";
    }
}

// Two desktops on one database: what one saves is never overwritten in
// silence by the other, nor a deletion lost without a word.
void TestCadastros::changedOrRemovedElsewhere()
{
    QFETCH(int, kind);
    QFETCH(QString, elsewhere);
    QFETCH(bool, deleteHere);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const Info in = info(Kind(kind));
    m_db->execute({QStringLiteral("insert into %1 (%2, %3) values (1, 'A PRIMEIRO')").arg(in.table, in.codeColumn, in.nameColumn),
                   QStringLiteral("insert into %1 (%2, %3) values (2, 'B SEGUNDO')").arg(in.table, in.codeColumn, in.nameColumn)});
    auto w = open(Kind(kind));
    Query *q = qcad(w.get());
    // Row 1 is made current before the other desktop acts on it.
    QVERIFY(q->locate(in.codeColumn, 1));
    // For a save, the edit is started and typed before the other change, so the window's copy is
    // older than what is stored.
    if (!deleteHere) {
        QTest::mouseClick(button(w.get(), "BBAltera"), Qt::LeftButton);
        edit(w.get(), in.nameEdit)->selectAll();
        typeText(edit(w.get(), in.nameEdit), QStringLiteral("DAQUI"));
    }
    otherDesktop(elsewhere == QLatin1String("changed")
                     ? QStringLiteral("update %1 set %2 = 'DE LA' where %3 = 1").arg(in.table, in.nameColumn, in.codeColumn)
                     : QStringLiteral("delete from %1 where %2 = 1").arg(in.table, in.codeColumn));
    // A delete first asks the confirmation question and then reports the conflict.
    QTest::mouseClick(button(w.get(), deleteHere ? "BBExclui" : "bbSalva"), Qt::LeftButton);

    QCOMPARE(m_messages->lastText(), message);
    QCOMPARE(m_messages->shown().size(), deleteHere ? 2 : 1);  // after the question
    checkBrowse(w.get());
    QCOMPARE(edit(w.get(), in.nameEdit)->text(), shown);
    QCOMPARE(q->value(in.nameColumn).toString(), shown);
    QCOMPARE(other(QStringLiteral("select %1 from %2 where %3 = 1").arg(in.nameColumn, in.table, in.codeColumn)).toString(), stored);
    // Two rows remain unless code 1 was removed: 2 when stored is not empty, 1 otherwise.
    QCOMPARE(other(QStringLiteral("select count(*) from %1").arg(in.table)).toInt(), stored.isEmpty() ? 1 : 2);
    // Seen as it now stands, the row is saved or deleted here as usual.
    if (!stored.isEmpty()) {
        m_messages->clear();
        // A second attempt on the refreshed row, which now matches what is stored, so no conflict
        // follows.
        QTest::mouseClick(button(w.get(), deleteHere ? "BBExclui" : "BBAltera"), Qt::LeftButton);
        if (!deleteHere) {
            edit(w.get(), in.otherEdit)->selectAll();
            typeText(edit(w.get(), in.otherEdit), in.otherTyped);
            QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
            QVERIFY(m_messages->shown().isEmpty());
            QCOMPARE(other(QStringLiteral("select %1 || '/' || %2 from %3 where %4 = 1").arg(in.nameColumn, in.otherColumn, in.table, in.codeColumn))
                         .toString(),
                     QStringLiteral("DE LA/") + in.otherTyped);
        } else {
            // Only the question this time, and the count drops to 1, leaving row 2.
            QCOMPARE(m_messages->shown().size(), 1);
            QCOMPARE(other(QStringLiteral("select count(*) from %1").arg(in.table)).toInt(), 1);
        }
    }
}

void TestCadastros::lockedElsewhereKeepsTheEntry()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    m_db->execute(QStringLiteral("insert into %1 (%2, %3) values (1, 'UM')").arg(in.table, in.codeColumn, in.nameColumn));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBAltera"), Qt::LeftButton);
    edit(w.get(), in.nameEdit)->selectAll();
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("DAQUI"));
    {
        // Another desktop is in the middle of saving the same row.
        auto otherDb = m_db->openOtherConnection();
        Transaction tr(otherDb.get());
        Query holder(otherDb.get(), &tr);
        holder.setSql(QStringLiteral("update %1 set %2 = 'DE LA' where %3 = 1").arg(in.table, in.nameColumn, in.codeColumn));
        // The update is left uncommitted, so the other transaction holds row 1 while Salva runs
        // here.
        holder.exec();
        // Saving while the row is held: the window reports it and stays in Edit with the typed
        // name.
        QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Este registro está sendo gravado em outro computador neste momento. "
                                                                 "Tente salvar novamente em instantes.")});
        checkEntering(w.get());
        QCOMPARE(qcad(w.get())->state(), DataSet::State::Edit);
        QCOMPARE(edit(w.get(), in.nameEdit)->text(), QStringLiteral("DAQUI"));
        tr.rollback();  // the other desktop gives up
    }
    // With the hold released, the same Salva goes through, and the number of boxes stays at one.
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(m_messages->shown().size(), 1);
    checkBrowse(w.get());
    QCOMPARE(other(QStringLiteral("select %1 from %2").arg(in.nameColumn, in.table)).toString(), QStringLiteral("DAQUI"));
}

// The server stops answering as a change is saved: after the time limit the
// user is told, the change stays on the screen, and once the server answers
// again it is saved.
void TestCadastros::serverStopsAnsweringOnSave()
{
    // Needs a server address, since the relay forwards to the server's port.
    const QString server = TestDatabase::server();
    if (server.isEmpty())
        QSKIP("the server tests run this (scripts/test starts the server)");
    m_db->execute(QStringLiteral("insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')"));
    // A relay between this window and the server, listening on its own port; the server port is
    // the part of the server string after the slash. freeze(true) is how the test makes the server
    // stop answering.
    Relay proxy(quint16(server.section(QLatin1Char('/'), 1).toUInt()), false);
    // A separate connection through the relay with a 2 second timeout, so only this window is cut
    // off while m_db and other() still reach the server directly.
    Database db;
    db.setConnectionString(QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(m_db->file()));
    db.setCredentials(TestDatabase::user(), TestDatabase::password());
    db.setTimeout(2);
    Transaction tr(&db);
    TFCadVendedor w(&db, &tr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(button(&w, "BBAltera"), Qt::LeftButton);
    typeText(edit(&w, QStringLiteral("DBENome")), QStringLiteral(" MAIS"));
    proxy.freeze(true);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button(&w, "bbSalva"), Qt::LeftButton);
    // The save must give up within 4000 ms: the 2 second timeout plus 2 seconds of slack.
    QVERIFY2(clock.elapsed() < 2000 + 2000, qPrintable(QString::number(clock.elapsed())));
    // The message names the relay connection string and the 2 second limit set on this connection.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("O servidor do banco de dados %1 não respondeu em 2 segundos; a conexão "
                                                             "com ele foi encerrada. Tente de novo; se continuar assim, verifique o "
                                                             "servidor e a rede.")
                                                  .arg(db.connectionString())});
    // The change stays on the screen, to be saved once the server answers.
    checkEntering(&w);
    // The change is still shown, and the stored name is still the old one.
    QCOMPARE(edit(&w, QStringLiteral("DBENome"))->text(), QStringLiteral("UM MAIS"));
    QCOMPARE(other(QStringLiteral("select KIT_NOME from KIT")).toString(), QStringLiteral("UM"));

    // Unfrozen, the same Salva succeeds, and a new row afterwards shows the connection keeps
    // working.
    proxy.freeze(false);
    m_messages->clear();
    QTest::mouseClick(button(&w, "bbSalva"), Qt::LeftButton);
    QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
    checkBrowse(&w);
    QTest::mouseClick(button(&w, "BBNovo"), Qt::LeftButton);
    typeText(edit(&w, QStringLiteral("DBENome")), QStringLiteral("DOIS"));
    QTest::mouseClick(button(&w, "bbSalva"), Qt::LeftButton);
    QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
    // Kit 1 keeps the appended ' MAIS', and the new row follows it in code order.
    QCOMPARE(other(QStringLiteral("select list(KIT_NOME) from (select KIT_NOME from KIT order by KIT_CODIGO)")).toString(),
             QStringLiteral("UM MAIS,DOIS"));
}

void TestCadastros::nextCodeUnreadable()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    auto w = open(Kind(kind));
    // Replaces the next-code query with one that names a missing column, so Novo's code lookup
    // fails.
    w->findChild<Query *>(QStringLiteral("QProx"))->setSql(QStringLiteral("select max(NO_SUCH_COLUMN) as maior from %1").arg(in.table));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    // One information box carrying the database's error, which names the column; the insert still
    // opens, with a null code.
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Information);
    QVERIFY2(m_messages->lastText().contains(QLatin1String("NO_SUCH_COLUMN")), qPrintable(m_messages->lastText()));
    checkEntering(w.get());
    QVERIFY(qcad(w.get())->value(in.codeColumn).isNull());

    // The row without a code fails as any post does, and nothing is stored.
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("SEM CODIGO"));
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    // The post is refused because the code needs a value, and codeLabel is how the window titles
    // that column. The window returns to browse with no rows and nothing stored.
    QCOMPARE(m_messages->lastText(), QStringLiteral("O campo '%1' precisa ter um valor.").arg(in.codeLabel));
    checkBrowse(w.get());
    QCOMPARE(qcad(w.get())->rowCount(), 0);
    QCOMPARE(other(QStringLiteral("select count(*) from %1").arg(in.table)).toInt(), 0);
}

// The largest code an integer column holds is taken: "&Novo" says in
// Portuguese that there is none left, and the row gets no code.
void TestCadastros::codesExhausted()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    // 2147483647 is the largest 32-bit signed integer, so the highest code plus one has no room
    // left.
    m_db->execute(QStringLiteral("insert into %1 (%2, %3) values (2147483647, 'ULTIMO')").arg(in.table, in.codeColumn, in.nameColumn));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    // The message writes the number with dot separators, as Portuguese does.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Os códigos acabaram: já existe um registro com o maior código possível, "
                                                            "2.147.483.647, e não há código para um novo.")});
    checkEntering(w.get());
    // The insert opens anyway, with a null code.
    QVERIFY(qcad(w.get())->value(in.codeColumn).isNull());
}

// Three rows per kind: a confirmed delete, an answer of No, and a confirmed delete refused because
// referenceRows point at code 1.
void TestCadastros::deleteRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("referenced");
    QTest::addColumn<bool>("deleted");
    for (int k : {Supplier, Kit, Product}) {
        const char *name = k == Supplier ? "supplier" : k == Kit ? "kit" : "product";
        QTest::addRow("%s confirmed", name) << k << true << false << true;
        QTest::addRow("%s answered No", name) << k << false << false << false;
        QTest::addRow("%s refused by a reference", name) << k << true << true << false;
    }
}

void TestCadastros::deleteRow()
{
    QFETCH(int, kind);
    QFETCH(bool, answer);
    QFETCH(bool, referenced);
    QFETCH(bool, deleted);
    const Info in = info(Kind(kind));
    m_db->execute({QStringLiteral("insert into %1 (%2, %3) values (1, 'A PRIMEIRO')").arg(in.table, in.codeColumn, in.nameColumn),
                   QStringLiteral("insert into %1 (%2, %3) values (2, 'B SEGUNDO')").arg(in.table, in.codeColumn, in.nameColumn)});
    // The referring rows are inserted before the window opens, so its query sees them from the
    // start.
    if (referenced)
        m_db->execute(in.referenceRows);
    auto w = open(Kind(kind));
    Query *q = qcad(w.get());
    QVERIFY(q->locate(in.codeColumn, 1));
    // Queues the answer the recorder gives to the next question.
    m_messages->answerNext(answer);
    QTest::mouseClick(button(w.get(), "BBExclui"), Qt::LeftButton);

    QCOMPARE(m_messages->shown().first().kind, MessageBoxes::Kind::Question);
    QCOMPARE(m_messages->shown().first().title, QStringLiteral("Confirmação"));
    QCOMPARE(m_messages->shown().first().text, in.question);
    // A refused delete adds a second box after the question; otherwise the question is the only
    // one.
    if (referenced)
        QCOMPARE(m_messages->lastText(), QStringLiteral("Não Excluiu, pode estar vinculado a outro cadastro."));
    else
        QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(other(QStringLiteral("select count(*) from %1 where %2 = 1").arg(in.table, in.codeColumn)).toInt(), deleted ? 0 : 1);
    // The dataset is back on its first row in every case.
    QCOMPARE(q->currentRow(), 0);
    // Fetches every row before counting them.
    q->fetchAll();
    QCOMPARE(q->rowCount(), deleted ? 1 : 2);
    checkBrowse(w.get());
}

// Codes 2 and 3 give a next code of 4. After code 3 is deleted the highest code is 2 again, so 3
// is handed out again: codes come from the highest stored code.
void TestCadastros::nextCodes()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    m_db->execute({QStringLiteral("insert into %1 (%2, %3) values (2, 'B')").arg(in.table, in.codeColumn, in.nameColumn),
                   QStringLiteral("insert into %1 (%2, %3) values (3, 'C')").arg(in.table, in.codeColumn, in.nameColumn)});
    auto w = open(Kind(kind));
    Query *q = qcad(w.get());
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    QCOMPARE(q->value(in.codeColumn).toInt(), 4);
    QTest::mouseClick(button(w.get(), "bbCancela"), Qt::LeftButton);

    // The highest code deleted is given again.
    QVERIFY(q->locate(in.codeColumn, 3));
    QTest::mouseClick(button(w.get(), "BBExclui"), Qt::LeftButton);
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    QCOMPARE(q->value(in.codeColumn).toInt(), 3);
    // The code also shows in the code edit, which is named DBECod for products and DBECodigo
    // otherwise.
    QCOMPARE(edit(w.get(), kind == Product ? QStringLiteral("DBECod") : QStringLiteral("DBECodigo"))->text(), QStringLiteral("3"));
}

// With no rows, Altera and Exclui do nothing: no box appears and the dataset stays in Browse.
void TestCadastros::changeAndDeleteOnEmptyList()
{
    QFETCH(int, kind);
    auto w = open(Kind(kind));
    QCOMPARE(qcad(w.get())->rowCount(), 0);
    QTest::mouseClick(button(w.get(), "BBAltera"), Qt::LeftButton);
    QTest::mouseClick(button(w.get(), "BBExclui"), Qt::LeftButton);
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(qcad(w.get())->state(), DataSet::State::Browse);
    checkBrowse(w.get());
}

void TestCadastros::closingWhileEnteringDiscards()
{
    QFETCH(int, kind);
    const Info in = info(Kind(kind));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("PERDIDO"));
    // Sair during an insert closes the window without asking anything.
    QTest::mouseClick(button(w.get(), "bbSair"), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(m_messages->shown().isEmpty());
    w.reset();
    m_db->db().close();  // the main window's reconnection commits what is open
    // Counted through the other connection after the close, so zero means the typed entry was
    // never committed.
    QCOMPARE(other(QStringLiteral("select count(*) from %1").arg(in.table)).toInt(), 0);
}

// A new supplier on an empty table starts with state SP, a default city and code 1. The state is
// stored in uppercase, while the city keeps the case it was typed in.
void TestCadastros::supplierDefaults()
{
    auto w = open(Supplier);
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    QCOMPARE(edit(w.get(), QStringLiteral("DBEUF"))->text(), QStringLiteral("SP"));
    QCOMPARE(edit(w.get(), QStringLiteral("DBECidade"))->text(), QStringLiteral("VARIRIRIRA DAREDUDUD"));
    QCOMPARE(edit(w.get(), QStringLiteral("DBECodigo"))->text(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), edit(w.get(), QStringLiteral("DBENome")));
    typeText(edit(w.get(), QStringLiteral("DBENome")), QStringLiteral("ACME"));
    DataBoundEdit *uf = edit(w.get(), QStringLiteral("DBEUF"));
    uf->selectAll();
    typeText(uf, QStringLiteral("mg"));
    DataBoundEdit *city = edit(w.get(), QStringLiteral("DBECidade"));
    city->selectAll();
    typeText(city, QStringLiteral("Belo Horizonte"));
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(other(QStringLiteral("select FOR_UF || '/' || FOR_CIDADE from FORNECEDOR where FOR_CODIGO = 1")).toString(),
             QStringLiteral("MG/Belo Horizonte"));
}

// typed is keyed from the start of the mask; shown is the masked display and stored the digits
// alone. Letters are skipped, so '2a1b9' stores 219 and shows underscores for the empty slots.
// Digits past what the mask holds are dropped: 12 typed, 10 stored.
void TestCadastros::telephoneMasks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("landline") << int(Supplier) << "DBEFone" << "FOR_FONE" << "1134567890" << "(11)3456-7890" << "1134567890";
    QTest::newRow("mobile") << int(Supplier) << "DBEContato" << "FOR_CONTATO" << "11987654321" << "(11)98765-4321" << "11987654321";
    QTest::newRow("kit mobile") << int(Kit) << "DBETelefone" << "KIT_FONE" << "21912345678" << "(21)91234-5678" << "21912345678";
    QTest::newRow("letters are not taken") << int(Kit) << "DBETelefone" << "KIT_FONE" << "2a1b9" << "(21)9____-____" << "219";
    QTest::newRow("too many digits") << int(Supplier) << "DBEFone" << "FOR_FONE" << "113456789012" << "(11)3456-7890" << "1134567890";
}

void TestCadastros::telephoneMasks()
{
    QFETCH(int, kind);
    QFETCH(QString, editName);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const Info in = info(Kind(kind));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    typeText(edit(w.get(), in.nameEdit), QStringLiteral("NOME"));
    DataBoundEdit *e = edit(w.get(), editName);
    e->setFocus();
    // The cursor goes to 0 so typing fills the mask from its first slot.
    e->setCursorPosition(0);
    typeText(e, typed);
    QCOMPARE(e->displayText(), shown);
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(other(QStringLiteral("select %1 from %2").arg(column, in.table)).toString(), stored);
    // Browsing shows the stored digits through the mask, in the edit and in the grid.
    if (stored.size() >= 10) {
        QCOMPARE(e->displayText(), shown);
        auto *grid = w->findChild<DataGrid *>();
        int gridColumn = -1;
        // Finds the grid column bound to this field by scanning the data model's column list; it
        // stays -1 if none matches.
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->dataModel()->columns().value(c).field == column)
                gridColumn = c;
        }
        QVERIFY(gridColumn >= 0);
        QCOMPARE(grid->model()->index(0, gridColumn).data().toString(), shown);
        const QAbstractItemView *view = grid;  // the grid's own measure of the number it shows
        // The column must be at least as wide as the view's size hint for it, so the masked number
        // is not cut off.
        QVERIFY2(grid->columnWidth(gridColumn) >= view->sizeHintForColumn(gridColumn),
                 qPrintable(QStringLiteral("%1 < %2").arg(grid->columnWidth(gridColumn)).arg(view->sizeHintForColumn(gridColumn))));
    }
}

// Most text fields store what is typed in uppercase, accented letters included, while the city
// keeps its case. The last row types 60 characters and expects 50.
void TestCadastros::letterCase_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("supplier name") << int(Supplier) << "DBENome" << "FOR_NOME" << "joão & cia" << "JOÃO & CIA";
    QTest::newRow("supplier district") << int(Supplier) << "DBEBairro" << "FOR_BAIRRO" << "jardim américa" << "JARDIM AMÉRICA";
    QTest::newRow("supplier state") << int(Supplier) << "DBEUF" << "FOR_UF" << "rj" << "RJ";
    QTest::newRow("supplier city keeps case") << int(Supplier) << "DBECidade" << "FOR_CIDADE" << "São José dos Campos" << "São José dos Campos";
    QTest::newRow("kit name") << int(Kit) << "DBENome" << "KIT_NOME" << "maleta azul" << "MALETA AZUL";
    QTest::newRow("kit seller") << int(Kit) << "DBEVendedor" << "KIT_VENDEDOR" << "conceição" << "CONCEIÇÃO";
    QTest::newRow("product description") << int(Product) << "DBEDesc" << "PRO_DESCRICAO" << "anel ônix" << "ANEL ÔNIX";
    QTest::newRow("product barcode") << int(Product) << "DBECodFor" << "PRO_CODIGOFOR" << "abc123" << "ABC123";
    QTest::newRow("name limited to the column") << int(Kit) << "DBENome" << "KIT_NOME" << QString(60, QLatin1Char('x')) << QString(50, QLatin1Char('X'));
}

void TestCadastros::letterCase()
{
    QFETCH(int, kind);
    QFETCH(QString, editName);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const Info in = info(Kind(kind));
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    DataBoundEdit *e = edit(w.get(), editName);
    e->selectAll();
    typeText(e, typed);
    // The name is required, so it is filled in whenever another field is the one under test.
    if (editName != in.nameEdit)
        typeText(edit(w.get(), in.nameEdit), QStringLiteral("NOME"));
    // The case change is already visible in the edit before saving.
    QCOMPARE(e->text(), stored);
    QTest::mouseClick(button(w.get(), "bbSalva"), Qt::LeftButton);
    QCOMPARE(other(QStringLiteral("select %1 from %2").arg(column, in.table)).toString(), stored);
}

// Only the supplier and kit windows are covered here, each with the edit its Return leads to Salva
// from.
void TestCadastros::enterFromLastFieldGoesToSave_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lastEdit");
    QTest::newRow("supplier") << int(Supplier) << "DBECidade";
    QTest::newRow("kit") << int(Kit) << "DBEComissao";
}

void TestCadastros::enterFromLastFieldGoesToSave()
{
    QFETCH(int, kind);
    QFETCH(QString, lastEdit);
    auto w = open(Kind(kind));
    QTest::mouseClick(button(w.get(), "BBNovo"), Qt::LeftButton);
    DataBoundEdit *name = edit(w.get(), QStringLiteral("DBENome"));
    QCOMPARE(QApplication::focusWidget(), name);
    // Return on the name moves focus to another field and types nothing into the edit.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != name);
    QCOMPARE(name->text(), QString());  // Enter is not typed
    edit(w.get(), lastEdit)->setFocus();
    QTest::keyClick(edit(w.get(), lastEdit), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), button(w.get(), "bbSalva"));
    // Still in Insert: Return on the last field only moves focus to Salva and does not save.
    QCOMPARE(qcad(w.get())->state(), DataSet::State::Insert);
}

void TestCadastros::gridColumns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("widths");  // 0: not fixed by the window
    QTest::addColumn<bool>("resizable");
    // The telephones take the width of a whole number in the grid's font (the 76 pixels the mobile
    // column was drawn with cut it off).
    QTest::newRow("supplier") << int(Supplier) << QStringList{"Código", "Nome", "Telefone", "Celular"} << QList<int>{40, 300, 0, 0} << true;
    // Kit columns have fixed widths, and the first column's resize mode is not Interactive.
    QTest::newRow("kit") << int(Kit) << QStringList{"Código", "Nome", "Vendedor", "Telefone"} << QList<int>{40, 215, 227, 0} << false;
    // No product widths are fixed by the window, so only the titles and resize mode are compared.
    QTest::newRow("product") << int(Product) << QStringList{"Código", "Descrição", "Código Fornecedor", "Custo", "Valor Venda"}
                             << QList<int>{0, 0, 0, 0, 0} << true;
}

void TestCadastros::gridColumns()
{
    QFETCH(int, kind);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, widths);
    QFETCH(bool, resizable);
    auto w = open(Kind(kind));
    auto *grid = w->findChild<DataGrid *>();
    QStringList got;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        got << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(got, titles);
    for (int c = 0; c < widths.size(); ++c) {
        if (widths[c] > 0)
            QCOMPARE(grid->columnWidth(c), widths[c]);
    }
    // Only the first section's resize mode is compared.
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0) == QHeaderView::Interactive, resizable);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Three kits. On the first row First is disabled; Last goes to row 2, disables Next and moves the
// grid along; Prior goes to row 1, and the name edit shows that row.
void TestCadastros::navigatorMoves()
{
    m_db->execute({"insert into KIT (KIT_CODIGO, KIT_NOME) values (1, 'UM')", "insert into KIT (KIT_CODIGO, KIT_NOME) values (2, 'DOIS')",
                   "insert into KIT (KIT_CODIGO, KIT_NOME) values (3, 'TRES')"});
    auto w = open(Kit);
    auto *nav = w->findChild<RecordNavigator *>(QStringLiteral("DBNav"));
    QVERIFY(nav->isVisible());
    QVERIFY(!nav->firstButton()->isEnabled());
    QTest::mouseClick(nav->lastButton(), Qt::LeftButton);
    QCOMPARE(qcad(w.get())->currentRow(), 2);
    QVERIFY(!nav->nextButton()->isEnabled());
    QCOMPARE(w->findChild<DataGrid *>()->currentIndex().row(), 2);
    QTest::mouseClick(nav->priorButton(), Qt::LeftButton);
    QCOMPARE(edit(w.get(), QStringLiteral("DBENome"))->text(), qcad(w.get())->value(QStringLiteral("KIT_NOME")).toString());
    QCOMPARE(qcad(w.get())->currentRow(), 1);
    // Clicking a row of the grid moves the list too.
    auto *grid = w->findChild<DataGrid *>();
    // Clicks the centre of row 0, column 1 inside the grid's viewport.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    QCOMPARE(qcad(w.get())->currentRow(), 0);
    QVERIFY(!nav->priorButton()->isEnabled());
}

// Minimizing the registration window also minimizes its parent, and restoring it brings both back.
void TestCadastros::minimizeTakesTheWholeProgram()
{
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // The plain widget is passed as the registration window's parent.
    TFCadVendedor w(&m_db->db(), &m_db->tr(), &mainWindow);
    w.show();
    w.showMinimized();
    QVERIFY(w.isMinimized());
    QVERIFY(mainWindow.isMinimized());
    w.showNormal();
    QVERIFY(!w.isMinimized());
    QVERIFY(!mainWindow.isMinimized());
    QVERIFY(w.isVisible());
}

// Creates the application object the widgets need and runs every test function in declaration
// order.
QTEST_MAIN(TestCadastros)
#include "tst_cadastros.moc"
