/*
 * Purchase entry window: the header of a purchase (supplier, date, total) is edited through
 * QCompra, while its product lines live in the in-memory table RMDComItens and are tied to the
 * header's COM_CODIGO by HeaderItems, which is given the SQL to load, delete and insert
 * COMPRAS_PRO rows. New and Alter put QCompra into insert or edit and turn the entry controls on.
 * The item buttons change RMDComItens and keep COM_VALOR as the running sum of line totals while
 * the header is being edited. Save hands header and items to HeaderItems::grava and reports a lost
 * commit answer or a code taken elsewhere. The lists open on the first show, not in the
 * constructor.
 */
#include "TFUntCompra.h"

#include "CalcFields.h"
#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "Database.h"
#include "DateBox.h"
#include "DbError.h"
#include "EnterMovesFocus.h"
#include "HeaderItems.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "MovementWidgets.h"
#include "NumericBox.h"
#include "ProductPicker.h"
#include "Query.h"
#include "Transaction.h"
#include "UpperCaseLineEdit.h"
#include "WindowFrame.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Column names used in several places below.
const QString kCodigo = QStringLiteral("COM_CODIGO");
const QString kValor = QStringLiteral("COM_VALOR");
}  // namespace

TFUntCompra::TFUntCompra(Database *db, Transaction *tr, QWidget *parent) : QDialog(parent), m_tr(tr)
{
    setObjectName(QStringLiteral("TFUntCompra"));
    setWindowTitle(QStringLiteral("Compras"));
    MovementWidgets::setUpWindow(this, QSize(770, 658));

    // QFornecedor feeds both the supplier combo and the "fornecedor" lookup field of QCompra.
    QFornecedor = MovementWidgets::query(db, tr, this, QStringLiteral("QFornecedor"), QStringLiteral("select * from FORNECEDOR"));
    // The row's version comes along: a save never writes over another desktop's.
    QCompra = MovementWidgets::query(db, tr, this, QStringLiteral("QCompra"),
                                     QStringLiteral("select %1 from COMPRAS\norder by com_codigo desc")
                                         .arg(Query::columnsWithVersion(QStringLiteral("COMPRAS"))));
    QCompra->setRowStatements(QStringLiteral("COMPRAS"), {kCodigo, QStringLiteral("COM_DATA"), kValor, QStringLiteral("FOR_CODIGO")});
    QCompra->fieldSettings(kCodigo).displayLabel = QStringLiteral("Cód. Compra");
    FieldDef &data = QCompra->fieldSettings(QStringLiteral("COM_DATA"));
    data.displayLabel = QStringLiteral("Data da compra");
    data.editMask = QStringLiteral("!99/99/9999;1;_");
    FieldDef &valor = QCompra->fieldSettings(kValor);
    valor.displayLabel = QStringLiteral("Valor total");
    valor.displayFormat = QStringLiteral(",0.00");
    QCompra->fieldSettings(QStringLiteral("FOR_CODIGO")).visible = false;
    // Resolves the hidden FOR_CODIGO to the supplier's FOR_NOME through QFornecedor, so the
    // purchase grid can show a name.
    QCompra->addLookupField(QStringLiteral("fornecedor"), QStringLiteral("FOR_CODIGO"), QFornecedor, QStringLiteral("FOR_CODIGO"),
                            QStringLiteral("FOR_NOME"), 100);
    QCompra->fieldSettings(QStringLiteral("fornecedor")).displayLabel = QStringLiteral("Fornecedor");
    // Gives one past the highest code, or 1 on an empty table through coalesce: with codes up to
    // 41 it yields 42. It is only a proposal, since another desktop may take the same code before
    // this one saves.
    QProx = MovementWidgets::query(db, tr, this, QStringLiteral("QProx"),
                                   QStringLiteral("select coalesce(max(COM_CODIGO),0)+1 as maior from COMPRAS"));
    // Left without SQL; BBExcluiClick sets its statement before running it.
    QConsulta = MovementWidgets::query(db, tr, this, QStringLiteral("QConsulta"), QString());

    // Holds the lines of the current purchase in memory until the save writes them.
    RMDComItens = new MemoryTable(this);
    RMDComItens->setObjectName(QStringLiteral("RMDComItens"));
    RMDComItens->addField(QStringLiteral("PRO_CODIGO"), FieldType::Integer, 0, true);
    RMDComItens->addField(QStringLiteral("COP_QTDE"), FieldType::Integer);
    RMDComItens->addField(QStringLiteral("PRO_DESCRICAO"), FieldType::String, 100);
    // The code typed in the picker; BBExcluiProClick finds lines by it.
    RMDComItens->addField(QStringLiteral("PRO_CODIGOFOR"), FieldType::String, 13);
    RMDComItens->addField(QStringLiteral("COP_VLUNIT"), FieldType::Double);
    // The line total is COP_QTDE times COP_VLUNIT, for example 3 × 12.50 = 37.50. It is computed,
    // not stored: the insert below writes only quantity and unit value.
    RMDComItens->addCalculatedField(QStringLiteral("total"), FieldType::Double);
    RMDComItens->setCalcFields(CalcFields::product(QStringLiteral("total"), QStringLiteral("COP_QTDE"), QStringLiteral("COP_VLUNIT")));
    RMDComItens->fieldSettings(QStringLiteral("COP_VLUNIT")).displayFormat = QStringLiteral(",0.00");
    RMDComItens->fieldSettings(QStringLiteral("total")).displayFormat = QStringLiteral(",0.00");
    RMDComItens->open();

    m_itens = new HeaderItems(QCompra, kCodigo, RMDComItens, this);
    // The select fills PRO_DESCRICAO by subquery but never PRO_CODIGOFOR. Lines loaded from the
    // database therefore have no typed code, and only lines added in this session can be found by
    // it.
    m_itens->setItemSql({{QStringLiteral("SELECT C.PRO_CODIGO, C.COM_CODIGO, C.COP_QTDE, C.COP_VLUNIT, "),
                          QStringLiteral("(SELECT PRO_DESCRICAO FROM PRODUTOS WHERE PRO_CODIGO = C.PRO_CODIGO) AS PRO_DESCRICAO FROM COMPRAS_PRO C"),
                          QStringLiteral("WHERE COM_CODIGO=:COM_CODIGO")},
                         QStringLiteral("DELETE FROM COMPRAS_PRO WHERE COM_CODIGO=:COM_CODIGO"),
                         {QStringLiteral("INSERT INTO COMPRAS_PRO (COM_CODIGO, PRO_CODIGO, COP_VLUNIT, COP_QTDE)"),
                          QStringLiteral("VALUES (:COM_CODIGO, :PRO_CODIGO, :COP_VLUNIT, :COP_QTDE)")}});
    m_itens->setNextCode(QProx);
    m_itens->setTable(QStringLiteral("COMPRAS"));

    // Controls
    const MovementWidgets::Frame frame = MovementWidgets::frame(this, QStringLiteral("Compras"));
    PTitulo = frame.title;
    QWidget *body = frame.body;

    DBLCFor = new LookupCombo(body);
    DBLCFor->setObjectName(QStringLiteral("DBLCFor"));
    DBLCFor->setFixedWidth(300);
    DBLCFor->setListSource(QFornecedor, QStringLiteral("FOR_CODIGO"), QStringLiteral("FOR_NOME"));
    DBLCFor->bindField(QCompra, QStringLiteral("FOR_CODIGO"));
    DBData = new DateBox(body);
    DBData->setObjectName(QStringLiteral("DBData"));
    DBData->setFixedWidth(110);
    DBData->bind(QCompra, QStringLiteral("COM_DATA"));
    DBETotal = new DataBoundEdit(body);
    DBETotal->setObjectName(QStringLiteral("DBETotal"));
    DBETotal->setFixedWidth(110);
    DBETotal->setAlignment(Qt::AlignRight);
    DBETotal->bind(QCompra, kValor);
    // Read-only, because the total changes only through somaValor as lines are added or removed.
    DBETotal->setEnabled(false);

    picker = new ProductPicker(db, tr, ProductPicker::Options::purchases(), body);
    CEQtde = MovementWidgets::quantityBox(body);
    BBConfPro = MovementWidgets::itemButton(body, QStringLiteral("BBConfPro"), QStyle::SP_DialogApplyButton,
                                            QStringLiteral("Incluir o produto na compra"));
    BBExcluiPro = MovementWidgets::itemButton(body, QStringLiteral("BBExcluiPro"), QStyle::SP_DialogDiscardButton,
                                              QStringLiteral("Retirar o produto da compra"));

    GridItensCom = new DataGrid(body);
    GridItensCom->setObjectName(QStringLiteral("GridItensCom"));
    GridItensCom->setDataSet(RMDComItens, {{QStringLiteral("PRO_DESCRICAO"), QStringLiteral("Descrição"), 322},
                                           {QStringLiteral("COP_VLUNIT"), QStringLiteral("Valor unit."), 73},
                                           {QStringLiteral("COP_QTDE"), QStringLiteral("Qtde"), 0},
                                           {QStringLiteral("total"), QStringLiteral("Total"), 0}});
    GBUltimasCompras = new QGroupBox(QStringLiteral("Últimas Compras"), body);
    GBUltimasCompras->setObjectName(QStringLiteral("GBUltimasCompras"));
    GridCom = new DataGrid(GBUltimasCompras);
    GridCom->setObjectName(QStringLiteral("GridCom"));
    GridCom->setDataSet(QCompra, {{kCodigo, QStringLiteral("Cód. Compra"), 0},
                                  {QStringLiteral("COM_DATA"), QStringLiteral("Data da compra"), 85},
                                  {kValor, QStringLiteral("Valor total"), 0},
                                  {QStringLiteral("fornecedor"), QStringLiteral("Fornecedor"), 206}});
    auto *groupLayout = new QVBoxLayout(GBUltimasCompras);
    groupLayout->setContentsMargins(6, 4, 6, 6);
    groupLayout->addWidget(GridCom);

    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setVerticalSpacing(6);
    auto *fields = new QVBoxLayout;
    auto *header = new QHBoxLayout;
    header->addWidget(WindowFrame::captioned(body, QStringLiteral("Fornecedor"), DBLCFor));
    header->addWidget(WindowFrame::captioned(body, QStringLiteral("Data"), DBData));
    header->addWidget(WindowFrame::captioned(body, QStringLiteral("Valor"), DBETotal));
    header->addStretch();
    fields->addLayout(header);
    fields->addLayout(MovementWidgets::itemRow(body, picker, CEQtde, {BBConfPro, BBExcluiPro}));
    fields->addStretch();
    grid->addLayout(fields, 0, 0);
    grid->addWidget(picker->photoArea(), 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(GridItensCom, 1, 0, 1, 2);
    grid->addWidget(GBUltimasCompras, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);

    const WindowFrame::EntryButtons buttons = WindowFrame::addEntryButtons(frame.panel);
    BBNovo = buttons.novo;
    BBAltera = buttons.altera;
    BBExclui = buttons.exclui;
    bbSalva = buttons.salva;
    bbCancela = buttons.cancela;
    bbSair = buttons.sair;

    // Enter moves on from the header and item fields.
    EnterMovesFocus::install(DBLCFor);
    EnterMovesFocus::install(DBData);
    picker->installEnterKey(CEQtde);
    DBData->setUncheckedExits({bbCancela, bbSair});
    MovementWidgets::tabOrder({BBNovo, BBAltera, BBExclui, bbSalva, bbCancela, bbSair, DBLCFor, DBData, picker->ECodigo,
                               picker->DBLCProduto, CEQtde, BBConfPro, GridItensCom, DBETotal, GridCom, BBExcluiPro});

    m_itens->setEntryControls({DBLCFor, DBData, picker->ECodigo, picker->DBLCProduto, CEQtde, BBConfPro, GridItensCom, BBExcluiPro},
                              {GridCom});
    m_itens->setButtons(buttons);
    // Lets HeaderItems reopen the supplier and product lists when it needs them fresh.
    m_itens->setReopen([this] { reabreListas(); });

    connect(BBNovo, &QPushButton::clicked, this, &TFUntCompra::BBNovoClick);
    connect(BBAltera, &QPushButton::clicked, this, &TFUntCompra::BBAlteraClick);
    connect(BBExclui, &QPushButton::clicked, this, &TFUntCompra::BBExcluiClick);
    connect(bbSalva, &QPushButton::clicked, this, &TFUntCompra::bbSalvaClick);
    connect(bbCancela, &QPushButton::clicked, this, &TFUntCompra::bbCancelaClick);
    connect(bbSair, &QPushButton::clicked, this, &TFUntCompra::bbSairClick);
    connect(BBConfPro, &QPushButton::clicked, this, &TFUntCompra::BBConfProClick);
    connect(BBExcluiPro, &QPushButton::clicked, this, &TFUntCompra::BBExcluiProClick);

    // Starts in the browse state with the fields off, before any data is open; abrirdb runs on the
    // first show.
    m_itens->mudabotao(true);
    ativacampos(false);
}

void TFUntCompra::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag makes the lists load only once, so later shows keep whatever purchase and state are
    // current.
    if (!m_ativada) {
        m_ativada = true;
        abrirdb();
    }
}

