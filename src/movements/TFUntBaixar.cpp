/*
 * Settles a kit's open supply: the pieces returned are scanned against its items, and on Baixar
 * the rest become a sale. QAba lists the kit's unsettled supplies, and HeaderItems loads the
 * current one's items, with their record versions, into RMDAbaItens, where returns are counted in
 * ABP_DEVOLVIDO. baixa builds one WriteBatch with the sale, the settled header, each item's
 * returns, an item-count check, the sold lines and the commission. When only the sale code
 * clashed, baixa retries with a later code, and it commits through SaveMark. bbSalvaClick first
 * resolves an earlier save whose answer was lost, then runs baixa and shows the receipt, reloads a
 * supply changed elsewhere, or keeps the returns for another try.
 */
#include "TFUntBaixar.h"

#include "Commission.h"
#include "Currency.h"
#include "DataGrid.h"
#include "Database.h"
#include "DbError.h"
#include "HeaderItems.h"
#include "KitActions.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "MovementWidgets.h"
#include "NextCode.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReportViewer.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"
#include "WindowFrame.h"
#include "WriteBatch.h"

#include <QCursor>
#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCodigo = QStringLiteral("ABA_CODIGO");
const QString kDevolvido = QStringLiteral("ABP_DEVOLVIDO");
const QString kQtde = QStringLiteral("ABP_QTDE");
// Shown for any failure other than a change made on another computer.
const QString kErro = QStringLiteral("Erro ao realizar Baixa, tente novamente se persistir entrar em contato com SUPORTE !!!");

// Settlement and sale dates are stored as today at midnight.
QDateTime hoje() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
}  // namespace

