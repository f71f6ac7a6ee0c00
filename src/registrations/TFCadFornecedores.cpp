/*
 * Builds the supplier window on the standard registration window and opens its list. The
 * constructor gives QCad its select and its row statements for FORNECEDOR, gives QProx the
 * next-code select, creates the bound edits and the grid, and lays them out. Only then does it
 * call abrearquivo, which ends in campos(false) and so needs every edit to exist already. The base
 * class runs new, change, save and delete. This class adds only which controls are usable in each
 * state and the values a new row starts with.
 */
#include "TFCadFornecedores.h"

#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "Query.h"
#include "RecordNavigator.h"

#include <QGridLayout>

TFCadFornecedores::TFCadFornecedores(Database *db, Transaction *tr, QWidget *parent) : TFCadPadrao(db, tr, parent)
{
    setObjectName(QStringLiteral("TFCadFornecedores"));
    setWindowTitle(QStringLiteral("Cadastro de Fornecedor"));
    setTitulo(QStringLiteral("Cadastro de Fornecedor"));
    setFixedSize(688, 575);
    // The base class creates the navigator hidden; this window shows it above the body.
    DBNav->show();

    QCad->setSql(QStringLiteral("select %1 from FORNECEDOR").arg(Query::columnsWithVersion(QStringLiteral("FORNECEDOR"))));
    // Registers the label and mask of each column and the row statements, with the key FOR_CODIGO
    // first. Both phone columns store digits only through their masks.
    colunas(QStringLiteral("FORNECEDOR"), {{QStringLiteral("FOR_CODIGO"), QStringLiteral("Código")},
                                           {QStringLiteral("FOR_NOME"), QStringLiteral("Nome")},
                                           {QStringLiteral("FOR_FONE"), QStringLiteral("Telefone"), mascaraFixo},
                                           {QStringLiteral("FOR_CONTATO"), QStringLiteral("Celular"), mascaraCelular},
                                           {QStringLiteral("FOR_CIDADE"), QStringLiteral("Cidade")},
                                           {QStringLiteral("FOR_UF"), QStringLiteral("UF")},
                                           {QStringLiteral("FOR_BAIRRO"), QStringLiteral("Bairro")}});
    // Gives the code a new supplier gets: for codes 1, 2 and 7 it reads 8, and coalesce makes an
    // empty table give 1.
    QProx->setSql(QStringLiteral("select coalesce(max(FOR_CODIGO),0)+1 as maior from FORNECEDOR"));

    QWidget *area = corpo();
    // The code edit is bound like the others, but campos never enables it, so the code always
    // comes from QProx.
    DBECodigo = campo(QStringLiteral("DBECodigo"), QStringLiteral("FOR_CODIGO"), 70);
    DBENome = campo(QStringLiteral("DBENome"), QStringLiteral("FOR_NOME"), 560);
    DBEFone = campo(QStringLiteral("DBEFone"), QStringLiteral("FOR_FONE"), 120);
    DBEContato = campo(QStringLiteral("DBEContato"), QStringLiteral("FOR_CONTATO"), 120);
    DBEUF = campo(QStringLiteral("DBEUF"), QStringLiteral("FOR_UF"), 40);
    DBEBairro = campo(QStringLiteral("DBEBairro"), QStringLiteral("FOR_BAIRRO"), 300);
    DBECidade = campo(QStringLiteral("DBECidade"), QStringLiteral("FOR_CIDADE"), 380);
    DBECidade->setUpperCase(false);  // city names keep the case they are typed in

    DBGCad = new DataGrid(area);
    DBGCad->setObjectName(QStringLiteral("DBGCad"));
    DBGCad->setDataSet(QCad, {{QStringLiteral("FOR_CODIGO"), QStringLiteral("Código"), 40},
                              {QStringLiteral("FOR_NOME"), QStringLiteral("Nome"), 300},
                              {QStringLiteral("FOR_FONE"), QStringLiteral("Telefone"), 0},
                              {QStringLiteral("FOR_CONTATO"), QStringLiteral("Celular"), 76}});
    DBGCad->setFixedColumns(false);

    // Rows 0 to 4 hold the captioned edits and row 5 the grid across three columns. The stretch on
    // column 2 keeps the edits packed to the left, and the stretch on row 5 gives the grid the
    // spare height.
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(12, 6, 12, 10);
    grid->addWidget(comRotulo(QStringLiteral("Código"), DBECodigo), 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Nome"), DBENome), 1, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Telefone"), DBEFone), 2, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Celular"), DBEContato), 2, 1, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("UF"), DBEUF), 3, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Bairro"), DBEBairro), 3, 1, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Cidade"), DBECidade), 4, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(DBGCad, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);

    ordemTab({DBECodigo, DBENome, DBEFone, DBEContato, DBEUF, DBEBairro, DBECidade, DBGCad});
    // Key FOR_CODIGO, required column FOR_NOME. The name edit takes focus after Novo, after Altera
    // and after a save refused for a missing name.
    setCadastro({QStringLiteral("FOR_CODIGO"), QStringLiteral("FOR_NOME"),
                 QStringLiteral("Confirma Exclusão do Funcionário?"), DBENome, DBENome, DBENome});

    abrearquivo();
}

// The code edit stays off in both states. While a row is entered, the navigator and the grid are
// off, so the entry can only be left through Salva or Cancela.
void TFCadFornecedores::campos(bool ok)
{
    DBECodigo->setEnabled(false);
    for (QWidget *w : {DBENome, DBEFone, DBEContato, DBEUF, DBEBairro, DBECidade})
        w->setEnabled(ok);
    DBNav->setEnabled(!ok);
    DBGCad->setEnabled(!ok);
}

// Runs after Novo starts the transaction and before the next code is read. Both values stay
// editable.
void TFCadFornecedores::preencheNovo()
{
    QCad->setValue(QStringLiteral("FOR_UF"), QStringLiteral("SP"));
    QCad->setValue(QStringLiteral("FOR_CIDADE"), QStringLiteral("VARIRIRIRA DAREDUDUD"));
}
