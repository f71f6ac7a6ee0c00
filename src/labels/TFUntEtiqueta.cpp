/*
 * A dialog that gathers a label batch in RMDItens, one line per product with a label count, and
 * prints it. Lines are added one at a time through the picker, or all items of a purchase are
 * loaded through QConsulta. Printing first checks the total count against kMaxLabels.
 * montaImpressao then expands the batch into RMDImp, after the blank lead rows for the start line.
 * imprimeFolha lays out the LabelSheet report over RMDImp, while argox turns each RMDImp row into
 * a PPLA label and sends every label to m_porta in one call. RMDImp's calculated fields supply the
 * installment value that both ways print.
 */
#include "TFUntEtiqueta.h"

#include "BlankTitle.h"
#include "DataGrid.h"
#include "DbError.h"
#include "DisplayFormat.h"
#include "EnterMovesFocus.h"
#include "LabelPort.h"
#include "LabelSheet.h"
#include "LookupCombo.h"
#include "MemoryTable.h"
#include "MessageBoxes.h"
#include "NumericBox.h"
#include "PplaWriter.h"
#include "ProductPicker.h"
#include "Query.h"
#include "ReportViewer.h"
#include "UpperCaseLineEdit.h"
#include "WindowFrame.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

// RMDItens uses these names as they are, and so do the purchase query's aliases. RMDImp and the
// sheet use them with the side suffix "1" or "2".
const QString kDescricao = QStringLiteral("PRO_DESCRICAO");
const QString kCodigoFor = QStringLiteral("PRO_CODIGOFOR");
const QString kQtde = QStringLiteral("Pro_Qtde");
const QString kValorVenda = QStringLiteral("PRO_VALORVENDA");
const QString kTresVezes = QStringLiteral("PRO_3VEZES");

QWidget *withCaption(QWidget *parent, const QString &name, const QString &caption, QWidget *control)
{
    QWidget *box = WindowFrame::captioned(parent, caption, control);
    // Gives the caption's QLabel an object name, so it can be found by name like the other
    // widgets.
    box->findChild<QLabel *>()->setObjectName(name);
    return box;
}

QPushButton *pictureButton(QWidget *parent, const QString &name, QStyle::StandardPixmap picture, const QString &tip)
{
    auto *button = new QPushButton(parent->style()->standardIcon(picture), QString(), parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFixedSize(34, 26);
    return button;
}

NumericBox *wholeNumberBox(QWidget *parent, const QString &name, const QString &format, double minimum, double maximum, int width)
{
    auto *box = new NumericBox(parent);
    box->setObjectName(name);
    box->setWholeNumbers(true);
    box->setRange(minimum, maximum);
    box->setDisplayFormat(format);
    box->setFixedWidth(width);
    return box;
}

// One of three equal installments, as the printer gets it: a money value of
// four decimals shown with two ("3x3,33", "3x1.000,00").
QString installmentText(const QVariant &value)
{
    // Rounds to four places before the two-place display. A price of 10 gives 3.33333…, which
    // becomes 3.3333 and then "3x3,33".
    const double money = std::round(value.toDouble() * 10000) / 10000;
    return QStringLiteral("3x") + DisplayFormat::format(money, QStringLiteral(",0.00"));
}

}  // namespace

