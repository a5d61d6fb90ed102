/*
 * Builds a client's balance row and derives its sort key once, in the constructor. The other ways
 * in and out rest on that: unavailable calls the same constructor with zeros and then sets a flag,
 * and balance only picks the stored amount for a currency.
 */
#include "models/client_balance_entry.h"

#include <cmath>

ClientBalanceEntry::ClientBalanceEntry(QString id, QString fullName,
                                       std::optional<QString> fatherName,
                                       std::optional<QString> phoneNumber, double rial,
                                       double chequeToman, double afghani, double kaldar,
                                       double dollar, double euro, double lira)
    : m_id(std::move(id)), m_fullName(std::move(fullName)), m_fatherName(std::move(fatherName)),
      m_phoneNumber(std::move(phoneNumber)), m_rial(rial), m_chequeToman(chequeToman),
      m_afghani(afghani), m_kaldar(kaldar), m_dollar(dollar), m_euro(euro), m_lira(lira),
      m_sortMagnitude(0)
{
    // Kaldar comes before Dollar here, unlike the order of Currency.
    for (double value : {rial, chequeToman, afghani, kaldar, dollar, euro, lira}) {
        // NaN also differs from 0, so it would end the search anyway; this branch stores it
        // untouched.
        if (std::isnan(value)) {
            m_sortMagnitude = value;
            break;
        }
        if (value != 0) {
            // The first non-zero amount wins, not the largest: with kaldar -40, dollar 500 and the
            // rest 0, the magnitude is 40.
            m_sortMagnitude = std::abs(value);
            break;
        }
    }
}

ClientBalanceEntry ClientBalanceEntry::unavailable(QString id, QString fullName,
                                                   std::optional<QString> fatherName,
                                                   std::optional<QString> phoneNumber)
{
    ClientBalanceEntry entry(std::move(id), std::move(fullName), std::move(fatherName),
                             std::move(phoneNumber), 0, 0, 0, 0, 0, 0, 0);
    // The flag is all that separates this row from a settled client's, whose balances are 0 as
    // well.
    entry.m_unavailable = true;
    return entry;
}

double ClientBalanceEntry::balance(Currency currency) const
{
    // There is no default case, so compilers can warn when a new currency is left out.
    switch (currency) {
    case Currency::Rial:
        return m_rial;
    case Currency::ChequeToman:
        return m_chequeToman;
    case Currency::Afghani:
        return m_afghani;
    case Currency::Dollar:
        return m_dollar;
    case Currency::Kaldar:
        return m_kaldar;
    case Currency::Euro:
        return m_euro;
    case Currency::Lira:
        return m_lira;
    }
    return 0;
}
