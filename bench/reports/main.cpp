#include "BenchSupport.h"
#include "PdfViewer.h"
#include "PreviewPaints.h"
#include "ClassicFonts.h"
#include "DateBox.h"
#include "Database.h"
#include "Paths.h"
#include "ReportViewer.h"
#include "TFUntRelatorio.h"
#include "Transaction.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

// The period reports window at the generator's scale, each report from "&Gerar"
// to the preview painting page 1: the stock over every product, the four period
// reports over the last year of movements. Beside them the stock statement
// alone, fetched by the program and by isql-fb, and the stock report from
// "&Gerar" to a PDF file of every page, each PDF run in a process of its own so
// that its peak memory is its own.

namespace {

constexpr int kPreviewRuns = 7;
constexpr int kQueryRuns = 7;
constexpr int kPdfRuns = 3;




// Processor time of this process, all threads (the embedded engine's included):
// what a run costs when it has the machine to itself.
double cpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Connection
{
    explicit Connection(const QString &file)
    {
        db.setConnectionString(file);
        db.setCredentials(Paths::databaseUser(), Paths::databasePassword());
    }
    Database db;
    Transaction tr{&db};
};

// "&Gerar" to page 1 painted: wall and processor time.
std::pair<double, double> generate(TFUntRelatorio &window, PeriodReports::Kind kind)
{
    window.CBRel->setCurrentIndex(int(kind));
    QElapsedTimer clock;
    PreviewPaints watcher(clock);
    qApp->installEventFilter(&watcher);
    const double cpu = cpuMillis();
    clock.start();
    window.BBGerar->click();
    qApp->removeEventFilter(&watcher);
    return {watcher.firstPage, cpuMillis() - cpu};
}

// Child process: the stock report to a PDF file; prints "<ms> <pages> <peak MB>".
int stockToPdf(const QString &file, const QString &pdf)
{
    Connection c(file);
    TFUntRelatorio window(&c.db, &c.tr);
    window.show();
    PdfViewer viewer(pdf);
    ReportViewer::install(&viewer);
    window.CBRel->setCurrentIndex(int(PeriodReports::Kind::Estoque));
    QElapsedTimer clock;
    clock.start();
    window.BBGerar->click();
    const double millis = clock.nsecsElapsed() / 1e6;
    ReportViewer::install(nullptr);
    QTextStream(stdout) << millis << ' ' << viewer.pages << ' ' << BenchSupport::peakMegabytes() << Qt::endl;
    return viewer.pages > 0 ? 0 : 1;
}

double childrenCpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs a process to its end; its wall time, and its processor time in 'cpu'.
double timeProcess(const QString &program, const QStringList &arguments, QByteArray *output = nullptr, double *cpu = nullptr)
{
    const double before = childrenCpuMillis();
    QProcess p;
    p.setStandardOutputFile(output ? QString() : QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    p.waitForFinished(600000);
    const double millis = clock.nsecsElapsed() / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTextStream(stderr) << "failed: " << program << ' ' << arguments.join(' ') << '\n'
                            << p.readAllStandardError() << Qt::endl;
        ::exit(1);
    }
    if (output)
        *output = p.readAllStandardOutput();
    if (cpu)
        *cpu = childrenCpuMillis() - before;
    return millis;
}

}  // namespace

