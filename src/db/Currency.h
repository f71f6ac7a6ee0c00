#pragma once

#include <QtGlobal>
#include <cmath>

// A money amount kept as a whole number of ten-thousandths, the way the
// settlement adds up what a kit sold: each amount added is rounded to four
// decimal places, so a thousand prices of 0.10 make exactly 100.0000 and no
// binary drift creeps into the stored total.
class Currency
{
public:
    static constexpr qint64 kScale = 10000;

    constexpr Currency() = default;
    static Currency fromDouble(double amount) { return Currency(round(amount)); }
    static constexpr Currency fromTicks(qint64 ticks) { return Currency(ticks); }

    constexpr qint64 ticks() const { return m_ticks; }
    double toDouble() const { return double(m_ticks) / kScale; }

    // Adds quantity × price, rounded to four places (half away from zero).
    Currency &add(qint64 quantity, double price)
    {
        m_ticks += round(double(quantity) * price);
        return *this;
    }
    Currency &operator+=(Currency other)
    {
        m_ticks += other.m_ticks;
        return *this;
    }
    Currency &operator-=(Currency other)
    {
        m_ticks -= other.m_ticks;
        return *this;
    }
    friend constexpr bool operator==(Currency a, Currency b) { return a.m_ticks == b.m_ticks; }

private:
    constexpr explicit Currency(qint64 ticks) : m_ticks(ticks) {}

    // 0.1 × 10000 is 1000.0000000000001 in binary: the product is first rounded
    // well below the last place kept, so such noise never tips a rounding.
    static qint64 round(double amount)
    {
        const double scaled = amount * double(kScale);
        return std::llround(std::round(scaled * 1e6) / 1e6);
    }

    qint64 m_ticks = 0;
};
