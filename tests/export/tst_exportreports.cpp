/*
 * Tests that reports, lists and grids export spreadsheet files holding exactly what the database
 * holds. Each test fills a TestDatabase and makes a blocking call that opens a modal preview, menu
 * or file dialog. Timers queued before that call act inside those modal loops. The test then
 * commits and closes the database so isql-fb can open the file on its own, and compares each cell
 * that readback.py returns against isql-fb's rows through same(). The last test also passes the
 * CSV through headless LibreOffice and checks which cells come back as numbers and which as texts.
 */
#include "DataGenerator.h"
#include "DataGrid.h"
#include "MasterDataLists.h"
#include "MessageRecorder.h"
#include "Paths.h"
#include "PeriodReports.h"
#include "PreviewWindow.h"
#include "ReadBack.h"
#include "ReportViewer.h"
#include "TFCadFornecedores.h"
#include "TestDatabase.h"

#include <QFileDialog>
#include <QJsonObject>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <array>
#include <functional>

namespace {

using Record = QMap<QString, QString>;

// The rows of a statement as isql-fb gives them ("set list on"), by column; a
// null as "<null>". The file must be free: the embedded engine's attachment closed.
QList<Record> isqlRows(const QString &file, const QString &sql)
{
    // isql-fb runs as a separate process on the database file, which is why callers must commit
    // and close their own attachment first; the statement goes in through its standard input.
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), Paths::databaseUser(), file});
    // "set list on" makes isql-fb print each column on its own line as name then value, with a
    // blank line between rows; the parsing below relies on that layout.
    isql.write(QStringLiteral("set list on;\n%1;\n").arg(sql).toUtf8());
    isql.closeWriteChannel();
    // A failure only warns: whatever output there is still gets parsed, so a failed run shows up
    // as a row count mismatch in the caller.
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0)
        qWarning() << "isql-fb failed:" << isql.readAllStandardError();
    QList<Record> rows;
    Record row;
    for (const QString &line : QString::fromUtf8(isql.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // A blank line ends a row; the emptiness check skips runs of blank lines, such as leading
        // ones, so no empty record is added.
        if (line.trimmed().isEmpty()) {
            if (!row.isEmpty())
                rows.append(row);
            row.clear();
            continue;
        }
        // The first space separates the column name from its space-padded value, e.g. "KIT_NOME
        // ÁGUA-MARINHA; LUA" gives key KIT_NOME and the trimmed value; a line with no space
        // becomes a key with an empty value.
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        row.insert(line.left(gap), gap < 0 ? QString() : line.mid(gap).trimmed());
    }
    // The last row need not be followed by a blank line, so it is flushed here.
    if (!row.isEmpty())
        rows.append(row);
    return rows;
}

// A generated business of this size: products, kits, suppliers, purchases, supplies.
void generate(TestDatabase &t, const std::array<int, 5> &size)
{
    // The positions of size map in order to products, kits, suppliers, purchases and supplies.
    DataScale scale;
    scale.products = size[0];
    scale.kits = size[1];
    scale.suppliers = size[2];
    scale.purchases = size[3];
    scale.supplies = size[4];
    DataGenerator::fill(t.db(), scale);
}

// A text as the spreadsheet gets it: one that a spreadsheet would run as a
// formula gets an apostrophe.
QString guarded(const QString &text)
{
    // Only the first character matters: "=HIPERLINK(...)" and "-MARIA-" get a leading apostrophe,
    // while "MARIA-" and an empty text pass unchanged.
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && starts.contains(text.at(0)) ? QLatin1Char('\'') + text : text;
}

// How same() reads a cell; each report column is tagged with one of these.
enum class Cell { Text, Integer, Money, Phone, Date };