// The receipt and the save mark use the window's database and transaction.
TFUntBaixar::TFUntBaixar(Database *db, Transaction *tr, QWidget *parent)
    : QDialog(parent), recibo(db, tr), m_tr(tr), m_mark(db, tr)
{
    setObjectName(QStringLiteral("TFUntBaixar"));
    setWindowTitle(QStringLiteral("Baixar"));
    MovementWidgets::setUpWindow(this, QSize(764, 542));

    QKit = MovementWidgets::query(db, tr, this, QStringLiteral("QKit"), QStringLiteral("select * from KIT\norder by kit_nome"));
    // The versions of the supply and of its items come along: a settlement
    // books the supply only as it was read.
    QAba = MovementWidgets::query(db, tr, this, QStringLiteral("QAba"),
                                  QStringLiteral("select %1 from ABASTECER\nwhere kit_codigo= :kit_codigo and aba_dtbaixado is null\n"
                                                 "order by aba_data desc")
                                      .arg(Query::columnsWithVersion(QStringLiteral("ABASTECER"))));
    // The kit code and the version are read for baixa but hidden from the grid.
    QAba->fieldSettings(QStringLiteral("KIT_CODIGO")).visible = false;
    QAba->fieldSettings(Query::versionColumn()).visible = false;
    // Starts with no SQL; baixa sets it to the code and commission query.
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
    // Each line's record version is compared by baixa's update, so a line changed since it was
    // loaded is not overwritten.
    RMDAbaItens->addField(Query::versionColumn(), FieldType::BigInt);
    RMDAbaItens->fieldSettings(Query::versionColumn()).visible = false;
    RMDAbaItens->fieldSettings(QStringLiteral("ABP_VLUNIT")).displayFormat = MovementWidgets::kCurrencyFormat;
    RMDAbaItens->open();

    m_itens = new HeaderItems(QAba, kCodigo, RMDAbaItens, this);
    // The delete and insert statements are empty: items are never saved through HeaderItems here,
    // because baixa writes them itself.
    m_itens->setItemSql({{QStringLiteral("select a.pro_codigo, a.aba_codigo, a.abp_qtde, a.abp_vlunit, coalesce(a.abp_devolvido,0) as abp_devolvido, "),
                          QStringLiteral("(select PRO_CODIGOFOR from produtos where pro_codigo=a.pro_codigo) as PRO_CODIGOFOR,"),
                          QStringLiteral("(select pro_descricao from produtos where pro_codigo=a.pro_codigo) as pro_descricao, "
                                         "a.rdb$record_version from abastecer_pro a"),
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

    // The save button reads "Baixar" and runs the settlement.
    bbSalva = WindowFrame::addButton(frame.panel, QStringLiteral("bbSalva"), QStringLiteral("&Baixar"), QStyle::SP_DialogApplyButton);
    BBExtrato = WindowFrame::addButton(frame.panel, QStringLiteral("BBExtrato"), QStringLiteral("&Extrato"),
                                       QStyle::SP_FileDialogDetailedView);
    BBCopiar = WindowFrame::addButton(frame.panel, QStringLiteral("BBCopiar"), QStringLiteral("&Copiar resumo"),
                                      QStyle::SP_DialogSaveButton);
    bbSair = WindowFrame::addButton(frame.panel, QStringLiteral("bbSair"), QStringLiteral("Sai&r"), QStyle::SP_DialogCloseButton);

    picker->installEnterKey(CEQtde);
    MovementWidgets::tabOrder({DBLCKit, DBGAba, picker->ECodigo, picker->DBLCProduto, CEQtde, BBConfPro, GridItensKit, bbSalva,
                               BBExtrato, BBCopiar, bbSair});

    // There are no entry controls to switch; only the kit combo and the supply grid are toggled.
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
    // The chosen kit's statement and summary.
    connect(BBExtrato, &QPushButton::clicked, this, [this, db] { KitActions::showStatement(this, db, m_tr, DBLCKit->value()); });
    // Uses the same chosen kit, copying its summary instead of showing the statement.
    connect(BBCopiar, &QPushButton::clicked, this, [this, db] { KitActions::copySummary(this, db, m_tr, DBLCKit->value()); });
}

void TFUntBaixar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Data loads on the first show only, so showing the window again keeps the returns already
    // counted.
    if (!m_ativada) {
        m_ativada = true;
        abrirdb();
    }
}

void TFUntBaixar::reabreListas()
{
    MovementWidgets::reabre(this, {QKit});
    picker->abrirProdutos();
}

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
    // Resets the flag, so an unreachable database is reported only once for this selection.
    m_tr->database()->setFailureSaid(false);
    // Only unsettled supplies are selected, newest date first, and the first becomes current with
    // its items.
    m_itens->abreLista(QStringLiteral("kit_codigo"), DBLCKit->value());
}

void TFUntBaixar::BBConfProClick()
{
    // With an empty code box the product chosen in the picker's list is used; otherwise the one
    // matching the typed code.
    const std::optional<ProductPicker::Product> p =
        picker->ECodigo->text().isEmpty() ? picker->product() : picker->productForCode();
    // Rejects zero and negative quantities, which the box's lowered minimum lets through.
    if (CEQtde->value() <= 0 || !p) {
        MessageBoxes::information(this, QStringLiteral("Informe um produto e a quantidade maior que zero !!!"));
        return;
    }
    try {
        // Only products already on the supply can come back; locate makes the matching line
        // current.
        if (!RMDAbaItens->locate(QStringLiteral("PRO_CODIGO"), p->codigo)) {
            MessageBoxes::information(this, QStringLiteral("Este produto não está na relação!!!"));
        } else {
            // With 10 supplied and 4 already back, up to 6 more are accepted; 7 would be refused
            // with a message and the line left as it was.
            const int returned = RMDAbaItens->field(kDevolvido).asInteger();
            const int pieces = int(CEQtde->value());
            RMDAbaItens->edit();
            // Never more back than is still out with the seller.
            if (pieces <= RMDAbaItens->field(kQtde).asInteger() - returned)
                RMDAbaItens->setValue(kDevolvido, returned + pieces);
            else
                MessageBoxes::information(this, QStringLiteral("Irá ultrapassar a quantidade forneceda, VERIFIQUE!!!"));
            // Posted in either branch, closing the edit even when nothing changed.
            RMDAbaItens->post();
        }
    } catch (const DbError &) {
    }
    picker->clear();
    CEQtde->setValue(1);  // the next scan counts one piece again
    picker->ECodigo->setFocus();
    picker->setAuto(false);
}

SaveMark::Outcome TFUntBaixar::baixa()
{
    // Without a current open supply nothing is started, and the caller receives a DbError.
    if (!QAba->isActive() || QAba->currentRow() < 0)
        throw DbError(QStringLiteral("Nenhum abastecimento em aberto."));
    const int supply = QAba->value(kCodigo).toInt();
    const QVariant kit = QAba->value(QStringLiteral("KIT_CODIGO"));
    // The header's version as read; the settlement update matches only this version.
    const QVariant version = QAba->value(Query::versionColumn());
    // Started here, so the code lookup and the batch below run in this transaction.
    m_tr->start();

    const int produto = RMDAbaItens->fieldIndex(QStringLiteral("PRO_CODIGO"));
    const int aba = RMDAbaItens->fieldIndex(kCodigo);
    const int qtde = RMDAbaItens->fieldIndex(kQtde);
    const int devolvido = RMDAbaItens->fieldIndex(kDevolvido);
    const int vlunit = RMDAbaItens->fieldIndex(QStringLiteral("ABP_VLUNIT"));
    const int versao = RMDAbaItens->fieldIndex(Query::versionColumn());
    // Pieces still with the seller: 10 out and 4 back gives 6 sold.
    const auto sold = [&](int row) { return RMDAbaItens->value(row, qtde).toInt() - RMDAbaItens->value(row, devolvido).toInt(); };

    // The sale value adds each line's sold pieces at its unit price; the commission is computed
    // from this same total.
    Currency total;
    for (int row = 0; row < RMDAbaItens->rowCount(); ++row)
        total.add(sold(row), RMDAbaItens->value(row, vlunit).toDouble());

    const QString saida = QStringLiteral("INSERT INTO SAIDA (SAI_CODIGO, SAI_DATA, SAI_VALOR, KIT_CODIGO)\n"
                                         "VALUES (:cod, :sai_data, :sai_valor, :kit_codigo)");
    // Matches no row when the supply is already settled or its version has changed, and the OneRow
    // check then stops the batch.
    const QString baixado = QStringLiteral("update abastecer set aba_dtbaixado=:dt\n"
                                           "where aba_codigo=:aba_codigo and aba_dtbaixado is null and rdb$record_version = :versao");
    const QString devolucao = QStringLiteral("update abastecer_pro set abp_devolvido=:qtde\n"
                                             "where aba_codigo=:aba_codigo and pro_codigo =:pro_codigo and rdb$record_version = :versao");
    // Fails if lines were added or removed since loading, for example 5 loaded against 6 now
    // stored.
    const QString itens = QStringLiteral("(select count(*) from abastecer_pro where aba_codigo = :aba_codigo) = :itens");
    const QString vendido = QStringLiteral("INSERT INTO SAIDA_PRO (SAI_CODIGO, SAP_QTDE, SAP_VLUNIT, PRO_CODIGO)\n"
                                           "VALUES (:SAI_CODIGO, :SAP_QTDE, :SAP_VLUNIT, :PRO_CODIGO)");

    // The kit's commission is booked with the sale, in the same batch; its
    // percentage comes with the sale's code.
    QConsulta->setSql(QStringLiteral("select (select coalesce(max(SAI_CODIGO),0)+1 from saida) as novo, %1 as percentual from rdb$database")
                          .arg(Commission::ofKitColumn()));
    // The :kit parameter is used by the commission column's expression.
    QConsulta->setParam(QStringLiteral("kit"), kit);
    QVariant stored;
    // A single read gives the next sale code and, through stored, the kit's commission percentage.
    int sale = NextCode::read(*QConsulta, &stored);
    // Without a percentage no commission is booked.
    const std::optional<int> percent = Commission::fromColumn(stored);
    std::optional<Commission::Booked> commission;
    WriteBatch batch(m_tr->database(), m_tr);  // the updates and inserts of the settlement, sent together
    // Another desktop settling another kit may take the code meanwhile: the next one serves.
    for (int attempt = 1;; ++attempt) {
        // The sale first: a code taken stops the batch before anything is written.
        const int saleStep = batch.add(saida,
                                         {{QStringLiteral("cod"), sale},
                                          {QStringLiteral("sai_data"), hoje()},
                                          {QStringLiteral("sai_valor"), total.toDouble()},
                                          {QStringLiteral("kit_codigo"), kit}},
                                         WriteBatch::Check::NoConflict);
        // The supply is settled exactly as the list shows it: the header and
        // every item still as they were read (their record versions), no item
        // added since. Another desktop's change, settlement or save in
        // progress touches no row here, and nothing is written.
        batch.add(baixado,
                    {{QStringLiteral("dt"), hoje()}, {QStringLiteral("aba_codigo"), supply}, {QStringLiteral("versao"), version}},
                    WriteBatch::Check::OneRow);
        for (int row = 0; row < RMDAbaItens->rowCount(); ++row) {
            // One update per line, each matched on its own record version.
            batch.add(devolucao,
                        {{QStringLiteral("qtde"), RMDAbaItens->value(row, devolvido)},
                         {QStringLiteral("aba_codigo"), RMDAbaItens->value(row, aba)},
                         {QStringLiteral("pro_codigo"), RMDAbaItens->value(row, produto)},
                         {QStringLiteral("versao"), RMDAbaItens->value(row, versao)}},
                        WriteBatch::Check::OneRow);
        }
        batch.add(itens,
                    {{QStringLiteral("aba_codigo"), supply}, {QStringLiteral("itens"), RMDAbaItens->rowCount()}},
                    WriteBatch::Check::Holds);
        // The sale's items: every piece that did not come back.
        for (int row = 0; row < RMDAbaItens->rowCount(); ++row) {
            // Fully returned lines produce no sale line; if every piece came back, only the sale
            // header, valued at 0, is inserted.
            if (sold(row) == 0)
                continue;
            batch.add(vendido,
                        {{QStringLiteral("SAI_CODIGO"), sale},
                         {QStringLiteral("SAP_QTDE"), sold(row)},
                         {QStringLiteral("SAP_VLUNIT"), RMDAbaItens->value(row, vlunit)},
                         {QStringLiteral("PRO_CODIGO"), RMDAbaItens->value(row, produto)}});
        }
        // Reassigned on each attempt, so it matches the sale code finally used.
        if (percent)
            commission = Commission::addTo(batch, sale, *percent, total);
        // Records this save as SAIDA with its code, so a later check can tell its result if the
        // commit's answer is lost.
        m_mark.write(batch, QStringLiteral("SAIDA"), sale);
        std::optional<int> stopped;
        try {
            // Returns the step where the batch stopped, or nothing when every step passed.
            stopped = batch.run();
        } catch (const DbError &e) {
            // A lock conflict means another desktop is writing those rows now, and it is handled
            // like a change already made.
            if (e.isLockConflict())
                throw DbError::changedByOthers();  // being changed there right now
            throw;
        }
        if (!stopped)
            break;
        // A stop at any step other than the sale insert means the supply or its items no longer
        // match what was read.
        if (*stopped != saleStep)
            throw DbError::changedByOthers();
        // Gives up after 20 clashes on the code.
        if (attempt >= 20)
            throw DbError(QStringLiteral("Os códigos de saída seguintes foram usados em outros computadores."));
        // If 41 was taken and the lookup still says 41, 42 is tried; if the lookup says 45, 45 is
        // tried.
        sale = qMax(sale + 1, NextCode::read(*QConsulta));
    }
    // Cleared before the commit, so an unstored save leaves no booking for the receipt to use.
    m_booked.reset();
    const SaveMark::Outcome outcome = m_mark.commit();
    if (outcome.state == SaveMark::Outcome::State::Stored)
        m_booked = Booked{sale, commission};
    // When the outcome is unknown, the token and supply are kept so confereAnterior can recognise
    // this save on the next click.
    if (outcome.state == SaveMark::Outcome::State::Unknown) {
        m_lostToken = outcome.token;
        m_lostSupply = supply;
    }
    return outcome;
}

bool TFUntBaixar::confereAnterior(const QVariant &supply)
{
    // With nothing recorded to resolve, false lets the settlement go ahead.
    const std::optional<SaveMark::Outcome> earlier = SaveMark::lookUp(*m_tr->database());
    if (!earlier)
        return false;
    // While the earlier outcome is still unknown, nothing new is written.
    if (earlier->state == SaveMark::Outcome::State::Unknown) {
        MessageBoxes::error(this, MovementWidgets::desfecho(*earlier));
        return true;
    }
    // The earlier save counts as this window's own only if both the token and the supply match.
    // The token is cleared either way, so the match is used once.
    const bool mine = earlier->token == m_lostToken && supply == m_lostSupply;
    m_lostToken.clear();
    // This window's earlier save was not stored, so settling now writes it.
    if (mine && !earlier->stored())
        return false;  // settled now
    if (mine) {
        // This window's earlier save was stored, so it is finished instead of being settled twice.
        concluida(*earlier);
        return true;
    }
    // Another save: told, with its receipt when it was a settlement, before anything else is written.
    MessageBoxes::information(this, MovementWidgets::desfecho(*earlier));
    // A stored settlement made elsewhere gets its receipt shown.
    if (earlier->stored() && earlier->what == QLatin1String("SAIDA"))
        mostraRecibo(earlier->code);
    return true;
}

void TFUntBaixar::bbSalvaClick()
{
    // Captured before any reload moves the supply list.
    const QVariant supply = m_itens->currentCode();
    m_tr->database()->setFailureSaid(false);
    // A save whose commit lost its answer is found out before anything is written.
    if (confereAnterior(supply))
        return;
    SaveMark::Outcome outcome;
    try {
        outcome = baixa();
    } catch (const DbError &e) {
        // A change made on another computer reloads the list and keeps the returns already
        // counted.
        if (e.isChangedByOthers()) {
            MovementWidgets::rollback(m_tr);
            recarrega(supply);
            return;
        }
        // Any other failure shows the general error and rolls back.
        MessageBoxes::error(this, kErro);
        MovementWidgets::rollback(m_tr);
        // The returns entered stay for another try.
        m_itens->reabreMantendoItens(supply);
        return;
    }
    // Either not stored or unknown; in both cases the returns stay on screen.
    if (!outcome.stored()) {
        // The answer to the commit was lost: the user is told what is known.
        MessageBoxes::error(this, MovementWidgets::desfecho(outcome)
                                      + (outcome.state == SaveMark::Outcome::State::NotStored
                                             ? QStringLiteral(" As devoluções continuam na tela; clique em Baixar para baixar de novo.")
                                             : QString()));
        m_itens->reabreMantendoItens(supply);
        return;
    }
    // Stored: receipt, success message and reload.
    concluida(outcome);
}

void TFUntBaixar::mostraRecibo(int sale)
{
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The commission this window booked for the sale is not read back.
        Report &receipt = m_booked && m_booked->sale == sale ? recibo.open(sale, m_booked->commission) : recibo.open(sale);
        QGuiApplication::restoreOverrideCursor();
        // The preview takes its name from SettlementReceipt::title.
        ReportViewer::present(this, SettlementReceipt::title(sale), receipt);
    } catch (const DbError &e) {
        QGuiApplication::restoreOverrideCursor();
        // The settlement is already committed here; only the receipt failed.
        MessageBoxes::error(this, QStringLiteral("A baixa foi gravada, mas o comprovante não pôde ser mostrado: %1").arg(e.message()));
    }
}

