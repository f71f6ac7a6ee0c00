/*
 * One executable serves as the benchmark and as its two kinds of child process, chosen by the
 * first argument. The parent first prepares a database at the requested scale. In each round it
 * then runs, one after another, the windowed start-up child, isql-fb attaching and quitting, the
 * first-screen child, and isql-fb reading the same rows, timing each as a whole process. The
 * start-up child prints markers on standard output, which the parent reads to split its time into
 * "until login" and "first attach". Each series is then reported, and the first-screen series are
 * compared by their medians.
 */
#include "BenchSupport.h"
#include "ButtonPanelMnemonics.h"
#include "ClassicFonts.h"
#include "Database.h"
#include "FileDialogColumns.h"
#include "Paths.h"
#include "QtTranslations.h"
#include "Query.h"
#include "TFUntLogin.h"
#include "TFrmPrincipal.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"
#include "Windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QIcon>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

// Start-up as a whole process: from the program started to the login window
// shown over the main window, then, as a separate figure, the first attach to
// the database, which the real program makes when its first window opens
// (with the check that the database is of this version). And the first screen
// of "select * from PRODUTOS" as a whole process (start, attach, 40 rows, end).
// Beside each, isql-fb doing the same work on the same data as a whole process,
// in the same rounds.

namespace {

// One screen of rows. Both the first-screen child and the isql-fb query use it, so both fetch the
// same count.
constexpr int kScreenRows = 40;

// The program's own start-up, step by step as main() takes it: it prints
// "login" when the login window is shown, then logs in and prints how long the
// first attach took.
int startupChild(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumarel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/lumarel.svg")));
    ClassicFonts::install();
    QtTranslations::install();
    FileDialogColumns::install();
    ButtonPanelMnemonics::install();
    TFrmPrincipal w;
    Windows::install(w);
    w.show();
    QTextStream out(stdout);
    QTimer poll;
    // Polls every millisecond until the active modal window is the login and its native window is
    // exposed. Only then is "login" printed, so the parent times the login actually being visible,
    // not just created.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        auto *login = qobject_cast<TFUntLogin *>(QApplication::activeModalWidget());
        if (!login || !login->windowHandle() || !login->windowHandle()->isExposed())
            return;
        // Stopping the timer first makes this body run once: one "login" line and one
        // confirmation.
        poll.stop();
        out << "login" << Qt::endl;
        login->EDTUsu->setText(QStringLiteral("ZIZI"));
        login->EDTSenha->setText(QStringLiteral("ZIZI"));
        login->BBConfirmar->click();
        // The attach is deferred to the event loop, after the click has been handled, so the clock
        // covers only DBJoias.open().
        QTimer::singleShot(0, &app, [&] {
            QElapsedTimer clock;
            clock.start();
            w.DBJoias.open();
            // Nanoseconds to milliseconds as a double: 12345678 ns prints as 12.3457.
            out << "attach " << clock.nsecsElapsed() / 1e6 << Qt::endl;
            QCoreApplication::exit(0);
        });
    });
    poll.start(1);
    return QApplication::exec();
}

// The first screen of products as a whole process.
int firstScreenChild(int argc, char *argv[], const QString &file)
{
    QCoreApplication app(argc, argv);
    Paths::prepareFirebirdEnvironment();
    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select * from PRODUTOS"));
    q.open();
    // Asks only for what open() did not already bring. If open fetched 25 rows, this asks for 15
    // more.
    q.fetchMore(kScreenRows - q.rowCount());
    // Exit code 1 when the table gave fewer than 40 rows; wholeProcess then counts the run as
    // failed.
    const bool whole = q.rowCount() == kScreenRows;
    q.close();
    tr.commit();
    db.close();
    // The engine's shutdown happens inside the timed process, so it is part of the figure.
    Database::shutdownEngine();
    return whole ? 0 : 1;
}

struct Run
{
    // Zero doubles as "login never seen", which startup() treats as a failure.
    double untilLogin = 0;  // ms from start to the login shown
    double attach = 0;      // ms of the first attach
};