// Compares a cell of the file with the database's value: texts and integers to
// the letter, money as a figure with two decimals and a decimal comma, a
// telephone by its digits, a date as dd/mm/yyyy.
bool same(const QString &cell, const QString &value, Cell kind, QString *why)
{
    // isqlRows shows a null column as the literal "<null>"; for every kind but Date that means the
    // file must hold an empty cell.
    const bool null = value == QLatin1String("<null>");
    bool ok = true;
    switch (kind) {
    case Cell::Text:
        // Texts go through guarded() first, since the export prefixes formula-like texts with an
        // apostrophe.
        ok = cell == (null ? QString() : guarded(value));
        break;
    case Cell::Integer:
        ok = cell == (null ? QString() : value);
        break;
    case Cell::Money: {
        // Money needs the exact shape (optional minus, digits, comma, two decimals) and then a
        // value within half a cent: "1234,50" becomes 1234.50 and matches isql's "1234.5000",
        // while "1234.50" or "1234,5" fail the pattern.
        static const QRegularExpression money(QStringLiteral("^-?\\d+,\\d\\d$"));
        QString figure = cell;
        ok = null ? cell.isEmpty()
                  : money.match(cell).hasMatch() && qAbs(figure.replace(QLatin1Char(','), QLatin1Char('.')).toDouble() - value.toDouble()) < 0.005;
        break;
    }
    case Cell::Phone: {
        // Every non-digit is dropped, so a masked "(11)98888-7777" compares equal to
        // "11988887777".
        QString digits = cell;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        ok = null ? cell.isEmpty() : digits == value;
        break;
    }
    case Cell::Date:
        // Dates are compared literally; callers build the expected dd/mm/yyyy text in SQL.
        ok = cell == value;
        break;
    }
    // why is written only on a mismatch, so callers read it only when the check fails.
    if (!ok)
        *why = QStringLiteral("file \"%1\", database \"%2\"").arg(cell, value);
    return ok;
}

// What the preview showed of an export: the file the dialog proposed and the
// status bar's message after writing.
struct Exported
{
    QString offered;
    QString status;
};

// Runs `show`, which opens a report's preview; in it presses "Exportar
// planilha", answers the file dialog with `file` and closes the preview.
Exported exportFromPreview(const std::function<void()> &show, const QString &file)
{
    // The outer timer fires once show() has opened the preview and entered its modal loop; result
    // is filled by reference from there before show() returns.
    Exported result;
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Queued before the click, this timer fires inside the modal loop of the file dialog that
        // the click opens; it records the proposed name and then answers with file.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                result.offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept();  // as the Save button does
            }
        });
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("BBExportar")), Qt::LeftButton);
        // When the click returns, the dialog has been accepted and the export has run, so the
        // status bar holds this export's message.
        result.status = preview->findChild<QStatusBar *>()->currentMessage();
        // Closing the preview ends its modal loop, which lets show() and then this function
        // return.
        preview->close();
    });
    show();
    return result;
}

enum class List { Kits, Suppliers, Products };

// Everything the list test needs for one list: the preview title (the proposed file name is this
// plus ".csv"), the query isql-fb runs, the heading row, and how to compare each column.
struct ListCase
{
    QString title;
    QString sql;  // the columns the list prints, in the list's order
    QStringList headings;
    // Lines up by position with the columns selected in sql.
    QList<Cell> cells;
};

// Products leaves the switch with break and reaches the return after it, so every enumerator
// yields a case.
ListCase listCase(List list)
{
    switch (list) {
    case List::Kits:
        return {QStringLiteral("Relatório de maletas"),
                QStringLiteral("select KIT_CODIGO, KIT_NOME, KIT_VENDEDOR, KIT_FONE from KIT order by KIT_NOME"),
                {QStringLiteral("Código"), QStringLiteral("Maleta"), QStringLiteral("Vendedor"), QStringLiteral("Telefone")},
                {Cell::Integer, Cell::Text, Cell::Text, Cell::Phone}};
    case List::Suppliers:
        return {QStringLiteral("Relatório de fornecedor"),
                QStringLiteral("select FOR_CODIGO, FOR_NOME, FOR_CONTATO, FOR_FONE, FOR_CIDADE, FOR_UF from FORNECEDOR order by FOR_NOME"),
                {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Contato"), QStringLiteral("Telefone"),
                 QStringLiteral("Cidade"), QStringLiteral("UF")},
                {Cell::Integer, Cell::Text, Cell::Phone, Cell::Phone, Cell::Text, Cell::Text}};
    case List::Products:
        break;
    }
    return {QStringLiteral("Relatório de produtos"),
            QStringLiteral("select PRO_CODIGO, PRO_DESCRICAO, PRO_CUSTO, PRO_VALORVENDA from PRODUTOS order by PRO_DESCRICAO"),
            {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Custo"), QStringLiteral("Valor venda")},
            {Cell::Integer, Cell::Text, Cell::Money, Cell::Money}};
}

// Rows of every kind a list must carry whole: accents, separators, quotes,
// formulas, negative and missing money, telephones of both lengths.
const QStringList kAwkwardRows{
    QStringLiteral("insert into KIT values (9001, 'ÁGUA-MARINHA; LUA', 'JOSÉ \"ZÉ\" DA SILVA', '11988887777')"),
    QStringLiteral("insert into KIT values (9002, '=HIPERLINK(\"X\")', '-MARIA-', '1133334444')"),
    QStringLiteral("insert into FORNECEDOR values (9001, 'AÇÃO, JOIAS & CIA', '1133334444', '11988887777', 'São Paulo', 'SP', 'SÉ')"),
    QStringLiteral("insert into FORNECEDOR values (9002, '@FORNECEDOR', null, '123', 'Ribeirão; Preto', 'SP', null)"),
    QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                   "values (900001, 'BRINCO \"GOTA\"; PRATA, 925', '0001', 1234.5, -1234.5)"),
    QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                   "values (900002, '+ANEL CORAÇÃO', '0002', null, 3000)"),
};

}  // namespace

