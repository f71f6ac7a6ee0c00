/*
 * Lets the user pick a product by barcode or from a described list, and optionally shows its
 * photo. The Options presets configure the photo, ordering, exit behaviour and confirmation.
 * Leaving the code field runs ECodigoExit, which sets the combo's value; the combo finds the
 * product through procura or its list and reports a change to DBLCProdutoChange. That handler
 * syncs the code and calls buscarproduto, which requests the deferred photo and, when Enter armed
 * it, emits confirmRequested. product() resolves the selection from the last barcode lookup or
 * from the list's current row.
 */
#include "ProductPicker.h"

#include "Database.h"
#include "DbError.h"
#include "DeferredPhoto.h"
#include "EnterMovesFocus.h"
#include "FieldExit.h"
#include "LookupCombo.h"
#include "MessageBoxes.h"
#include "PictureBox.h"
#include "Query.h"
#include "UpperCaseLineEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

// The defaults: a photo area, list in stored order, no auto-confirm.
ProductPicker::Options ProductPicker::Options::purchases() { return Options{}; }

ProductPicker::Options ProductPicker::Options::supply()
{
    Options o;
    // The old photo stays while no product is picked, and is cleared only when the combo becomes
    // empty.
    o.photo = Photo::KeepUntilPicked;
    o.photoSize = {260, 144};
    o.autoConfirm = true;
    return o;
}

ProductPicker::Options ProductPicker::Options::settlement()
{
    Options o;
    o.orderByDescription = true;
    o.photoSize = {260, 144};
    // The photo is looked up on leaving the code field only when a code was typed.
    o.photoOnExitOnlyWithCode = true;
    o.autoConfirm = true;
    return o;
}

ProductPicker::Options ProductPicker::Options::labels()
{
    Options o;
    o.photo = Photo::None;
    // No photo; leaving the list copies the picked barcode into the code field.
    o.barcodeOnListExit = true;
    o.noProductMessage = QStringLiteral("Este produto não consta nos registros!");
    return o;
}

