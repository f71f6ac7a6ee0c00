/*
 * Supplier registration window: the standard window with its own bound edits and grid, the
 * controls it enables per state and a new row's defaults.
 */
#pragma once

#include "TFCadPadrao.h"

class DataBoundEdit;
class DataGrid;

// Suppliers (FORNECEDOR).
class TFCadFornecedores : public TFCadPadrao
{
    Q_OBJECT
public:
    TFCadFornecedores(Database *db, Transaction *tr, QWidget *parent = nullptr);

    void campos(bool ok) override;

protected:
    void preencheNovo() override;

private:
    DataBoundEdit *DBECodigo;
    DataBoundEdit *DBENome;
    DataBoundEdit *DBEFone;
    DataBoundEdit *DBEContato;
    DataBoundEdit *DBEUF;
    DataBoundEdit *DBEBairro;
    DataBoundEdit *DBECidade;
    DataGrid *DBGCad;
};
