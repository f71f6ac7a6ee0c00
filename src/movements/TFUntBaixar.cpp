#include "TFUntBaixar.h"

#include "Currency.h"
#include "DataGrid.h"
#include "Database.h"
#include "DbError.h"
#include "HeaderItems.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "MovementWidgets.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReportViewer.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"
#include "WindowFrame.h"

#include <QCursor>
#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCodigo = QStringLiteral("ABA_CODIGO");
const QString kDevolvido = QStringLiteral("ABP_DEVOLVIDO");
const QString kQtde = QStringLiteral("ABP_QTDE");
const QString kErro = QStringLiteral("Erro ao realizar Baixa, tente novamente se persistir entrar em contato com SUPORTE !!!");

QDateTime hoje() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
}  // namespace

TFUntBaixar::TFUntBaixar(Database *db, Transaction *tr, QWidget *parent) : QDialog(parent), recibo(db, tr), m_tr(tr)
{
    setObjectName(QStringLiteral("TFUntBaixar"));
    setWindowTitle(QStringLiteral("Baixar"));
    MovementWidgets::setUpWindow(this, QSize(764, 542));

    QKit = MovementWidgets::query(db, tr, this, QStringLiteral("QKit"), QStringLiteral("select * from KIT\norder by kit_nome"));
    QAba = MovementWidgets::query(db, tr, this, QStringLiteral("QAba"),
                                  QStringLiteral("select * from ABASTECER\nwhere kit_codigo= :kit_codigo and aba_dtbaixado is null\n"
                                                 "order by aba_data desc"));
    QAba->fieldSettings(QStringLiteral("KIT_CODIGO")).visible = false;
    QAltera = MovementWidgets::query(db, tr, this, QStringLiteral("QAltera"), QString());
    QConsulta = MovementWidgets::query(db, tr, this, QStringLiteral("QConsulta"), QString());

    RMDAbaItens = new MemoryTable(this);
    RMDAbaItens->setObjectName(QStringLiteral("RMDAbaItens"));
    RMDAbaItens->addField(QStringLiteral("PRO_CODIGO"), FieldType::Integer, 0, true);
    RMDAbaItens->addField(kCodigo, FieldType::Integer, 0, true);
    RMDAbaItens->addField(QStringLiteral("PRO_DESCRICAO"), FieldType::String, 100);
    RMDAbaItens->addField(kQtde, FieldType::Integer);
    RMDAbaItens->addField(QStringLiteral("ABP_VLUNIT"), FieldType::Double);
    RMDAbaItens->addField(QStringLiteral("PRO_CODIGOFOR"), FieldType::String, 13);
    RMDAbaItens->addField(kDevolvido, FieldType::Integer);
    RMDAbaItens->fieldSettings(QStringLiteral("ABP_VLUNIT")).displayFormat = MovementWidgets::kCurrencyFormat;
    RMDAbaItens->open();

    m_itens = new HeaderItems(QAba, kCodigo, RMDAbaItens, this);
    m_itens->setItemSql({{QStringLiteral("select a.pro_codigo, a.aba_codigo, a.abp_qtde, a.abp_vlunit, coalesce(a.abp_devolvido,0) as abp_devolvido, "),
                          QStringLiteral("(select PRO_CODIGOFOR from produtos where pro_codigo=a.pro_codigo) as PRO_CODIGOFOR,"),
                          QStringLiteral("(select pro_descricao from produtos where pro_codigo=a.pro_codigo) as pro_descricao from abastecer_pro a"),
                          QStringLiteral("where aba_codigo=:aba_codigo")},
                         {},
                         {}});

    const MovementWidgets::Frame frame = MovementWidgets::frame(this, QStringLiteral("Baixar"));
    PTitulo = frame.title;
    QWidget *body = frame.body;

    DBLCKit = new LookupCombo(body);
    DBLCKit->setObjectName(QStringLiteral("DBLCKit"));
    DBLCKit->setFixedWidth(250);
    DBLCKit->setListSource(QKit, QStringLiteral("KIT_CODIGO"), QStringLiteral("KIT_NOME"));
    DBGAba = new DataGrid(body);
    DBGAba->setObjectName(QStringLiteral("DBGAba"));
    DBGAba->setFixedSize(250, 110);
    DBGAba->setDataSet(QAba, {{kCodigo, QStringLiteral("Código"), 50},
                              {QStringLiteral("ABA_DATA"), QStringLiteral("Data"), 80},
                              {QStringLiteral("ABA_DTBAIXADO"), QStringLiteral("Data baixado"), 80}});
    picker = new ProductPicker(db, tr, ProductPicker::Options::settlement(), body);
    CEQtde = MovementWidgets::quantityBox(body);
    // 0 or less is not brought up to 1: the confirmation refuses it with its own message.
    CEQtde->setMinimum(-CEQtde->maximum());
    BBConfPro = MovementWidgets::itemButton(body, QStringLiteral("BBConfPro"), QStyle::SP_DialogApplyButton,
                                            QStringLiteral("Lançar as peças devolvidas"));
    GridItensKit = new DataGrid(body);
    GridItensKit->setObjectName(QStringLiteral("GridItensKit"));
    GridItensKit->setDataSet(RMDAbaItens, {{QStringLiteral("PRO_CODIGOFOR"), QStringLiteral("Cód. de Barra"), 100},
                                           {QStringLiteral("PRO_DESCRICAO"), QStringLiteral("Produto"), 330},
                                           {kQtde, QStringLiteral("Quantidade"), 0},
                                           {kDevolvido, QStringLiteral("Devolvido"), 0},
                                           {QStringLiteral("ABP_VLUNIT"), QStringLiteral("Vlr Unitário"), 100}});

    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setVerticalSpacing(6);
    auto *kit = new QVBoxLayout;
    kit->addWidget(WindowFrame::captioned(body, QStringLiteral("Selecione o Maleta"), DBLCKit));
    kit->addWidget(WindowFrame::captioned(body, QStringLiteral("Abastecimentos"), DBGAba));
    kit->addStretch();
    grid->addLayout(kit, 0, 0);
    grid->addWidget(picker->photoArea(), 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addLayout(MovementWidgets::itemRow(body, picker, CEQtde, {BBConfPro}), 1, 0, 1, 2);
    grid->addWidget(WindowFrame::captioned(body, QStringLiteral("Itens do kit:"), GridItensKit), 2, 0, 1, 2);
    grid->setRowStretch(2, 1);

    bbSalva = WindowFrame::addButton(frame.panel, QStringLiteral("bbSalva"), QStringLiteral("&Baixar"), QStyle::SP_DialogApplyButton);
    bbSair = WindowFrame::addButton(frame.panel, QStringLiteral("bbSair"), QStringLiteral("Sai&r"), QStyle::SP_DialogCloseButton);

    picker->installEnterKey(CEQtde);
    MovementWidgets::tabOrder({DBLCKit, DBGAba, picker->ECodigo, picker->DBLCProduto, CEQtde, BBConfPro, GridItensKit, bbSalva, bbSair});

    m_itens->setEntryControls({}, {DBLCKit, DBGAba});
    m_itens->setReopen([this] { reabreListas(); });

    connect(DBLCKit, &LookupCombo::changed, this, &TFUntBaixar::DBLCKitChange);
    // The kit's drop-down closed: the returns are scanned next. The arrow keys
    // on the closed box go from kit to kit and leave the focus there.
    connect(DBLCKit, &LookupCombo::closedUp, picker->ECodigo, qOverload<>(&QWidget::setFocus));
    connect(picker, &ProductPicker::confirmRequested, this, &TFUntBaixar::BBConfProClick);
    connect(BBConfPro, &QPushButton::clicked, this, &TFUntBaixar::BBConfProClick);
    connect(bbSalva, &QPushButton::clicked, this, &TFUntBaixar::bbSalvaClick);
    connect(bbSair, &QPushButton::clicked, this, &TFUntBaixar::bbSairClick);
}

void TFUntBaixar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_ativada) {
        m_ativada = true;
        abrirdb();
    }
}