// Needed so List can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(List)

class TestExportReports : public QObject
{
    Q_OBJECT
private slots:
    void everyListAsTheDatabaseHasIt_data();
    void everyListAsTheDatabaseHasIt();
    void periodReportWithGroupsAndTotals();
    void gridExportsEveryRowOfItsQuery();
    void failuresAreSaid();
    void libreOfficeReadsTheFigures();
};

void TestExportReports::everyListAsTheDatabaseHasIt_data()
{
    // One row per list; the test below runs once for each.
    QTest::addColumn<List>("list");
    QTest::newRow("kits") << List::Kits;
    QTest::newRow("suppliers") << List::Suppliers;
    QTest::newRow("products") << List::Products;
}

void TestExportReports::everyListAsTheDatabaseHasIt()
{
    // A generated business (more products than the preview reads for its first
    // page) and the awkward rows; the preview's "Exportar planilha" writes the
    // rows as isql-fb reads them, in the list's order.
    QFETCH(List, list);
    const ListCase c = listCase(list);
    TestDatabase t;
    // 3000 products is more than the preview reads for its first page, so a whole export has to
    // read past it.
    generate(t, {3000, 40, 60, 10, 10});
    t.execute(kAwkwardRows);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.csv"));
    MasterDataLists lists(&t.db(), &t.tr());
    // Each print call opens the preview modally; exportFromPreview presses its button and closes
    // it.
    const Exported shown = exportFromPreview([&] {
        switch (list) {
        case List::Kits: lists.printKits(nullptr); break;
        case List::Suppliers: lists.printSuppliers(nullptr); break;
        case List::Products: lists.printProducts(nullptr); break;
        }
    }, file);
    QCOMPARE(shown.offered, c.title + QStringLiteral(".csv"));
    QCOMPARE(shown.status, QStringLiteral("Planilha gravada: %1").arg(file));
    // Commit and close before isqlRows, because isql-fb needs the file free of this attachment.
    t.tr().commit();
    t.db().close();

    const QList<QStringList> lines = ReadBack::csv(file);
    const QList<Record> rows = isqlRows(t.file(), c.sql);
    // Every list has more than 40 rows (42 kits, 62 suppliers, 3002 products), so a near-empty
    // result fails here.
    QVERIFY(rows.size() > 40);
    // One extra line for the heading.
    QCOMPARE(lines.size(), rows.size() + 1);
    QCOMPARE(lines.first(), c.headings);
    // Column names come from the select list: "select KIT_CODIGO, KIT_NOME, KIT_VENDEDOR, KIT_FONE
    // from KIT ..." gives four names, which are also the keys of isqlRows' records.
    const QStringList order = c.sql.section(QStringLiteral("select "), 1).section(QStringLiteral(" from"), 0, 0).split(QStringLiteral(", "));
    // Line r+1 pairs with row r because both follow the list's order by clause.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList &line = lines[r + 1];
        QCOMPARE(line.size(), order.size());
        for (qsizetype k = 0; k < order.size(); ++k) {
            QString why;
            QVERIFY2(same(line[k], rows[r].value(order[k]), c.cells[k], &why),
                     qPrintable(QStringLiteral("row %1, %2: %3").arg(r + 1).arg(order[k], why)));
        }
    }
}

