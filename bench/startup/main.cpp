#include "BenchSupport.h"
#include "ClassicFonts.h"
#include "Database.h"
#include "Paths.h"
#include "Query.h"
#include "TFrmPrincipal.h"
#include "Transaction.h"
#include "Windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

// Start-up to the main window shown, and opening "select * from PRODUTOS" to its
// first screen of rows, each beside isql-fb doing the same work on the same data.

namespace {

constexpr int kRuns = 15;
constexpr int kScreenRows = 40;

// The child: the program's own start-up, ending when the main window is exposed.
int child(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    ClassicFonts::install();
    TFrmPrincipal w;
    w.feitologin = true;  // the login waits for a person
    Windows::install(w);
    w.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (w.windowHandle() && w.windowHandle()->isExposed()) {
            QTextStream(stdout) << "shown" << Qt::endl;
            QCoreApplication::exit(0);
        }
    });
    poll.start(1);
    return QApplication::exec();
}

double timeProcess(const QString &program, const QStringList &args, const QByteArray &input = {},
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    p.waitForStarted();
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(120000);
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const QString file = BenchSupport::database();
    QTextStream out(stdout);
    out << "database: " << file << Qt::endl;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILMARK_DATABASE"), file);
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    out << "platform: " << env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb (DISPLAY)")) << Qt::endl;

    QVector<double> startup, isqlStart, isqlAll, isqlScreen, openScreen, openAll;
    const QString isql = QStringLiteral("isql-fb");
    const QStringList isqlArgs{QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(), file};
    for (int i = 0; i < kRuns; ++i) {
        startup << timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")}, {}, env);
        isqlStart << timeProcess(isql, isqlArgs, "quit;\n");
        isqlScreen << timeProcess(isql, isqlArgs, "select first 40 * from PRODUTOS;\nquit;\n");
        isqlAll << timeProcess(isql, isqlArgs, "select * from PRODUTOS;\nquit;\n");
    }

    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    for (int i = 0; i < kRuns; ++i) {
        Query q(&db, &tr);
        q.setSql(QStringLiteral("select * from PRODUTOS"));
        QElapsedTimer clock;
        clock.start();
        q.open();
        q.fetchMore(kScreenRows - q.rowCount());
        openScreen << clock.nsecsElapsed() / 1e6;
        q.fetchAll();
        openAll << clock.nsecsElapsed() / 1e6;
        if (q.rowCount() < 100000 && i == 0)
            out << "note: only " << q.rowCount() << " products" << Qt::endl;
        tr.commit();
    }

    BenchSupport::report(QStringLiteral("lumarel start-up to main window shown"), startup);
    BenchSupport::report(QStringLiteral("isql-fb start, attach, quit"), isqlStart);
    BenchSupport::report(QStringLiteral("open select * from PRODUTOS, first 40 rows (lumarel, attached)"), openScreen);
    BenchSupport::report(QStringLiteral("isql-fb select first 40 * from PRODUTOS (process with attach)"), isqlScreen);
    BenchSupport::report(QStringLiteral("open select * from PRODUTOS, all rows (lumarel, attached)"), openAll);
    BenchSupport::report(QStringLiteral("isql-fb select * from PRODUTOS, all rows (process with attach)"), isqlAll);
    return 0;
}
