#include "DataSet.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "NumericBox.h"
#include "Paths.h"
#include "ProductPicker.h"
#include "Query.h"
#include "Relay.h"
#include "ReportRecorder.h"
#include "TFUntAbastecer.h"
#include "TFUntBaixar.h"
#include "TFUntCompra.h"
#include "TestDatabase.h"
#include "Typing.h"
#include "UpperCaseLineEdit.h"

#include <QPushButton>
#include <QtTest>

using Rows = QList<QVariantList>;

namespace {

// A desktop of its own: the program's one connection and transaction, on the
// same database as the test's, directly or through a relay.
struct Desktop
{
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;

    explicit Desktop(const QString &connection, int timeout = Database::defaultTimeout)
        : db(std::make_unique<Database>()), tr(std::make_unique<Transaction>(db.get()))
    {
        db->setConnectionString(connection);
        db->setCredentials(TestDatabase::user(), TestDatabase::password());
        db->setTimeout(timeout);
    }
};

const QString kAberto = QStringLiteral("ATENÇÃO, não pode ser feito novo abastecimento enquanto não realizar a baixo do anterior!");
const QString kSucesso = QStringLiteral("Baixa realizada com Sucesso !!!");
const QString kCaiu = QStringLiteral("A conexão com o servidor caiu durante a gravação; ao reconectar, o programa conferiu que ");

}  // namespace

// Two desktops on one database: each window works on a connection of its
// own, as two computers do on one server. A settlement never books a list
// that another desktop changed, a kit never gets two open supplies, and a
// save whose commit lost its answer is never stored twice.
class TestTwoDesktops : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void staleListNeverSettled_data() { otherDesktop(); }
    void staleListNeverSettled();
    void oneOpenSupplyPerKit_data() { otherDesktop(); }
    void oneOpenSupplyPerKit();
    void purchaseWhoseAnswerWasLost();
    void supplyWhoseAnswerWasLost();
    void settlementWhoseAnswerWasLost();
    void commitHeldOnTheWayIsFoundLater();
    void commitHeldWhileTheServerAnswers_data();
    void commitHeldWhileTheServerAnswers();

private:
    // The two timings of the other desktop's work: saved before this one acts, or still being saved.
    static void otherDesktop();
    template <typename Window>
    Window *openOn(Database *db, Transaction *tr)
    {
        auto *w = new Window(db, tr);
        m_windows.emplace_back(w);
        use(w);
        return w;
    }
    static void use(QWidget *window);
    static void click(QWidget *window, const char *name);
    static void scan(ProductPicker *picker, const QString &barcode);
    // "&Novo", then one piece of the product with this barcode.
    static void newPurchase(TFUntCompra *w, const QString &barcode);
    // The desktop that reaches the server through the relay, its requests given up after 2 seconds.
    Desktop *throughRelay();
    // What the program sends next on the desktop's connection reaches the server; the answer does not.
    void loseTheAnswerToTheCommit(Desktop &desktop);
    Rows stored(const QString &sql) const { return m_db->rowsFromOtherConnection(sql); }
    // The settled supply was sold exactly as it stood: every item with its returns, one sale row per item with pieces sold.
    void saleIsTheSupply(int supply);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<ReportRecorder> m_receipts;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<Desktop> m_other;
    std::unique_ptr<Desktop> m_relayed;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

void TestTwoDesktops::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
    m_receipts = std::make_unique<ReportRecorder>();
    m_db->execute({QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, FOR_NOME) values (1, 'ALFA JOIAS')"),
                   QStringLiteral("insert into KIT values (1, 'MALETA ANA', 'ANA', null)"),
                   QStringLiteral("insert into KIT values (2, 'MALETA BIA', 'BIA', null)"),
                   QStringLiteral("insert into KIT values (3, 'MALETA CLEO', 'CLEO', null)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (1, 'ANEL', '111', 4, 10)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (2, 'BRINCO', '222', 9, 25.5)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (3, 'COLAR', '333', 2, 7.333)"),
                   QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) values (4, 'PULSEIRA', '444', 3, 12)"),
                   // Kit 1 holds supply 1, open; kit 2 was settled; kit 3 has none.
                   QStringLiteral("insert into ABASTECER values (1, '2026-11-01', null, 1)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 1, 5, 10, null)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 2, 3, 25.5, null)"),
                   QStringLiteral("insert into ABASTECER_PRO values (1, 3, 2, 7.333, null)"),
                   QStringLiteral("insert into ABASTECER values (2, '2026-10-01', '2026-10-30', 2)"),
                   QStringLiteral("insert into ABASTECER_PRO values (2, 4, 2, 12, 1)")});
    m_other = std::make_unique<Desktop>(m_db->connectionString());
}