void TFUntCompra::reabreListas()
{
    MovementWidgets::reabre(this, {QFornecedor});
    picker->abrirProdutos();
}

void TFUntCompra::abrirdb()
{
    // The lists open first so that the supplier lookup and the products can resolve when the
    // purchases and their items load.
    reabreListas();
    m_itens->abreLista();  // the newest purchase is current, with its items
    ativacampos(false);
}

void TFUntCompra::ativacampos(bool ok) { m_itens->ativacampos(ok); }

void TFUntCompra::buscarproduto() { picker->buscarproduto(); }

// A current row is needed before Alter or Delete can act; an empty or closed list makes both do
// nothing.
bool TFUntCompra::temCompra() const { return QCompra->isActive() && QCompra->currentRow() >= 0; }

void TFUntCompra::somaValor(double total)
{
    // Outside insert or edit the total is left alone. Adding a line of 20.00 to a total of 37.50
    // gives 57.50; removing it passes -20.00 and brings it back.
    if (QCompra->isEditing())
        QCompra->setValue(kValor, QCompra->field(kValor).asFloat() + total);
}

void TFUntCompra::BBNovoClick()
{
    m_tr->database()->setFailureSaid(false);  // a database out of reach is said once for the click
    try {
        QCompra->open();
        QCompra->append();  // no code yet: the item list empties
        // The proposed code comes from QProx through HeaderItems, and the date is today at
        // midnight.
        QCompra->setValue(kCodigo, m_itens->nextCode());
        QCompra->setValue(QStringLiteral("COM_DATA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCompra->setValue(kValor, 0.0);
    } catch (const DbError &e) {
        MovementWidgets::falha(this, m_tr->database(), e);
        if (QCompra->isEditing())
            QCompra->cancel();
        return;
    }
    m_itens->mudabotao(false);
    ativacampos(true);
    DBLCFor->setFocus();
    // The lines are emptied only after the new header exists, so a failed New keeps the lines on
    // screen.
    RMDComItens->emptyTable();
}

void TFUntCompra::BBAlteraClick()
{
    if (!temCompra())
        return;
    try {
        // Edit can throw a DbError, which is reported; the state then stays as it was.
        QCompra->edit();
    } catch (const DbError &e) {
        MovementWidgets::falha(this, m_tr->database(), e);
        return;
    }
    ativacampos(true);
    picker->ECodigo->setFocus();
    m_itens->mudabotao(false);
}

void TFUntCompra::BBConfProClick()
{
    // A line is added only when a code is typed and the picker finds a product for it. Whatever
    // happens, the picker, the quantity and the photo are reset afterwards.
    if (!picker->ECodigo->text().isEmpty()) {
        if (const std::optional<ProductPicker::Product> p = picker->productForCode()) {
            // Loaded items carry no barcode: the product's code tells a repeat.
            if (RMDComItens->locate(QStringLiteral("PRO_CODIGO"), p->codigo)) {
                MessageBoxes::information(this, QStringLiteral("Este produto já foi selecionado!"));
            } else {
                RMDComItens->append();
                RMDComItens->setValue(QStringLiteral("PRO_CODIGO"), p->codigo);
                RMDComItens->setValue(QStringLiteral("PRO_DESCRICAO"), p->descricao);
                RMDComItens->setValue(QStringLiteral("PRO_CODIGOFOR"), picker->ECodigo->text());
                // The quantity is truncated to an integer to fit the COP_QTDE field.
                RMDComItens->setValue(QStringLiteral("COP_QTDE"), int(CEQtde->value()));
                // With no cost known for the product, the unit value defaults to 1.0.
                RMDComItens->setValue(QStringLiteral("COP_VLUNIT"), p->custo.value_or(1.0));
                RMDComItens->post();
                picker->ECodigo->setFocus();
                // Runs after post, so the calculated total of the new line can be read.
                somaValor(RMDComItens->field(QStringLiteral("total")).asFloat());
            }
        }
    }
    picker->clear();
    CEQtde->setValue(1);
    picker->clearPhoto();
}

void TFUntCompra::BBExcluiProClick()
{
    const QString code = picker->ECodigo->text();
    bool found = false;
    if (!code.isEmpty()) {
        // A typed code matches only lines added in this session, because loaded lines carry no
        // PRO_CODIGOFOR. With no code, the current row is the one removed.
        found = RMDComItens->locate(QStringLiteral("PRO_CODIGOFOR"), code);
        if (found)
            picker->ECodigo->setFocus();
    } else {
        found = RMDComItens->currentRow() >= 0;
    }
    if (found) {
        // The line's total is subtracted before deleteRow, while that line is still current.
        somaValor(-RMDComItens->field(QStringLiteral("total")).asFloat());
        RMDComItens->deleteRow();
    }
    picker->clear();
}

void TFUntCompra::bbSalvaClick()
{
    // Saving needs a header in insert or edit and a date that passes the date box's check.
    if (!QCompra->isEditing() || !DBData->check())
        return;
    // The attempted code and whether this is an insert are taken before grava, because grava can
    // store the purchase under another code.
    const int tried = QCompra->value(kCodigo).toInt();
    const bool nova = QCompra->state() == DataSet::State::Insert;
    SaveMark::Outcome saved;
    m_tr->database()->setFailureSaid(false);
    try {
        saved = m_itens->grava();
    } catch (const DbError &e) {
        MovementWidgets::falha(this, m_tr->database(), e);
        // If HeaderItems is still in entry, the user stays in edit and can try again; otherwise
        // the window goes back to browsing.
        if (!m_itens->entering()) {
            // Changed or removed by another desktop: shown as it now stands.
            ativacampos(false);
            m_itens->mudabotao(true);
        }
        return;
    }
    ativacampos(false);
    m_itens->mudabotao(true);
    // Makes the stored purchase current by the code it was really saved under.
    m_itens->mostra(saved.code);
    if (saved.answerLost)
        MessageBoxes::information(this, MovementWidgets::desfecho(saved));
    else if (nova && saved.code != tried)
        MessageBoxes::information(this, QStringLiteral("O código %1 foi usado em outro computador enquanto esta compra era "
                                                       "digitada. A compra foi gravada com o código %2.").arg(tried).arg(saved.code));
}

void TFUntCompra::bbCancelaClick()
{
    ativacampos(false);
    // The header edit is discarded, then the products and the current purchase's lines are
    // reloaded from the database, dropping unsaved lines.
    QCompra->cancel();
    m_itens->mudabotao(true);
    picker->clear();
    picker->clearPhoto();
    picker->abrirProdutos();
    m_itens->carregaItens();
}

void TFUntCompra::BBExcluiClick()
{
    if (!temCompra())
        return;
    if (!MessageBoxes::confirm(this, QStringLiteral("Confirma Exclusão da compra?"))) {
        // Declining still reloads the lines of the current purchase from the database.
        m_itens->carregaItens();
        return;
    }
    m_tr->database()->setFailureSaid(false);
    // When HeaderItems' check fails, the delete stops there with nothing removed.
    if (!m_itens->confere())
        return;
    try {
        // The purchase's lines are deleted first, by its code, and then the header row.
        QConsulta->setSql(QStringLiteral("delete from compras_pro where com_codigo = :com_codigo"));
        QConsulta->setParam(QStringLiteral("com_codigo"), QCompra->value(kCodigo).toInt());
        QConsulta->exec();
        m_tr->start();
        QCompra->deleteRow();
        m_tr->commit();
    } catch (const DbError &e) {
        // On any database error the transaction is rolled back and the reason the delete failed is
        // shown.
        MovementWidgets::rollback(m_tr);
        MessageBoxes::information(this, MovementWidgets::naoExcluiu(e));
    }
    // The list is reloaded whether or not the delete succeeded, so the screen shows what is
    // stored.
    abrirdb();
    BBNovo->setFocus();  // the next step, as after a save
}

void TFUntCompra::bbSairClick() { close(); }
