#pragma once

#include "TFCadPadrao.h"

#include <memory>

class DataBoundEdit;
class DataGrid;
class DeferredPhoto;
class FrameSource;
class PictureBox;
class PictureChooser;
class ProductSearch;
class UpperCaseLineEdit;

// Products (PRODUTOS): the registration window with a live search over the
// list, a photo from the camera or from a picture file, and no barcode held
// by two products.
class TFCadProdutos : public TFCadPadrao
{
    Q_OBJECT
public:
    TFCadProdutos(Database *db, Transaction *tr, QWidget *parent = nullptr);
    ~TFCadProdutos() override;

    void campos(bool ok) override;

    // Where pictures come from; the window owns what it is given.
    void setFrameSource(std::unique_ptr<FrameSource> source);
    void setPictureChooser(std::unique_ptr<PictureChooser> chooser);

protected:
    // The list is the search with the text of ELoc.
    void preparaLista() override;
    bool podeGravar() override;
    void gravaExtras() override;
    void bbCancelaClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void QCadAfterScroll();
    void DBECodForExit();
    void BtnCapturaFotoClick();
    void btnEscolherFotoClick();
    bool codigoDeBarrasRepetido();

    DataBoundEdit *DBECod;
    DataBoundEdit *DBEDesc;
    DataBoundEdit *DBECodFor;
    DataBoundEdit *DBECusto;
    DataBoundEdit *DBEVlrVenda;
    PictureBox *Image1;
    QPushButton *BtnCapturaFoto;
    QPushButton *btnEscolherFoto;
    DataGrid *DBGLoc = nullptr;
    UpperCaseLineEdit *ELoc = nullptr;
    Query *QConsulta;
    Query *QInsereImg;
    ProductSearch *m_search;
    DeferredPhoto *m_photo;
    std::unique_ptr<FrameSource> m_frames;
    std::unique_ptr<PictureChooser> m_chooser;
};
