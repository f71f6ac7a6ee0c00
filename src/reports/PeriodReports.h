#pragma once

#include "Query.h"
#include "Report.h"

#include <QDate>

class Database;
class Transaction;

// The five reports of the "&Movimentações" window: supplies still open,
// supplies settled, purchases, sales and stock. Each has its query, with the
// values worked out on the client as each row is fetched, and its layout. The
// period queries take the start and end dates (:data, :dataf), both inclusive;
// the stock query ignores the period. The queries are read-only.
class PeriodReports
{
public:
    // In the order the window offers them.
    enum class Kind { Abertos, Baixados, Compras, Saidas, Estoque };

    PeriodReports(Database *db, Transaction *tr);

    // The period queries and the suppliers, each opened when closed; without a
    // period the period queries hold no rows.
    void openQueries();

    // Closes the report's query, sets the period and opens it: the report is
    // ready to be laid out. The stock report is told how many products it
    // lists, so that its preview shows page 1 before every product's stock is
    // read. Throws DbError when the query fails.
    Report &open(Kind kind, const QDate &from, const QDate &to);
    // open() and the whole layout. Throws DbError when the query or its rows fail.
    PageSet build(Kind kind, const QDate &from, const QDate &to);
    static QString title(Kind kind);

    Query QAba;       // supplies still open, supplied in the period
    Query QBaixado;   // supplies settled in the period
    Query QCompra;    // purchases of the period with their items
    Query QSaida;     // sales of the period with their items
    Query QEstoque;   // every product with its stock and its value
    Query QFor;       // suppliers, for the supplier's name of QCompra

    Report ppRLAba;
    Report ppRLAbaBaixado;
    Report ppRLCompra;
    Report ppRLSaida;
    Report ppRLEstoque;

private:
    void setUpQueries();
    void layOutAba();
    void layOutBaixado();
    void layOutCompra();
    void layOutSaida();
    void layOutEstoque();
    // The heading every period report carries on each page; the company-name
    // variable's print handler sets both variables.
    void addHeading(Report &report, ReportBand &band, const QString &companyVariable, const QString &titleVariable,
                    const QString &titleText);
    Query &query(Kind kind);
    Report &report(Kind kind);
};