// Builds the widgets, both tables and the sheet, then wires the buttons and stores the port
// through FormCreate. The products are opened only on the first show.
TFUntEtiqueta::TFUntEtiqueta(Database *db, Transaction *tr, const QString &pathimpressora, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFUntEtiqueta"));
    BlankTitle::apply(this);  // the caption is empty, not the program's name
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    WindowFrame::guardEntryKeys(this);  // the batch would be lost, or printed by a slip
    PTitulo = WindowFrame::titlePanel(this, QStringLiteral("Gerador de Etiquetas"));

    // The picker creates the code field, the combo and both queries. The dialog only keeps
    // pointers to them.
    picker = new ProductPicker(db, tr, ProductPicker::Options::labels(), this);
    ECodigo = picker->ECodigo;
    DBLCProduto = picker->DBLCProduto;
    QProdutos = picker->QProdutos;
    QConsulta = picker->QConsulta;

    // The label count per line runs from 1 to kMaxLabels and starts at 1.
    CEQtde = wholeNumberBox(this, QStringLiteral("CEQtde"), QStringLiteral(",0;-,0"), 1, kMaxLabels, 70);
    CEQtde->setValue(1);
    picker->installEnterKey(CEQtde);
    BBConfPro = pictureButton(this, QStringLiteral("BBConfPro"), QStyle::SP_DialogApplyButton,
                              QStringLiteral("Incluir o produto nas etiquetas"));
    BBExcluiPro = pictureButton(this, QStringLiteral("BBExcluiPro"), QStyle::SP_TrashIcon,
                                QStringLiteral("Excluir a linha selecionada"));
    // Accepts any int, because the value is cast to int for the query parameter.
    CECodCompra = wholeNumberBox(this, QStringLiteral("CECodCompra"), QStringLiteral("0"), INT_MIN, INT_MAX, 80);
    BBExecuta = pictureButton(this, QStringLiteral("BBExecuta"), QStyle::SP_ArrowDown,
                              QStringLiteral("Carregar os itens da compra"));

    // This is the batch itself: what the grid shows and what printing reads.
    RMDItens = new MemoryTable(this);
    RMDItens->setObjectName(QStringLiteral("RMDItens"));
    RMDItens->addField(kDescricao, FieldType::String, 100);
    RMDItens->addField(kCodigoFor, FieldType::String, 13);
    RMDItens->addField(kQtde, FieldType::Integer);
    RMDItens->addField(kValorVenda, FieldType::Double);
    RMDItens->fieldSettings(kDescricao).displayLabel = QStringLiteral("Descrição:");
    RMDItens->fieldSettings(kCodigoFor).displayLabel = QStringLiteral("Cód. de Barra");
    RMDItens->fieldSettings(kQtde).displayLabel = QStringLiteral("Qtde");
    RMDItens->fieldSettings(kQtde).displayFormat = QStringLiteral(",0;-,0");
    RMDItens->fieldSettings(kValorVenda).displayLabel = QStringLiteral("P. Venda:");
    RMDItens->fieldSettings(kValorVenda).displayFormat = QStringLiteral(",0.00");
    RMDItens->open();

    // Each row of the print table has a left side "1" and a right side "2". The thermal way fills
    // and reads only side 1.
    RMDImp = new MemoryTable(this);
    RMDImp->setObjectName(QStringLiteral("RMDImp"));
    for (const QString &side : {QStringLiteral("1"), QStringLiteral("2")}) {
        RMDImp->addField(kDescricao + side, FieldType::String, 100);
        RMDImp->addField(kCodigoFor + side, FieldType::String, 13);
        RMDImp->addField(kValorVenda + side, FieldType::Double);
        RMDImp->addCalculatedField(kTresVezes + side, FieldType::Double);
    }
    // RMDImpCalcFields: one of three installments, kept unrounded; none without a price.
    RMDImp->setCalcFields([](DataSet &ds) {
        for (const QString &side : {QStringLiteral("1"), QStringLiteral("2")}) {
            const Field price = ds.field(kValorVenda + side);
            // A null or zero price leaves PRO_3VEZES null. argox then prints no installment for
            // that label.
            if (!price.isNull() && price.asFloat() != 0)
                ds.setValue(kTresVezes + side, price.asFloat() / 3);
        }
    });
    RMDImp->open();
    // The sheet reads RMDImp when it is laid out, so montaImpressao must fill it before
    // imprimeFolha runs.
    sheet = std::make_unique<LabelSheet>(RMDImp);

    GridItensKit = new DataGrid(this);
    GridItensKit->setObjectName(QStringLiteral("GridItensKit"));
    const QFontMetrics metrics = GridItensKit->fontMetrics();
    // The barcode column fits 13 'N's, matching the field's 13 characters, plus 12 pixels of
    // padding. The description starts at width 0 and takes its space from the stretch below.
    GridItensKit->setDataSet(RMDItens, {{kCodigoFor, QStringLiteral("Cód. de Barra"), metrics.horizontalAdvance(QString(13, QLatin1Char('N'))) + 12},
                                        {kDescricao, QStringLiteral("Descrição"), 0},
                                        {kQtde, QStringLiteral("Qtde"), metrics.horizontalAdvance(QStringLiteral("00.000")) + 12},
                                        {kValorVenda, QStringLiteral("P. Venda"), metrics.horizontalAdvance(QStringLiteral("00.000,00")) + 12}});
    GridItensKit->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);  // the description takes the rest

    RBArgox = new QRadioButton(QStringLiteral("Argox"), this);
    RBArgox->setObjectName(QStringLiteral("RBArgox"));
    RBArgox->setChecked(true);
    RBOutras = new QRadioButton(QStringLiteral("Outras"), this);
    RBOutras->setObjectName(QStringLiteral("RBOutras"));
    auto *printers = new QButtonGroup(this);
    printers->addButton(RBArgox);
    printers->addButton(RBOutras);
    // The start line lets a partly used sheet resume at row 1 to 20.
    CELinha = wholeNumberBox(this, QStringLiteral("CELinha"), QStringLiteral("0"), 1, 20, 50);
    CELinha->setValue(1);

    BBImprimir = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Imprimir"), this);
    BBImprimir->setObjectName(QStringLiteral("BBImprimir"));
    bbSair = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Sai&r"), this);
    bbSair->setObjectName(QStringLiteral("bbSair"));
    BBImprimir->setFixedSize(98, 34);
    bbSair->setFixedSize(98, 34);

    // Layout: the product line and the purchase on top, the batch, the way of printing and the buttons.
    auto *entry = new QHBoxLayout;
    entry->setSpacing(6);
    entry->addWidget(picker, 0, Qt::AlignBottom);
    entry->addWidget(withCaption(this, QStringLiteral("Label6"), QStringLiteral("Qtde"), CEQtde), 0, Qt::AlignBottom);
    entry->addWidget(BBConfPro, 0, Qt::AlignBottom);
    entry->addWidget(BBExcluiPro, 0, Qt::AlignBottom);
    entry->addStretch(1);
    entry->addWidget(withCaption(this, QStringLiteral("Label4"), QStringLiteral("Código Compra"), CECodCompra), 0, Qt::AlignBottom);
    entry->addWidget(BBExecuta, 0, Qt::AlignBottom);

    auto *printing = new QHBoxLayout;
    printing->setSpacing(12);
    auto *ways = new QFrame(this);
    ways->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *waysLayout = new QHBoxLayout(ways);
    waysLayout->setContentsMargins(8, 4, 8, 4);
    waysLayout->addWidget(RBArgox);
    waysLayout->addWidget(RBOutras);
    printing->addWidget(ways, 0, Qt::AlignBottom);
    printing->addWidget(withCaption(this, QStringLiteral("Label2"), QStringLiteral("Linha Inicial"), CELinha), 0, Qt::AlignBottom);
    printing->addStretch(1);
    printing->addWidget(BBImprimir, 0, Qt::AlignBottom);
    printing->addWidget(bbSair, 0, Qt::AlignBottom);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(8);
    body->addLayout(entry);
    body->addWidget(GridItensKit, 1);
    body->addLayout(printing);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(PTitulo);
    root->addLayout(body, 1);
    setFixedSize(720, 460);

    // Chains each widget to the next, so Tab follows this list from the code field to the purchase
    // button.
    const QList<QWidget *> order{ECodigo, DBLCProduto, CEQtde, BBConfPro, BBExcluiPro, GridItensKit, BBImprimir,
                                 bbSair, RBArgox, RBOutras, CELinha, CECodCompra, BBExecuta};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(BBConfPro, &QPushButton::clicked, this, &TFUntEtiqueta::BBConfProClick);
    connect(BBExcluiPro, &QPushButton::clicked, this, &TFUntEtiqueta::BBExcluiProClick);
    connect(BBExecuta, &QPushButton::clicked, this, &TFUntEtiqueta::BBExecutaClick);
    connect(BBImprimir, &QPushButton::clicked, this, &TFUntEtiqueta::BBImprimirClick);
    connect(bbSair, &QPushButton::clicked, this, &TFUntEtiqueta::bbSairClick);

    FormCreate(pathimpressora);
}