void TestExportReports::periodReportWithGroupsAndTotals()
{
    // Settled supplies: a group per supply with its kit and date as columns,
    // a line per item, the supply's totals after its items and the grand total
    // last; every figure as isql-fb computes it from the tables.
    TestDatabase t;
    generate(t, {300, 6, 5, 20, 60});
    PeriodReports reports(&t.db(), &t.tr());
    Query newest(&t.db(), &t.tr());
    newest.setSql(QStringLiteral("select max(ABA_DTBAIXADO) from ABASTECER"));
    newest.open();
    // The window ends at the latest settled date and starts six months before, anchoring it to the
    // generated data.
    const QDate to = newest.value(0, 0).toDateTime().date();
    const QDate from = to.addMonths(-6);
    newest.close();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("baixados.csv"));
    const Exported shown = exportFromPreview([&] {
        ReportViewer::present(nullptr, PeriodReports::title(PeriodReports::Kind::Baixados),
                              reports.open(PeriodReports::Kind::Baixados, from, to));
    }, file);
    QCOMPARE(shown.offered, QStringLiteral("Relatório de Abastecimentos baixados.csv"));
    QCOMPARE(shown.status, QStringLiteral("Planilha gravada: %1").arg(file));
    t.tr().commit();
    t.db().close();

    // The date is built as dd/mm/yyyy in SQL so Cell::Date can compare it literally.
    const QString day = QStringLiteral("lpad(extract(day from a.ABA_DATA), 2, '0') || '/' || lpad(extract(month from a.ABA_DATA), 2, '0') "
                                       "|| '/' || extract(year from a.ABA_DATA)");
    // Sold is quantity minus returned, a null return counting as zero: 3 delivered and 1 returned
    // give 2.
    const QString sold = QStringLiteral("(ap.ABP_QTDE - coalesce(ap.ABP_DEVOLVIDO, 0))");
    // The shared from, join and where clause makes every query below see the same settled supplies
    // in the same window.
    const QString settled = QStringLiteral(
        "from ABASTECER a join ABASTECER_PRO ap on ap.ABA_CODIGO = a.ABA_CODIGO join KIT k on k.KIT_CODIGO = a.KIT_CODIGO "
        "join PRODUTOS p on p.PRO_CODIGO = ap.PRO_CODIGO where a.ABA_DTBAIXADO between '%1' and '%2'")
                                .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    // One record per item in kit, supply and product order, the order in which the loop below
    // expects the report's lines.
    const QList<Record> items = isqlRows(t.file(), QStringLiteral(
        "select a.ABA_CODIGO, k.KIT_NOME, %1 as DIA, p.PRO_CODIGOFOR, p.PRO_DESCRICAO, ap.ABP_QTDE, ap.ABP_VLUNIT, "
        "ap.ABP_DEVOLVIDO, %2 as VENDIDO, %2 * ap.ABP_VLUNIT as TOTAL %3 order by a.KIT_CODIGO, a.ABA_CODIGO, ap.PRO_CODIGO")
                                                       .arg(day, sold, settled));
    // Totals per supply, grouped and ordered like the items so the two lists can be walked in
    // step.
    const QList<Record> supplies = isqlRows(t.file(), QStringLiteral(
        "select a.ABA_CODIGO, sum(ap.ABP_QTDE) as QTDE, sum(coalesce(ap.ABP_DEVOLVIDO, 0)) as DEVOLVIDO, sum(%1) as VENDIDO, "
        "sum(%1 * ap.ABP_VLUNIT) as TOTAL %2 group by a.KIT_CODIGO, a.ABA_CODIGO order by a.KIT_CODIGO, a.ABA_CODIGO")
                                                          .arg(sold, settled));
    // The grand total over all items, a single row as the next checks require.
    const QList<Record> all = isqlRows(t.file(), QStringLiteral(
        "select sum(ap.ABP_QTDE) as QTDE, sum(coalesce(ap.ABP_DEVOLVIDO, 0)) as DEVOLVIDO, sum(%1) as VENDIDO, "
        "sum(%1 * ap.ABP_VLUNIT) as TOTAL %2")
                                                     .arg(sold, settled));
    QVERIFY(supplies.size() > 5);
    QCOMPARE(all.size(), 1);

    const QList<QStringList> lines = ReadBack::csv(file);
    QCOMPARE(lines.first(), (QStringList{QStringLiteral("MALETA"), QStringLiteral("Data"), QStringLiteral("Cód. de barra"),
                                         QStringLiteral("Produto"), QStringLiteral("Quantidade"), QStringLiteral("Valor unitário"),
                                         QStringLiteral("Qtde devolvido"), QStringLiteral("Qtde vendido"), QStringLiteral("Total")}));
    // Heading, one line per item, one total per supply, and the grand total: 2 supplies with 3 and
    // 2 items make 1+5+2+1 = 9 lines.
    QCOMPARE(lines.size(), 1 + items.size() + supplies.size() + 1);
    // Compares one CSV line with its expected values column by column, naming the line and column
    // on failure.
    auto check = [](const QStringList &line, const QStringList &values, const QList<Cell> &cells, const QString &where) {
        QCOMPARE(line.size(), values.size());
        for (qsizetype k = 0; k < values.size(); ++k) {
            QString why;
            QVERIFY2(same(line[k], values[k], cells[k], &why), qPrintable(QStringLiteral("%1, column %2: %3").arg(where).arg(k + 1).arg(why)));
        }
    };
    const QList<Cell> itemCells{Cell::Text, Cell::Date, Cell::Text, Cell::Text, Cell::Integer, Cell::Money, Cell::Integer, Cell::Integer, Cell::Money};
    // Differs from itemCells only in column 6, read as text so that a null expected value means an
    // empty unit price.
    const QList<Cell> totalCells{Cell::Text, Cell::Date, Cell::Text, Cell::Text, Cell::Integer, Cell::Text, Cell::Integer, Cell::Integer, Cell::Money};
    const QString none = QStringLiteral("<null>");
    qsizetype line = 1;
    qsizetype item = 0;
    for (const Record &supply : supplies) {
        Record last;
        // Items are consumed while their ABA_CODIGO matches this supply; item carries over to the
        // next supply.
        for (; item < items.size() && items[item].value(QStringLiteral("ABA_CODIGO")) == supply.value(QStringLiteral("ABA_CODIGO")); ++item) {
            const Record &i = items[item];
            ++line;
            check(lines[line - 1], {i[QStringLiteral("KIT_NOME")], i[QStringLiteral("DIA")], i[QStringLiteral("PRO_CODIGOFOR")],
                                  i[QStringLiteral("PRO_DESCRICAO")], i[QStringLiteral("ABP_QTDE")], i[QStringLiteral("ABP_VLUNIT")],
                                  i[QStringLiteral("ABP_DEVOLVIDO")], i[QStringLiteral("VENDIDO")], i[QStringLiteral("TOTAL")]},
                  itemCells, QStringLiteral("item, line %1").arg(line));
            last = i;
        }
        ++line;
        // A supply total repeats the kit and date of its last item, puts "Total por maleta" in the
        // barcode column, and leaves product and unit price empty.
        check(lines[line - 1], {last[QStringLiteral("KIT_NOME")], last[QStringLiteral("DIA")], QStringLiteral("Total por maleta"), none,
                              supply[QStringLiteral("QTDE")], none, supply[QStringLiteral("DEVOLVIDO")], supply[QStringLiteral("VENDIDO")],
                              supply[QStringLiteral("TOTAL")]},
              totalCells, QStringLiteral("supply total, line %1").arg(line));
    }
    // Every item must have been matched to a supply; a leftover means the two queries' orders
    // diverged.
    QCOMPARE(item, items.size());
    const Record &total = all.first();
    check(lines[line], {QStringLiteral("Total geral"), none, none, none, total[QStringLiteral("QTDE")], none, total[QStringLiteral("DEVOLVIDO")],
                        total[QStringLiteral("VENDIDO")], total[QStringLiteral("TOTAL")]},
          {Cell::Text, Cell::Text, Cell::Text, Cell::Text, Cell::Integer, Cell::Text, Cell::Integer, Cell::Integer, Cell::Money},
          QStringLiteral("grand total"));
}