void TestTwoDesktops::cleanup()
{
    m_windows.clear();
    m_other.reset();
    m_relayed.reset();
    m_relay.reset();
    m_receipts.reset();
    m_messages.reset();
    m_db.reset();
}

void TestTwoDesktops::otherDesktop()
{
    QTest::addColumn<bool>("savedThere");  // else being saved there, not yet committed
    QTest::newRow("saved first on the other desktop") << true;
    QTest::newRow("being saved on the other desktop") << false;
}

void TestTwoDesktops::use(QWidget *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void TestTwoDesktops::click(QWidget *window, const char *name)
{
    auto *button = window->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A barcode reader: the code, then Enter.
void TestTwoDesktops::scan(ProductPicker *picker, const QString &barcode)
{
    picker->ECodigo->setFocus();
    typeText(picker->ECodigo, barcode);
    QTest::keyClick(picker->ECodigo, Qt::Key_Return);
}

void TestTwoDesktops::newPurchase(TFUntCompra *w, const QString &barcode)
{
    click(w, "BBNovo");
    typeText(w->picker->ECodigo, barcode);
    w->CEQtde->setFocus(Qt::TabFocusReason);
    click(w, "BBConfPro");
}

Desktop *TestTwoDesktops::throughRelay()
{
    const quint16 server = quint16(qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT"));
    if (TestDatabase::server().isEmpty() || !server)
        return nullptr;
    m_relay = std::make_unique<Relay>(server, false);
    m_relayed = std::make_unique<Desktop>(QStringLiteral("127.0.0.1/%1:%2").arg(m_relay->port()).arg(m_db->file()), 2);
    return m_relayed.get();
}

void TestTwoDesktops::loseTheAnswerToTheCommit(Desktop &desktop)
{
    // The commit is the request that follows the end of the transaction's queries.
    connect(desktop.tr.get(), &Transaction::aboutToEnd, this, [this] { m_relay->loseAnswers(); }, Qt::SingleShotConnection);
}

void TestTwoDesktops::saleIsTheSupply(int supply)
{
    const QString kit = QStringLiteral("(select KIT_CODIGO from ABASTECER where ABA_CODIGO = %1)").arg(supply);
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER_PRO where ABA_CODIGO = %1 and ABP_DEVOLVIDO is null").arg(supply)),
             (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select sp.PRO_CODIGO, sp.SAP_QTDE, sp.SAP_VLUNIT from SAIDA s join SAIDA_PRO sp on sp.SAI_CODIGO = s.SAI_CODIGO "
                                   "where s.KIT_CODIGO = %1 order by 1").arg(kit)),
             stored(QStringLiteral("select PRO_CODIGO, ABP_QTDE - ABP_DEVOLVIDO, ABP_VLUNIT from ABASTECER_PRO "
                                   "where ABA_CODIGO = %1 and ABP_QTDE > ABP_DEVOLVIDO order by 1").arg(supply)));
    const Rows value = stored(QStringLiteral("select (select SAI_VALOR from SAIDA where KIT_CODIGO = %1), "
                                             "sum((ABP_QTDE - ABP_DEVOLVIDO) * ABP_VLUNIT) from ABASTECER_PRO where ABA_CODIGO = %2")
                                  .arg(kit).arg(supply));
    QVERIFY2(qAbs(value[0][0].toDouble() - value[0][1].toDouble()) < 0.00005, qPrintable(value[0][0].toString()));
}

// Desktop B loads the kit's items and counts returns; desktop A changes the
// supply meanwhile. B's settlement writes nothing, says why and loads the
// supply again with its returns; the next one sells exactly what is stored.
void TestTwoDesktops::staleListNeverSettled()
{
    QFETCH(bool, savedThere);
    auto *b = openOn<TFUntBaixar>(&m_db->db(), &m_db->tr());
    b->DBLCKit->setValue(QStringLiteral("1"));
    b->CEQtde->setValue(2);
    scan(b->picker, QStringLiteral("111"));
    scan(b->picker, QStringLiteral("333"));

    std::unique_ptr<Query> held;
    if (savedThere) {
        // A takes a COLAR out and puts a PULSEIRA in.
        auto *a = openOn<TFUntAbastecer>(m_other->db.get(), m_other->tr.get());
        a->DBLCKit->setValue(QStringLiteral("1"));
        click(a, "BBAltera");
        typeText(a->picker->ECodigo, QStringLiteral("333"));
        click(a, "BBExcluiPro");
        scan(a->picker, QStringLiteral("444"));
        click(a, "bbSalva");
        QVERIFY(m_messages->shown().isEmpty());
        use(b);
    } else {
        held = std::make_unique<Query>(m_other->db.get(), m_other->tr.get());
        held->setSql(QStringLiteral("update ABASTECER_PRO set ABP_QTDE = 4 where ABA_CODIGO = 1 and PRO_CODIGO = 1"));
        held->exec();
        held->setSql(QStringLiteral("update ABASTECER set ABA_DATA = ABA_DATA where ABA_CODIGO = 1"));
        held->exec();
    }
    QTest::mouseClick(b->bbSalva, Qt::LeftButton);
    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("O abastecimento 1 foi alterado em outro computador depois que seus itens foram carregados, e a "
                                        "baixa não foi feita. A lista foi carregada de novo como está gravada, com as devoluções já "
                                        "lançadas; confira e clique em Baixar de novo.")});
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA")), (Rows{{0}}));
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER_PRO where ABP_DEVOLVIDO is not null and ABA_CODIGO = 1")), (Rows{{0}}));
    Rows listed;
    for (int r = 0; r < b->RMDAbaItens->rowCount(); ++r)
        listed << QVariantList{b->RMDAbaItens->value(r, 0), b->RMDAbaItens->value(r, b->RMDAbaItens->fieldIndex(QStringLiteral("ABP_QTDE"))),
                               b->RMDAbaItens->value(r, b->RMDAbaItens->fieldIndex(QStringLiteral("ABP_DEVOLVIDO")))};
    std::sort(listed.begin(), listed.end(), [](const QVariantList &x, const QVariantList &y) { return x[0].toInt() < y[0].toInt(); });
    // The returns stay where their products still are.
    QCOMPARE(listed, (savedThere ? Rows{{1, 5, 2}, {2, 3, 0}, {4, 1, 0}} : Rows{{1, 5, 2}, {2, 3, 0}, {3, 2, 1}}));

    if (!savedThere)
        m_other->tr->commit();  // the other desktop's change lands: one piece fewer of ANEL
    m_messages->clear();
    if (!savedThere) {
        QTest::mouseClick(b->bbSalva, Qt::LeftButton);  // read before that change landed: refused again, loaded anew
        QCOMPARE(m_messages->shown().size(), 1);
        m_messages->clear();
    }
    QTest::mouseClick(b->bbSalva, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList{kSucesso});
    saleIsTheSupply(1);
    QCOMPARE(stored(QStringLiteral("select PRO_CODIGO, ABP_QTDE, ABP_DEVOLVIDO from ABASTECER_PRO where ABA_CODIGO = 1 order by 1")),
             (savedThere ? Rows{{1, 5, 2}, {2, 3, 0}, {4, 1, 0}} : Rows{{1, 4, 2}, {2, 3, 0}, {3, 2, 1}}));
}

