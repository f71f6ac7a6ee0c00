/*
 * Lays out three printed lists (suppliers, kits and products) that all read the one query
 * QRelatorio, and runs them. The constructor builds each report's bands through HouseStyle: a
 * heading whose two named texts are filled by a callback, ruled column headings over detail
 * fields, and a footer. Each print method gives printList a table, statement, report and title.
 * printList reopens QRelatorio on that statement, counts the table's rows for the report, and
 * shows the preview through ReportViewer.
 */
#include "MasterDataLists.h"

#include "DbError.h"
#include "HouseStyle.h"
#include "MessageBoxes.h"
#include "ReportViewer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// 210 - 2 x 6.35 = 197.3 mm, the width over which every list's heading rules are drawn.
constexpr qreal kPrintableWidth = 210 - 2 * 6.35;
// A whole telephone number in Arial 7 is 16.2 mm ("(11)3333-4444") or 17.6 mm
// ("(11)98888-7777") wide; boxes of 15.9 mm would cut its last digit off.
constexpr qreal kLandlineWidth = 16.5;
// Used for the kits' telephone, whose mask has the longer form; the suppliers' Contato column,
// with the same mask, is 18.5 wide.
constexpr qreal kMobileWidth = 18.0;

using Column = HouseStyle::Column;

// Each title is shared by the preview window and the heading callback, so both read the same.
const QString kSuppliersTitle = QStringLiteral("Relatório de fornecedor");
const QString kKitsTitle = QStringLiteral("Relatório de maletas");
const QString kProductsTitle = QStringLiteral("Relatório de produtos");

// Each column adds its heading text to headings at headingTop and its field to the detail band.
// The detail height is set again on each call, to 2.9 for all three lists.
void addColumns(Report &report, ReportBand &headings, qreal headingTop, std::initializer_list<Column> columns)
{
    report.detail().setHeight(2.9);
    for (const Column &c : columns)
        HouseStyle::addColumn(headings, headingTop, report.detail(), c);
}

}  // namespace

MasterDataLists::MasterDataLists(Database *db, Transaction *tr) : QRelatorio(db, tr)
{
    // The part after ';' is the format for negative values, which print in parentheses.
    const QString money = QStringLiteral("R$#,0.00;(R$#,0.00)");

    // Suppliers: the heading in a title band on the first page, the column
    // headings on every page.
    ppRLFor.setDataSet(&QRelatorio);
    ppRLFor.title().setHeight(17.2);
    // The two names given here are the ones the callback later fills through setText, so they must
    // match the names in ppVEmpForPrint.
    HouseStyle::addHeading(ppRLFor.title(), {{3.4, 2.9}, {3.4, 7.4}, {3.4, 13.0}, 192.6, 2.9, 13.5},
                           QStringLiteral("ppVEmpFor"), QStringLiteral("ppVTitRelFor"), [this] { ppVEmpForPrint(); });
    ppRLFor.pageHeader().setHeight(7.9);
    HouseStyle::addRules(ppRLFor.pageHeader(), 2.4, 7.1, kPrintableWidth);
    // Positions and widths are in millimetres from the band's left edge. Contato uses the longer
    // mask and is 18.5 wide; Telefone uses the shorter one and kLandlineWidth.
    addColumns(ppRLFor, ppRLFor.pageHeader(), 2.9,
               {{QStringLiteral("Código"), QStringLiteral("FOR_CODIGO"), 2.1, 10.1, true, {}},
                {QStringLiteral("Nome"), QStringLiteral("FOR_NOME"), 15.3, 33.3, false, {}},
                {QStringLiteral("Contato"), QStringLiteral("FOR_CONTATO"), 51.9, 18.5, false, QStringLiteral("(99)99999-9999;0")},
                {QStringLiteral("Telefone"), QStringLiteral("FOR_FONE"), 73.0, kLandlineWidth, false, QStringLiteral("(99)9999-9999;0")},
                {QStringLiteral("Cidade"), QStringLiteral("FOR_CIDADE"), 96.8, 33.3, false, {}},
                {QStringLiteral("UF"), QStringLiteral("FOR_UF"), 132.0, 5.8, false, {}}});
    HouseStyle::addFooter(ppRLFor.pageFooter());

    // Kits: as the suppliers.
    ppRLKit.setDataSet(&QRelatorio);
    ppRLKit.title().setHeight(20.1);
    HouseStyle::addHeading(ppRLKit.title(), {{2.1, 4.5}, {2.9, 9.3}, {2.1, 15.9}, 191.8, 4.5, 15.9},
                           QStringLiteral("VempKit"), QStringLiteral("VTitRelKit"), [this] { VempKitPrint(); });
    ppRLKit.pageHeader().setHeight(9.5);
    HouseStyle::addRules(ppRLKit.pageHeader(), 5.6, 9.3, kPrintableWidth);
    addColumns(ppRLKit, ppRLKit.pageHeader(), 5.8,
               {{QStringLiteral("Código"), QStringLiteral("KIT_CODIGO"), 2.1, 10.1, true, {}},
                {QStringLiteral("Maleta"), QStringLiteral("KIT_NOME"), 15.3, 24.1, false, {}},
                {QStringLiteral("Vendedor"), QStringLiteral("KIT_VENDEDOR"), 40.7, 18.5, false, {}},
                {QStringLiteral("Telefone"), QStringLiteral("KIT_FONE"), 61.1, kMobileWidth, false, QStringLiteral("(99)99999-9999;0")}});
    HouseStyle::addFooter(ppRLKit.pageFooter());

    // Products: the whole heading repeats on every page.
    ppRLPro.setDataSet(&QRelatorio);
    // The heading, rules at 17.5 and 21.7 and column captions at 18.3 all sit in the 23 mm page
    // header.
    ppRLPro.pageHeader().setHeight(23.0);
    HouseStyle::addHeading(ppRLPro.pageHeader(), {{5.0, 0.8}, {5.0, 5.3}, {5.0, 10.8}, 194.2, 0.8, 10.8},
                           QStringLiteral("VEmpPro"), QStringLiteral("VTitRelPro"), [this] { VEmpProPrint(); });
    HouseStyle::addRules(ppRLPro.pageHeader(), 17.5, 21.7, kPrintableWidth);
    addColumns(ppRLPro, ppRLPro.pageHeader(), 18.3,
               {{QStringLiteral("Código"), QStringLiteral("PRO_CODIGO"), 2.1, 10.1, true, {}},
                {QStringLiteral("Descrição"), QStringLiteral("PRO_DESCRICAO"), 17.5, 27.0, false, {}},
                {QStringLiteral("Custo"), QStringLiteral("PRO_CUSTO"), 45.0, 15.9, true, money},
                {QStringLiteral("Valor venda"), QStringLiteral("PRO_VALORVENDA"), 70.4, 15.9, true, money}});
    HouseStyle::addFooter(ppRLPro.pageFooter());
}