void TestExportReports::gridExportsEveryRowOfItsQuery()
{
    // The supplier window's grid has fetched a screenful; its context menu's
    // "Exportar planilha..." writes every supplier, in the columns it shows.
    TestDatabase t;
    QStringList inserts;
    // Codes 1 to 250; code 1 gets 1133330001 and 11988880001, whose masked forms are checked at
    // the end.
    for (int code = 1; code <= 250; ++code)
        inserts << QStringLiteral("insert into FORNECEDOR values (%1, 'FORNECEDOR %1 ÇÃO', '11%2', '119%3', 'Cidade', 'SP', null)")
                       .arg(code)
                       .arg(33330000 + code)
                       .arg(88880000 + code);
    // Adds the two awkward suppliers, for 252 rows in all.
    inserts << kAwkwardRows.filter(QStringLiteral("FORNECEDOR"));
    t.execute(inserts);
    MessageRecorder messages;
    TFCadFornecedores window(&t.db(), &t.tr());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *grid = window.findChild<DataGrid *>(QStringLiteral("DBGCad"));
    // Waits for the grid's first fetch; fewer than all 252 rows means the export must read past
    // what the grid holds.
    QTRY_VERIFY(grid->dataSet()->rowCount() > 0);
    QVERIFY(grid->dataSet()->rowCount() < 252);

    QTemporaryDir dir;
    // Given without an extension; the checks below expect ".csv" to be added.
    const QString file = dir.filePath(QStringLiteral("fornecedores"));
    QStringList menu;
    QString offered;
    // The same two-timer scheme as exportFromPreview, here inside the popup's loop: record its
    // actions, queue the dialog answer, then trigger the first action with Return.
    QTimer::singleShot(0, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup)
            return;
        for (QAction *a : popup->actions())
            menu << a->text();
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        popup->setActiveAction(popup->actions().value(0));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    const QPoint inside = grid->viewport()->rect().center();
    // A mouse context-menu event at the viewport's center; sendEvent delivers it synchronously, so
    // it returns only after the menu and the dialog are done.
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, grid->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(grid->viewport(), &click);
    QCOMPARE(menu, QStringList{QStringLiteral("Exportar planilha...")});
    QCOMPARE(offered, QStringLiteral("Cadastro de Fornecedor.csv"));
    QCOMPARE(messages.lastText(), QStringLiteral("Planilha gravada: %1.csv").arg(file));
    window.close();
    // Committed and closed before isql-fb opens the file.
    t.tr().commit();
    t.db().close();

    const QList<QStringList> lines = ReadBack::csv(file + QStringLiteral(".csv"));
    const QList<Record> rows = isqlRows(t.file(), QStringLiteral("select FOR_CODIGO, FOR_NOME, FOR_FONE, FOR_CONTATO from FORNECEDOR"));
    QCOMPARE(rows.size(), 252);
    QCOMPARE(lines.size(), rows.size() + 1);
    QCOMPARE(lines.first(), (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Telefone"), QStringLiteral("Celular")}));
    const QStringList order{QStringLiteral("FOR_CODIGO"), QStringLiteral("FOR_NOME"), QStringLiteral("FOR_FONE"), QStringLiteral("FOR_CONTATO")};
    const QList<Cell> cells{Cell::Integer, Cell::Text, Cell::Phone, Cell::Phone};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype k = 0; k < order.size(); ++k) {
            QString why;
            // value(k) gives an empty string for a short line instead of indexing past its end.
            QVERIFY2(same(lines[r + 1].value(k), rows[r].value(order[k]), cells[k], &why),
                     qPrintable(QStringLiteral("row %1, %2: %3").arg(r + 1).arg(order[k], why)));
        }
    }
    // Shown with their masks, as the grid shows them.
    QCOMPARE(lines[1].mid(2), (QStringList{QStringLiteral("(11)3333-0001"), QStringLiteral("(11)98888-0001")}));
}