TFUntEtiqueta::~TFUntEtiqueta() = default;

void TFUntEtiqueta::FormCreate(const QString &pathimpressora) { m_porta = pathimpressora; }

void TFUntEtiqueta::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show runs FormActivate, so showing the dialog again keeps the batch.
    if (m_activated)
        return;
    m_activated = true;
    FormActivate();
    ECodigo->setFocus();
}

void TFUntEtiqueta::FormActivate()
{
    picker->abrirProdutos();
    // The batch starts empty when the dialog first appears.
    RMDItens->emptyTable();
}

void TFUntEtiqueta::limpaEscolha()
{
    ECodigo->setFocus();
    picker->clear();
}

void TFUntEtiqueta::BBConfProClick()
{
    // A code that no product has adds nothing (the picker has said so): another
    // product's price and barcode must not go on its labels.
    if (!ECodigo->text().isEmpty()) {
        if (const std::optional<ProductPicker::Product> product = picker->productForCode()) {
            // Commits any text still being typed, so value() gives what the user sees.
            CEQtde->interpretText();
            RMDItens->append();
            RMDItens->setValue(kDescricao, product->descricao);
            // A product without a sale price is stored as null, not zero, so it gets no
            // installment.
            RMDItens->setValue(kValorVenda, product->valorVenda ? QVariant(*product->valorVenda) : QVariant());
            RMDItens->setValue(kCodigoFor, product->codigoFor);
            RMDItens->setValue(kQtde, int(CEQtde->value()));
            RMDItens->post();
        }
    }
    // The count is reset and the choice cleared whether or not a line was added.
    CEQtde->setValue(1);
    limpaEscolha();
}

