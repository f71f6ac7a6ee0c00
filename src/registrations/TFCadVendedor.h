#pragma once

#include "TFCadPadrao.h"

class DataBoundEdit;
class DataGrid;

// Sellers' consignment kits (KIT).
class TFCadVendedor : public TFCadPadrao
{
    Q_OBJECT
public:
    TFCadVendedor(Database *db, Transaction *tr, QWidget *parent = nullptr);

    void campos(bool ok) override;

private:
    DataBoundEdit *DBECodigo;
    DataBoundEdit *DBENome;
    DataBoundEdit *DBEVendedor;
    DataBoundEdit *DBETelefone;
    DataGrid *DBGCad;
};
