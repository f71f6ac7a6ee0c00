/*
 * Edits the consignment supplies of a kit: a header row in ABASTECER and its product lines. While
 * they are entered, the lines are held in the in-memory RMDAbaItens. Choosing a kit loads its
 * supplies into QAba through HeaderItems, which also loads the current supply's items, switches
 * controls and buttons, and saves the header with its items under a guard against a second open
 * supply. New and Change put QAba in insert or edit and open entry, scanning adds pieces to the
 * memory table, and Save, Cancel and Delete return to browsing. cod holds the code stamped on new
 * item lines, so New or Change must run before items are added.
 */
#include "TFUntAbastecer.h"

#include "DataGrid.h"
#include "Database.h"
#include "DateBox.h"
#include "DbError.h"
#include "EnterMovesFocus.h"
#include "HeaderItems.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "MovementGuards.h"
#include "MovementWidgets.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"
#include "WindowFrame.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The supply's key, also stored on each item line in the memory table.
const QString kCodigo = QStringLiteral("ABA_CODIGO");
// A non-null settlement date marks a supply as settled, and Change and Delete then refuse it.
const QString kBaixado = QStringLiteral("ABA_DTBAIXADO");
// Shown by both Change and Delete when baixado() is true.
const QString kJaBaixado = QStringLiteral("Não pode ser alterado Abastecimento Baixado !!!");
}  // namespace

