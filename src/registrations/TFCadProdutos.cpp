/*
 * Product registration window built on the standard one. The list follows the text typed in ELoc:
 * each key released reopens QCad, abrearquivo calls preparaLista, and ProductSearch sets the
 * statement for that text. Each scroll of QCad passes the current code to DeferredPhoto, which
 * fills Image1 through QConsulta; the barcode check reuses QConsulta, closing it before and after.
 * A photo taken from the frame source or read from a chosen file replaces the shown one, and
 * gravaExtras writes it in the save's transaction. ProductSearch prepares its statements only once
 * the grid has first been painted.
 */
#include "TFCadProdutos.h"

#include "CameraFrameSource.h"
#include "DataBoundEdit.h"
#include "DataGrid.h"
#include "DbError.h"
#include "DeferredPhoto.h"
#include "EnterMovesFocus.h"
#include "FieldExit.h"
#include "FileDialogPictureChooser.h"
#include "MessageBoxes.h"
#include "PictureBox.h"
#include "PictureFile.h"
#include "ProductSearch.h"
#include "Query.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Default sources: a camera and a file dialog. setFrameSource and setPictureChooser can replace
// them.
TFCadProdutos::TFCadProdutos(Database *db, Transaction *tr, QWidget *parent)
    : TFCadPadrao(db, tr, parent),
      m_frames(std::make_unique<CameraFrameSource>()),
      m_chooser(std::make_unique<FileDialogPictureChooser>())
{
    setObjectName(QStringLiteral("TFCadProdutos"));
    setWindowTitle(QStringLiteral("Cadastro de Produtos"));
    setTitulo(QStringLiteral("Cadastro de Produtos"));
    setFixedSize(970, 447);

    QConsulta = new Query(db, tr, this);
    QConsulta->setObjectName(QStringLiteral("QConsulta"));
    QInsereImg = new Query(db, tr, this);
    QInsereImg->setObjectName(QStringLiteral("QInsereImg"));
    // Shares the window's database and transaction with the window's own queries.
    m_search = new ProductSearch(db, tr, this);

    // PRO_FOTO is part of QCad's columns without a label; it is hidden from the grid below and
    // shown in Image1 instead.
    colunas(QStringLiteral("PRODUTOS"), {{QStringLiteral("PRO_CODIGO"), QStringLiteral("Código")},
                                         {QStringLiteral("PRO_DESCRICAO"), QStringLiteral("Descrição")},
                                         {QStringLiteral("PRO_CODIGOFOR"), QStringLiteral("Código Fornecedor")},
                                         {QStringLiteral("PRO_CUSTO"), QStringLiteral("Custo")},
                                         {QStringLiteral("PRO_VALORVENDA"), QStringLiteral("Valor Venda")},
                                         {QStringLiteral("PRO_FOTO"), QString()}});
    QProx->setSql(QStringLiteral("select coalesce(max(pro_codigo),0)+1 as maior from PRODUTOS"));
    QCad->fieldSettings(QStringLiteral("PRO_CUSTO")).displayFormat = QStringLiteral(",0.00");
    QCad->fieldSettings(QStringLiteral("PRO_VALORVENDA")).displayFormat = QStringLiteral(",0.00");
    QCad->fieldSettings(QStringLiteral("PRO_FOTO")).visible = false;

    QWidget *area = corpo();
    DBECod = campo(QStringLiteral("DBECod"), QStringLiteral("PRO_CODIGO"), 70);
    DBEDesc = campo(QStringLiteral("DBEDesc"), QStringLiteral("PRO_DESCRICAO"), 440);
    DBECodFor = campo(QStringLiteral("DBECodFor"), QStringLiteral("PRO_CODIGOFOR"), 130);
    DBECusto = campo(QStringLiteral("DBECusto"), QStringLiteral("PRO_CUSTO"), 100);
    DBEVlrVenda = campo(QStringLiteral("DBEVlrVenda"), QStringLiteral("PRO_VALORVENDA"), 100);
    DBECodFor->setPrintableAsciiOnly(true);  // what the barcode carries
    // When focus leaves the barcode edit, DBECodForExit checks it against the other products.
    FieldExit::install(DBECodFor, [this] { DBECodForExit(); });

    ELoc = new UpperCaseLineEdit(area);
    ELoc->setObjectName(QStringLiteral("ELoc"));
    ELoc->setFixedWidth(300);
    // The search text plus the "%" it gets must fit the description's 100
    // characters, or the database refuses the statement and the list stays empty.
    ELoc->setCharacterLimit(99);
    // Lets eventFilter see ELoc's key releases.
    ELoc->installEventFilter(this);
    EnterMovesFocus::install(ELoc);

    DBGLoc = new DataGrid(area);
    DBGLoc->setObjectName(QStringLiteral("DBGLoc"));
    QFont titleFont(QStringLiteral("Arial"), 8);
    DBGLoc->setTitleFont(titleFont);
    // About 40 average characters plus 8 pixels: with a 6-pixel average that is 248 pixels.
    const int descWidth = DBGLoc->fontMetrics().averageCharWidth() * 40 + 8;
    QCad->fieldSettings(QStringLiteral("PRO_DESCRICAO")).displayWidth = descWidth;
    DBGLoc->setDataSet(QCad);

    Image1 = new PictureBox(area);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(324, 166);
    Image1->setFrameStyle(QFrame::Box);
    BtnCapturaFoto = new QPushButton(QStringLiteral("&Capturar foto"), area);
    BtnCapturaFoto->setObjectName(QStringLiteral("BtnCapturaFoto"));
    btnEscolherFoto = new QPushButton(QStringLiteral("&Escolher foto"), area);
    btnEscolherFoto->setObjectName(QStringLiteral("btnEscolherFoto"));
    connect(BtnCapturaFoto, &QPushButton::clicked, this, &TFCadProdutos::BtnCapturaFotoClick);
    connect(btnEscolherFoto, &QPushButton::clicked, this, &TFCadProdutos::btnEscolherFotoClick);
    // Loads the photo of the row whose code it is given, through QConsulta, into Image1.
    m_photo = new DeferredPhoto(QConsulta, Image1, this);

    auto *fields = new QGridLayout;
    fields->addWidget(comRotulo(QStringLiteral("Código"), DBECod), 0, 0, Qt::AlignLeft);
    fields->addWidget(comRotulo(QStringLiteral("Descrição"), DBEDesc), 0, 1, 1, 3, Qt::AlignLeft);
    fields->addWidget(comRotulo(QStringLiteral("Código de Barra"), DBECodFor), 1, 0, 1, 2, Qt::AlignLeft);
    fields->addWidget(comRotulo(QStringLiteral("Custo"), DBECusto), 1, 2, Qt::AlignLeft);
    fields->addWidget(comRotulo(QStringLiteral("Valor Venda"), DBEVlrVenda), 1, 3, Qt::AlignLeft);
    fields->setColumnStretch(4, 1);

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(comRotulo(QStringLiteral("Localiza Produto"), ELoc), 0, Qt::AlignLeft);
    left->addWidget(DBGLoc, 1);

    auto *photoButtons = new QHBoxLayout;
    photoButtons->addWidget(BtnCapturaFoto);
    photoButtons->addWidget(btnEscolherFoto);
    auto *right = new QVBoxLayout;
    right->addWidget(comRotulo(QStringLiteral("Foto do produto"), Image1));
    right->addLayout(photoButtons);
    right->addStretch();

    auto *main = new QHBoxLayout(area);
    main->setContentsMargins(10, 4, 10, 6);
    main->addLayout(left, 1);
    main->addLayout(right);

    ordemTab({DBECod, DBEDesc, DBECodFor, DBECusto, DBEVlrVenda, ELoc, DBGLoc, BtnCapturaFoto, btnEscolherFoto});
    // Key PRO_CODIGO, required column PRO_DESCRICAO. Novo focuses the description because the code
    // is already filled; Altera and a refused save focus the code.
    setCadastro({QStringLiteral("PRO_CODIGO"), QStringLiteral("PRO_DESCRICAO"),
                 QStringLiteral("Confirma Exclusão do Produto?"), DBEDesc, DBECod, DBECod});

    connect(QCad, &DataSet::afterScroll, this, &TFCadProdutos::QCadAfterScroll);
    // The first open runs with ELoc empty, so ProductSearch prepares the list for an empty text.
    abrearquivo();
    DBGLoc->viewport()->installEventFilter(this);  // its first painting starts the search's preparing
}

