#include "BenchSupport.h"
#include "BenchWindows.h"
#include "DataGenerator.h"
#include "Database.h"
#include "DataGrid.h"
#include "Paths.h"
#include "ProductSearch.h"
#include "Query.h"
#include "Schema.h"
#include "TFCadProdutos.h"
#include "Transaction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMetaEnum>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

// The product window's search on every key released: from the key released to
// the grid painted with its first screen of rows, over a table of texts of every
// reach (prefixes, barcodes, a "%" and a word, a piece of a word, several words),
// each text's median and 95th percentile and the pooled 95th percentile over all
// of them; on the generator's catalogue, or with --shop-words on a shop's own
// wording, where a few words are on most products. Beside it, in the same rounds, isql-fb runs the LIKE statement the
// search stands for to its first screen of rows, timed by isql-fb itself.
//
// Rounds alternate isql-fb and the window (the embedded engine lets one process
// at a time open the file), each round with a fresh window on a fresh
// attachment, the texts in turn, so no text finds the caches warmed by its own
// previous run. The first key comes when the window has done what it does
// while idle, as a person's does.

namespace {

constexpr int kScreenRows = 20;

struct Text
{
    QString name;
    QString text;
};

// Milliseconds isql-fb reports for each statement of the script, in order.
QVector<double> isqlTimes(const QString &file, const QList<Text> &texts)
{
    QString script = QStringLiteral("set stats on;\nset heading off;\n");
    for (const Text &t : texts) {
        script += QStringLiteral("select first %1 * from PRODUTOS where pro_descricao like %2 or pro_codigofor = %3 "
                                 "order by pro_descricao;\n")
                      .arg(kScreenRows)
                      .arg(BenchSupport::sqlText(t.text + QLatin1Char('%')), BenchSupport::sqlText(t.text.left(13)));
    }
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(), file});
    if (!isql.waitForStarted())
        BenchSupport::fail(QStringLiteral("isql-fb did not start: %1").arg(isql.errorString()));
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(600000);
    const QString output = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
    if (isql.exitCode() != 0 || output.contains(QStringLiteral("Statement failed")))
        BenchSupport::fail(QStringLiteral("isql-fb failed:\n%1").arg(output));
    QVector<double> times;
    static const QRegularExpression elapsed(QStringLiteral("Elapsed time= *([0-9.]+) sec"));
    for (auto it = elapsed.globalMatch(output); it.hasNext();)
        times << it.next().captured(1).toDouble() * 1000;
    if (times.size() != texts.size())
        BenchSupport::fail(QStringLiteral("isql-fb gave %1 timings for %2 statements:\n%3").arg(times.size()).arg(texts.size()).arg(output));
    return times;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("products"), QStringLiteral("scale (default 100000)"), QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds over the table of texts (default 30)"), QStringLiteral("N"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("shop-words"), QStringLiteral("descriptions in a shop's own free wording, and texts for them")});
    parser.process(app);
    DataScale scale;
    scale.products = parser.value(QStringLiteral("products")).toInt();
    if (parser.isSet(QStringLiteral("shop-words")))
        scale.words = DataScale::Words::Shop;
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();
    const QString file = BenchSupport::database(scale);
    const auto reach = [&](Database &db) {
        db.setConnectionString(file);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    };
    {
        // The indexes' statistics as the program counts them when it opens the database.
        Database db;
        reach(db);
        Schema::isCurrent(db, Schema::Statistics::Counted);
        db.close();
    }
    QTextStream out(stdout);
    out << "database: " << file << " (" << scale.products << " products)" << Qt::endl;
    out << "platform: " << QGuiApplication::platformName() << Qt::endl;

    // Common words joined by "%", a start then a word, a piece inside words of
    // every kind: the texts that read most when a few words are on most products.
    const QList<Text> commonWords{
        {QStringLiteral("% + common words, %"), QStringLiteral("%OURO%VERDE")},
        {QStringLiteral("prefix, %, word it seldom comes with"), QStringLiteral("ANEL%CRUZ")},
        {QStringLiteral("% + piece inside words of every kind"), QStringLiteral("%ORA")},
    };
    const QList<Text> catalogue{
        {QStringLiteral("one letter"), QStringLiteral("A")},
        {QStringLiteral("common prefix"), QStringLiteral("ANEL DOU")},
        {QStringLiteral("rare prefix that sorts late"), QStringLiteral("TORNOZELEIRA MADEIRA ÔNIX LUA")},
        {QStringLiteral("full description"), DataGenerator::description(scale.seed, 77777)},
        {QStringLiteral("barcode"), DataGenerator::barcode(54321)},
        {QStringLiteral("% alone"), QStringLiteral("%")},
        {QStringLiteral("% + letter"), QStringLiteral("%T")},
        {QStringLiteral("% + two letters"), QStringLiteral("%TI")},
        {QStringLiteral("% + piece of a word"), QStringLiteral("%TIA")},
        {QStringLiteral("% + word that starts descriptions"), QStringLiteral("%TIARA")},
        {QStringLiteral("% + word inside descriptions"), QStringLiteral("%BORBOLETA")},
        {QStringLiteral("% + piece inside a word"), QStringLiteral("%PÉROLA")},
        {QStringLiteral("% + rare reference"), QStringLiteral("%77777")},
        {QStringLiteral("% + rare words"), QStringLiteral("%ÔNIX LUA 60CM")},
        {QStringLiteral("% + words in order, % between"), QStringLiteral("%ANEL%CORAÇÃO%40CM")},
        {QStringLiteral("prefix, %, word"), QStringLiteral("BRINCO%ESTRELA")},
    };
    const QList<Text> shop{
        {QStringLiteral("one letter"), QStringLiteral("A")},
        {QStringLiteral("common prefix"), QStringLiteral("ANEL SOL")},
        {QStringLiteral("full description"), DataGenerator::description(scale.seed, 77777, scale.words)},
        {QStringLiteral("barcode"), DataGenerator::barcode(54321)},
        {QStringLiteral("% alone"), QStringLiteral("%")},
        {QStringLiteral("% + piece of a word"), QStringLiteral("%PING")},
        {QStringLiteral("% + common word"), QStringLiteral("%OURO")},
        {QStringLiteral("% + rare word"), QStringLiteral("%ESVERDEADO")},
        {QStringLiteral("% + common words in their order"), QStringLiteral("%VERDE%OURO")},
        {QStringLiteral("% + words that end and start words"), QStringLiteral("%VERDE FOLHEADO A OURO")},
        {QStringLiteral("prefix, %, word it comes with"), QStringLiteral("PINGENTE%CRUZ")},
        {QStringLiteral("% + piece inside words, then a word"), QStringLiteral("%ORA%OURO")},
    };
    const QList<Text> texts = (scale.words == DataScale::Words::Shop ? shop : catalogue) + commonWords;

    QVector<QVector<double>> window(texts.size()), isql(texts.size());
    QVector<int> held(texts.size());
    QVector<ProductSearch::Way> ways(texts.size());
    QVector<double> ahead;
    for (int round = 0; round < rounds; ++round) {
        const QVector<double> reference = isqlTimes(file, texts);
        for (int i = 0; i < texts.size(); ++i)
            isql[i] << reference[i];

        Database db;
        reach(db);
        Transaction tr(&db);
        {
            QElapsedTimer opening;
            opening.start();
            TFCadProdutos w(&db, &tr);
            auto *search = w.findChild<ProductSearch *>();
            QEventLoop idle;
            QObject::connect(search, &ProductSearch::preparedAhead, &idle, &QEventLoop::quit);
            QTimer::singleShot(10000, &idle, [&idle] { idle.exit(1); });
            w.show();
            // A person's first key comes after the window's idle work.
            if (idle.exec() != 0)
                BenchSupport::fail(QStringLiteral("the product window did not prepare its search within 10 s"));
            ahead << opening.nsecsElapsed() / 1e6;
            auto *loc = w.findChild<QLineEdit *>(QStringLiteral("ELoc"));
            auto *grid = w.findChild<DataGrid *>(QStringLiteral("DBGLoc"));
            for (int i = 0; i < texts.size(); ++i) {
                const QString &text = texts[i].text;
                loc->setText(text.chopped(1));
                loc->end(false);
                QElapsedTimer clock;
                clock.start();
                BenchWindows::pressAndRelease(loc, text.back());
                QApplication::processEvents();
                grid->viewport()->repaint();
                window[i] << clock.nsecsElapsed() / 1e6;
                held[i] = grid->model()->rowCount();
                ways[i] = search->lastWay();
            }
        }
        tr.commit();
        db.close();
    }

    out << "\nkey released to the first screen of rows painted, and isql-fb running the LIKE statement to "
        << kScreenRows << " rows (" << rounds << " rounds; a shared machine: other work runs beside)" << Qt::endl;
    const QMetaEnum wayNames = QMetaEnum::fromType<ProductSearch::Way>();
    QVector<double> pooled, pooledIsql;
    for (int i = 0; i < texts.size(); ++i) {
        BenchSupport::report(QStringLiteral("%1 \"%2\" [%3, %4 rows held]")
                                 .arg(texts[i].name, texts[i].text, QString::fromLatin1(wayNames.valueToKey(int(ways[i]))))
                                 .arg(held[i]),
                             window[i]);
        BenchSupport::report(QStringLiteral("    isql-fb, LIKE"), isql[i]);
        pooled += window[i];
        pooledIsql += isql[i];
    }
    BenchSupport::report(QStringLiteral("\nevery text, pooled: the search"), pooled);
    BenchSupport::report(QStringLiteral("every text, pooled: isql-fb, LIKE"), pooledIsql);
    BenchSupport::report(QStringLiteral("the window opened, to its usual statements prepared"), ahead);
    Database::shutdownEngine();
    return 0;
}
