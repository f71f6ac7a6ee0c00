/*
 * Feeds (quantity, unit price) pairs to Currency::add and checks the total in ticks,
 * ten-thousandths of a unit, and as a double.
 */
#include "Currency.h"

#include <QtTest>

using Sold = QList<QPair<int, double>>;  // quantity sold, unit price

// Settlement totals: fixed point with four decimals, each addition rounded.
class TestCurrency : public QObject
{
    Q_OBJECT

private slots:
    void sums_data();
    void sums();
};

void TestCurrency::sums_data()
{
    QTest::addColumn<Sold>("items");
    QTest::addColumn<qint64>("ticks");
    QTest::newRow("nothing sold") << Sold{} << qint64(0);
    QTest::newRow("3 of 10.00") << Sold{{3, 10.0}} << qint64(300000);
    Sold tenths;
    for (int i = 0; i < 1000; ++i)
        tenths.append({1, 0.1});
    QTest::newRow("1000 × 0.10, one by one") << tenths << qint64(1000000);
    QTest::newRow("1000 pieces of 0.10 at once") << Sold{{1000, 0.1}} << qint64(1000000);
    // 1.23456 is 12345.6 ticks, rounded to 12346; below, 1.23454 is 12345.4, rounded to 12345.
    QTest::newRow("price with five decimals rounds up") << Sold{{1, 1.23456}} << qint64(12346);
    QTest::newRow("price with five decimals rounds down") << Sold{{1, 1.23454}} << qint64(12345);
    // Each 0.00004 is 0.4 of a tick and rounds to 0, so the total stays 0 though the exact sum,
    // 0.8 of a tick, would round to 1.
    QTest::newRow("each addition rounded, not the sum") << Sold{{1, 0.00004}, {1, 0.00004}} << qint64(0);
    // Each third is 3333.33 ticks, kept as 3333, so three give 9999, not 10000.
    QTest::newRow("a third, three times") << Sold{{1, 1.0 / 3}, {1, 1.0 / 3}, {1, 1.0 / 3}} << qint64(9999);
    QTest::newRow("half of the last place away from zero") << Sold{{1, 0.00005}} << qint64(1);
    // 99999 × 12345.67 = 1234554654.33, which at 10000 ticks per unit needs a 64-bit count.
    QTest::newRow("large") << Sold{{99999, 12345.67}} << qint64(12345546543300);
    QTest::newRow("nothing sold of a piece") << Sold{{0, 19.9}} << qint64(0);
}

void TestCurrency::sums()
{
    QFETCH(Sold, items);
    QFETCH(qint64, ticks);
    Currency total;
    for (const auto &item : items)
        total.add(item.first, item.second);
    QCOMPARE(total.ticks(), ticks);
    // The double form is the tick count divided by 10000.
    QCOMPARE(total.toDouble(), double(ticks) / 10000);
}

QTEST_APPLESS_MAIN(TestCurrency)
#include "tst_currency.moc"
