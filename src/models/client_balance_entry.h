// One client's at-a-glance row: the net balance in each of the seven currencies, seen from
// the client's side (positive: the office owes the client). Immutable once built; the sort
// magnitude is derived from the balances at construction so it can never disagree with them.
#pragma once

#include "models/currency.h"

#include <QString>

#include <optional>

class ClientBalanceEntry
{
public:
    ClientBalanceEntry(QString id, QString fullName, std::optional<QString> fatherName,
                       std::optional<QString> phoneNumber, double rial, double chequeToman,
                       double afghani, double kaldar, double dollar, double euro, double lira);

    const QString &id() const { return m_id; }
    const QString &fullName() const { return m_fullName; }
    const std::optional<QString> &fatherName() const { return m_fatherName; }
    const std::optional<QString> &phoneNumber() const { return m_phoneNumber; }
    double rial() const { return m_rial; }
    double chequeToman() const { return m_chequeToman; }
    double afghani() const { return m_afghani; }
    double kaldar() const { return m_kaldar; }
    double dollar() const { return m_dollar; }
    double euro() const { return m_euro; }
    double lira() const { return m_lira; }
    // The size of the first non-zero balance in the order Rial, ChequeToman, Afghani, Kaldar,
    // Dollar, Euro, Lira (0 when all are 0); a balance that is not a number is taken as it is.
    double sortMagnitude() const { return m_sortMagnitude; }

    // The net balance in one currency.
    double balance(Currency currency) const;

    // A client whose transactions could not be read: every balance 0, but never to be shown
    // or counted as settled.
    static ClientBalanceEntry unavailable(QString id, QString fullName,
                                          std::optional<QString> fatherName,
                                          std::optional<QString> phoneNumber);
    bool isUnavailable() const { return m_unavailable; }

private:
    QString m_id;
    QString m_fullName;
    std::optional<QString> m_fatherName;
    std::optional<QString> m_phoneNumber;
    double m_rial;
    double m_chequeToman;
    double m_afghani;
    double m_kaldar;
    double m_dollar;
    double m_euro;
    double m_lira;
    double m_sortMagnitude;
    bool m_unavailable = false;
};
