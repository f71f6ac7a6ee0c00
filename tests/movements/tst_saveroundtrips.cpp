#include "DelayingRelay.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "Query.h"
#include "ReportRecorder.h"
#include "TFUntAbastecer.h"
#include "TFUntBaixar.h"
#include "TFUntCompra.h"
#include "TestDatabase.h"

#include <QPushButton>
#include <QtTest>

using Rows = QList<QVariantList>;

// A save through a server over a link that counts round trips: the header,
// its items and the commit cost as many of them for a few items as for many,
// and a save the engine refuses part way leaves nothing behind.
class TestSaveRoundTrips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tripsDoNotGrowWithTheItems_data();
    void tripsDoNotGrowWithTheItems();
    void refusedPartWayWritesNothing_data() { tripsDoNotGrowWithTheItems_data(); }
    void refusedPartWayWritesNothing();

private:
    // Fills a new purchase, supply or settlement of this many items (products
    // 1, 2, ...), saves it and gives the round trips of the save alone.
    // beforeSave runs just before; a price of a third travels unpacked, a
    // statement each (WriteBatch); retry, when given, runs after the save and
    // the save is clicked once more in the same window.
    struct Save
    {
        std::function<void()> beforeSave;
        bool thirds = false;
        std::function<void()> retry;
    };
    long long save(const QString &kind, int items, const Save &how);
    // Error messages shown since the last call.
    QStringList errors();
    Rows stored(const QString &sql) const { return m_db->rowsFromOtherConnection(sql); }

    static constexpr int kProducts = 1200;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DelayingRelay> m_relay;
    std::unique_ptr<Database> m_link;
    std::unique_ptr<Transaction> m_linkTr;
    std::unique_ptr<MessageRecorder> m_messages;
    int m_nextSupply = 1;
};