TFCadProdutos::~TFCadProdutos() = default;

// With a null source, Capturar foto does nothing.
void TFCadProdutos::setFrameSource(std::unique_ptr<FrameSource> source) { m_frames = std::move(source); }

// With a null chooser, Escolher foto does nothing.
void TFCadProdutos::setPictureChooser(std::unique_ptr<PictureChooser> chooser) { m_chooser = std::move(chooser); }

// The code is editable here, and the photo buttons work only during entry. The search box and grid
// are off during entry, so no key released there can reopen the list under an unsaved row.
void TFCadProdutos::campos(bool ok)
{
    for (QWidget *w : {static_cast<QWidget *>(DBECod), static_cast<QWidget *>(DBEDesc), static_cast<QWidget *>(DBECodFor),
                       static_cast<QWidget *>(DBECusto), static_cast<QWidget *>(DBEVlrVenda),
                       static_cast<QWidget *>(BtnCapturaFoto), static_cast<QWidget *>(btnEscolherFoto)})
        w->setEnabled(ok);
    DBGLoc->setEnabled(!ok);
    ELoc->setEnabled(!ok);
}

// Called by abrearquivo between close and open. A DbError from the search's look-up is caught
// there.
void TFCadProdutos::preparaLista() { m_search->prepare(*QCad, ELoc->text()); }

void TFCadProdutos::QCadAfterScroll()
{
    // With no current row an empty value is passed, so no product's photo is asked for.
    const QVariant code = QCad->currentRow() >= 0 ? QCad->value(QStringLiteral("PRO_CODIGO")) : QVariant();
    m_photo->show(code);
}

