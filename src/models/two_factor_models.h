// The records in which the service's two-factor answers arrive. Each fromJson refuses a value
// of the wrong JSON type (std::invalid_argument), so a holder turns a malformed answer into
// its own error text instead of half a record.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct TwoFactorStatus
{
    bool twoFactorEnabled = false;

    static TwoFactorStatus fromJson(const QVariantMap &json);
};

// The answer data of a set-up request: the shared key for manual entry and the QR image of it
// (Base64, possibly behind a data-URL prefix ending in a comma).
struct TwoFactorSetup
{
    QString secret;
    QString qrCode;

    static TwoFactorSetup fromJson(const QVariantMap &json);
    // The image bytes of a QR text: everything up to and including its last comma is dropped,
    // the rest must be standard Base64. Nothing when it is not.
    static std::optional<QByteArray> decodeQrImage(const QString &qrCode);
    bool operator==(const TwoFactorSetup &) const = default;
};

// The whole answer of a set-up verification. backupCodes is nothing when the answer has no
// "data", an empty list when "data" has no "backup_codes".
struct TwoFactorVerificationResult
{
    bool success = false;
    std::optional<QStringList> backupCodes;

    static TwoFactorVerificationResult fromJson(const QVariantMap &json);
};