// Both desktops start a supply for kit 3, which has none open: both are given
// the same code. The second save is refused, whatever the timing, and keeps
// its entry; the kit never has two open supplies.
void TestTwoDesktops::oneOpenSupplyPerKit()
{
    QFETCH(bool, savedThere);
    auto *b = openOn<TFUntAbastecer>(&m_db->db(), &m_db->tr());
    b->DBLCKit->setValue(QStringLiteral("3"));
    click(b, "BBNovo");
    scan(b->picker, QStringLiteral("222"));

    std::unique_ptr<Query> held;
    if (savedThere) {
        auto *a = openOn<TFUntAbastecer>(m_other->db.get(), m_other->tr.get());
        a->DBLCKit->setValue(QStringLiteral("3"));
        click(a, "BBNovo");
        QCOMPARE(a->QAba->value(QStringLiteral("ABA_CODIGO")), b->QAba->value(QStringLiteral("ABA_CODIGO")));
        scan(a->picker, QStringLiteral("111"));
        click(a, "bbSalva");
        QVERIFY(m_messages->shown().isEmpty());
        use(b);
    } else {
        // The other desktop's save holds the kit, its supply written and not yet committed.
        held = std::make_unique<Query>(m_other->db.get(), m_other->tr.get());
        held->setSql(QStringLiteral("update or insert into TRAVA_KIT (KIT_CODIGO) values (3) matching (KIT_CODIGO)"));
        held->exec();
        held->setSql(QStringLiteral("insert into ABASTECER values (3, '2026-12-01', null, 3)"));
        held->exec();
    }
    click(b, "bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{kAberto});
    // The entry stays as it was typed.
    QCOMPARE(b->QAba->state(), DataSet::State::Insert);
    QCOMPARE(b->RMDAbaItens->rowCount(), 1);
    QVERIFY(b->bbSalva->isEnabled());
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER where KIT_CODIGO = 3")), (Rows{{savedThere ? 1 : 0}}));

    if (!savedThere) {
        // The other desktop's save fails there: the kit is free again.
        m_other->tr->rollback();
        m_messages->clear();
        click(b, "bbSalva");
        QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->lastText()));
        QCOMPARE(stored(QStringLiteral("select PRO_CODIGO from ABASTECER_PRO where ABA_CODIGO = (select ABA_CODIGO from ABASTECER "
                                       "where KIT_CODIGO = 3)")),
                 (Rows{{2}}));
    }
    QCOMPARE(stored(QStringLiteral("select KIT_CODIGO from ABASTECER where ABA_DTBAIXADO is null group by KIT_CODIGO "
                                   "having count(*) > 1")),
             Rows{});
    QCOMPARE(stored(QStringLiteral("select count(*) from ABASTECER where KIT_CODIGO = 3 and ABA_DTBAIXADO is null")), (Rows{{1}}));
}

