#include "TFCadVendedor.h"

#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "Query.h"
#include "RecordNavigator.h"

#include <QGridLayout>

TFCadVendedor::TFCadVendedor(Database *db, Transaction *tr, QWidget *parent) : TFCadPadrao(db, tr, parent)
{
    setObjectName(QStringLiteral("TFCadVendedor"));
    setWindowTitle(QStringLiteral("Cadastro de Vendedores"));
    setTitulo(QStringLiteral("Cadastro de Vendedores"));
    setFixedSize(709, 570);
    DBNav->show();

    QCad->setSql(QStringLiteral("select %1 from KIT").arg(Query::columnsWithVersion(QStringLiteral("KIT"))));
    colunas(QStringLiteral("KIT"), {{QStringLiteral("KIT_CODIGO"), QStringLiteral("Código:")},
                                    {QStringLiteral("KIT_NOME"), QStringLiteral("Nome:")},
                                    {QStringLiteral("KIT_VENDEDOR"), QStringLiteral("Vendedor:")},
                                    {QStringLiteral("KIT_FONE"), QStringLiteral("Telefone:"), mascaraCelular}});
    QProx->setSql(QStringLiteral("select coalesce(max(KIT_CODIGO),0)+1 as maior from KIT"));

    QWidget *area = corpo();
    DBECodigo = campo(QStringLiteral("DBECodigo"), QStringLiteral("KIT_CODIGO"), 70);
    DBENome = campo(QStringLiteral("DBENome"), QStringLiteral("KIT_NOME"), 380);
    DBEVendedor = campo(QStringLiteral("DBEVendedor"), QStringLiteral("KIT_VENDEDOR"), 380);
    DBETelefone = campo(QStringLiteral("DBETelefone"), QStringLiteral("KIT_FONE"), 120);

    DBGCad = new DataGrid(area);
    DBGCad->setObjectName(QStringLiteral("DBGCad"));
    DBGCad->setDataSet(QCad, {{QStringLiteral("KIT_CODIGO"), QStringLiteral("Código"), 40},
                              {QStringLiteral("KIT_NOME"), QStringLiteral("Nome"), 215},
                              {QStringLiteral("KIT_VENDEDOR"), QStringLiteral("Vendedor"), 227},
                              {QStringLiteral("KIT_FONE"), QStringLiteral("Telefone"), 0}});
    DBGCad->setFixedColumns(true);

    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(12, 6, 12, 10);
    grid->addWidget(comRotulo(QStringLiteral("Código"), DBECodigo), 0, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Nome"), DBENome), 1, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Vendedor"), DBEVendedor), 2, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Telefone"), DBETelefone), 3, 0, Qt::AlignLeft);
    grid->addWidget(DBGCad, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    ordemTab({DBECodigo, DBENome, DBEVendedor, DBETelefone, DBGCad});
    setCadastro({QStringLiteral("KIT_CODIGO"), QStringLiteral("KIT_NOME"),
                 QStringLiteral("Confirma Exclusão do Funcionário?"), DBENome, DBENome, DBENome});

    abrearquivo();
}

void TFCadVendedor::campos(bool ok)
{
    DBECodigo->setEnabled(false);
    for (QWidget *w : {DBENome, DBEVendedor, DBETelefone})
        w->setEnabled(ok);
    DBNav->setEnabled(!ok);
    DBGCad->setEnabled(!ok);
}
