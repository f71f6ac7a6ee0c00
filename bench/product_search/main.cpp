#include "BenchSupport.h"
#include "DataGenerator.h"
#include "Database.h"
#include "DataGrid.h"
#include "Paths.h"
#include "ProductSearch.h"
#include "Query.h"
#include "TFCadProdutos.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextStream>

// The product window's search on every key released, from the key to the list
// showing its first rows, over texts of different reach; and, beside it, the
// bare statements (LIKE, and STARTING WITH where the window uses it) to their
// first screen of rows.

namespace {

constexpr int kRuns = 30;
constexpr int kScreenRows = 40;

void pressAndRelease(QWidget *w, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

double firstScreen(Database &db, Transaction &tr, const QString &sql, const QString &desc, const QString &text)
{
    Query q(&db, &tr);
    q.setSql(sql);
    q.setParam(QStringLiteral("desc"), desc);
    q.setParam(QStringLiteral("codigofor"), text.left(13));
    QElapsedTimer clock;
    clock.start();
    q.open();
    while (q.rowCount() < kScreenRows && q.fetchMore(kScreenRows) > 0) {
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    q.close();
    return ms;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    const DataScale scale;
    const QString file = BenchSupport::database(scale);
    QTextStream out(stdout);
    out << "database: " << file << " (" << scale.products << " products)" << Qt::endl;

    const QList<QPair<QString, QString>> texts{
        {QStringLiteral("one letter"), QStringLiteral("A")},
        {QStringLiteral("common prefix"), QStringLiteral("ANEL DOU")},
        {QStringLiteral("rare prefix that sorts late"), QStringLiteral("TORNOZELEIRA MADEIRA ÔNIX LUA")},
        {QStringLiteral("full description"), DataGenerator::description(scale.seed, 77777)},
        {QStringLiteral("barcode"), DataGenerator::barcode(54321)},
        {QStringLiteral("% + word"), QStringLiteral("%BORBOLETA")},
        {QStringLiteral("% + rare words"), QStringLiteral("%ÔNIX LUA 60CM")},
    };

    Database db;
    db.setConnectionString(file);
    db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    Transaction tr(&db);
    {
        TFCadProdutos w(&db, &tr);
        w.show();
        QApplication::processEvents();
        auto *loc = w.findChild<QLineEdit *>(QStringLiteral("ELoc"));
        auto *grid = w.findChild<DataGrid *>(QStringLiteral("DBGLoc"));
        out << "\nsearch per key released, to the list's first rows painted (" << kRuns << " runs each)" << Qt::endl;
        for (const auto &[name, text] : texts) {
            QVector<double> samples;
            int rows = 0;
            for (int i = 0; i < kRuns; ++i) {
                loc->setText(text.chopped(1));
                loc->end(false);
                QElapsedTimer clock;
                clock.start();
                pressAndRelease(loc, text.back());
                QApplication::processEvents();
                grid->viewport()->repaint();
                samples << clock.nsecsElapsed() / 1e6;
                rows = grid->model()->rowCount();
            }
            BenchSupport::report(QStringLiteral("%1 \"%2\" (%3 rows held)").arg(name, text).arg(rows), samples);
        }
    }

    out << "\nthe bare statements to " << kScreenRows << " rows" << Qt::endl;
    for (const auto &[name, text] : texts) {
        QVector<double> like;
        QVector<double> prefix;
        for (int i = 0; i < kRuns; ++i) {
            like << firstScreen(db, tr, ProductSearch::likeSql(), text + QLatin1Char('%'), text);
            if (!ProductSearch::hasWildcards(text))
                prefix << firstScreen(db, tr, ProductSearch::prefixSql(), text, text);
        }
        BenchSupport::report(QStringLiteral("LIKE           %1").arg(name), like);
        if (!prefix.isEmpty())
            BenchSupport::report(QStringLiteral("STARTING WITH  %1").arg(name), prefix);
    }
    tr.commit();
    db.close();
    Database::shutdownEngine();
    return 0;
}
