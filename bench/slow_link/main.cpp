#include "BenchSupport.h"
#include "BenchWindows.h"
#include "DataGenerator.h"
#include "DataGrid.h"
#include "DelayingRelay.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageRecorder.h"
#include "PictureBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "TFUntAbastecer.h"
#include "TFrmPrincipal.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"
#include "Windows.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The program over a slow link: a Firebird server of its own on loopback,
// reached through a relay that holds back every packet by a fixed delay each
// way (0, 5 and 20 ms: a desktop on the shop's network, over Wi-Fi, in a
// second building or through a VPN). For what the user waits on (start to the
// main window, opening and closing windows through the main window, a search
// key in the product window to its first rows painted and then to the photo
// shown, a scan in the supply window) the median and p95 over the rounds, the round
// trips and the bytes the server sent back. Beside them, isql-fb through the
// same relay: attaching, and attaching to the first screen of the search's
// LIKE statement.
//
// The data is a working copy of the generated business, with photos of about
// 100 KB on the first products the search lists and on the product scanned.

namespace {

QTextStream out(stdout);

constexpr int kScreenRows = 20;
constexpr int kPhotos = 40;
const QString kSearch = QStringLiteral("ANEL PRATA");

struct Sample
{
    double ms = 0;
    long long roundTrips = 0;
    long long bytesBack = 0;
};

// The samples of one action, by delay.
using Samples = QMap<int, QVector<Sample>>;

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The private server, stopped at exit whatever ends the benchmark.
QString g_serverDir;

void stopServer()
{
    if (!g_serverDir.isEmpty())
        QProcess::execute(QStringLiteral(LUMAREL_SOURCE_DIR "/scripts/fbserver"), {QStringLiteral("stop"), g_serverDir});
}

// Starts the server and gives the password of its administrator, who owns
// every table of the generated database.
QString startServer(const QString &dir, quint16 port)
{
    g_serverDir = dir;
    std::atexit(stopServer);
    QProcess p;
    p.start(QStringLiteral(LUMAREL_SOURCE_DIR "/scripts/fbserver"), {QStringLiteral("start"), dir, QString::number(port)});
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        BenchSupport::fail(QStringLiteral("the Firebird server did not start:\n%1").arg(QString::fromUtf8(p.readAllStandardError())));
    QFile password(dir + QStringLiteral("/sysdba.password"));
    if (!password.open(QIODevice::ReadOnly))
        BenchSupport::fail(QStringLiteral("the server's password is not in %1").arg(password.fileName()));
    return QString::fromUtf8(password.readAll()).trimmed();
}

void expect(bool ok, const QString &what)
{
    if (!ok)
        BenchSupport::fail(QStringLiteral("not as expected: %1").arg(what));
}

// Times one span of work and what crossed the relay meanwhile.
class Span
{
public:
    explicit Span(DelayingRelay &relay) : m_relay(relay)
    {
        m_relay.resetTraffic();
        m_clock.start();
    }
    Sample take() const
    {
        const DelayingRelay::Traffic t = m_relay.traffic();
        return {m_clock.nsecsElapsed() / 1e6, t.roundTrips, t.bytesToClient};
    }

private:
    DelayingRelay &m_relay;
    QElapsedTimer m_clock;
};

// The menu's other windows: the registrations, the settlement, the labels,
// the reports and the master-data lists (each list opens in the preview).
const QList<std::pair<QString, QString>> kOtherWindows{
    {QStringLiteral("mnuFornecedores"), QStringLiteral("suppliers")},
    {QStringLiteral("mnuVendedores"), QStringLiteral("sellers")},
    {QStringLiteral("mnuBaixar"), QStringLiteral("settlement")},
    {QStringLiteral("mnuEtiquetas"), QStringLiteral("labels")},
    {QStringLiteral("mnuRelMovimentacoes"), QStringLiteral("period reports")},
    {QStringLiteral("mnuRelSituacao"), QStringLiteral("kits' situation")},
    {QStringLiteral("mnuRelMaletas"), QStringLiteral("kits list (preview)")},
    {QStringLiteral("mnuRelFornecedores"), QStringLiteral("suppliers list (preview)")},
    {QStringLiteral("mnuRelProdutos"), QStringLiteral("products list (preview)")},
};

// Chooses a menu item of the main window and works in the window it opens:
// "opened" is the time to the window painted with its lists, "idle" to the work
// it leaves for when the program is idle done too (the product window's photo),
// "closed" from the window closed by its exit button (or, without one, as its
// title bar closes it) to the main window ready again (the reconnection included).
struct Visit
{
    Sample opened;
    Sample idle;
    Sample closed;
};

Visit visit(TFrmPrincipal &main, DelayingRelay &relay, const QString &item, const std::function<void(QDialog &)> &work)
{
    auto *action = main.findChild<QAction *>(item);
    expect(action, item);
    Visit v;
    std::optional<Span> span(relay);
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &main, [&] {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        poll.stop();
        w->repaint();
        v.opened = span->take();
        BenchWindows::settle(*w);
        v.idle = span->take();
        w->activateWindow();
        expect(QTest::qWaitForWindowActive(w), QStringLiteral("%1 active").arg(item));
        work(*w);
        auto *sair = w->findChild<QPushButton *>(QStringLiteral("bbSair"));
        span.emplace(relay);
        if (sair)
            sair->click();
        else
            w->close();
    });
    poll.start();
    action->trigger();
    v.closed = span->take();
    return v;
}

