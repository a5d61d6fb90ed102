// The workspace's client archive as the service lists it: the archived account periods and the
// closed (or permanently deleted) client accounts. Read leniently where the list arrives: a
// value that is missing or of another kind falls back (no name, no date, a count of 0, no
// balance, no reason), so one odd row never hides the others.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One currency's balance at the close, under the service's currency key.
struct ClosingBalance
{
    QString currency;
    double amount = 0;

    bool operator==(const ClosingBalance &) const = default;
};

// What both kinds of row tell about the period or account they stand for.
struct ArchiveRowFacts
{
    QString clientId;
    // The whole part of the count; a text is read as an integer; 0 otherwise.
    qint64 transactionCount = 0;
    // In the service's order; amounts that do not read are left out.
    QList<ClosingBalance> closingBalances;
    // Trimmed; empty when none.
    QString actorName;
    QString actorDeviceName;

    bool operator==(const ArchiveRowFacts &) const = default;
};

struct ArchivedPeriod : ArchiveRowFacts
{
    QString periodId;
    std::optional<QString> clientName;
    std::optional<QDateTime> archivedAt;
    QString archiveReason;

    static ArchivedPeriod fromJson(const QVariantMap &json);
    bool operator==(const ArchivedPeriod &) const = default;
};

struct ClosedClient : ArchiveRowFacts
{
    std::optional<QString> fullName;
    QString lifecycleState;
    // The account's lifecycle revision; 1 when the row gives none that reads.
    qint64 lifecycleRevision = 1;
    std::optional<QDateTime> closedAt;
    QString closureReason;

    bool purged() const { return lifecycleState == QLatin1String("Purged"); }
    static ClosedClient fromJson(const QVariantMap &json);
    bool operator==(const ClosedClient &) const = default;
};

// The service's answer to "may this client's period be archived, or its account closed, now?":
// what the confirmation shows and the revision the change goes at.
struct ArchivePreflight
{
    // Only an explicit yes (a true, not a text) allows the change.
    bool canArchive = false;
    // The whole part of each count; 0 when it does not read.
    qint64 confirmedTransactions = 0;
    qint64 pendingTransactions = 0;
    // In the service's order; amounts that do not read are left out.
    QList<ClosingBalance> balances;
    // None when it does not read as a whole number: the change then goes at the client's own.
    std::optional<qint64> lifecycleRevision;

    // The "data" of the service's preflight answer.
    static ArchivePreflight fromJson(const QVariantMap &data);
    bool operator==(const ArchivePreflight &) const = default;
};

struct ClientArchive
{
    QList<ArchivedPeriod> archivedPeriods;
    QList<ClosedClient> closedClients;

    // The "data" of the service's archive answer; rows that are not objects are left out.
    static ClientArchive fromJson(const QVariantMap &data);
};