void TestExportReports::failuresAreSaid()
{
    // A folder that is gone: the preview says so on its status bar and the
    // grid in an error message; nothing is written. A grid whose list holds a
    // row being changed and has rows left to read exports nothing.
    TestDatabase t;
    // All awkward rows plus 300 plain products, enough that the grid's open leaves rows to fetch.
    QStringList products{kAwkwardRows};
    for (int code = 1; code <= 300; ++code)
        products << QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values (%1, 'PRODUTO %1')").arg(code);
    t.execute(products);
    QTemporaryDir dir;
    // sumiu does not exist in the fresh temporary dir, so writing there must fail.
    const QString file = dir.filePath(QStringLiteral("sumiu/lista.csv"));
    const QString gone = QStringLiteral("Não foi possível gravar a planilha %1: a pasta não existe.").arg(file);
    MasterDataLists lists(&t.db(), &t.tr());
    QString status;
    // Starts true so the check below fails if the preview never opened and the timer did nothing.
    bool written = true;
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget())) {
            // Calls exportTo directly, skipping the button and the file dialog.
            written = preview->exportTo(file);
            status = preview->findChild<QStatusBar *>()->currentMessage();
            preview->close();
        }
    });
    // Blocks in the preview's modal loop until the timer closes it.
    lists.printProducts(nullptr);
    QVERIFY(!written);
    QCOMPARE(status, gone);

    Query list(&t.db(), &t.tr());
    list.setSql(QStringLiteral("select * from PRODUTOS"));
    DataGrid grid;
    grid.setDataSet(&list);
    list.open();
    QString error;
    QVERIFY(!grid.exportTo(file, &error));
    QCOMPARE(error, gone);
    // Rows are still left to read, the second condition this part needs.
    QVERIFY(list.canFetchMore());
    // Opens a new row for editing, which is what makes the grid refuse the next export.
    list.append();
    const QString elsewhere = dir.filePath(QStringLiteral("produtos.csv"));
    QVERIFY(!grid.exportTo(elsewhere, &error));
    QCOMPARE(error, QStringLiteral("Grave ou cancele o registro em edição antes de exportar a lista."));
    // Nothing was created in the temporary dir: neither the missing folder nor produtos.csv.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

