// One customer of the accountant's workspace, read from and written to rows of the client
// table. Typed keys must hold their type: a malformed row fails instead of being guessed at.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct Client
{
    QString id;
    QString fullName;
    std::optional<QString> fatherName;
    std::optional<QString> nationalId;
    std::optional<QString> phoneNumber;
    std::optional<QString> username;
    bool usernameGenerated = false;
    std::optional<QString> address;
    qint64 rev = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> deletedAt;
    QString lifecycleState = QStringLiteral("Active");
    qint64 lifecycleRev = 1;
    std::optional<QString> currentPeriodId;
    std::optional<QDateTime> closedAt;
    std::optional<QDateTime> restoredAt;
    std::optional<QDateTime> purgedAt;
    std::optional<QString> closureReason;

    // Throws std::invalid_argument when "full_name", "created_at" or "updated_at" is missing
    // or mistyped, or another typed key holds a value of the wrong type.
    static Client fromJson(const QVariantMap &json);

    // The 19 keys of jsonKeys(); date-times as ISO-8601 texts, absent values as null.
    JsonCodec::OrderedObject toJson() const;
    static const QStringList &jsonKeys();
};
