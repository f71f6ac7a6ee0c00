/*
 * Sets up the sellers' kit window: KIT rows with each kit's commission percentage pulled in by a
 * subquery on KIT_COMISSAO, the edits and grid bound to those columns, and their grid layout.
 * Saving runs the base checks first and then refuses a commission that Commission::hundredths
 * rejects. gravaExtras then writes the percentage, or its absence, for the kit's code through a
 * query on the window's own database and transaction.
 */
#include "TFCadVendedor.h"

#include "Commission.h"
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

    // The commission rides along with the kit's row; the row statements write KIT alone.
    QCad->setSql(QStringLiteral("select %1, (select c.KCO_PERCENTUAL from KIT_COMISSAO c where c.KIT_CODIGO = KIT.KIT_CODIGO)"
                                " as KCO_PERCENTUAL from KIT")
                     .arg(Query::columnsWithVersion(QStringLiteral("KIT"))));
    colunas(QStringLiteral("KIT"), {{QStringLiteral("KIT_CODIGO"), QStringLiteral("Código:")},
                                    {QStringLiteral("KIT_NOME"), QStringLiteral("Nome:")},
                                    {QStringLiteral("KIT_VENDEDOR"), QStringLiteral("Vendedor:")},
                                    {QStringLiteral("KIT_FONE"), QStringLiteral("Telefone:"), mascaraCelular}});
    // KCO_PERCENTUAL is not among the KIT columns given to colunas, so its label and format are
    // set here directly; "0.00" shows 7.5 as 7.50.
    QCad->fieldSettings(QStringLiteral("KCO_PERCENTUAL")).displayLabel = QStringLiteral("Comissão (%):");
    QCad->fieldSettings(QStringLiteral("KCO_PERCENTUAL")).displayFormat = QStringLiteral("0.00");
    // coalesce makes the first code 1 when KIT is still empty; otherwise it is the highest code
    // plus one, so 12 follows 11.
    QProx->setSql(QStringLiteral("select coalesce(max(KIT_CODIGO),0)+1 as maior from KIT"));

    QWidget *area = corpo();
    DBECodigo = campo(QStringLiteral("DBECodigo"), QStringLiteral("KIT_CODIGO"), 70);
    DBENome = campo(QStringLiteral("DBENome"), QStringLiteral("KIT_NOME"), 380);
    DBEVendedor = campo(QStringLiteral("DBEVendedor"), QStringLiteral("KIT_VENDEDOR"), 380);
    DBETelefone = campo(QStringLiteral("DBETelefone"), QStringLiteral("KIT_FONE"), 120);
    // Bound to the subquery's column, which the row statements leave alone; its value reaches the
    // database only through gravaExtras.
    DBEComissao = campo(QStringLiteral("DBEComissao"), QStringLiteral("KCO_PERCENTUAL"), 70);

    DBGCad = new DataGrid(area);
    DBGCad->setObjectName(QStringLiteral("DBGCad"));
    DBGCad->setDataSet(QCad, {{QStringLiteral("KIT_CODIGO"), QStringLiteral("Código"), 40},
                              {QStringLiteral("KIT_NOME"), QStringLiteral("Nome"), 215},
                              {QStringLiteral("KIT_VENDEDOR"), QStringLiteral("Vendedor"), 227},
                              {QStringLiteral("KIT_FONE"), QStringLiteral("Telefone"), 0}});
    // The grid lists kit columns only; the commission is shown in its edit alone.
    DBGCad->setFixedColumns(true);

    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(12, 6, 12, 10);
    grid->addWidget(comRotulo(QStringLiteral("Código"), DBECodigo), 0, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Nome"), DBENome), 1, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Vendedor"), DBEVendedor), 2, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Telefone"), DBETelefone), 3, 0, Qt::AlignLeft);
    grid->addWidget(comRotulo(QStringLiteral("Comissão (%)"), DBEComissao), 4, 0, Qt::AlignLeft);
    grid->addWidget(DBGCad, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);

    ordemTab({DBECodigo, DBENome, DBEVendedor, DBETelefone, DBEComissao, DBGCad});
    setCadastro({QStringLiteral("KIT_CODIGO"), QStringLiteral("KIT_NOME"),
                 QStringLiteral("Confirma Exclusão do Funcionário?"), DBENome, DBENome, DBENome});

    // Called last, once the query, the bound edits, the grid and setCadastro are all in place.
    abrearquivo();
}

void TFCadVendedor::campos(bool ok)
{
    // The code is never editable, even while inserting; the other edits follow ok, and the
    // navigator and grid take the opposite state, so the row can't change in the middle of an
    // edit.
    DBECodigo->setEnabled(false);
    for (QWidget *w : {DBENome, DBEVendedor, DBETelefone, DBEComissao})
        w->setEnabled(ok);
    DBNav->setEnabled(!ok);
    DBGCad->setEnabled(!ok);
}

// A percentage from 0 to 100 with at most two decimals, or none.
bool TFCadVendedor::podeGravar()
{
    // A refusal from the base checks stops here, before the commission is looked at.
    if (!TFCadPadrao::podeGravar())
        return false;
    const Field percent = QCad->field(QStringLiteral("KCO_PERCENTUAL"));
    // A null percentage passes, meaning the kit has no commission; a value is refused only when
    // hundredths gives back nothing for it.
    if (!percent.isNull() && !Commission::hundredths(percent.asFloat())) {
        recusa(QStringLiteral("A comissão deve ser de 0 a 100%, com no máximo duas casas decimais."), DBEComissao);
        return false;
    }
    return true;
}

void TFCadVendedor::gravaExtras()
{
    const Field percent = QCad->field(QStringLiteral("KCO_PERCENTUAL"));
    // Shares the window's transaction, so the commission is written together with the kit row.
    Query statement(m_db, m_tr);
    // A blank edit hands setForKit an empty optional without converting anything; otherwise it
    // gets the hundredths result that podeGravar has already accepted.
    Commission::setForKit(statement, QCad->value(QStringLiteral("KIT_CODIGO")),
                          percent.isNull() ? std::nullopt : Commission::hundredths(percent.asFloat()));
}