void TFUntBaixar::concluida(const SaveMark::Outcome &outcome)
{
    // Committed: the receipt shows the sale as stored, and nothing is lost if
    // the program ends while it is on screen.
    if (outcome.answerLost)
        MessageBoxes::information(this, MovementWidgets::desfecho(outcome));
    // The receipt comes before the success message and the reload, so it reads the sale as
    // committed.
    mostraRecibo(outcome.code);
    MessageBoxes::information(this, QStringLiteral("Baixa realizada com Sucesso !!!"));
    // Reloads the lists and the kit's open supplies, where the settled one no longer appears.
    abrirdb();
    DBLCKitChange();
    RMDAbaItens->emptyTable();
}

void TFUntBaixar::recarrega(const QVariant &supply)
{
    // The returns counted so far, by product.
    QHash<int, int> counted;
    // Column indexes are resolved once and reused for every row.
    const int produto = RMDAbaItens->fieldIndex(QStringLiteral("PRO_CODIGO"));
    const int devolvido = RMDAbaItens->fieldIndex(kDevolvido);
    for (int row = 0; row < RMDAbaItens->rowCount(); ++row)
        counted.insert(RMDAbaItens->value(row, produto).toInt(), RMDAbaItens->value(row, devolvido).toInt());
    // Reloads the kit's open supplies; a supply settled elsewhere is no longer among them.
    DBLCKitChange();
    bool open = false;
    try {
        // If locate finds the supply it becomes current; a DbError here counts as not found.
        open = QAba->isActive() && QAba->locate(kCodigo, supply);  // its items load as it now stands
    } catch (const DbError &) {
    }
    if (!open) {
        MessageBoxes::information(this, QStringLiteral("O abastecimento %1 foi baixado em outro computador; a baixa não foi feita "
                                                       "aqui.").arg(supply.toInt()));
        return;
    }
    // Each return stays where its product still is, never above what is out.
    for (int row = 0; row < RMDAbaItens->rowCount(); ++row) {
        RMDAbaItens->moveTo(row);
        // With 3 counted for a product whose quantity is now 2, 2 is set; a product not counted
        // before, or new, gets 0 and is left untouched.
        const int back = qMin(counted.value(RMDAbaItens->field(QStringLiteral("PRO_CODIGO")).asInteger()),
                              RMDAbaItens->field(kQtde).asInteger());
        if (back > 0) {
            RMDAbaItens->edit();
            RMDAbaItens->setValue(kDevolvido, back);
            RMDAbaItens->post();
        }
    }
    // Returns to the first line before the message so the list is read from the top.
    RMDAbaItens->first();
    MessageBoxes::information(this, QStringLiteral("O abastecimento %1 foi alterado em outro computador depois que seus itens foram "
                                                   "carregados, e a baixa não foi feita. A lista foi carregada de novo como está "
                                                   "gravada, com as devoluções já lançadas; confira e clique em Baixar de novo.")
                                        .arg(supply.toInt()));
}

void TFUntBaixar::bbSairClick() { close(); }
