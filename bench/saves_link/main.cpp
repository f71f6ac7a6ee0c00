/*
 * Starts a private Firebird server on a free loopback port over a copy of a small generated
 * database, adds bench kits straight to it, then attaches the program's own connection through a
 * DelayingRelay. For each delay and item count it fills the purchase, supply and settlement
 * windows, clicks their save button and times until the window settles, reading the relay's round
 * trips. An isql-fb run through the same relay writes a comparable supply. Answerer and NoPreview
 * stand in for message boxes and the receipt preview during the run, and are removed before the
 * server stops.
 */
#include "BenchSupport.h"
#include "BenchWindows.h"
#include "DataGenerator.h"
#include "Database.h"
#include "DelayingRelay.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "Query.h"
#include "ReportViewer.h"
#include "TFUntAbastecer.h"
#include "TFUntBaixar.h"
#include "TFUntCompra.h"
#include "Transaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

// Saving a purchase, a supply and a settlement of 50 and of 1,000 items on a
// Firebird server behind a link that delays each packet by 0, 5 and 20 ms
// each way, from the Salva (or Baixar) click to the window's lists shown
// again, with the round trips the link counted; beside isql-fb writing the
// same supply in EXECUTE BLOCKs through the same link (one for 50 items, one
// per 200 for 1,000: the engine's limit of tables per request), attach included.
// The server is a private one on loopback (scripts/fbserver), started and
// stopped here.

namespace {

// Each delay runs every item count: 3 × 2 settings, five rounds each.
const QList<int> kDelays{0, 5, 20};
const QList<int> kItems{50, 1000};

QTextStream out(stdout);
// Read from the file scripts/fbserver leaves in the server directory; every connection here logs
// in with it.
QString password;  // SYSDBA's on the private server

class Answerer : public MessageBoxes::Presenter
{
public:
    // Any error message stops the benchmark with its text; every other kind is answered true, so a
    // save goes on without a person.
    bool present(QWidget *, MessageBoxes::Kind kind, const QString &, const QString &text) override
    {
        if (kind == MessageBoxes::Kind::Error)
            BenchSupport::fail(QStringLiteral("the save failed: ") + text);
        return true;
    }
};

// The receipt of a settlement is laid out, not shown.
class NoPreview : public ReportViewer
{
public:
    void view(QWidget *, const QString &, const PageSet &) override {}
};

// Listens on a free loopback port and returns its number; the probe closes when it goes out of
// scope, leaving the port for the server.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Waits up to a minute for the script; a nonzero exit code stops the benchmark with the script's
// error output.
void fbserver(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(LUMAREL_SOURCE_DIR "/scripts/fbserver"), arguments);
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        BenchSupport::fail(QStringLiteral("scripts/fbserver %1 failed: %2")
                               .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(p.readAllStandardError())));
}

// The next supply's code, as the supply window takes it.
int nextSupply(const QString &connection)
{
    // Reads max + 1 over the connection it is given; an empty ABASTECER gives 1.
    Database db;
    db.setConnectionString(connection);
    db.setCredentials(QStringLiteral("SYSDBA"), password);
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select coalesce(max(ABA_CODIGO), 0) + 1 from ABASTECER"));
    q.open();
    const int code = q.value(0, 0).toInt();
    tr.commit();
    return code;
}

// Runs statements and commits, on a connection of their own straight to the server.
void execute(const QString &connection, const QStringList &statements)
{
    Database db;
    db.setConnectionString(connection);
    db.setCredentials(QStringLiteral("SYSDBA"), password);
    Transaction tr(&db);
    for (const QString &sql : statements) {
        Query q(&db, &tr);
        q.setSql(sql);
        q.exec();
    }
    tr.commit();
}

