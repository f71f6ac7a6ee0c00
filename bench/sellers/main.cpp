#include "BenchSupport.h"
#include "ClassicFonts.h"
#include "DataGrid.h"
#include "Database.h"
#include "KitStatement.h"
#include "Paths.h"
#include "PreviewPaints.h"
#include "Query.h"
#include "TFSituacaoMaletas.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

// The kits' situation and a kit's statement over the generated business, as
// the user waits on them: the situation window from its opening to its rows
// painted, and "&Extrato" to the statement's first page painted in the
// preview. Half the kits earn a commission on every sale they made (a working
// copy of the data gets them). Beside them isql-fb runs the same statements on
// the same data, every row to /dev/null, as a whole process and as one that
// only attaches and leaves.

namespace {

constexpr int kRuns = 11;

QTextStream out(stdout);

double since(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e6; }

double isqlOnce(const QString &file, const QString &script)
{
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(),
                                           QStringLiteral("-ch"), QStringLiteral("UTF8"), file});
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const double ms = since(clock);
    const QByteArray errors = isql.readAllStandardError();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || !errors.trimmed().isEmpty())
        BenchSupport::fail(QStringLiteral("isql-fb failed: ") + QString::fromUtf8(errors));
    return ms;
}

// The statements' own time in isql-fb: the whole process less one that only attaches.
void isqlReference(const QString &file, const QString &name, const QString &sql)
{
    QVector<double> whole, bare;
    for (int i = 0; i < kRuns; ++i) {
        whole << isqlOnce(file, QStringLiteral("set heading off;\n%1;\n").arg(sql));
        bare << isqlOnce(file, QStringLiteral("quit;\n"));
    }
    BenchSupport::report(QStringLiteral("  isql-fb %1, whole process").arg(name), whole);
    BenchSupport::report(QStringLiteral("  isql-fb attach and quit only"), bare);
    out << "  isql-fb statement alone, by medians: "
        << QString::number(BenchSupport::median(whole) - BenchSupport::median(bare), 'f', 1) << " ms" << Qt::endl;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    ClassicFonts::install();
    const DataScale scale;
    const QString source = BenchSupport::database(scale);
    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("LUMAREL.FDB"));
    if (!QFile::copy(source, file))
        BenchSupport::fail(QStringLiteral("cannot copy ") + source);
    out << "database: working copy of " << source << " (" << scale.kits << " kits, " << scale.supplies << " supplies)" << Qt::endl;
    out << "platform: " << QGuiApplication::platformName() << Qt::endl;

    QString situationSql, settlementsSql;
    int kit = 0;
    {
        Database db;
        db.setConnectionString(file);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
        Transaction tr(&db);
        Query q(&db, &tr);
        q.setSql(QStringLiteral("insert into KIT_COMISSAO select KIT_CODIGO, 10 from KIT where mod(KIT_CODIGO, 2) = 0"));
        q.exec();
        q.setSql(QStringLiteral("insert into SAIDA_COMISSAO select s.SAI_CODIGO, 10, round(s.SAI_VALOR / 10, 2) from SAIDA s"
                                " where mod(s.KIT_CODIGO, 2) = 0"));
        q.exec();
        tr.commit();

        // The kit at the top of the list: the statement of one of the busiest sellers.
        TFSituacaoMaletas w(&db, &tr);
        w.show();
        QApplication::processEvents();
        kit = w.situacao.QSituacao.value(QStringLiteral("KIT_CODIGO")).toInt();
        situationSql = w.situacao.QSituacao.sql();
        KitStatement statement(&db, &tr);
        const PageSet pages = statement.open(kit).layout();
        settlementsSql = statement.QConsulta.sql();
        settlementsSql.replace(QStringLiteral(":kit"), QString::number(kit));
        out << "statement of kit " << kit << ": " << statement.RMDExtrato.rowCount() << " lines, " << pages.pageCount()
            << " pages" << Qt::endl;
        tr.commit();
    }

    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);

    out << "\nsituation window, opened to its rows painted (" << kRuns << " runs; attached already)" << Qt::endl;
    QVector<double> rows;
    int listed = 0;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto *w = new TFSituacaoMaletas(&db, &tr);
        w->show();
        QApplication::processEvents();
        w->DBGSituacao->viewport()->repaint();
        rows << since(clock);
        listed = w->situacao.QSituacao.rowCount();
        delete w;
        tr.commit();  // the main window reconnects after it
    }
    out << "  " << listed << " rows fetched to fill the grid" << Qt::endl;
    BenchSupport::report(QStringLiteral("  opened to rows painted"), rows);

    out << "\nstatement of the chosen kit, \"&Extrato\" to page 1 painted in the preview (" << kRuns << " runs)" << Qt::endl;
    QVector<double> firstPage;
    {
        TFSituacaoMaletas w(&db, &tr);
        w.show();
        QApplication::processEvents();
        if (!w.situacao.QSituacao.locate(QStringLiteral("KIT_CODIGO"), kit))
            BenchSupport::fail(QStringLiteral("kit %1 is not listed").arg(kit));
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer clock;
            PreviewPaints watcher(clock);
            qApp->installEventFilter(&watcher);
            clock.start();
            w.BBExtrato->click();
            qApp->removeEventFilter(&watcher);
            if (watcher.firstPage <= 0)
                BenchSupport::fail(QStringLiteral("the statement's preview did not paint"));
            firstPage << watcher.firstPage;
        }
    }
    BenchSupport::report(QStringLiteral("  \"&Extrato\" to page 1 painted"), firstPage);
    tr.commit();
    db.close();  // isql-fb needs the file to itself

    out << "\nthe same statements in isql-fb (" << kRuns << " runs)" << Qt::endl;
    isqlReference(file, QStringLiteral("the situation's statement"), situationSql);
    isqlReference(file, QStringLiteral("the statement's settlements"), settlementsSql);
    return 0;
}