void TestTwoDesktops::purchaseWhoseAnswerWasLost()
{
    Desktop *desktop = throughRelay();
    if (!desktop)
        QSKIP("the relay goes to the test server: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    auto *w = openOn<TFUntCompra>(desktop->db.get(), desktop->tr.get());
    newPurchase(w, QStringLiteral("111"));
    w->DBLCFor->setValue(QStringLiteral("1"));
    loseTheAnswerToTheCommit(*desktop);
    click(w, "bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{kCaiu + QStringLiteral("a compra foi gravada, com o código 1.")});
    // Shown as saved; stored once, with its mark.
    QVERIFY(w->BBNovo->isEnabled() && !w->bbSalva->isEnabled());
    QCOMPARE(w->QCompra->value(QStringLiteral("COM_CODIGO")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("select c.COM_CODIGO, c.FOR_CODIGO, i.PRO_CODIGO, i.COP_QTDE from COMPRAS c join COMPRAS_PRO i "
                                   "on i.COM_CODIGO = c.COM_CODIGO")),
             (Rows{{1, 1, 1, 1}}));
    QCOMPARE(stored(QStringLiteral("select GRA_TABELA, GRA_CODIGO from GRAVACOES")), (Rows{{"COMPRAS", 1}}));
}

void TestTwoDesktops::supplyWhoseAnswerWasLost()
{
    Desktop *desktop = throughRelay();
    if (!desktop)
        QSKIP("the relay goes to the test server: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    auto *w = openOn<TFUntAbastecer>(desktop->db.get(), desktop->tr.get());
    w->DBLCKit->setValue(QStringLiteral("3"));
    click(w, "BBNovo");
    scan(w->picker, QStringLiteral("222"));
    loseTheAnswerToTheCommit(*desktop);
    click(w, "bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{kCaiu + QStringLiteral("o abastecimento foi gravado, com o código 3.")});
    QVERIFY(w->BBNovo->isEnabled() && !w->bbSalva->isEnabled());
    QCOMPARE(stored(QStringLiteral("select a.ABA_CODIGO, a.KIT_CODIGO, i.PRO_CODIGO, i.ABP_QTDE from ABASTECER a join ABASTECER_PRO i "
                                   "on i.ABA_CODIGO = a.ABA_CODIGO where a.KIT_CODIGO = 3")),
             (Rows{{3, 3, 2, 1}}));
    // The same kit once more: it has an open supply now.
    m_messages->clear();
    click(w, "BBNovo");
    QCOMPARE(m_messages->texts(), QStringList{kAberto});
}

void TestTwoDesktops::settlementWhoseAnswerWasLost()
{
    Desktop *desktop = throughRelay();
    if (!desktop)
        QSKIP("the relay goes to the test server: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    auto *w = openOn<TFUntBaixar>(desktop->db.get(), desktop->tr.get());
    w->DBLCKit->setValue(QStringLiteral("1"));
    w->CEQtde->setValue(2);
    scan(w->picker, QStringLiteral("111"));
    loseTheAnswerToTheCommit(*desktop);
    QTest::mouseClick(w->bbSalva, Qt::LeftButton);
    QCOMPARE(m_messages->texts(), (QStringList{kCaiu + QStringLiteral("a baixa foi gravada, saída de código 1."), kSucesso}));
    QCOMPARE(m_receipts->titles, QStringList{QStringLiteral("Comprovante da saída 1")});
    QCOMPARE(w->RMDAbaItens->rowCount(), 0);
    QCOMPARE(stored(QStringLiteral("select count(*) from SAIDA")), (Rows{{1}}));
    saleIsTheSupply(1);
}

// The link stops passing anything just as the commit goes out, so the program
// cannot tell whether it was stored. When the server answers again, the
// commit held on the way has landed after all: the next save is told so
// before it writes anything, and the purchase is not stored twice.
void TestTwoDesktops::commitHeldOnTheWayIsFoundLater()
{
    Desktop *desktop = throughRelay();
    if (!desktop)
        QSKIP("the relay goes to the test server: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    auto *w = openOn<TFUntCompra>(desktop->db.get(), desktop->tr.get());
    newPurchase(w, QStringLiteral("222"));
    connect(desktop->tr.get(), &Transaction::aboutToEnd, this, [this] { m_relay->freeze(true); }, Qt::SingleShotConnection);
    click(w, "bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("A conexão com o servidor caiu durante a gravação, e ainda não se sabe se a "
                                                             "compra foi gravada. O programa confere quando o servidor voltar a "
                                                             "responder, antes de gravar qualquer outra coisa.")});
    m_relay->freeze(false);
    QTRY_COMPARE(stored(QStringLiteral("select count(*) from COMPRAS")), (Rows{{1}}));

    // The user types the purchase again and saves it: told first, nothing written.
    m_messages->clear();
    newPurchase(w, QStringLiteral("222"));
    click(w, "bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{kCaiu + QStringLiteral("a compra foi gravada, com o código 1.")});
    QCOMPARE(w->QCompra->state(), DataSet::State::Insert);
    QCOMPARE(stored(QStringLiteral("select COM_CODIGO, PRO_CODIGO, COP_QTDE from COMPRAS_PRO")), (Rows{{1, 2, 1}}));
    // Saved once more on purpose, it is a purchase of its own.
    m_messages->clear();
    click(w, "bbSalva");
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS")), (Rows{{2}}));
}

void TestTwoDesktops::commitHeldWhileTheServerAnswers_data()
{
    QTest::addColumn<bool>("delivered");
    QTest::newRow("the commit lands at last") << true;
    QTest::newRow("the commit never lands") << false;
}

// The commit is held on its way while the server answers new connections:
// the transaction it would end is still open there, so nobody can tell yet,
// and the entry stays on screen. Saved again once the commit has landed or
// was lost, the purchase is stored once, and the user is told which.
void TestTwoDesktops::commitHeldWhileTheServerAnswers()
{
    QFETCH(bool, delivered);
    Desktop *desktop = throughRelay();
    if (!desktop)
        QSKIP("the relay goes to the test server: scripts/test starts one and sets LUMAREL_TEST_SERVER_PORT");
    auto *w = openOn<TFUntCompra>(desktop->db.get(), desktop->tr.get());
    newPurchase(w, QStringLiteral("444"));
    connect(desktop->tr.get(), &Transaction::aboutToEnd, this, [this] { m_relay->holdRequests(); }, Qt::SingleShotConnection);
    click(w, "bbSalva");
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("A conexão com o servidor caiu durante a gravação, e ainda não se sabe se a "
                                                             "compra foi gravada. O programa confere quando o servidor voltar a "
                                                             "responder, antes de gravar qualquer outra coisa.")});
    QCOMPARE(w->QCompra->state(), DataSet::State::Insert);
    QCOMPARE(w->RMDComItens->rowCount(), 1);
    QCOMPARE(stored(QStringLiteral("select count(*) from COMPRAS")), (Rows{{0}}));

    const QString attachments = QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                               "and MON$SYSTEM_FLAG = 0");
    const int before = stored(attachments).first().first().toInt();
    m_relay->releaseHeld(delivered);
    // The held connection ends on the server: committed there, or rolled back.
    QTRY_COMPARE(stored(attachments), (Rows{{before - 1}}));
    m_messages->clear();
    click(w, "bbSalva");
    QCOMPARE(m_messages->texts(), delivered ? QStringList{kCaiu + QStringLiteral("a compra foi gravada, com o código 1.")} : QStringList());
    QVERIFY(w->BBNovo->isEnabled() && !w->bbSalva->isEnabled());
    QCOMPARE(w->QCompra->value(QStringLiteral("COM_CODIGO")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("select c.COM_CODIGO, i.PRO_CODIGO, i.COP_QTDE from COMPRAS c join COMPRAS_PRO i on i.COM_CODIGO = c.COM_CODIGO")),
             (Rows{{1, 4, 1}}));
}

QTEST_MAIN(TestTwoDesktops)
#include "tst_twodesktops.moc"
