#pragma once

#include <QDialog>

class Database;
class DataBoundEdit;
class DataGrid;
class DateBox;
class HeaderItems;
class LookupCombo;
class MemoryTable;
class NumericBox;
class ProductPicker;
class QGroupBox;
class QLabel;
class QPushButton;
class Query;
class Transaction;

// Purchases from the suppliers: goods come into stock. A purchase is a header
// in COMPRAS and one item per product in COMPRAS_PRO; the items are entered in
// an in-memory list and written with the header when it is saved.
class TFUntCompra : public QDialog
{
    Q_OBJECT
public:
    TFUntCompra(Database *db, Transaction *tr, QWidget *parent = nullptr);

    void abrirdb();
    void ativacampos(bool ok);
    void buscarproduto();

    void BBNovoClick();
    void BBAlteraClick();
    void BBExcluiClick();
    void bbSalvaClick();
    void bbCancelaClick();
    void bbSairClick();
    void BBConfProClick();
    void BBExcluiProClick();

    QLabel *PTitulo;
    LookupCombo *DBLCFor;
    DateBox *DBData;
    DataBoundEdit *DBETotal;
    ProductPicker *picker;
    NumericBox *CEQtde;
    QPushButton *BBConfPro;
    QPushButton *BBExcluiPro;
    DataGrid *GridItensCom;
    QGroupBox *GBUltimasCompras;
    DataGrid *GridCom;
    QPushButton *BBNovo;
    QPushButton *BBAltera;
    QPushButton *BBExclui;
    QPushButton *bbSalva;
    QPushButton *bbCancela;
    QPushButton *bbSair;

    Query *QFornecedor;
    Query *QCompra;
    Query *QProx;
    Query *QConsulta;
    MemoryTable *RMDComItens;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reabreListas();
    void somaValor(double total);
    bool temCompra() const;

    Transaction *m_tr;
    HeaderItems *m_itens;
    bool m_ativada = false;
};
