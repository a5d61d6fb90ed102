/*
 * Copies the form into a variant map for the ledger without checking or cleaning anything.
 */
#include "models/new_client.h"

QVariantMap NewClient::toStoreForm() const
{
    QVariantList balances;
    for (const Opening &opening : openingBalances) {
        // A row without an amount stays in the list with a null, so the ledger sees it in its
        // place and can refuse it.
        balances.append(QVariantMap{
            {QStringLiteral("amount"), opening.amount ? QVariant(*opening.amount) : QVariant()},
            {QStringLiteral("currency"), opening.currency},
            {QStringLiteral("type"), opening.type},
        });
    }
    return {
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("father_name"), fatherName},
        {QStringLiteral("national_id"), nationalId},
        {QStringLiteral("phone_number"), phoneNumber},
        {QStringLiteral("address"), address ? QVariant(*address) : QVariant()},
        {QStringLiteral("password"), password},
        {QStringLiteral("opening_balances"), balances},
    };
}