Run startup(const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-child")});
    Run run;
    QByteArray output;
    // Reads output as it arrives. The login time is taken at the first read that holds "login\n",
    // so it includes the read's delay. The loop ends once "attach " shows or after 60 s with no
    // output.
    while (p.waitForReadyRead(60000)) {
        output += p.readAllStandardOutput();
        if (run.untilLogin == 0 && output.contains("login\n"))
            run.untilLogin = clock.nsecsElapsed() / 1e6;
        if (output.contains("attach "))
            break;
    }
    p.waitForFinished(60000);
    output += p.readAllStandardOutput();
    // Failure when the child exited non-zero, never showed the login, or never printed its attach.
    const qsizetype at = output.indexOf("attach ");
    if (p.exitCode() != 0 || run.untilLogin == 0 || at < 0)
        BenchSupport::fail(QStringLiteral("the program's start-up failed:\n%1%2")
                               .arg(QString::fromUtf8(output), QString::fromUtf8(p.readAllStandardError())));
    // 7 is the length of "attach ": "attach 12.5\n" yields 12.5.
    run.attach = output.mid(at + 7).trimmed().toDouble();
    return run;
}

double wholeProcess(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    // Output is discarded so that isql-fb's rows cannot fill the pipe and stall the process.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // The clock starts before start(), so process creation is included.
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted())
        BenchSupport::fail(QStringLiteral("%1 did not start: %2").arg(program, p.errorString()));
    if (!input.isEmpty()) {
        p.write(input);
        // Closing the write channel ends isql-fb's input after the script.
        p.closeWriteChannel();
    }
    p.waitForFinished(120000);
    const double ms = clock.nsecsElapsed() / 1e6;
    const QByteArray errors = p.readAllStandardError();
    // Errors reported on standard error fail the run even when the exit code is 0.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || errors.contains("Statement failed"))
        BenchSupport::fail(QStringLiteral("%1 failed:\n%2").arg(program, QString::fromUtf8(errors)));
    return ms;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Child modes are dispatched before the parent's QCoreApplication is made. The first-screen
    // child also needs the file name, hence argc > 2.
    if (argc > 1 && qstrcmp(argv[1], "--startup-child") == 0)
        return startupChild(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--first-screen-child") == 0)
        return firstScreenChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("products"), QStringLiteral("scale (default 100000)"), QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs of each (default 15)"), QStringLiteral("N"), QStringLiteral("15")});
    parser.process(app);
    DataScale scale;
    // toInt() gives 0 for text that is not a number, so a bad --runs runs no rounds.
    scale.products = parser.value(QStringLiteral("products")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const QString file = BenchSupport::database(scale);
    QTextStream out(stdout);
    out << "database: " << file << " (" << scale.products << " products)" << Qt::endl;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The start-up child gets the database file through this variable in its environment.
    env.insert(QStringLiteral("QUILMARK_DATABASE"), file);
    // Without a display or a chosen platform, the windowed child is run offscreen so it can start
    // at all.
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The fallback text is only a label for the report; nothing is set.
    out << "platform: " << env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb (DISPLAY)")) << Qt::endl;

    QVector<double> untilLogin, attach, isqlAttach, firstScreen, isqlScreen;
    const QString isql = QStringLiteral("isql-fb");
    const QStringList isqlArgs{QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(), file};
    // For example, "select first 40 * from PRODUTOS;\nquit;\n".
    const QByteArray screen = QStringLiteral("select first %1 * from PRODUTOS;\nquit;\n").arg(kScreenRows).toUtf8();
    // Each round runs all five measurements in turn, so load from other work falls on every series
    // alike.
    for (int i = 0; i < runs; ++i) {
        const Run run = startup(env);
        untilLogin << run.untilLogin;
        attach << run.attach;
        isqlAttach << wholeProcess(isql, isqlArgs, "quit;\n");
        firstScreen << wholeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-screen-child"), file});
        isqlScreen << wholeProcess(isql, isqlArgs, screen);
    }

    out << "\n" << runs << " runs of each, alternating; a shared machine: other work runs beside" << Qt::endl;
    BenchSupport::report(QStringLiteral("lumarel start to the login window shown over the main window"), untilLogin);
    BenchSupport::report(QStringLiteral("lumarel first attach, when the first window opens (with the version check)"), attach);
    BenchSupport::report(QStringLiteral("isql-fb start, attach, quit (process)"), isqlAttach);
    BenchSupport::report(QStringLiteral("lumarel select * from PRODUTOS, first %1 rows, cold (process, attach included)").arg(kScreenRows),
                         firstScreen);
    BenchSupport::report(QStringLiteral("isql-fb select first %1 * from PRODUTOS (process, attach included)").arg(kScreenRows),
                         isqlScreen);
    // The ratio of the medians: 30 ms against 20 ms prints 1.5.
    out << "ratio first screen lumarel / isql-fb: " << BenchSupport::median(firstScreen) / BenchSupport::median(isqlScreen)
        << Qt::endl;
    return 0;
}