int main(int argc, char *argv[])
{
    BenchSupport::prepareWindowedRun();
    QApplication app(argc, argv);
    ClassicFonts::install();
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("--stock-pdf"))
        return stockToPdf(args[2], args[3]);

    QTextStream out(stdout);
    const QString file = BenchSupport::database();
    out << "database: " << file << Qt::endl;
    out << "platform: " << QGuiApplication::platformName() << Qt::endl;
    QTemporaryDir dir;

    // isql-fb first: the embedded engine lets one process at a time open the file.
    QString stockSql;
    {
        Connection c(file);
        PeriodReports reports(&c.db, &c.tr);
        stockSql = reports.QEstoque.sql();
    }
    const QString script = dir.filePath(QStringLiteral("estoque.sql"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("set heading off;\n%1;\n").arg(stockSql).toUtf8());
    }
    QVector<double> isql, isqlCpu;
    for (int i = 0; i < kQueryRuns; ++i) {
        double cpu = 0;
        isql << timeProcess(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), Paths::databaseUser(),
                                                        file, QStringLiteral("-i"), script}, nullptr, &cpu);
        isqlCpu << cpu;
    }

    QVector<double> pdf, pdfMemory;
    int pdfPages = 0;
    const QString pdfFile = dir.filePath(QStringLiteral("estoque.pdf"));
    for (int i = 0; i < kPdfRuns; ++i) {
        QByteArray line;
        timeProcess(app.applicationFilePath(), {QStringLiteral("--stock-pdf"), file, pdfFile}, &line);
        const QStringList figures = QString::fromUtf8(line).split(QLatin1Char(' '));
        pdf << figures.value(0).toDouble();
        pdfPages = figures.value(1).toInt();
        pdfMemory << figures.value(2).toDouble();
    }

    Connection c(file);
    TFUntRelatorio window(&c.db, &c.tr);
    window.show();

    QVector<double> query, queryCpu;
    for (int i = 0; i < kQueryRuns; ++i) {
        QElapsedTimer clock;
        const double cpu = cpuMillis();
        clock.start();
        window.relatorios.QEstoque.close();
        window.relatorios.QEstoque.open();
        window.relatorios.QEstoque.fetchAll();
        query << clock.nsecsElapsed() / 1e6;
        queryCpu << cpuMillis() - cpu;
    }
    const int products = window.relatorios.QEstoque.rowCount();

    // The last year of movements: the year up to the newest supply.
    Query newest(&c.db, &c.tr);
    newest.setSql(QStringLiteral("select max(ABA_DATA) from ABASTECER"));
    newest.open();
    const QDate to = newest.field(QStringLiteral("MAX")).asDateTime().date();
    const QDate from = to.addYears(-1).addDays(1);
    window.edtDtInicial->setDate(from);
    window.edtDtFinal->setDate(to);

    struct Timed
    {
        Timed(PeriodReports::Kind k, const QString &n) : kind(k), name(n) {}
        PeriodReports::Kind kind;
        QString name;
        QVector<double> millis;
        QVector<double> cpu;
        int pages = 0;
    };
    QVector<Timed> reports{{PeriodReports::Kind::Estoque, QStringLiteral("stock, every product")},
                           {PeriodReports::Kind::Abertos, QStringLiteral("open supplies, a year")},
                           {PeriodReports::Kind::Baixados, QStringLiteral("settled supplies, a year")},
                           {PeriodReports::Kind::Compras, QStringLiteral("purchases, a year")},
                           {PeriodReports::Kind::Saidas, QStringLiteral("sales, a year")}};
    for (Timed &t : reports) {
        for (int i = 0; i < kPreviewRuns; ++i) {
            const auto [wall, cpu] = generate(window, t.kind);
            t.millis << wall;
            t.cpu << cpu;
        }
        // Once more into a page set of our own, for the size of what was shown.
        PageSet pages = window.relatorios.build(t.kind, from, to);
        t.pages = pages.pageCount();
    }
    const QVector<Query *> queries{&window.relatorios.QEstoque, &window.relatorios.QAba, &window.relatorios.QBaixado,
                                   &window.relatorios.QCompra, &window.relatorios.QSaida};

    out << "period: " << from.toString(Qt::ISODate) << " to " << to.toString(Qt::ISODate) << Qt::endl;
    out << "machine: " << QThread::idealThreadCount() << " cores, shared" << Qt::endl;
    for (int i = 0; i < reports.size(); ++i) {
        out << reports[i].name << ": " << queries[i]->rowCount() << " rows, " << reports[i].pages << " pages" << Qt::endl;
        BenchSupport::report(QStringLiteral("  \"&Gerar\" to page 1 painted"), reports[i].millis);
        BenchSupport::report(QStringLiteral("  processor time of the same (preview closed)"), reports[i].cpu);
    }
    out << "stock statement, " << products << " rows:" << Qt::endl;
    BenchSupport::report(QStringLiteral("  open and fetch every row"), query);
    BenchSupport::report(QStringLiteral("  processor time of the same"), queryCpu);
    BenchSupport::report(QStringLiteral("  isql-fb, every row to /dev/null, whole process"), isql);
    BenchSupport::report(QStringLiteral("  processor time of the same"), isqlCpu);
    out << "  ratio program / isql-fb (medians): " << BenchSupport::median(query) / BenchSupport::median(isql)
        << ", processor time " << BenchSupport::median(queryCpu) / BenchSupport::median(isqlCpu) << Qt::endl;
    out << "stock report to PDF, " << pdfPages << " pages, " << QFileInfo(pdfFile).size() / 1024 << " KiB:" << Qt::endl;
    BenchSupport::report(QStringLiteral("  \"&Gerar\" to the PDF written"), pdf);
    out << "  peak memory of the process: median " << BenchSupport::median(pdfMemory) << " MB, max "
        << *std::max_element(pdfMemory.begin(), pdfMemory.end()) << " MB" << Qt::endl;
    return 0;
}