// One timed save: wall milliseconds and the relay's round trips since its last reset.
struct Sample
{
    double ms = 0;
    long long roundTrips = 0;
};

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    // The generator at a small scale; the server works on a copy of it, so the shared file stays
    // as generated.
    DataScale scale;
    scale.products = 5000;
    scale.kits = 20;
    scale.suppliers = 20;
    scale.purchases = 500;
    scale.supplies = 500;
    const QString source = BenchSupport::database(scale);
    constexpr int kRounds = 5;
    // Three kits each round (supply, settlement, isql-fb), so 3 delays × 2 item counts × 5 rounds
    // × 3 = 90.
    const int kitsNeeded = int(kDelays.size() * kItems.size() * kRounds * 3);

    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("LUMAREL.FDB"));
    QFile::copy(source, file);
    const QString serverDir = work.filePath(QStringLiteral("server"));
    const quint16 port = freePort();
    fbserver({QStringLiteral("start"), serverDir, QString::number(port)});
    QFile secret(serverDir + QStringLiteral("/sysdba.password"));
    if (!secret.open(QIODevice::ReadOnly))
        BenchSupport::fail(QStringLiteral("scripts/fbserver left no password for SYSDBA"));
    password = QString::fromUtf8(secret.readAll()).trimmed();
    // Straight to the server's port, not through the relay: fixtures and lookups made on it add
    // nothing to the counted traffic.
    const QString direct = QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(file);
    out << "database: copy of " << source << " (" << scale.products << " products) on a server at port " << port << Qt::endl;

    // Kits of our own: a new supply and a settlement each.
    const int firstKit = scale.kits + 1;
    // Codes start above the generated kits: with 20 generated, 21 to 110.
    QStringList kits;
    for (int k = 0; k < kitsNeeded; ++k)
        kits << QStringLiteral("insert into KIT values (%1, 'ZZ BENCH %1', 'BENCH', null)").arg(firstKit + k);
    execute(direct, kits);

    Answerer answers;
    MessageBoxes::setPresenter(&answers);
    NoPreview noPreview;
    ReportViewer::install(&noPreview);
    // The program's connection goes to the relay's port, and the relay forwards to the server's.
    DelayingRelay relay(port);
    Database db;
    db.setConnectionString(QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(file));
    db.setCredentials(QStringLiteral("SYSDBA"), password);
    Transaction tr(&db);

    // Spreads item rows over the catalogue: row 0 gives 1, row 1 gives 38, row 200 gives 7400 %
    // 5000 + 1 = 2401; since 37 and 5000 share no factor, any 1,000 consecutive rows give distinct
    // products.
    const auto product = [&](int row) { return row * 37 % scale.products + 1; };
    const auto timed = [&](QPushButton *button) {
        // Only the click's own round trips are counted, not those of filling the window.
        relay.resetTraffic();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        BenchWindows::settle(*button->window());  // the lists painted again
        return Sample{clock.nsecsElapsed() / 1e6, relay.traffic().roundTrips};
    };
    int nextKit = firstKit;

    const auto purchase = [&](int items) {
        TFUntCompra w(&db, &tr);
        w.show();
        QTest::mouseClick(w.BBNovo, Qt::LeftButton);
        // Supplier 1 for every purchase; every item is 3 at 12.5.
        w.QCompra->setValue(QStringLiteral("FOR_CODIGO"), 1);
        for (int row = 0; row < items; ++row) {
            w.RMDComItens->append();
            w.RMDComItens->setValue(QStringLiteral("PRO_CODIGO"), product(row));
            w.RMDComItens->setValue(QStringLiteral("COP_QTDE"), 3);
            w.RMDComItens->setValue(QStringLiteral("COP_VLUNIT"), 12.5);
            w.RMDComItens->post();
        }
        // Lets pending events run before the clock starts, so the fill's work is not timed.
        QApplication::processEvents();
        return timed(w.bbSalva);
    };
    const auto supply = [&](int items) {
        TFUntAbastecer w(&db, &tr);
        w.show();
        // The kit is chosen before Novo, each supply taking the next bench kit, so none repeats.
        w.DBLCKit->setValue(QString::number(nextKit++));
        QTest::mouseClick(w.BBNovo, Qt::LeftButton);
        for (int row = 0; row < items; ++row) {
            w.RMDAbaItens->append();
            w.RMDAbaItens->setValue(QStringLiteral("PRO_CODIGO"), product(row));
            // Items carry the code the window took for the new supply.
            w.RMDAbaItens->setValue(QStringLiteral("ABA_CODIGO"), w.cod);
            w.RMDAbaItens->setValue(QStringLiteral("ABP_QTDE"), 2);
            w.RMDAbaItens->setValue(QStringLiteral("ABP_VLUNIT"), 19.9);
            w.RMDAbaItens->post();
        }
        QApplication::processEvents();
        return timed(w.bbSalva);
    };
    const auto settlement = [&](int items) {
        const int kit = nextKit++;
        // The supply to settle is written with its items over the direct connection, so only the
        // Baixar click crosses the relay.
        const int code = nextSupply(direct);
        QStringList fixture{QStringLiteral("insert into ABASTECER values (%1, '2026-12-01', null, %2)").arg(code).arg(kit)};
        for (int row = 0; row < items; ++row)
            fixture << QStringLiteral("insert into ABASTECER_PRO values (%1, %2, 2, 19.9, null)").arg(code).arg(product(row));
        execute(direct, fixture);
        TFUntBaixar w(&db, &tr);
        w.show();
        w.DBLCKit->setValue(QString::number(kit));
        // Marks the first item as returned before the Baixar click.
        w.RMDAbaItens->first();
        w.RMDAbaItens->edit();
        w.RMDAbaItens->setValue(QStringLiteral("ABP_DEVOLVIDO"), 1);
        w.RMDAbaItens->post();
        QApplication::processEvents();
        return timed(w.bbSalva);
    };
    // isql-fb through the same link: the same supply's header and items in one EXECUTE BLOCK, and the commit.
    const QString isqlFile = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(file);
    // Takes the next supply code over the direct connection, then sends the header and items as a
    // script; with 1,000 items a new block starts at rows 200, 400, 600 and 800, five blocks in
    // all, and with 50 items there is one.
    const auto isql = [&](int items) {
        const int code = nextSupply(direct);
        // A block holds at most 255 statements' tables: 200 items each.
        QString script = QStringLiteral("set term ^;\nexecute block as begin\n"
                                        "insert into ABASTECER (ABA_CODIGO, ABA_DATA, KIT_CODIGO) values (%1, '2026-12-12', %2);\n")
                             .arg(code)
                             .arg(nextKit++);
        for (int row = 0; row < items; ++row) {
            if (row > 0 && row % 200 == 0)
                script += QStringLiteral("end^\nexecute block as begin\n");
            script += QStringLiteral("insert into ABASTECER_PRO values (%1, %2, 2, 19.9, null);\n").arg(code).arg(product(row));
        }
        script += QStringLiteral("end^\ncommit^\nselect 'ok' from rdb$database^\n");
        const QString result = work.filePath(QStringLiteral("isql.out"));
        return BenchSupport::timeReference(QStringLiteral("isql-fb"),
                                           {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-fetch_password"),
                                                            serverDir + QStringLiteral("/sysdba.password"), QStringLiteral("-ch"), QStringLiteral("UTF8"), isqlFile},
                                           script.toUtf8(), result, result);
    };

    for (int delay : kDelays) {
        relay.setDelay(delay);
        out << "\n" << delay << " ms each way (" << kRounds << " rounds)" << Qt::endl;
        // Reattaches, so the connection is made over the link at the new delay.
        db.close();
        db.open();  // attached over this link
        for (int items : kItems) {
            QVector<double> p, s, b, i;
            long long pTrips = 0, sTrips = 0, bTrips = 0;
            for (int round = 0; round < kRounds; ++round) {
                const Sample ps = purchase(items);
                const Sample ss = supply(items);
                const Sample bs = settlement(items);
                p << ps.ms;
                s << ss.ms;
                b << bs.ms;
                // The round trip counts keep only the last round's figure, while the times keep
                // every round.
                pTrips = ps.roundTrips;
                sTrips = ss.roundTrips;
                bTrips = bs.roundTrips;
                i << isql(items);
            }
            BenchSupport::report(QStringLiteral("purchase of %1 items, Salva to lists shown again (%2 round trips)").arg(items).arg(pTrips), p);
            BenchSupport::report(QStringLiteral("supply of %1 items, Salva to lists shown again (%2 round trips)").arg(items).arg(sTrips), s);
            BenchSupport::report(QStringLiteral("settlement of %1 items, Baixar to the receipt laid out (%2 round trips)").arg(items).arg(bTrips), b);
            BenchSupport::report(QStringLiteral("isql-fb, the same supply in EXECUTE BLOCKs of 200 items, attach included"), i);
        }
    }
    ReportViewer::install(nullptr);
    MessageBoxes::setPresenter(nullptr);
    db.close();
    fbserver({QStringLiteral("stop"), serverDir});
    Database::shutdownEngine();
    return 0;
}