ProductPicker::ProductPicker(Database *db, Transaction *tr, const Options &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    setObjectName(QStringLiteral("ProductPicker"));
    QProdutos = new Query(db, tr, this);
    QProdutos->setObjectName(QStringLiteral("QProdutos"));
    // procura uses the same ordering, so when several rows share a barcode, the list and the
    // lookup pick the same one.
    QProdutos->setSql(options.orderByDescription ? QStringLiteral("select * from PRODUTOS\norder by pro_descricao")
                                                 : QStringLiteral("select * from PRODUTOS"));
    QConsulta = new Query(db, tr, this);
    QConsulta->setObjectName(QStringLiteral("QConsulta"));
    // A separate statement for barcode lookups, so a lookup never closes or moves the list's rows.
    m_busca = new Query(db, tr, this);

    ECodigo = new UpperCaseLineEdit(this);
    ECodigo->setObjectName(QStringLiteral("ECodigo"));
    ECodigo->setCharacterLimit(13);
    ECodigo->setPrintableAsciiOnly(true);  // a barcode
    ECodigo->setFixedWidth(110);
    FieldExit::install(ECodigo, [this] { ECodigoExit(); });

    DBLCProduto = new LookupCombo(this);
    DBLCProduto->setObjectName(QStringLiteral("DBLCProduto"));
    DBLCProduto->setFixedWidth(257);
    DBLCProduto->setListSource(QProdutos, QStringLiteral("PRO_CODIGOFOR"), QStringLiteral("PRO_DESCRICAO"));
    FieldExit::install(DBLCProduto, [this] { DBLCProdutoExit(); });
    DBLCProduto->setFinder([this](const QString &barcode) { return procura(barcode); });
    DBLCProduto->setOpener([this] {
        // Cleared first, so a failure to reach the database is told again for this opening.
        QProdutos->database()->setFailureSaid(false);
        try {
            QProdutos->open();
        } catch (const DbError &e) {
            // When unreachable does not take the error, its message is shown as a plain error.
            if (!MessageBoxes::unreachable(this, *QProdutos->database(), e))
                MessageBoxes::error(this, e.message());
        }
    });
    connect(DBLCProduto, &LookupCombo::changed, this, &ProductPicker::DBLCProdutoChange);

    installEnterKey(ECodigo);
    installEnterKey(DBLCProduto);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QGridLayout;
    row->addWidget(new QLabel(QStringLiteral("Código"), this), 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Produto"), this), 0, 1);
    row->addWidget(ECodigo, 1, 0);
    row->addWidget(DBLCProduto, 1, 1);
    row->setColumnStretch(2, 1);
    layout->addLayout(row);

    // Without a photo, Image1 and m_photo stay null; clearPhoto checks Image1 before using either.
    if (options.photo != Photo::None) {
        m_photoArea = new QWidget(this);
        auto *photoLayout = new QVBoxLayout(m_photoArea);
        photoLayout->setContentsMargins(0, 0, 0, 0);
        photoLayout->setSpacing(1);
        photoLayout->addWidget(new QLabel(QStringLiteral("Foto do Produto"), m_photoArea));
        Image1 = new PictureBox(m_photoArea);
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setFixedSize(options.photoSize);
        Image1->setFrameStyle(QFrame::Box);
        photoLayout->addWidget(Image1);
        m_photo = new DeferredPhoto(QConsulta, Image1, this);
        layout->addWidget(m_photoArea, 0, Qt::AlignLeft);
    }
}

void ProductPicker::abrirProdutos()
{
    // Read when the list is dropped down or keyed (LookupCombo's opener): a
    // barcode is looked up by the index meanwhile.
    QProdutos->close();
}

// Cost and sale price are kept as optional values, so an empty field stays distinct from zero.
ProductPicker::Product ProductPicker::readProduct(const DataSet &row)
{
    Product p;
    p.codigo = row.field(QStringLiteral("PRO_CODIGO")).asInteger();
    p.descricao = row.field(QStringLiteral("PRO_DESCRICAO")).asString();
    p.codigoFor = row.field(QStringLiteral("PRO_CODIGOFOR")).asString();
    p.custo = row.field(QStringLiteral("PRO_CUSTO")).optionalFloat();
    p.valorVenda = row.field(QStringLiteral("PRO_VALORVENDA")).optionalFloat();
    return p;
}

std::optional<LookupCombo::Found> ProductPicker::procura(const QString &barcode)
{
    // Reset first, so a barcode that matches nothing leaves no earlier product behind. A DbError
    // from open reaches the caller with m_found empty.
    m_found.reset();
    // The index serves the barcode as the product window stores it (upper
    // case); one stored in other letters is still found, the slow way.
    const QString conditions[] = {QStringLiteral("pro_codigofor = :cod"), QStringLiteral("upper(pro_codigofor) = upper(:cod)")};
    // A barcode stored as "abc123" and typed as "ABC123" misses the indexed first condition and is
    // found by the second.
    for (const QString &condition : conditions) {
        m_busca->setSql(QStringLiteral("select first 1 pro_codigo, pro_descricao, pro_codigofor, pro_custo, pro_valorvenda "
                                       "from PRODUTOS where %1%2")
                            .arg(condition, m_options.orderByDescription ? QStringLiteral(" order by pro_descricao") : QString()));
        m_busca->setParam(QStringLiteral("cod"), barcode);
        m_busca->open();
        if (!m_busca->isEmpty())
            m_found = readProduct(*m_busca);
        m_busca->close();
        if (m_found)
            return LookupCombo::Found{m_found->codigoFor, m_found->descricao};
    }
    return std::nullopt;
}

std::optional<ProductPicker::Product> ProductPicker::product() const
{
    if (DBLCProduto->isEmpty())
        return std::nullopt;
    const QString selected = DBLCProduto->value().toString();
    // A product found by barcode is returned only while the combo still shows that barcode.
    if (m_found && m_found->codigoFor == selected)
        return m_found;
    // Chosen in the list: the selection made the product's row the current one.
    if (!QProdutos->isActive() || QProdutos->currentRow() < 0
        || QProdutos->value(QStringLiteral("PRO_CODIGOFOR")).toString() != selected)
        return std::nullopt;
    return readProduct(*QProdutos);
}

std::optional<ProductPicker::Product> ProductPicker::productForCode()
{
    std::optional<Product> picked = product();
    // m_lookedUp equal to the typed text means the code was already searched, and the user was
    // already told if nothing matched, so it is not searched again.
    const bool lookedUp = ECodigo->text() == m_lookedUp;  // and told, when nothing matched
    // With "X1" typed but not yet looked up, and the selection not matching "X1" (case aside), the
    // exit lookup runs now.
    if (!lookedUp && (!picked || picked->codigoFor.compare(ECodigo->text(), Qt::CaseInsensitive) != 0)) {
        ECodigoExit();
        picked = product();
    }
    // Only a product whose barcode matches the typed code is returned.
    return picked && picked->codigoFor.compare(ECodigo->text(), Qt::CaseInsensitive) == 0 ? picked : std::nullopt;
}

void ProductPicker::clear()
{
    ECodigo->clear();
    DBLCProduto->clearValue();
}

void ProductPicker::clearPhoto()
{
    if (Image1) {
        // The pending read is cancelled so it cannot refill the area after it is cleared.
        m_photo->cancel();
        Image1->clearPicture();
    }
}

void ProductPicker::installEnterKey(QWidget *control)
{
    // With auto-confirm, Enter also arms m_auto, so the next product shown emits confirmRequested.
    if (m_options.autoConfirm)
        EnterMovesFocus::install(control, [this] { m_auto = true; });
    else
        EnterMovesFocus::install(control);
}

void ProductPicker::ECodigoExit()
{
    // Recorded before the lookup. The catch clears it, so productForCode searches again after a
    // failure.
    m_lookedUp = ECodigo->text();
    QProdutos->database()->setFailureSaid(false);  // a database out of reach is said once for the lookup
    try {
        if (!ECodigo->text().isEmpty())
            DBLCProduto->setValue(ECodigo->text());  // runs DBLCProdutoChange when the selection changes
        // Called even when setValue already ran it through DBLCProdutoChange. Here it shows the
        // photo for the current selection, or clears it when the code matched nothing.
        if (m_options.photo != Photo::None && (!m_options.photoOnExitOnlyWithCode || !ECodigo->text().isEmpty()))
            buscarproduto();
    } catch (const DbError &e) {
        // Not looked up: a confirmation looks again.
        m_lookedUp.clear();
        // Only link failures are treated as unreachable; any other database error is reported as a
        // missing product.
        if (!e.isLinkFailure())
            MessageBoxes::information(this, QStringLiteral("Este produto não consta nos registros!"));
        else if (!MessageBoxes::unreachable(this, *QProdutos->database(), e))
            MessageBoxes::error(this, e.message());
    }
}

void ProductPicker::DBLCProdutoChange()
{
    // Only KeepUntilPicked clears here, because buscarproduto keeps its photo when nothing is
    // picked.
    if (DBLCProduto->isEmpty()) {
        // No product: the code field keeps what was typed, the photo goes.
        if (m_options.photo == Photo::KeepUntilPicked)
            clearPhoto();
        MessageBoxes::information(this, m_options.noProductMessage);
        return;
    }
    // Keeps the code field equal to the chosen barcode, so productForCode matches it.
    ECodigo->setText(DBLCProduto->value().toString());
    buscarproduto();
}

void ProductPicker::DBLCProdutoExit()
{
    if (m_options.barcodeOnListExit && !DBLCProduto->isEmpty())
        ECodigo->setText(DBLCProduto->value().toString());
}

void ProductPicker::buscarproduto()
{
    if (m_options.photo == Photo::None)
        return;
    if (m_options.photo == Photo::ClearFirst)
        clearPhoto();
    const std::optional<Product> picked = product();
    if (!picked)
        return;
    // show clears the area right away; the photo is read once the program is idle.
    m_photo->show(picked->codigo);
    if (m_options.autoConfirm && m_auto) {
        // The flag is cleared before emitting, so a product picked again without Enter does not
        // confirm again.
        m_auto = false;  // one confirmation per product
        emit confirmRequested();
    }
}
