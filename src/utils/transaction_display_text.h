// How stored party names of a transaction are shown in statements, the client portal and
// the transaction list.
#pragma once

#include <QString>

// The trimmed name, with the opening-balance sentinels "__SELF__" and
// "__ACCOUNTANT_ACCOUNT__" written out in the language of localeName (the part before the
// first "_": "en" English, "ps" Pashto, anything else Dari).
QString localizedTransactionParty(const QString &name, const QString &localeName);

// "name - fatherName", unless either is empty, they are equal, or the name already ends
// with that suffix.
QString transactionClientDisplayName(const QString &name, const QString &fatherName);
