// A client the add-client form asks the ledger to create: the texts as typed (the ledger
// cleans and checks them), the password it shows once, and the opening balances in order.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

struct NewClient
{
    // One opening balance row: the amount as read from its field (none when it is no amount;
    // the ledger refuses it), and the wire names of its currency and direction as chosen.
    struct Opening
    {
        std::optional<double> amount;
        QString currency;
        QString type = QStringLiteral("Deposit");

        bool operator==(const Opening &) const = default;
    };

    QString fullName;
    QString fatherName;
    QString nationalId;
    QString phoneNumber;
    std::optional<QString> address;
    QString password;
    QList<Opening> openingBalances;

    // The store's creation form: "address" null when none, every opening in order.
    QVariantMap toStoreForm() const;

    bool operator==(const NewClient &) const = default;
};
