#pragma once

#include "Query.h"
#include "Report.h"

class Database;
class Transaction;
class QWidget;

// The three lists of the "&Relatórios" menu: kits, suppliers and products. Each
// replaces the statement of QRelatorio, opens it and shows its report in the
// preview; QRelatorio stays open on the last list until the next one, a commit
// or a reconnection closes it.
class MasterDataLists
{
public:
    MasterDataLists(Database *db, Transaction *tr);

    // "&Maletas", "&Fornecedores", "&Produtos". A failing query is shown as an
    // error message and no preview opens.
    void printKits(QWidget *parent);
    void printSuppliers(QWidget *parent);
    void printProducts(QWidget *parent);

    Query QRelatorio;
    Report ppRLFor;
    Report ppRLKit;
    Report ppRLPro;

private:
    void printList(QWidget *parent, const QString &table, const QString &sql, Report &report, const QString &title);
    void ppVEmpForPrint();
    void VempKitPrint();
    void VEmpProPrint();
};