void MasterDataLists::printKits(QWidget *parent)
{
    // The table goes separately from the statement so printList can count its rows.
    printList(parent, QStringLiteral("KIT"), QStringLiteral("SELECT * FROM KIT ORDER BY KIT_NOME"), ppRLKit, kKitsTitle);
}

void MasterDataLists::printSuppliers(QWidget *parent)
{
    printList(parent, QStringLiteral("FORNECEDOR"), QStringLiteral("SELECT * FROM FORNECEDOR ORDER BY FOR_NOME"), ppRLFor,
              kSuppliersTitle);
}

void MasterDataLists::printProducts(QWidget *parent)
{
    printList(parent, QStringLiteral("PRODUTOS"), QStringLiteral("SELECT * FROM PRODUTOS ORDER BY PRO_DESCRICAO"), ppRLPro,
              kProductsTitle);
}

// The rows are counted first, which reads no row in list order: the preview
// shows page 1 "de N" while the rest of a long list is read.
void MasterDataLists::printList(QWidget *parent, const QString &table, const QString &sql, Report &report, const QString &title)
{
    // The wait cursor covers only the query and the count. Both paths restore it before any
    // message box or preview appears.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Closed first, so the statement can be replaced on the query all three lists share.
        QRelatorio.close();
        QRelatorio.setSql(sql);
        QRelatorio.open();
        // The count runs on the list's own database and transaction.
        Query count(QRelatorio.database(), QRelatorio.transaction());
        // The table name is pasted into the text; the three print methods pass only fixed names.
        count.setSql(QStringLiteral("select count(*) from %1").arg(table));
        count.open();
        // The single row's only column: the total the report is told to expect.
        report.setExpectedRows(count.value(0, 0).toInt());
    } catch (const DbError &e) {
        QGuiApplication::restoreOverrideCursor();
        MessageBoxes::error(parent, e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    try {
        // Errors while rows are read for the preview are caught here, after the cursor is already
        // back.
        ReportViewer::present(parent, title, report);
    } catch (const DbError &e) {
        MessageBoxes::error(parent, e.message());
    }
}

void MasterDataLists::ppVEmpForPrint()
{
    // Fills the texts named in the heading; runs as the heading's callback.
    ppRLFor.setText(QStringLiteral("ppVEmpFor"), HouseStyle::kLicensee);
    ppRLFor.setText(QStringLiteral("ppVTitRelFor"), kSuppliersTitle);
}

void MasterDataLists::VempKitPrint()
{
    ppRLKit.setText(QStringLiteral("VempKit"), HouseStyle::kLicensee);
    ppRLKit.setText(QStringLiteral("VTitRelKit"), kKitsTitle);
}

void MasterDataLists::VEmpProPrint()
{
    ppRLPro.setText(QStringLiteral("VEmpPro"), HouseStyle::kLicensee);
    ppRLPro.setText(QStringLiteral("VTitRelPro"), kProductsTitle);
}