void TestSaveRoundTrips::initTestCase()
{
    if (!qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT"))
        QSKIP("no test server runs: scripts/test starts one and sets "
              "LUMAREL_TEST_SERVER_PORT");
    // Databases of the server's own: this process never opens their files itself.
    qputenv("LUMAREL_TEST_VIA_SERVER", "1");
}

void TestSaveRoundTrips::init()
{
    m_db = std::make_unique<TestDatabase>();
    QStringList fixture{QStringLiteral("insert into FORNECEDOR (FOR_CODIGO, "
                                       "FOR_NOME) values (1, 'ALFA JOIAS')")};
    for (int kit = 1; kit <= 4; ++kit)
        fixture << QStringLiteral("insert into KIT values (%1, 'MALETA %1', 'V%1', null)").arg(kit);
    for (int p = 1; p <= kProducts; ++p)
        fixture << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, "
                                  "PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                                  "values (%1, 'PECA %1', '%2', 2.5, 9.9)")
                       .arg(p)
                       .arg(p, 6, 10, QLatin1Char('0'));
    m_db->execute(fixture);
    // A millisecond each way: enough for the relay to tell one exchange from the
    // next.
    m_relay = std::make_unique<DelayingRelay>(quint16(qEnvironmentVariableIntValue("LUMAREL_TEST_SERVER_PORT")), 1);
    m_link = std::make_unique<Database>();
    m_link->setConnectionString(QStringLiteral("127.0.0.1/%1:%2").arg(m_relay->port()).arg(m_db->file()));
    m_link->setCredentials(TestDatabase::user(), TestDatabase::password());
    m_linkTr = std::make_unique<Transaction>(m_link.get());
    m_messages = std::make_unique<MessageRecorder>();
    m_nextSupply = 1;
}

void TestSaveRoundTrips::cleanup()
{
    m_messages.reset();
    m_linkTr.reset();
    m_link.reset();
    m_relay.reset();
    m_db.reset();
}

QStringList TestSaveRoundTrips::errors()
{
    QStringList texts;
    for (const MessageRecorder::Shown &m : m_messages->shown())
        if (m.kind == MessageBoxes::Kind::Error)
            texts << m.text;
    m_messages->clear();
    return texts;
}

long long TestSaveRoundTrips::save(const QString &kind, int items, const Save &how)
{
    long long trips = -1;
    const auto click = [&](QPushButton *button) {
        if (how.beforeSave)
            how.beforeSave();
        m_relay->resetTraffic();
        QTest::mouseClick(button, Qt::LeftButton);
        trips = m_relay->traffic().roundTrips;
        if (how.retry) {
            how.retry();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    if (kind == QLatin1String("purchase")) {
        TFUntCompra w(m_link.get(), m_linkTr.get());
        w.show();
        QTest::mouseClick(w.BBNovo, Qt::LeftButton);
        w.QCompra->setValue(QStringLiteral("FOR_CODIGO"), 1);
        for (int row = 0; row < items; ++row) {
            w.RMDComItens->append();
            w.RMDComItens->setValue(QStringLiteral("PRO_CODIGO"), row + 1);
            w.RMDComItens->setValue(QStringLiteral("COP_QTDE"), 3);
            w.RMDComItens->setValue(QStringLiteral("COP_VLUNIT"), how.thirds ? 1.0 / 3 : 2.5);
            w.RMDComItens->post();
        }
        click(w.bbSalva);
    } else if (kind == QLatin1String("supply")) {
        TFUntAbastecer w(m_link.get(), m_linkTr.get());
        w.show();
        w.DBLCKit->setValue(QString::number(m_nextSupply++));
        QTest::mouseClick(w.BBNovo, Qt::LeftButton);
        for (int row = 0; row < items; ++row) {
            w.RMDAbaItens->append();
            w.RMDAbaItens->setValue(QStringLiteral("PRO_CODIGO"), row + 1);
            w.RMDAbaItens->setValue(QStringLiteral("ABA_CODIGO"), w.cod);
            w.RMDAbaItens->setValue(QStringLiteral("ABP_QTDE"), 2);
            w.RMDAbaItens->setValue(QStringLiteral("ABP_VLUNIT"), how.thirds ? 1.0 / 3 : 9.9);
            w.RMDAbaItens->post();
        }
        click(w.bbSalva);
    } else {
        // A kit's open supply of this many items, every piece sold but one of the
        // first.
        const int supply = m_nextSupply++;
        QStringList fixture{QStringLiteral("insert into ABASTECER values (%1, '2026-12-01', null, %1)").arg(supply)};
        for (int p = 1; p <= items; ++p)
            fixture << QStringLiteral("insert into ABASTECER_PRO values (%1, %2, 2, %3, null)")
                           .arg(supply)
                           .arg(p)
                           .arg(how.thirds ? QStringLiteral("1e0 / 3") : QStringLiteral("9.9"));
        m_db->execute(fixture);
        ReportRecorder receipts;
        TFUntBaixar w(m_link.get(), m_linkTr.get());
        w.show();
        w.DBLCKit->setValue(QString::number(supply));
        w.RMDAbaItens->first();
        w.RMDAbaItens->edit();
        w.RMDAbaItens->setValue(QStringLiteral("ABP_DEVOLVIDO"), 1);
        w.RMDAbaItens->post();
        click(w.bbSalva);
    }
    return trips;
}

void TestSaveRoundTrips::tripsDoNotGrowWithTheItems_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("items");  // the table of its items
    QTest::newRow("purchase") << "purchase"
                              << "COMPRAS_PRO";
    QTest::newRow("supply") << "supply"
                            << "ABASTECER_PRO";
    QTest::newRow("settlement") << "settlement"
                                << "SAIDA_PRO";
}

void TestSaveRoundTrips::tripsDoNotGrowWithTheItems()
{
    QFETCH(QString, kind);
    QFETCH(QString, items);
    const long long few = save(kind, 5, {});
    QCOMPARE(errors(), QStringList());
    const long long many = save(kind, 150, {});
    QCOMPARE(errors(), QStringList());
    QCOMPARE(stored(QStringLiteral("select count(*) from %1").arg(items)), (Rows{{155}}));
    qInfo("%s: %lld round trips for 5 items, %lld for 150", qPrintable(kind), few, many);
    QVERIFY(few > 0);
    // The writes cost the same; reading the items back for the list shown
    // after the save may take a fetch more.
    QVERIFY2(many <= few + 1, qPrintable(QStringLiteral("%1 round trips for 5 items, %2 for 150").arg(few).arg(many)));
}

// The 900th of 1,000 items is one the engine refuses (a check of the items'
// table), with the header and the items before it written already in the
// transaction: nothing of the save stays.
void TestSaveRoundTrips::refusedPartWayWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, items);
    m_db->execute(QStringLiteral("alter table %1 add constraint CK_RECUSADO check (PRO_CODIGO <> 900)").arg(items));
    const QString written = QStringLiteral("select (select count(*) from COMPRAS), (select count(*) from "
                                           "COMPRAS_PRO), "
                                           "(select count(*) from ABASTECER), (select count(*) from ABASTECER_PRO), "
                                           "(select count(*) from ABASTECER where ABA_DTBAIXADO is not null), "
                                           "(select count(*) from ABASTECER_PRO where ABP_DEVOLVIDO is not null), "
                                           "(select count(*) from SAIDA), (select count(*) from SAIDA_PRO), "
                                           "(select count(*) from GRAVACOES) from RDB$DATABASE");
    const QString itemCount = QStringLiteral("select count(*) from %1").arg(items);
    const QString marks = QStringLiteral("select count(*) from GRAVACOES");
    Rows before, itemsBefore, marksBefore, afterRefusal;
    QStringList refused;
    // Prices of a third: the items go a statement each, in blocks after the header's.
    const long long trips = save(kind, 1000,
                                 {[&] {
                                      before = stored(written);
                                      itemsBefore = stored(itemCount);
                                      marksBefore = stored(marks);
                                  },
                                  true,
                                  [&] {
                                      refused = errors();
                                      afterRefusal = stored(written);
                                      m_db->executeFromOtherConnection(
                                          {QStringLiteral("alter table %1 drop constraint CK_RECUSADO").arg(items)});
                                  }});
    QVERIFY2(trips >= 4, qPrintable(QStringLiteral("%1 round trips: the refusal came in the first block").arg(trips)));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(kind == QLatin1String("settlement") ? refused.first().startsWith(QStringLiteral("Erro ao realizar Baixa"))
                                                 : refused.first().contains(QStringLiteral("CK_RECUSADO")),
             qPrintable(refused.first()));
    QCOMPARE(afterRefusal, before);
    // Saved again in the same window, once the engine takes it: stored once, whole.
    QCOMPARE(errors(), QStringList());
    QCOMPARE(stored(itemCount), (Rows{{itemsBefore.first().first().toInt() + 1000}}));
    QCOMPARE(stored(marks), (Rows{{marksBefore.first().first().toInt() + 1}}));
}

QTEST_MAIN(TestSaveRoundTrips)
#include "tst_saveroundtrips.moc"
