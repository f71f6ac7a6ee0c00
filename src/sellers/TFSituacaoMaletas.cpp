/*
 * A dialog that lists every kit through its KitSituation, shown in a DataGrid whose rows
 * OverdueRows paints red where ATRASADA is 1. The list is read on the first show, not in the
 * constructor. The buttons then act on the grid's current row: they open the statement, copy a
 * summary, or print the whole list.
 */
#include "TFSituacaoMaletas.h"

#include "DataGrid.h"
#include "Database.h"
#include "DbError.h"
#include "KitActions.h"
#include "MessageBoxes.h"
#include "OverdueRows.h"
#include "ReportViewer.h"
#include "WindowFrame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint keeps only the hints listed, so the window has a title, system menu,
// minimize and close buttons, but no maximize.
TFSituacaoMaletas::TFSituacaoMaletas(Database *db, Transaction *tr, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      situacao(db, tr), m_db(db), m_tr(tr)
{
    setObjectName(QStringLiteral("TFSituacaoMaletas"));
    setWindowTitle(QStringLiteral("Situação das maletas"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The eleven column widths below total 997 pixels, which fits within the 1040 that the body's
    // 10-pixel margins leave.
    setFixedSize(1060, 600);
    WindowFrame::enterPressesFocusedButton(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PTitulo = WindowFrame::titlePanel(this, QStringLiteral("Situação das Maletas"));
    layout->addWidget(PTitulo);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(10, 8, 10, 8);
    LPrazo = new QLabel(body);
    LPrazo->setObjectName(QStringLiteral("LPrazo"));
    // With the default term the label reads "Prazo: 30 dias." and names the word the overdue rows
    // show.
    LPrazo->setText(QStringLiteral("Prazo: %1 dias. As maletas abastecidas há mais tempo aparecem como %2, em vermelho.")
                        .arg(situacao.term())
                        .arg(KitSituation::kOverdue));
    column->addWidget(LPrazo);
    DBGSituacao = new DataGrid(body);
    DBGSituacao->setObjectName(QStringLiteral("DBGSituacao"));
    DBGSituacao->setDataSet(&situacao.QSituacao, {{QStringLiteral("KIT_NOME"), QStringLiteral("Maleta"), 140},
                                                  {QStringLiteral("KIT_VENDEDOR"), QStringLiteral("Vendedor"), 145},
                                                  {QStringLiteral("KIT_FONE"), QStringLiteral("Telefone"), 95},
                                                  {QStringLiteral("ABA_DATA"), QStringLiteral("Abastecida em"), 85},
                                                  {QStringLiteral("DIAS"), QStringLiteral("Dias"), 40},
                                                  {QStringLiteral("SITUACAO"), QStringLiteral("Situação"), 72},
                                                  {QStringLiteral("PECAS"), QStringLiteral("Peças"), 50},
                                                  {QStringLiteral("VALOR_VENDA"), QStringLiteral("Valor venda"), 95},
                                                  {QStringLiteral("VALOR_CUSTO"), QStringLiteral("Valor custo"), 95},
                                                  {QStringLiteral("SAI_DATA"), QStringLiteral("Último acerto"), 85},
                                                  {QStringLiteral("SAI_VALOR"), QStringLiteral("Valor do acerto"), 95}});
    // The delegate reads the same query the grid shows. Being parented to the grid, it is deleted
    // along with it.
    DBGSituacao->setItemDelegate(new OverdueRows(&situacao.QSituacao, QStringLiteral("ATRASADA"), DBGSituacao));
    column->addWidget(DBGSituacao, 1);
    layout->addWidget(body, 1);

    QFrame *panel = WindowFrame::buttonPanel(this);
    BBExtrato = WindowFrame::addButton(panel, QStringLiteral("BBExtrato"), QStringLiteral("&Extrato"), QStyle::SP_FileDialogDetailedView);
    BBCopiar = WindowFrame::addButton(panel, QStringLiteral("BBCopiar"), QStringLiteral("&Copiar resumo"), QStyle::SP_DialogSaveButton);
    BBImprimir = WindowFrame::addButton(panel, QStringLiteral("BBImprimir"), QStringLiteral("&Imprimir"), QStyle::SP_FileIcon);
    bbSair = WindowFrame::addButton(panel, QStringLiteral("bbSair"), QStringLiteral("Sai&r"), QStyle::SP_DialogCloseButton);
    layout->addWidget(panel);

    setTabOrder(DBGSituacao, BBExtrato);
    setTabOrder(BBExtrato, BBCopiar);
    setTabOrder(BBCopiar, BBImprimir);
    setTabOrder(BBImprimir, bbSair);

    // A double-click on a row does the same as the Extrato button.
    connect(DBGSituacao, &QAbstractItemView::doubleClicked, this, &TFSituacaoMaletas::BBExtratoClick);
    connect(BBExtrato, &QPushButton::clicked, this, &TFSituacaoMaletas::BBExtratoClick);
    connect(BBCopiar, &QPushButton::clicked, this, &TFSituacaoMaletas::BBCopiarClick);
    connect(BBImprimir, &QPushButton::clicked, this, &TFSituacaoMaletas::BBImprimirClick);
    connect(bbSair, &QPushButton::clicked, this, &QDialog::close);
}

void TFSituacaoMaletas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reading only on the first show keeps a dialog that is shown again from rereading the kits.
    if (!m_ativada) {
        m_ativada = true;
        abrirdb();
        DBGSituacao->setFocus();
    }
}

void TFSituacaoMaletas::abrirdb()
{
    m_db->setFailureSaid(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        situacao.open();
    } catch (const DbError &e) {
        // The wait cursor is restored before any message box, which would otherwise appear under
        // it.
        QGuiApplication::restoreOverrideCursor();
        // unreachable gets the first say. When it returns false, the error's own message is shown;
        // kit() and BBImprimirClick check isActive() before using the list.
        if (!MessageBoxes::unreachable(this, *m_db, e))
            MessageBoxes::error(this, e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

QVariant TFSituacaoMaletas::kit() const
{
    const Query &q = situacao.QSituacao;
    // With no open list or no current row the kit is a null QVariant, which is passed to
    // KitActions::showStatement as is.
    return q.isActive() && q.currentRow() >= 0 ? q.value(QStringLiteral("KIT_CODIGO")) : QVariant();
}

void TFSituacaoMaletas::BBExtratoClick() { KitActions::showStatement(this, m_db, m_tr, kit()); }

void TFSituacaoMaletas::BBCopiarClick() { KitActions::copySummary(this, situacao.summary()); }

void TFSituacaoMaletas::BBImprimirClick()
{
    // Nothing is printed when the list could not be read.
    if (!situacao.QSituacao.isActive())
        return;
    try {
        // A DbError raised while presenting the report is shown as a message, and the dialog stays
        // open.
        ReportViewer::present(this, situacao.title(), situacao.report());
    } catch (const DbError &e) {
        MessageBoxes::error(this, e.message());
    }
}
