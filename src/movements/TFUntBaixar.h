#pragma once

#include "SaveMark.h"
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
// commits, all or nothing, then shows the receipt of the sale as stored. A kit
// whose seller earns a commission gets it booked with the sale.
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
    QPushButton *BBExtrato;
    QPushButton *BBCopiar;
    QPushButton *bbSair;

    Query *QKit;
    Query *QAba;
    Query *QConsulta;
    MemoryTable *RMDAbaItens;
    SettlementReceipt recibo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reabreListas();
    // The writes and the commit; the outcome names the sale. Throws
    // DbError::changedByOthers when the supply is not as the list shows it.
    SaveMark::Outcome baixa();
    // A save whose commit lost its answer, found out and told; true when that
    // ends the click: not known yet, another save (told, its receipt shown
    // when it was a settlement), or this very settlement, stored (concluded).
    bool confereAnterior(const QVariant &supply);
    void concluida(const SaveMark::Outcome &outcome);
    void mostraRecibo(int sale);
    // The supply changed on another desktop: loaded again as it stands, the
    // returns counted kept where their products still are.
    void recarrega(const QVariant &supply);

    Transaction *m_tr;
    HeaderItems *m_itens;
    SaveMark m_mark;
    struct Booked
    {
        int sale;
        std::optional<Commission::Booked> commission;
    };
    std::optional<Booked> m_booked;  // by the last settlement written
    QString m_lostToken;    // a settlement whose commit lost its answer
    QVariant m_lostSupply;  // and the supply it settled
    bool m_ativada = false;
};