TFUntAbastecer::TFUntAbastecer(Database *db, Transaction *tr, QWidget *parent) : QDialog(parent), m_tr(tr)
{
    setObjectName(QStringLiteral("TFUntAbastecer"));
    setWindowTitle(QStringLiteral("Abastecimentos de Maletas"));
    MovementWidgets::setUpWindow(this, QSize(771, 565));

    QKit = MovementWidgets::query(db, tr, this, QStringLiteral("QKit"), QStringLiteral("select * from KIT\norder by kit_nome"));
    // The row's version comes along: a save never writes over another desktop's.
    QAba = MovementWidgets::query(db, tr, this, QStringLiteral("QAba"),
                                  QStringLiteral("select %1 from ABASTECER\nwhere kit_codigo= :kit_codigo \norder by aba_codigo desc")
                                      .arg(Query::columnsWithVersion(QStringLiteral("ABASTECER"))));
    QAba->setRowStatements(QStringLiteral("ABASTECER"), {kCodigo, QStringLiteral("ABA_DATA"), kBaixado, QStringLiteral("KIT_CODIGO")});
    for (const QString &date : {QStringLiteral("ABA_DATA"), kBaixado})
        QAba->fieldSettings(date).editMask = QStringLiteral("!99/99/9999;1;_");
    // coalesce turns an empty table into 0 + 1 = 1, and codes up to 7 give 8. HeaderItems reads
    // this proposal, and the save may still end up with another code, as bbSalvaClick reports.
    QProx = MovementWidgets::query(db, tr, this, QStringLiteral("QProx"),
                                   QStringLiteral("select coalesce(max(ABA_CODIGO),0)+1 as maior from ABASTECER"));
    QConsulta = MovementWidgets::query(db, tr, this, QStringLiteral("QConsulta"), QString());

    // Item lines live only here until a save writes them to ABASTECER_PRO through HeaderItems.
    RMDAbaItens = new MemoryTable(this);
    RMDAbaItens->setObjectName(QStringLiteral("RMDAbaItens"));
    RMDAbaItens->addField(QStringLiteral("PRO_CODIGO"), FieldType::Integer, 0, true);
    RMDAbaItens->addField(QStringLiteral("PRO_CODIGOFOR"), FieldType::String, 13);
    RMDAbaItens->addField(kCodigo, FieldType::Integer, 0, true);
    RMDAbaItens->addField(QStringLiteral("PRO_DESCRICAO"), FieldType::String, 100);
    RMDAbaItens->addField(QStringLiteral("ABP_QTDE"), FieldType::Integer);
    RMDAbaItens->addField(QStringLiteral("ABP_VLUNIT"), FieldType::Double);
    // ABP_DEVOLVIDO is loaded, with null read as 0 by the select's coalesce, but the insert below
    // does not write it.
    RMDAbaItens->addField(QStringLiteral("ABP_DEVOLVIDO"), FieldType::Integer);
    RMDAbaItens->fieldSettings(QStringLiteral("ABP_VLUNIT")).displayFormat = MovementWidgets::kCurrencyFormat;
    RMDAbaItens->open();

    // Links QAba, keyed by ABA_CODIGO, to RMDAbaItens. Of the three statements given next, the
    // second deletes all of a supply's items and the third inserts one line, so a save can rewrite
    // the item set wholesale.
    m_itens = new HeaderItems(QAba, kCodigo, RMDAbaItens, this);
    m_itens->setItemSql({{QStringLiteral("select a.pro_codigo, a.aba_codigo, a.abp_qtde, a.abp_vlunit, coalesce(a.abp_devolvido,0) as abp_devolvido, "),
                          QStringLiteral("(select pro_codigofor from produtos where pro_codigo=a.pro_codigo) as pro_codigofor, "),
                          QStringLiteral("(select pro_descricao from produtos where pro_codigo=a.pro_codigo) as pro_descricao from abastecer_pro a"),
                          QStringLiteral("where aba_codigo=:aba_codigo")},
                         QStringLiteral("DELETE FROM ABASTECER_PRO \nWHERE ABA_CODIGO=:ABA_CODIGO"),
                         {QStringLiteral("INSERT INTO ABASTECER_PRO (PRO_CODIGO, ABA_CODIGO, ABP_QTDE, ABP_VLUNIT)"),
                          QStringLiteral("VALUES (:PRO_CODIGO, :ABA_CODIGO, :ABP_QTDE, :ABP_VLUNIT)")}});
    // QProx supplies the proposed code for a new header.
    m_itens->setNextCode(QProx);
    m_itens->setTable(QStringLiteral("ABASTECER"));
    // A new supply is written only while its kit has no open supply, whatever another desktop does meanwhile.
    m_itens->setGuard({[this](WriteBatch &batch) {
                           if (QAba->state() == DataSet::State::Insert)
                               MovementGuards::oneOpenSupply(batch, QAba->value(QStringLiteral("KIT_CODIGO")).toInt());
                       },
                       MovementGuards::kAberto});

    // Controls
    const MovementWidgets::Frame frame = MovementWidgets::frame(this, QStringLiteral("Abastecimentos de Maletas"));
    // The frame's title label, kept for reference.
    PTitulo = frame.title;
    QWidget *body = frame.body;

    DBLCKit = new LookupCombo(body);
    DBLCKit->setObjectName(QStringLiteral("DBLCKit"));
    DBLCKit->setFixedWidth(250);
    DBLCKit->setListSource(QKit, QStringLiteral("KIT_CODIGO"), QStringLiteral("KIT_NOME"));
    DBGAba = new DataGrid(body);
    DBGAba->setObjectName(QStringLiteral("DBGAba"));
    DBGAba->setFixedWidth(250);
    DBGAba->setFixedHeight(150);
    DBGAba->setDataSet(QAba, {{kCodigo, QStringLiteral("Código"), 50},
                              {QStringLiteral("ABA_DATA"), QStringLiteral("Data"), 80},
                              {kBaixado, QStringLiteral("Data baixado"), 80}});
    DBEData = new DateBox(body);
    DBEData->setObjectName(QStringLiteral("DBEData"));
    DBEData->setFixedWidth(110);
    DBEData->bind(QAba, QStringLiteral("ABA_DATA"));
    // The picker with the supply options provides the code box, the product list and the photo
    // area used below.
    picker = new ProductPicker(db, tr, ProductPicker::Options::supply(), body);
    CEQtde = MovementWidgets::quantityBox(body);
    BBConfPro = MovementWidgets::itemButton(body, QStringLiteral("BBConfPro"), QStyle::SP_DialogApplyButton,
                                            QStringLiteral("Incluir o produto no abastecimento"));
    BBExcluiPro = MovementWidgets::itemButton(body, QStringLiteral("BBExcluiPro"), QStyle::SP_DialogDiscardButton,
                                              QStringLiteral("Retirar o produto do abastecimento"));
    GridItensKit = new DataGrid(body);
    GridItensKit->setObjectName(QStringLiteral("GridItensKit"));
    GridItensKit->setDataSet(RMDAbaItens, {{QStringLiteral("PRO_CODIGOFOR"), QStringLiteral("Código"), 100},
                                           {QStringLiteral("PRO_DESCRICAO"), QStringLiteral("Produto"), 380},
                                           {QStringLiteral("ABP_QTDE"), QStringLiteral("Quantidade"), 0},
                                           {QStringLiteral("ABP_VLUNIT"), QStringLiteral("Vlr Unitário"), 100}});

    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setVerticalSpacing(6);
    auto *kit = new QVBoxLayout;
    kit->addWidget(WindowFrame::captioned(body, QStringLiteral("Selecione a maleta"), DBLCKit));
    kit->addWidget(WindowFrame::captioned(body, QStringLiteral("Abastecimentos"), DBGAba), 1);
    grid->addLayout(kit, 0, 0);
    grid->addWidget(WindowFrame::captioned(body, QStringLiteral("Data"), DBEData), 0, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(picker->photoArea(), 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addLayout(MovementWidgets::itemRow(body, picker, CEQtde, {BBConfPro, BBExcluiPro}), 1, 0, 1, 3);
    grid->addWidget(GridItensKit, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    // HeaderItems enables and disables these six buttons through setButtons and mudabotao.
    const WindowFrame::EntryButtons buttons = WindowFrame::addEntryButtons(frame.panel);
    BBNovo = buttons.novo;
    BBAltera = buttons.altera;
    BBExclui = buttons.exclui;
    bbSalva = buttons.salva;
    bbCancela = buttons.cancela;
    bbSair = buttons.sair;

    // Enter moves on and, but in the date, arms "auto": a scanner's Enter adds
    // the piece. On the confirm button it presses it, as on every button.
    for (QWidget *w : QList<QWidget *>{DBLCKit, CEQtde})
        picker->installEnterKey(w);
    // The date box gets plain Enter-moves-focus rather than the picker's Enter handling, so Enter
    // there never adds a piece.
    EnterMovesFocus::install(DBEData);
    DBEData->setUncheckedExits({bbCancela, bbSair});
    MovementWidgets::tabOrder({BBNovo, BBAltera, BBExclui, bbSalva, bbCancela, bbSair, GridItensKit, DBLCKit, DBGAba,
                               picker->ECodigo, picker->DBLCProduto, CEQtde, BBConfPro, DBEData, BBExcluiPro});

    // HeaderItems toggles these two groups with ativacampos; the kit combo and the supply grid
    // form the second group.
    m_itens->setEntryControls({picker->ECodigo, picker->DBLCProduto, CEQtde, BBConfPro, DBEData, BBExcluiPro}, {DBLCKit, DBGAba});
    m_itens->setButtons(buttons);
    // HeaderItems calls back here to reopen the kit list and the product list.
    m_itens->setReopen([this] { reabreListas(); });

    connect(DBLCKit, &LookupCombo::changed, this, &TFUntAbastecer::DBLCKitChange);
    connect(picker, &ProductPicker::confirmRequested, this, &TFUntAbastecer::BBConfProClick);
    connect(BBNovo, &QPushButton::clicked, this, &TFUntAbastecer::BBNovoClick);
    connect(BBAltera, &QPushButton::clicked, this, &TFUntAbastecer::BBAlteraClick);
    connect(BBExclui, &QPushButton::clicked, this, &TFUntAbastecer::BBExcluiClick);
    connect(bbSalva, &QPushButton::clicked, this, &TFUntAbastecer::bbSalvaClick);
    connect(bbCancela, &QPushButton::clicked, this, &TFUntAbastecer::bbCancelaClick);
    connect(bbSair, &QPushButton::clicked, this, &TFUntAbastecer::bbSairClick);
    connect(BBConfPro, &QPushButton::clicked, this, &TFUntAbastecer::BBConfProClick);
    connect(BBExcluiPro, &QPushButton::clicked, this, &TFUntAbastecer::BBExcluiProClick);

    // Starts in the browse button state, the same state restored after a save or cancel.
    m_itens->mudabotao(true);
    // No kit is chosen yet, so QAba stays unloaded until DBLCKitChange; abrirdb only refreshes the
    // lists, empties the items and disables entry.
    abrirdb();
}

void TFUntAbastecer::reabreListas()
{
    MovementWidgets::reabre(this, {QKit});
    picker->abrirProdutos();
}

void TFUntAbastecer::abrirdb()
{
    reabreListas();
    // Leftover lines from a previous supply must not stay on screen while entry is off.
    RMDAbaItens->emptyTable();
    ativacampos(false);
}

void TFUntAbastecer::ativacampos(bool ok) { m_itens->ativacampos(ok); }

void TFUntAbastecer::buscarproduto() { picker->buscarproduto(); }

// There is nothing to change or delete when the query is closed or the kit has no supplies.
bool TFUntAbastecer::temAbastecimento() const { return QAba->isActive() && QAba->currentRow() >= 0; }

// False when there is no supply; otherwise true when ABA_DTBAIXADO has a value.
bool TFUntAbastecer::baixado() const { return temAbastecimento() && !QAba->field(kBaixado).isNull(); }

// The newest supply of the kit is current, with its items.
void TFUntAbastecer::DBLCKitChange()
{
    // Resets the flag, so an unreachable database is reported only once for this selection.
    m_tr->database()->setFailureSaid(false);
    // Runs QAba with :kit_codigo; because it is ordered by aba_codigo descending, the newest
    // supply becomes current.
    m_itens->abreLista(QStringLiteral("kit_codigo"), DBLCKit->value());
}

void TFUntAbastecer::BBNovoClick()
{
    // Without a kit there is no KIT_CODIGO to stamp on the header.
    if (DBLCKit->isEmpty()) {
        MessageBoxes::information(this, QStringLiteral("Selecione uma maleta!"));
        return;
    }
    m_tr->database()->setFailureSaid(false);  // a database out of reach is said once for the click
    try {
        // Every supply of the kit is looked at, not only the one on screen.
        if (MovementGuards::hasOpenSupply(*QConsulta, DBLCKit->value().toInt())) {
            MessageBoxes::information(this, MovementGuards::kAberto);
            return;
        }
        // Reopening refreshes QAba for the current :kit_codigo before appending.
        QAba->open();
        QAba->append();  // no code yet: the item list empties
        // The proposed code is kept in cod so each item added is stamped with it; bbSalvaClick
        // compares it with the code actually stored.
        cod = m_itens->nextCode();
        QAba->setValue(kCodigo, cod);
        QAba->setValue(QStringLiteral("KIT_CODIGO"), DBLCKit->value());
        // Stores the date only, at midnight.
        QAba->setValue(QStringLiteral("ABA_DATA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    } catch (const DbError &e) {
        MovementWidgets::falha(this, m_tr->database(), e);
        // Drops a half-filled header, so QAba is not left in insert.
        if (QAba->isEditing())
            QAba->cancel();
        return;
    }
    // Buttons switch and entry opens only once the header is in insert.
    m_itens->mudabotao(false);
    ativacampos(true);
    picker->ECodigo->setFocus();
}

void TFUntAbastecer::BBAlteraClick()
{
    if (!temAbastecimento())
        return;
    if (baixado()) {
        MessageBoxes::information(this, kJaBaixado);
        return;
    }
    try {
        // If this fails, entry stays disabled and cod is not changed.
        QAba->edit();
    } catch (const DbError &e) {
        MovementWidgets::falha(this, m_tr->database(), e);
        return;
    }
    ativacampos(true);
    // Items added while changing carry the existing supply's code.
    cod = QAba->value(kCodigo).toInt();
    picker->ECodigo->setFocus();
    m_itens->mudabotao(false);
}

void TFUntAbastecer::BBConfProClick()
{
    // With an empty code box the method goes straight to the reset below, so Enter on nothing just
    // clears.
    if (!picker->ECodigo->text().isEmpty()) {
        // An unknown code gives no product and also ends in the reset, with no message.
        if (const std::optional<ProductPicker::Product> p = picker->productForCode()) {
            // locate also makes the found line current, which the edit below then changes.
            if (RMDAbaItens->locate(QStringLiteral("PRO_CODIGO"), p->codigo)) {
                // The same piece scanned again: one more, whatever the quantity shows.
                RMDAbaItens->edit();
                RMDAbaItens->setValue(QStringLiteral("ABP_QTDE"), RMDAbaItens->field(QStringLiteral("ABP_QTDE")).asInteger() + 1);
                RMDAbaItens->post();
            } else {
                RMDAbaItens->append();
                RMDAbaItens->setValue(QStringLiteral("PRO_CODIGO"), p->codigo);
                RMDAbaItens->setValue(QStringLiteral("PRO_CODIGOFOR"), picker->ECodigo->text());
                RMDAbaItens->setValue(kCodigo, cod);
                RMDAbaItens->setValue(QStringLiteral("PRO_DESCRICAO"), p->descricao);
                // A new line takes the quantity box's value, for example 3; each later scan of the
                // same product adds exactly one.
                RMDAbaItens->setValue(QStringLiteral("ABP_QTDE"), int(CEQtde->value()));
                // A product without a sale price gets a null unit price, not 0.
                RMDAbaItens->setValue(QStringLiteral("ABP_VLUNIT"), p->valorVenda ? QVariant(*p->valorVenda) : QVariant());
                RMDAbaItens->post();
            }
            picker->ECodigo->setFocus();
        }
    }
    // The reset always runs, so the picker is cleared and the quantity returns to 1 for the next
    // scan.
    picker->clear();
    CEQtde->setValue(1);
    // Turns off the auto mode that Enter armed in the entry controls.
    picker->setAuto(false);
}

void TFUntAbastecer::BBExcluiProClick()
{
    const QString code = picker->ECodigo->text();
    if (!code.isEmpty()) {
        // Lines are found by the typed barcode, compared with PRO_CODIGOFOR as it was stored when
        // the line was added.
        if (RMDAbaItens->locate(QStringLiteral("PRO_CODIGOFOR"), code)) {
            RMDAbaItens->deleteRow();
            picker->ECodigo->setFocus();
        }
    } else if (RMDAbaItens->currentRow() >= 0) {
        // Without a code the highlighted line is removed; an empty list has no current row, so
        // nothing happens.
        RMDAbaItens->deleteRow();
    }
    picker->clear();
    picker->setAuto(false);
}

void TFUntAbastecer::bbSalvaClick()
{
    // Nothing is saved when QAba is not in insert or edit, or when the date box rejects its
    // contents.
    if (!QAba->isEditing() || !DBEData->check())
        return;
    // Both values are captured before grava, which ends the insert or edit.
    const bool novo = QAba->state() == DataSet::State::Insert;
    const int tried = QAba->value(kCodigo).toInt();
    SaveMark::Outcome saved;
    m_tr->database()->setFailureSaid(false);
    try {
        // Writes the header and items in one go, with the insert guard, and returns the stored
        // code and whether the commit's answer was lost.
        saved = m_itens->grava();
    } catch (const DbError &e) {
        MovementWidgets::falha(this, m_tr->database(), e);
        // If still entering, the user can correct the data and save again. Otherwise the row was
        // changed under the edit, so the form goes back to browsing.
        if (!m_itens->entering()) {
            // Changed or removed by another desktop: shown as it now stands.
            ativacampos(false);
            m_itens->mudabotao(true);
        }
        return;
    }
    cod = saved.code;
    ativacampos(false);
    m_itens->mudabotao(true);
    // Repositions on the stored code, which may differ from the one proposed.
    m_itens->mostra(saved.code);
    // A lost answer is reported first. Otherwise, for example, a proposed 15 taken on another
    // computer and stored as 16 is reported with both codes.
    if (saved.answerLost)
        MessageBoxes::information(this, MovementWidgets::desfecho(saved));
    else if (novo && saved.code != tried)
        MessageBoxes::information(this, QStringLiteral("O código %1 foi usado em outro computador enquanto este abastecimento "
                                                       "era digitado. O abastecimento foi gravado com o código %2.").arg(tried).arg(saved.code));
}

void TFUntAbastecer::bbCancelaClick()
{
    ativacampos(false);
    // The header edit is cancelled and the unsaved lines are discarded with it; nothing had been
    // written.
    QAba->cancel();
    m_itens->mudabotao(true);
    picker->clear();
    picker->clearPhoto();
    RMDAbaItens->emptyTable();
}

void TFUntAbastecer::BBExcluiClick()
{
    if (!temAbastecimento())
        return;
    if (baixado()) {
        MessageBoxes::information(this, kJaBaixado);
        return;
    }
    if (!MessageBoxes::confirm(this, QStringLiteral("Confirma Exclusão do Abastecimento?")))
        return;
    m_tr->database()->setFailureSaid(false);
    // A false result ends the deletion before any statement runs.
    if (!m_itens->confere())
        return;
    try {
        // Items are deleted by code first, then the header inside start/commit; any DbError rolls
        // back and says why.
        QConsulta->setSql(QStringLiteral("delete from abastecer_pro where aba_codigo=:aba_codigo"));
        QConsulta->setParam(QStringLiteral("aba_codigo"), QAba->value(kCodigo).toInt());
        QConsulta->exec();
        m_tr->start();
        QAba->deleteRow();
        m_tr->commit();
    } catch (const DbError &e) {
        MovementWidgets::rollback(m_tr);
        MessageBoxes::information(this, MovementWidgets::naoExcluiu(e));
    }
    // The lists and the kit's supplies are reloaded whether or not the deletion succeeded.
    abrirdb();
    DBLCKitChange();
    BBNovo->setFocus();  // the next step, as after a save
}

void TFUntAbastecer::bbSairClick() { close(); }