void TFUntEtiqueta::BBExcluiProClick()
{
    try {
        // An error from the deletion is shown, and the choice is still cleared afterwards.
        RMDItens->deleteRow();
    } catch (const DbError &e) {
        MessageBoxes::error(this, e.message());
    }
    limpaEscolha();
}

void TFUntEtiqueta::BBExecutaClick()
{
    // Commits a typed purchase code before it is read.
    CECodCompra->interpretText();
    try {
        QConsulta->close();
        // Each purchase item takes its description, price and barcode from produtos through
        // subselects. The aliases are the names looked up after the query opens.
        QConsulta->setSql(QStringList{
            QStringLiteral("select cp.*,"),
            QStringLiteral("(select pro_descricao from produtos where pro_codigo=cp.pro_codigo) as pro_descricao, "),
            QStringLiteral("(select pro_valorvenda from produtos where pro_codigo=cp.pro_codigo) as pro_valorvenda, "),
            QStringLiteral("(select pro_codigofor from produtos where pro_codigo=cp.pro_codigo) as pro_codigofor "),
            QStringLiteral(" from compras_pro cp where com_codigo=:com_codigo")});
        QConsulta->setParam(QStringLiteral("com_codigo"), int(CECodCompra->value()));
        QConsulta->open();
        // Reads every row, so rowCount() covers the whole purchase.
        QConsulta->fetchAll();
    } catch (const DbError &e) {
        // The batch keeps its lines: it is emptied only once the items are read.
        MessageBoxes::error(this, e.message());
        return;
    }
    // Loading a purchase replaces the batch instead of adding to it.
    RMDItens->emptyTable();
    const int descricao = QConsulta->fieldIndex(kDescricao);
    const int valorVenda = QConsulta->fieldIndex(kValorVenda);
    const int codigoFor = QConsulta->fieldIndex(kCodigoFor);
    // The purchased quantity becomes the line's label count.
    const int qtde = QConsulta->fieldIndex(QStringLiteral("COP_QTDE"));
    for (int row = 0; row < QConsulta->rowCount(); ++row) {
        RMDItens->append();
        RMDItens->setValue(kDescricao, QConsulta->value(row, descricao));
        RMDItens->setValue(kValorVenda, QConsulta->value(row, valorVenda));
        RMDItens->setValue(kCodigoFor, QConsulta->value(row, codigoFor));
        RMDItens->setValue(kQtde, QConsulta->value(row, qtde));
        RMDItens->post();
    }
    RMDItens->first();
}

int TFUntEtiqueta::totalEtiquetas() const
{
    const int qtde = RMDItens->fieldIndex(kQtde);
    // Counts are summed in 64 bits and negative counts add nothing. The total is then capped at
    // INT_MAX, so the limit check cannot be fooled by overflow. For example, two lines of 60,000
    // give 120,000, which is refused.
    qint64 total = 0;
    for (int row = 0; row < RMDItens->rowCount(); ++row)
        total += qMax(0, RMDItens->value(row, qtde).toInt());
    return int(qMin<qint64>(total, INT_MAX));
}

