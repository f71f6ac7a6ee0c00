#pragma once

#include "SettlementReceipt.h"

#include <QDialog>

class Database;
class DataGrid;
class HeaderItems;
class LookupCombo;
class MemoryTable;
class NumericBox;
class ProductPicker;
class QLabel;
class QPushButton;
class Query;
class Transaction;

// The settlement of a kit: the pieces that came back are counted against the
// kit's open supply and every other piece is booked as sold. "&Baixar" stamps
// the supply, stores the returns, writes the sale with its products and
// commits, all or nothing, then shows the receipt of the sale as stored.
class TFUntBaixar : public QDialog
{
    Q_OBJECT
public:
    TFUntBaixar(Database *db, Transaction *tr, QWidget *parent = nullptr);

    void abrirdb();
    void ativacampos(bool ok);
    void buscarproduto();

    void DBLCKitChange();
    void BBConfProClick();
    void bbSalvaClick();
    void bbSairClick();

    QLabel *PTitulo;
    LookupCombo *DBLCKit;
    DataGrid *DBGAba;
    ProductPicker *picker;
    NumericBox *CEQtde;
    QPushButton *BBConfPro;
    DataGrid *GridItensKit;
    QPushButton *bbSalva;
    QPushButton *bbSair;

    Query *QKit;
    Query *QAba;
    Query *QAltera;
    Query *QConsulta;
    MemoryTable *RMDAbaItens;
    SettlementReceipt recibo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reabreListas();
    // The writes and the commit; returns the sale's code. Throws
    // DbError::changedByOthers when the supply is not as the list shows it.
    int baixa();
    // The supply changed on another desktop: loaded again as it stands, the
    // returns counted kept where their products still are.
    void recarrega(const QVariant &supply);

    Transaction *m_tr;
    HeaderItems *m_itens;
    bool m_ativada = false;
};