void TFUntBaixar::reabreListas() { MovementWidgets::reabre(this, {QKit, picker->QProdutos}); }

void TFUntBaixar::abrirdb()
{
    reabreListas();
    RMDAbaItens->emptyTable();
    picker->clearPhoto();  // the last product of a settlement goes with its list
    ativacampos(false);
}

void TFUntBaixar::ativacampos(bool ok) { m_itens->ativacampos(ok); }

void TFUntBaixar::buscarproduto() { picker->buscarproduto(); }

// The latest open supply of the kit is current, with its items.
void TFUntBaixar::DBLCKitChange()
{
    m_tr->database()->setFailureSaid(false);
    m_itens->abreLista(QStringLiteral("kit_codigo"), DBLCKit->value());
}

void TFUntBaixar::BBConfProClick()
{
    const std::optional<ProductPicker::Product> p =
        picker->ECodigo->text().isEmpty() ? picker->product() : picker->productForCode();
    if (CEQtde->value() <= 0 || !p) {
        MessageBoxes::information(this, QStringLiteral("Informe um produto e a quantidade maior que zero !!!"));
        return;
    }
    try {
        if (!RMDAbaItens->locate(QStringLiteral("PRO_CODIGO"), p->codigo)) {
            MessageBoxes::information(this, QStringLiteral("Este produto não está na relação!!!"));
        } else {
            const int returned = RMDAbaItens->field(kDevolvido).asInteger();
            const int pieces = int(CEQtde->value());
            RMDAbaItens->edit();
            // Never more back than is still out with the seller.
            if (pieces <= RMDAbaItens->field(kQtde).asInteger() - returned)
                RMDAbaItens->setValue(kDevolvido, returned + pieces);
            else
                MessageBoxes::information(this, QStringLiteral("Irá ultrapassar a quantidade forneceda, VERIFIQUE!!!"));
            RMDAbaItens->post();
        }
    } catch (const DbError &) {
    }
    picker->clear();
    CEQtde->setValue(1);  // the next scan counts one piece again
    picker->ECodigo->setFocus();
    picker->setAuto(false);
}