namespace {

// LibreOffice turns a CSV file into an .xlsx file as its import dialog reads
// it: the separators ticked by default (comma, semicolon, tab), UTF-8, a
// Brazilian desktop; special numbers (dates) detected and formulas evaluated
// when asked. An empty array when it failed.
QJsonArray throughLibreOffice(const QString &csv, bool detectSpecial, const QTemporaryDir &profile)
{
    // work is removed when the function returns, after the .xlsx has been read.
    const QTemporaryDir work;
    // The same detectSpecial value fills both %1 places in the filter options.
    const QString options = QStringLiteral("CSV:44/59/9,34,76,1,,1046,false,%1,false,false,false,0,%1")
                                .arg(detectSpecial ? QStringLiteral("true") : QStringLiteral("false"));
    QProcess soffice;
    // -env:UserInstallation points LibreOffice at the given profile directory instead of the
    // user's own; passing it in lets both calls share one profile.
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://%1").arg(profile.path()),
                   QStringLiteral("--infilter=%1").arg(options), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                   QStringLiteral("--outdir"), work.path(), csv});
    if (!soffice.waitForFinished(180000) || soffice.exitCode() != 0) {
        qWarning() << "soffice failed:" << soffice.readAllStandardError();
        return {};
    }
    // LibreOffice names the output after the input, so "baixados.csv" becomes "baixados.xlsx" in
    // work.
    return ReadBack::xlsx(QDir(work.path()).filePath(QFileInfo(csv).completeBaseName() + QStringLiteral(".xlsx")));
}

// Builds an expected row in the shape of ReadBack::xlsx's output: a null QVariant (written {} by
// callers) becomes JSON null, strings stay strings and doubles stay numbers.
QJsonArray cells(const QList<QVariant> &values)
{
    QJsonArray row;
    for (const QVariant &v : values)
        row.append(v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v));
    return row;
}

}  // namespace

