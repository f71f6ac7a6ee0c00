#pragma once

#include <QDialog>

class Database;
class DataGrid;
class DateBox;
class HeaderItems;
class LookupCombo;
class MemoryTable;
class NumericBox;
class ProductPicker;
class QLabel;
class QPushButton;
class Query;
class Transaction;

// The goods handed to a seller's kit on consignment. A supply is a header in
// ABASTECER and one item per product in ABASTECER_PRO with the pieces and the
// price of the day; it stays open until the kit is settled, and a kit has at
// most one open supply. Items are scanned piece by piece.
class TFUntAbastecer : public QDialog
{
    Q_OBJECT
public:
    TFUntAbastecer(Database *db, Transaction *tr, QWidget *parent = nullptr);

    void abrirdb();
    void ativacampos(bool ok);
    void buscarproduto();

    void DBLCKitChange();
    void BBNovoClick();
    void BBAlteraClick();
    void BBExcluiClick();
    void bbSalvaClick();
    void bbCancelaClick();
    void bbSairClick();
    void BBConfProClick();
    void BBExcluiProClick();

    int cod = 0;  // the supply being created or changed

    QLabel *PTitulo;
    LookupCombo *DBLCKit;
    DataGrid *DBGAba;
    DateBox *DBEData;
    ProductPicker *picker;
    NumericBox *CEQtde;
    QPushButton *BBConfPro;
    QPushButton *BBExcluiPro;
    DataGrid *GridItensKit;
    QPushButton *BBNovo;
    QPushButton *BBAltera;
    QPushButton *BBExclui;
    QPushButton *bbSalva;
    QPushButton *bbCancela;
    QPushButton *bbSair;

    Query *QKit;
    Query *QAba;
    Query *QProx;
    Query *QConsulta;
    MemoryTable *RMDAbaItens;

private:
    void reabreListas();
    bool temAbastecimento() const;
    bool baixado() const;

    Transaction *m_tr;
    HeaderItems *m_itens;
};