struct Process
{
    Sample whole;
    QByteArray output;
};

Process runProcess(DelayingRelay &relay, const QString &program, const QStringList &args, const QByteArray &input,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    Span span(relay);
    p.start(program, args);
    if (!p.waitForStarted())
        BenchSupport::fail(QStringLiteral("%1 did not start: %2").arg(program, p.errorString()));
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    Process result{span.take(), p.readAllStandardOutput()};
    const QByteArray errors = p.readAllStandardError();
    if (p.exitCode() != 0 || errors.contains("Statement failed") || errors.contains("Unable"))
        BenchSupport::fail(QStringLiteral("%1 failed:\n%2%3").arg(program, QString::fromUtf8(result.output), QString::fromUtf8(errors)));
    return result;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    QStringList values;
    const auto [scale, rounds, source] = BenchSupport::scaleAndRounds(
        app.arguments(),
        {{QStringLiteral("delays"), QStringLiteral("ms each way, comma-separated (default 0,5,20)"), QStringLiteral("LIST"), QStringLiteral("0,5,20")}},
        &values);
    QList<int> delays;
    for (const QString &d : values.first().split(QLatin1Char(',')))
        delays << d.toInt();

    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("LUMAREL.FDB"));
    if (!QFile::copy(source, file))
        BenchSupport::fail(QStringLiteral("cannot copy %1").arg(source));
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const quint16 serverPort = freePort();
    const QString user = QStringLiteral("SYSDBA");
    const QString password = startServer(work.filePath(QStringLiteral("server")), serverPort);
    DelayingRelay relay(serverPort);
    const QString connection = QStringLiteral("localhost/%1:%2").arg(relay.port()).arg(file);
    qputenv("QUILMARK_DATABASE", connection.toLocal8Bit());
    qputenv("QUILMARK_DIR", work.path().toLocal8Bit());
    {
        // The program, and the start-up child, connect with config.ini's user, readable by its owner only.
        QFile ini(work.filePath(QStringLiteral("config.ini")));
        if (!ini.open(QIODevice::WriteOnly) || !ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            BenchSupport::fail(QStringLiteral("cannot write %1").arg(ini.fileName()));
        ini.write(QStringLiteral("[banco]\nusuario=%1\nsenha=%2\n").arg(user, password).toUtf8());
    }
    out << "a working copy of it, through a Firebird server" << Qt::endl;

    // Photos on the first products the search lists and on the one scanned; a
    // kit of our own, without supplies, for the scan.
    const int kit = scale.kits + 1;
    const QString scanned = DataGenerator::barcode(scale.products / 2);
    {
        Database db;
        db.setConnectionString(connection);
        db.setCredentials(user, password);
        Transaction tr(&db);
        Query first(&db, &tr);
        first.setSql(QStringLiteral("select first %1 pro_codigo from PRODUTOS where pro_descricao starting with :d"
                                    " order by pro_descricao").arg(kPhotos));
        first.setParam(QStringLiteral("d"), kSearch);
        first.open();
        first.fetchAll();
        QList<QVariant> codes;
        for (int r = 0; r < first.rowCount(); ++r)
            codes << first.value(r, 0);
        codes << scale.products / 2;
        Query update(&db, &tr);
        update.setSql(QStringLiteral("update PRODUTOS set PRO_FOTO = :f where PRO_CODIGO = :c"));
        QRandomGenerator random(scale.seed);
        qint64 total = 0;
        for (const QVariant &code : std::as_const(codes)) {
            const QByteArray bytes = BenchSupport::photo(random);
            total += bytes.size();
            update.setParam(QStringLiteral("f"), bytes);
            update.setParam(QStringLiteral("c"), code);
            update.exec();
        }
        Query kitRow(&db, &tr);
        kitRow.setSql(QStringLiteral("insert into KIT values (:k, 'ZZ BENCH', 'BENCH', null)"));
        kitRow.setParam(QStringLiteral("k"), kit);
        kitRow.exec();
        tr.commit();
        db.close();
        out << codes.size() << " photos of " << total / codes.size() / 1024 << " KB on average" << Qt::endl;
    }

    MessageRecorder answers;  // answers every message box at once
    QMap<QString, Samples> results;
    QStringList order;
    auto add = [&](const QString &name, int delay, const Sample &s) {
        if (!order.contains(name))
            order << name;
        results[name][delay] << s;
    };

    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    if (!childEnv.contains(QStringLiteral("DISPLAY")) && !childEnv.contains(QStringLiteral("QT_QPA_PLATFORM")))
        childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList isqlArgs{QStringLiteral("-q"), QStringLiteral("-user"), user, QStringLiteral("-fetch_password"),
                               work.filePath(QStringLiteral("server/sysdba.password")), QStringLiteral("-ch"), QStringLiteral("UTF8"), connection};
    const QByteArray isqlScreen = QStringLiteral("select first %1 * from PRODUTOS where pro_descricao like %2 or pro_codigofor = %3"
                                                 " order by pro_descricao;\nquit;\n")
                                      .arg(kScreenRows)
                                      .arg(BenchSupport::sqlText(kSearch + QLatin1Char('%')), BenchSupport::sqlText(kSearch.left(13)))
                                      .toUtf8();

    for (int round = 0; round < rounds; ++round) {
        for (int delay : std::as_const(delays)) {
            relay.setDelay(delay);

            // Start to the main window with the login over it, then the first attach.
            {
                QProcess child;
                child.setProcessEnvironment(childEnv);
                Span span(relay);
                child.start(QStringLiteral(LUMAREL_BUILD_DIR "/bench/startup/bench-startup"), {QStringLiteral("--startup-child")});
                QByteArray output;
                while (!output.contains("login\n") && child.waitForReadyRead(60000))
                    output += child.readAllStandardOutput();
                add(QStringLiteral("start to the main window, login shown (process)"), delay, span.take());
                child.waitForFinished(60000);
                output += child.readAllStandardOutput();
                const qsizetype at = output.indexOf("attach ");
                expect(child.exitCode() == 0 && at >= 0, QStringLiteral("the start-up child: %1").arg(QString::fromUtf8(output)));
                Sample attach = span.take();
                attach.ms = output.mid(at + 7).trimmed().toDouble();
                add(QStringLiteral("first attach after the login (with the version check)"), delay, attach);
            }

            // After the login the program attaches while the user reaches for the menu.
            TFrmPrincipal main;
            Windows::install(main);
            main.DBJoias.openInBackground();
            QElapsedTimer attaching;
            attaching.start();
            while (!main.DBJoias.isOpen() && attaching.elapsed() < 30000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            expect(main.DBJoias.isOpen(), QStringLiteral("attached in the background"));
            bool searched = false;
            const Visit products = visit(main, relay, QStringLiteral("mnuProdutos"), [&](QDialog &w) {
                auto *loc = w.findChild<UpperCaseLineEdit *>(QStringLiteral("ELoc"));
                auto *grid = w.findChild<DataGrid *>(QStringLiteral("DBGLoc"));
                auto *picture = w.findChild<PictureBox *>(QStringLiteral("Image1"));
                auto *list = w.findChild<Query *>(QStringLiteral("QCad"));
                // Wait for the opening's photo, if any, before the key.
                for (int i = 0; i < 50; ++i)
                    QTest::qWait(5);
                loc->setText(kSearch.chopped(1));
                loc->end(false);
                Span span(relay);
                BenchWindows::pressAndRelease(loc, kSearch.back());
                grid->viewport()->repaint();  // the photo comes after, when the window is idle
                add(QStringLiteral("search key \"%1\" to the first rows painted").arg(kSearch), delay, span.take());
                const QString firstRow = list->value(0, list->fieldIndex(QStringLiteral("PRO_DESCRICAO"))).toString();
                expect(list->rowCount() >= 10 && firstRow.startsWith(kSearch),
                       QStringLiteral("the search's rows: %1 held, the first \"%2\"").arg(list->rowCount()).arg(firstRow));
                QElapsedTimer wait;
                wait.start();
                while (picture->isEmpty() && wait.elapsed() < 10000)
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                expect(!picture->isEmpty(), QStringLiteral("the first row's photo shown"));
                add(QStringLiteral("search key to the photo shown"), delay, span.take());
                searched = true;
            });
            expect(searched, QStringLiteral("the product window opened"));
            add(QStringLiteral("open the product window (attached after the login)"), delay, products.opened);
            add(QStringLiteral("open the product window, to its photo shown"), delay, products.idle);
            add(QStringLiteral("close the product window (reconnect)"), delay, products.closed);

            const Visit again = visit(main, relay, QStringLiteral("mnuProdutos"), [](QDialog &) {});
            add(QStringLiteral("open the product window again"), delay, again.opened);
            add(QStringLiteral("open it again, to its photo shown"), delay, again.idle);
            add(QStringLiteral("close it again"), delay, again.closed);

            const Visit purchases = visit(main, relay, QStringLiteral("mnuCompras"), [](QDialog &) {});
            add(QStringLiteral("open purchases"), delay, purchases.opened);
            add(QStringLiteral("close purchases"), delay, purchases.closed);

            const Visit supply = visit(main, relay, QStringLiteral("mnuAbastecer"), [&](QDialog &d) {
                auto &w = static_cast<TFUntAbastecer &>(d);
                w.DBLCKit->setValue(QString::number(kit));
                QTest::mouseClick(w.BBNovo, Qt::LeftButton);
                BenchWindows::settle(w);
                Span span(relay);
                w.picker->ECodigo->setFocus();
                w.picker->ECodigo->setText(scanned);
                QTest::keyClick(w.picker->ECodigo, Qt::Key_Return);
                w.GridItensKit->repaint();  // the photo comes after, when the window is idle
                add(QStringLiteral("a scan in the supply window, to its item painted"), delay, span.take());
                expect(w.RMDAbaItens->rowCount() == 1, QStringLiteral("the scanned item: %1").arg(answers.lastText()));
                QTest::mouseClick(w.bbCancela, Qt::LeftButton);
            });
            add(QStringLiteral("open the supply window"), delay, supply.opened);
            add(QStringLiteral("close the supply window"), delay, supply.closed);

            // Every other window of the menu, opened and closed as it stands.
            for (const auto &[item, name] : kOtherWindows) {
                const Visit other = visit(main, relay, item, [](QDialog &) {});
                add(QStringLiteral("open %1").arg(name), delay, other.opened);
                add(QStringLiteral("close %1").arg(name), delay, other.closed);
            }
            main.TransJoias.commit();
            main.DBJoias.close();

            add(QStringLiteral("isql-fb: attach and quit (process)"), delay,
                runProcess(relay, QStringLiteral("isql-fb"), isqlArgs, "quit;\n").whole);
            add(QStringLiteral("isql-fb: attach, LIKE \"%1%\" first %2 rows (process)").arg(kSearch).arg(kScreenRows), delay,
                runProcess(relay, QStringLiteral("isql-fb"), isqlArgs, isqlScreen).whole);
        }
        out << "round " << round + 1 << " of " << rounds << " done" << Qt::endl;
    }

    out << "\nmedian / p95 over " << rounds << " rounds (ms), round trips and KB the server sent back (medians, at the last delay)" << Qt::endl;
    QString header = QStringLiteral("| action |");
    for (int d : std::as_const(delays))
        header += QStringLiteral(" %1 ms each way |").arg(d);
    out << header << " round trips | KB back |" << Qt::endl;
    for (const QString &name : std::as_const(order)) {
        QString line = QStringLiteral("| %1 |").arg(name);
        QVector<double> trips, bytes;
        for (int d : std::as_const(delays)) {
            QVector<double> ms;
            trips.clear();
            bytes.clear();
            for (const Sample &s : results[name][d]) {
                ms << s.ms;
                trips << double(s.roundTrips);
                bytes << double(s.bytesBack);
            }
            line += QStringLiteral(" %1 / %2 |").arg(BenchSupport::median(ms), 0, 'f', 0).arg(BenchSupport::percentile(ms, 95), 0, 'f', 0);
        }
        line += QStringLiteral(" %1 | %2 |").arg(BenchSupport::median(trips), 0, 'f', 0).arg(BenchSupport::median(bytes) / 1024, 0, 'f', 1);
        out << line << Qt::endl;
    }
    return 0;
}
