#pragma once

#include "Currency.h"

#include <QString>
#include <QVariant>
#include <optional>

class Query;
class WriteBatch;

// The seller's share of what her kit sold. A kit's percentage goes from 0 to
// 100 with two decimals and is held in hundredths of a percent; the value of a
// settlement's commission is the sale's total times the percentage, rounded
// half up to the cent, worked out in whole numbers from the total's
// ten-thousandths: 1.15 at 50% is 0.58, where binary floating point gives 0.57.
// A settlement keeps the percentage and value it was made with.
class Commission
{
public:
    // The value, to the cent, of a commission of 'hundredths' on 'total'.
    static Currency of(Currency total, int hundredths);

    // A percentage as typed or read, in hundredths; nothing when it is not from
    // 0 to 100 or has more than two decimals.
    static std::optional<int> hundredths(double percent);

    // "10", "12,5", "7,25": the percentage as printed, without needless zeros.
    static QString percentText(int hundredths);

    // What a settlement booked.
    struct Booked
    {
        int hundredths = 0;
        Currency value;
    };

    // Each runs its statements on 'statement', a statement holder of the
    // caller's transaction, and throws DbError.
    // The kit's percentage; nothing when it has none.
    static std::optional<int> ofKit(Query &statement, const QVariant &kit);
    // The same as a column of a statement that reads more in the same request
    // (the kit its parameter :kit), and that column's value as ofKit gives it.
    static QString ofKitColumn();
    static std::optional<int> fromColumn(const QVariant &stored);
    // Gives the kit a percentage, or takes it away (nothing).
    static void setForKit(Query &statement, const QVariant &kit, std::optional<int> hundredths);
    // Books the commission of a settlement's sale at the kit's percentage, a
    // statement of the batch that writes the sale: both or neither. Returns
    // what it books.
    static Booked addTo(WriteBatch &batch, int sale, int hundredths, Currency total);
    // What the sale booked; nothing for a kit without a commission.
    static std::optional<Booked> ofSale(Query &statement, int sale);
};