int TFUntBaixar::baixa()
{
    if (!QAba->isActive() || QAba->currentRow() < 0)
        throw DbError(QStringLiteral("Nenhum abastecimento em aberto."));
    const int supply = QAba->value(kCodigo).toInt();
    const QVariant kit = QAba->value(QStringLiteral("KIT_CODIGO"));
    m_tr->start();

    // Only a supply still open is settled: another desktop may have settled it meanwhile.
    QAltera->setSql(QStringList{QStringLiteral("update abastecer set aba_dtbaixado=:dt"),
                                QStringLiteral("where aba_codigo=:aba_codigo and aba_dtbaixado is null")});
    QAltera->setParam(QStringLiteral("dt"), hoje());
    QAltera->setParam(QStringLiteral("aba_codigo"), supply);
    QAltera->exec();
    if (QAltera->rowsAffected() != 1)
        throw DbError(QStringLiteral("O abastecimento %1 já foi baixado.").arg(supply));

    const int produto = RMDAbaItens->fieldIndex(QStringLiteral("PRO_CODIGO"));
    const int aba = RMDAbaItens->fieldIndex(kCodigo);
    const int qtde = RMDAbaItens->fieldIndex(kQtde);
    const int devolvido = RMDAbaItens->fieldIndex(kDevolvido);
    const int vlunit = RMDAbaItens->fieldIndex(QStringLiteral("ABP_VLUNIT"));
    const auto sold = [&](int row) { return RMDAbaItens->value(row, qtde).toInt() - RMDAbaItens->value(row, devolvido).toInt(); };

    QAltera->setSql(QStringList{QStringLiteral("update abastecer_pro set abp_devolvido=:qtde"),
                                QStringLiteral("where aba_codigo=:aba_codigo and pro_codigo =:pro_codigo")});
    Currency total;
    for (int row = 0; row < RMDAbaItens->rowCount(); ++row) {
        if (!RMDAbaItens->value(row, devolvido).isNull()) {
            QAltera->setParam(QStringLiteral("qtde"), RMDAbaItens->value(row, devolvido));
            QAltera->setParam(QStringLiteral("aba_codigo"), RMDAbaItens->value(row, aba));
            QAltera->setParam(QStringLiteral("pro_codigo"), RMDAbaItens->value(row, produto));
            QAltera->exec();
        }
        total.add(sold(row), RMDAbaItens->value(row, vlunit).toDouble());
    }

    QConsulta->setSql(QStringLiteral("select coalesce(max(SAI_CODIGO),0)+1 as novo from saida"));
    QConsulta->open();
    const int sale = QConsulta->value(QStringLiteral("novo")).toInt();
    QConsulta->close();

    QAltera->setSql(QStringList{QStringLiteral("INSERT INTO SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO)"),
                                QStringLiteral("VALUES (:cod, :sai_data, :sai_valor, :kit_codigo)")});
    QAltera->setParam(QStringLiteral("cod"), sale);
    QAltera->setParam(QStringLiteral("sai_data"), hoje());
    QAltera->setParam(QStringLiteral("sai_valor"), total.toDouble());
    QAltera->setParam(QStringLiteral("kit_codigo"), kit);
    QAltera->exec();

    QAltera->setSql(QStringList{QStringLiteral("INSERT INTO SAIDA_PRO (SAI_CODIGO, SAP_QTDE, SAP_VLUNIT, PRO_CODIGO)"),
                                QStringLiteral("VALUES (:SAI_CODIGO, :SAP_QTDE, :SAP_VLUNIT, :PRO_CODIGO)")});
    for (int row = 0; row < RMDAbaItens->rowCount(); ++row) {
        if (sold(row) == 0)
            continue;
        QAltera->setParam(QStringLiteral("SAI_CODIGO"), sale);
        QAltera->setParam(QStringLiteral("SAP_QTDE"), sold(row));
        QAltera->setParam(QStringLiteral("SAP_VLUNIT"), RMDAbaItens->value(row, vlunit));
        QAltera->setParam(QStringLiteral("PRO_CODIGO"), RMDAbaItens->value(row, produto));
        QAltera->exec();
    }
    m_tr->commit();
    return sale;
}

void TFUntBaixar::bbSalvaClick()
{
    const QVariant supply = m_itens->currentCode();
    int sale = 0;
    m_tr->database()->setFailureSaid(false);
    try {
        sale = baixa();
    } catch (const DbError &) {
        MessageBoxes::error(this, kErro);
        MovementWidgets::rollback(m_tr);
        // The returns entered stay for another try.
        m_itens->reabreMantendoItens(supply);
        return;
    }
    // Committed: the receipt shows the sale as stored, and nothing is lost if
    // the program ends while it is on screen.
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        Report &receipt = recibo.open(sale);
        QGuiApplication::restoreOverrideCursor();
        ReportViewer::present(this, SettlementReceipt::title(sale), receipt);
    } catch (const DbError &e) {
        QGuiApplication::restoreOverrideCursor();
        MessageBoxes::error(this, QStringLiteral("A baixa foi gravada, mas o comprovante não pôde ser mostrado: %1").arg(e.message()));
    }
    MessageBoxes::information(this, QStringLiteral("Baixa realizada com Sucesso !!!"));
    abrirdb();
    DBLCKitChange();
    RMDAbaItens->emptyTable();
}

void TFUntBaixar::bbSairClick() { close(); }
