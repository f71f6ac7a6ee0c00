#pragma once

#include "LookupCombo.h"

#include <QSize>
#include <QWidget>
#include <optional>

class Database;
class Transaction;
class Query;
class DataSet;
class DeferredPhoto;
class PictureBox;
class UpperCaseLineEdit;

// Picks the product of the next item of a list: a code field (ECodigo) where
// the barcode is typed or scanned, a drop-down list of products by description
// (DBLCProduto) whose value is the barcode, and, in the windows that show it,
// the product's photo (Image1). The options hold what differs from window to
// window; the presets are the purchase, supply, settlement and label windows.
class ProductPicker : public QWidget
{
    Q_OBJECT
public:
    enum class Photo {
        None,            // no photo area
        ClearFirst,      // the area is cleared before anything is looked at
        KeepUntilPicked  // a failed look keeps the previous photo; no product clears it before the message
    };
    struct Options
    {
        bool orderByDescription = false;
        Photo photo = Photo::ClearFirst;
        QSize photoSize{189, 127};
        bool photoOnExitOnlyWithCode = false;  // leaving an empty code field shows no photo
        bool autoConfirm = false;              // Enter sets "auto": the next photo shown confirms the item
        bool barcodeOnListExit = false;        // leaving the list copies the barcode into the code field
        QString noProductMessage = QStringLiteral("Nenhum produto selecionado!");

        static Options purchases();
        static Options supply();
        static Options settlement();
        static Options labels();
    };

    struct Product
    {
        int codigo = 0;
        QString descricao;
        QString codigoFor;
        std::optional<double> custo;
        std::optional<double> valorVenda;
    };

    ProductPicker(Database *db, Transaction *tr, const Options &options, QWidget *parent = nullptr);

    // Makes the product list current: it is read anew when the user next drops
    // it down or keys in it. The code field's look-ups never need it read.
    void abrirProdutos();

    // The picked product: none while the list box has no selection, whatever
    // the code field holds.
    std::optional<Product> product() const;

    // The product for what the code field holds, looked up now when the field
    // has not been left since the code was typed (a confirmation by keyboard).
    // None, after the picker's message, when no product has that barcode.
    std::optional<Product> productForCode();

    // Empties the code field and the selection without running a handler.
    void clear();
    void clearPhoto();

    bool isAuto() const { return m_auto; }
    void setAuto(bool on) { m_auto = on; }
    // Enter in the control moves on (and sets "auto" where the window confirms by it).
    void installEnterKey(QWidget *control);

    // The photo with its caption, for the window to place; null without photo.
    QWidget *photoArea() const { return m_photoArea; }

    UpperCaseLineEdit *ECodigo;
    LookupCombo *DBLCProduto;
    PictureBox *Image1 = nullptr;
    Query *QProdutos;
    Query *QConsulta;

    void ECodigoExit();
    void DBLCProdutoChange();
    void DBLCProdutoExit();
    void buscarproduto();

signals:
    // "auto" was set and the picked product's photo is shown: confirm the item.
    void confirmRequested();

private:
    // The product the list would select first for a barcode, by the database's
    // index rather than by walking the list.
    std::optional<LookupCombo::Found> procura(const QString &barcode);
    static Product readProduct(const DataSet &row);

    Options m_options;
    Query *m_busca;
    std::optional<Product> m_found;  // the last product procura() found
    QString m_lookedUp;              // the code field's text when it was last left
    bool m_auto = false;
    QWidget *m_photoArea = nullptr;
    DeferredPhoto *m_photo = nullptr;
};
