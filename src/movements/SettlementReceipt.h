#pragma once

#include "Commission.h"
#include "Query.h"
#include "Report.h"

// The receipt of a kit's settlement (ppRLSaida): the sale with its code, date,
// value and kit, then one line per product sold with the pieces, the unit price
// and the line's total, and the grand total; for a kit with a commission, the
// seller's commission and the net value under it. Read from the committed sale.
class SettlementReceipt
{
public:
    SettlementReceipt(Database *db, Transaction *tr);

    // Opens the sale: the receipt is ready to be laid out. Throws DbError.
    Report &open(int sale);
    // The same, with the commission the sale is known to have booked.
    Report &open(int sale, const std::optional<Commission::Booked> &commission);

    // The name the preview, the printer job and the PDF offered take.
    static QString title(int sale);

    Query QSaida;
    Report ppRLSaida;

private:
    std::optional<Commission::Booked> m_commission;  // of the sale opened
};