void TestExportReports::libreOfficeReadsTheFigures()
{
    // A settled supply whose products carry a formula, a minus sign, commas and
    // semicolons in their names: LibreOffice reads every figure as a number and
    // every name as a text, whole, never as a formula.
    TestDatabase t;
    // Expected figures: product 1 has 3 delivered and 1 returned, so 2 sold at 1234.5 = 2469;
    // product 2 sells 10 at 0.1 = 1; product 3 has 2 delivered and 2 returned = 0. The supply sums
    // to 15, 3, 12 and 2470.
    t.execute({QStringLiteral("insert into KIT values (1, 'MALETA ÁGUA', 'JOSÉ', '11988887777')"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                              "values (1, '=1+2 BRINCO', '7891234567890', 10, 1234.5)"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                              "values (2, '-PROMOÇÃO-', '7891234567891', 0.05, 0.1)"),
               QStringLiteral("insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOFOR, PRO_CUSTO, PRO_VALORVENDA) "
                              "values (3, 'ANEL, PRATA; 925', 'X-12', 20, 3000)"),
               QStringLiteral("insert into ABASTECER values (1, '2024-02-01', '2024-03-15', 1)"),
               QStringLiteral("insert into ABASTECER_PRO values (1, 1, 3, 1234.5, 1)"),
               QStringLiteral("insert into ABASTECER_PRO values (1, 2, 10, 0.1, null)"),
               QStringLiteral("insert into ABASTECER_PRO values (1, 3, 2, 3000, 2)")});
    PeriodReports reports(&t.db(), &t.tr());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("baixados.csv"));
    // The export's result goes unchecked here; only the written file matters.
    exportFromPreview([&] {
        ReportViewer::present(nullptr, QStringLiteral("baixados"),
                              reports.open(PeriodReports::Kind::Baixados, QDate(2024, 3, 1), QDate(2024, 3, 31)));
    }, file);

    // A barcode of digits only becomes a number, as with any CSV file.
    const QString kit = QStringLiteral("MALETA ÁGUA");
    // One profile serves both conversions.
    const QTemporaryDir profile;
    const QJsonArray asText = throughLibreOffice(file, false, profile);
    // Heading, three items, a supply total and the grand total.
    QCOMPARE(asText.size(), 6);
    QCOMPARE(asText[0].toArray()[1].toString(), QStringLiteral("Data"));
    // Without detection the date stays the text 01/02/2024, the digit-only barcode becomes a
    // number, and the guarded name keeps its apostrophe as a text.
    QCOMPARE(asText[1].toArray(), cells({kit, QStringLiteral("01/02/2024"), 7891234567890.0, QStringLiteral("'=1+2 BRINCO"), 3.0, 1234.5, 1.0, 2.0, 2469.0}));
    QCOMPARE(asText[2].toArray(), cells({kit, QStringLiteral("01/02/2024"), 7891234567891.0, QStringLiteral("'-PROMOÇÃO-"), 10.0, 0.1, {}, 10.0, 1.0}));
    // "X-12" stays a text, and the name with a comma and a semicolon stays one cell.
    QCOMPARE(asText[3].toArray(), cells({kit, QStringLiteral("01/02/2024"), QStringLiteral("X-12"), QStringLiteral("ANEL, PRATA; 925"), 2.0,
                                         3000.0, 2.0, 0.0, 0.0}));
    QCOMPARE(asText[4].toArray(), cells({kit, QStringLiteral("01/02/2024"), QStringLiteral("Total por maleta"), {}, 15.0, {}, 3.0, 12.0, 2470.0}));
    QCOMPARE(asText[5].toArray(), cells({QStringLiteral("Total geral"), {}, {}, {}, 15.0, {}, 3.0, 12.0, 2470.0}));

    // Asked to detect dates and to evaluate formulas, as Excel does: the dates
    // become dates (days since 30/12/1899), and the names stay texts.
    const QJsonArray detected = throughLibreOffice(file, true, profile);
    QCOMPARE(detected.size(), 6);
    QCOMPARE(detected[1].toArray()[1].toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 1))));
    QCOMPARE(detected[1].toArray()[3].toString(), QStringLiteral("'=1+2 BRINCO"));
    QCOMPARE(detected[2].toArray()[3].toString(), QStringLiteral("'-PROMOÇÃO-"));
    // Quantities stay plain numbers with detection on.
    QCOMPARE(detected[3].toArray()[4].toDouble(), 2.0);
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot.
QTEST_MAIN(TestExportReports)
#include "tst_exportreports.moc"
