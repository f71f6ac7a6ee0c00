#pragma once

#include "TFCadPadrao.h"

class DataBoundEdit;
class DataGrid;

// Sellers' consignment kits (KIT), with the seller's commission (KIT_COMISSAO),
// written in the transaction that saves the kit.
class TFCadVendedor : public TFCadPadrao
{
    Q_OBJECT
public:
    TFCadVendedor(Database *db, Transaction *tr, QWidget *parent = nullptr);

    void campos(bool ok) override;

protected:
    bool podeGravar() override;
    void gravaExtras() override;

private:
    DataBoundEdit *DBECodigo;
    DataBoundEdit *DBENome;
    DataBoundEdit *DBEVendedor;
    DataBoundEdit *DBETelefone;
    DataBoundEdit *DBEComissao;
    DataGrid *DBGCad;
};