// Another product holding the barcode of the row being entered. The row being
// changed is known by the code it was read with: a renumbered product does not
// clash with itself.
bool TFCadProdutos::codigoDeBarrasRepetido()
{
    if (!QCad->isEditing())
        return false;
    // An empty barcode is never checked, so any number of products may lack one.
    const QString barcode = QCad->value(QStringLiteral("PRO_CODIGOFOR")).toString();
    if (barcode.isEmpty())
        return false;
    const QVariant own = QCad->state() == DataSet::State::Edit ? QCad->oldValue(QStringLiteral("PRO_CODIGO"))
                                                               : QCad->value(QStringLiteral("PRO_CODIGO"));
    // The product's own code is excluded: changing product 10 to code 12 still queries with COD
    // 10. A failed query counts as no clash, so the save goes on.
    try {
        QConsulta->close();
        QConsulta->setSql(QStringLiteral("SELECT * FROM PRODUTOS WHERE PRO_CODIGO <> :COD and PRO_CODIGOFOR = :PRO_CODIGOFOR"));
        QConsulta->setParam(QStringLiteral("COD"), own.toInt());
        QConsulta->setParam(QStringLiteral("PRO_CODIGOFOR"), barcode);
        QConsulta->open();
        const bool found = QConsulta->currentRow() >= 0;
        QConsulta->close();
        return found;
    } catch (const DbError &) {
        return false;
    }
}

void TFCadProdutos::DBECodForExit()
{
    // Abandoning the entry is not held up by its barcode.
    const QWidget *to = QApplication::focusWidget();
    if (to == bbCancela || to == bbSair)
        return;
    // On a clash the message is shown and focus returns to the barcode, though the value stays as
    // typed.
    if (codigoDeBarrasRepetido()) {
        MessageBoxes::information(this, QStringLiteral("Este código de barras já foi atribuído a outro produto!"));
        DBECodFor->setFocus();
    }
}

bool TFCadProdutos::podeGravar()
{
    // The base check runs first, so a missing description is reported without querying the
    // barcode.
    if (!TFCadPadrao::podeGravar())
        return false;
    // Two products with one barcode would leave the picker choosing the wrong one.
    if (codigoDeBarrasRepetido()) {
        recusa(QStringLiteral("Este código de barras já foi atribuído a outro produto!"), DBECodFor);
        return false;
    }
    return true;
}

void TFCadProdutos::gravaExtras()
{
    // An empty picture writes nothing, so a save without a picture never clears the stored photo.
    const QByteArray photo = Image1->toBytes();
    if (photo.isEmpty())
        return;
    QInsereImg->setSql(QStringList{QStringLiteral("update produtos set pro_foto=:pro_foto"),
                                   QStringLiteral("where pro_codigo=:pro_codigo")});
    QInsereImg->setParam(QStringLiteral("pro_foto"), photo);
    // Runs after the post and before the commit, so the key is the one just posted. A failure
    // throws to bbSalvaClick, which rolls the whole save back.
    QInsereImg->setParam(QStringLiteral("pro_codigo"), QCad->value(QStringLiteral("PRO_CODIGO")).toInt());
    QInsereImg->exec();
}

void TFCadProdutos::bbCancelaClick()
{
    // The base cancel runs first, so the photo reload below sees the stored row.
    TFCadPadrao::bbCancelaClick();
    // A picture taken or chosen for the abandoned entry goes with it.
    QCadAfterScroll();
}

void TFCadProdutos::BtnCapturaFotoClick()
{
    // A null frame, from a null source or a failed capture, leaves the shown photo as it is.
    const QImage frame = m_frames ? m_frames->captureFrame() : QImage();
    if (!frame.isNull()) {
        // DeferredPhoto is cancelled before the captured frame is set, here as for a chosen file.
        m_photo->cancel();
        Image1->setBitmap(frame);
    }
}

void TFCadProdutos::btnEscolherFotoClick()
{
    // An empty name, as from a cancelled dialog, changes nothing.
    const QString file = m_chooser ? m_chooser->choosePicture(this) : QString();
    if (file.isEmpty())
        return;
    const PictureFile picture = PictureFile::read(file);
    if (!picture.error.isEmpty()) {
        MessageBoxes::error(this, picture.error);  // the photo shown stays
        return;
    }
    m_photo->cancel();
    Image1->setPictureFile(picture.image, picture.bytes, picture.format);
}

bool TFCadProdutos::eventFilter(QObject *watched, QEvent *event)
{
    // Every release reopens the list, even of a key that left the text unchanged.
    if (watched == ELoc && event->type() == QEvent::KeyRelease)
        abrearquivo();  // ELocKeyUp: every key released searches again
    if (event->type() == QEvent::Paint && watched == DBGLoc->viewport()) {
        // Once the list is on screen, the program's idle moments prepare the search.
        DBGLoc->viewport()->removeEventFilter(this);
        m_search->prepareAhead();
    }
    // The base filter filters nothing, so every event still reaches its widget.
    return TFCadPadrao::eventFilter(watched, event);
}
