// One row of a statement document's table as the document lays it out, whichever record it
// came from: a client statement's row or a transaction of the accountant's report. The table's
// cells and the first page's totals read these fields and nothing else.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct StatementRow;
struct Transaction;

struct StatementPdfLine
{
    bool confirmed = false;
    // The type in the table's words ("رسید", "برد", "واریز", "برداشت", "نامشخص"): it picks the
    // received or paid column and whether the totals count the row.
    QString type;
    // What the totals add: the amount under its Dari currency name, and the commission.
    double amount = 0;
    QString currency;
    double commission = 0;
    QString note;
    QString receiverPhone;
    // None when the row records nothing received: the cell shows the currency alone.
    std::optional<double> receiverAmount;
    QString receiverCurrency; // wire name
    // The receiver's names in the order the column tries them.
    QStringList receiverNames;
    double senderAmount = 0;
    QString senderCurrency; // wire name
    QString senderName;
    QString senderFatherName;
    // The date texts in the order the column tries them.
    QStringList dates;

    static StatementPdfLine of(const StatementRow &row);
    static StatementPdfLine of(const Transaction &transaction);

    bool operator==(const StatementPdfLine &) const = default;
};