void TFUntEtiqueta::montaImpressao()
{
    CELinha->interpretText();
    RMDImp->emptyTable();
    const QString blank = QStringLiteral(" ");
    // A start line of 3 adds two lead rows with " " descriptions and null codes. argox skips these
    // rows, and the sheet puts no "3 X" on them.
    for (int row = 1; row < int(CELinha->value()); ++row) {
        RMDImp->append();
        RMDImp->setValue(kDescricao + QLatin1Char('1'), blank);
        RMDImp->setValue(kDescricao + QLatin1Char('2'), blank);
        RMDImp->post();
    }
    const bool folha = RBOutras->isChecked();
    const int descricao = RMDItens->fieldIndex(kDescricao);
    const int codigoFor = RMDItens->fieldIndex(kCodigoFor);
    const int valorVenda = RMDItens->fieldIndex(kValorVenda);
    const int qtde = RMDItens->fieldIndex(kQtde);
    bool direita = false;  // on the sheet, labels fill each row left to right across products
    for (int line = 0; line < RMDItens->rowCount(); ++line) {
        // A count of zero or less produces no labels, which matches totalEtiquetas.
        const int copies = RMDItens->value(line, qtde).toInt();
        for (int copy = 0; copy < copies; ++copy) {
            const QChar side = direita ? QLatin1Char('2') : QLatin1Char('1');
            // On the sheet, the right label edits the row the left label appended. With three
            // labels, row A holds two and row B only its left one. On the thermal way direita
            // stays false, so every label appends its own row.
            if (direita)
                RMDImp->edit();
            else
                RMDImp->append();
            RMDImp->setValue(kDescricao + side, RMDItens->value(line, descricao));
            RMDImp->setValue(kCodigoFor + side, RMDItens->value(line, codigoFor));
            RMDImp->setValue(kValorVenda + side, RMDItens->value(line, valorVenda));
            RMDImp->post();
            if (folha)
                direita = !direita;
        }
    }
}

void TFUntEtiqueta::BBImprimirClick()
{
    const int total = totalEtiquetas();
    // An oversized batch is refused before anything is built or sent.
    if (total > kMaxLabels) {
        MessageBoxes::information(this, QStringLiteral("São %1 etiquetas; imprima no máximo %2 de cada vez.")
                                            .arg(DisplayFormat::format(total, QStringLiteral(",0")),
                                                 DisplayFormat::format(kMaxLabels, QStringLiteral(",0"))));
        return;
    }
    // Both ways read RMDImp, so it is rebuilt on every print.
    montaImpressao();
    if (RBOutras->isChecked())
        imprimeFolha();
    else
        argox();
}

void TFUntEtiqueta::imprimeFolha()
{
    PageSet pages;
    // The wait cursor is restored on both paths before any message box appears.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Laying out the report may throw a DbError, which is shown as an error instead of a
        // preview.
        pages = sheet->ppRLEtiqueta.layout();
    } catch (const DbError &e) {
        QGuiApplication::restoreOverrideCursor();
        MessageBoxes::error(this, e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    ReportViewer::present(this, LabelSheet::kTitle, pages);
}

void TFUntEtiqueta::argox()
{
    // Only side 1 is read, because montaImpressao fills only that side on the thermal way.
    const int descricao = RMDImp->fieldIndex(kDescricao + QLatin1Char('1'));
    const int codigoFor = RMDImp->fieldIndex(kCodigoFor + QLatin1Char('1'));
    const int tresVezes = RMDImp->fieldIndex(kTresVezes + QLatin1Char('1'));
    PplaWriter ppla;
    for (int row = 0; row < RMDImp->rowCount(); ++row) {
        const QString description = RMDImp->value(row, descricao).toString();
        const QVariant code = RMDImp->value(row, codigoFor);
        // The start line counts rows of a sheet: on a roll a blank lead row would only waste a label.
        if (description == QLatin1String(" ") && code.isNull())
            continue;
        // Positions are in tenths of a millimetre, so the bars stand 5 mm high.
        ppla.barcode(25, 70, 50, code.toString());
        // Only the first 20 characters of the description fit on the label.
        ppla.text(70, 340, 1, 1, 1, description.left(20));
        const QVariant installment = RMDImp->value(row, tresVezes);
        // The installment is printed only where a price gave one, at double width and height.
        if (!installment.isNull())
            ppla.text(35, 380, 1, 2, 2, installmentText(installment));
        ppla.print(1);
    }
    // Every batch ends with a label that carries nothing visible.
    ppla.text(70, 340, 1, 1, 1, QStringLiteral(" "));
    ppla.print(1);

    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The whole batch goes in one call. LabelPort already builds the user-facing message on
    // failure.
    const bool sent = LabelPort::send(m_porta, ppla.bytes(), &error);
    QGuiApplication::restoreOverrideCursor();
    if (!sent)
        MessageBoxes::error(this, error);
}

void TFUntEtiqueta::bbSairClick() { close(); }
