/*
 * Turns the stored map of the synchronisation status into a SyncV2Status, back into an ordered
 * JSON object, and into changed copies. The read helpers bring loosely typed values to plain
 * types, answering 0 or nothing where a value can't be read. fromJson and copyWith both end in the
 * full constructor, which applies the clamp, trim and UTC helpers, so the ranges hold whichever
 * way a status is built. toJson can therefore write the members as they are.
 */
#include "models/sync_v2_status.h"

#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// For example -3 becomes 0 and 3000000000 becomes 2147483647.
qint64 clampCount(qint64 value)
{
    return std::clamp<qint64>(value, 0, SyncV2Status::kMaxCount);
}

double clampProgress(double value)
{
    // NaN needs its own test: it compares false with everything, so it would pass both the lower
    // check and std::min unchanged. Positive infinity ends as 1.
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, 1.0);
}

// A blank code counts as no failure, and " E1 " is kept as "E1", so statuses that differ only in
// spaces around the code compare equal.
std::optional<QString> normalizedCode(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    const QString trimmed = code->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// An invalid time becomes nothing, so a time that is present in a status is a valid one in UTC.
std::optional<QDateTime> utc(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return std::nullopt;
    return time->toUTC();
}

// An integer, or a whole number written as text; a whole number beyond the 64-bit range
// still counts by its sign, so a huge stored count reads as the upper bound.
qint64 readCount(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return 0;
    if (ValueReaders::isInteger(value))
        return clampCount(value.toLongLong());
    // A floating-point value counts only when it is whole: 5.0 reads as 5, while 2.5, NaN and
    // infinity read as 0.
    if (ValueReaders::isNumber(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d))
            return 0;
        // The upper bound is tested before the cast, because converting a double outside the
        // qint64 range is undefined. 1e30 thus reads as kMaxCount and -4.0 as 0.
        return d > 0 ? (d >= double(SyncV2Status::kMaxCount) ? SyncV2Status::kMaxCount
                                                              : qint64(d))
                     : 0;
    }
    if (value.typeId() != QMetaType::QString)
        return 0;
    // The pattern takes an optional sign and ASCII digits over the whole text, so "12.0" and "1e3"
    // read as 0 rather than as 12 and 1000.
    static const QRegularExpression whole(QStringLiteral("\\A(?:[+-]?[0-9]+)\\z"));
    const QString text = value.toString().trimmed();
    if (!whole.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // The pattern has already vetted the form, so a failed conversion here means overflow:
    // "99999999999999999999" gives kMaxCount, and the same digits after a minus give 0.
    if (!ok)
        return text.startsWith(QLatin1Char('-')) ? 0 : SyncV2Status::kMaxCount;
    return clampCount(n);
}

// Takes a number or a number's text: " 0.4 " reads as 0.4 and 1.7 as 1. Text that doesn't convert,
// and other kinds, read as 0, the initial progress.
double readProgress(const QVariant &value)
{
    if (ValueReaders::isNumber(value))
        return clampProgress(value.toDouble());
    if (value.typeId() != QMetaType::QString)
        return 0;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok ? clampProgress(d) : 0;
}

std::optional<QDateTime> readTime(const QVariant &value)
{
    const std::optional<QString> text = ValueReaders::textOrNothing(value);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // A text that doesn't parse passes through utc as nothing, so a damaged stamp reads like an
    // absent one.
    return utc(IsoDateTime::parse(text->trimmed()));
}

// A missing time becomes a null value instead of being left out, so toJson's map holds the same
// keys for every status.
QVariant timeJson(const std::optional<QDateTime> &time)
{
    return time ? QVariant(IsoDateTime::toUtcStamp(*time)) : QVariant();
}

} // namespace

// These spellings are what toJson stores and fromJson looks up; changing one makes statuses
// already stored under the old name read as offlineOnly.
QString syncV2ConsentStateName(SyncV2ConsentState state)
{
    switch (state) {
    case SyncV2ConsentState::offlineOnly:
        return QStringLiteral("offlineOnly");
    case SyncV2ConsentState::enabling:
        return QStringLiteral("enabling");
    case SyncV2ConsentState::enabled:
        return QStringLiteral("enabled");
    case SyncV2ConsentState::paused:
        return QStringLiteral("paused");
    case SyncV2ConsentState::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("offlineOnly");
}

std::optional<SyncV2ConsentState> syncV2ConsentStateFromName(const QString &name)
{
    // The lookup compares against syncV2ConsentStateName, so the spellings stand in one place. A
    // new state must also join this list, or its stored name is not recognised.
    for (auto s : {SyncV2ConsentState::offlineOnly, SyncV2ConsentState::enabling,
                   SyncV2ConsentState::enabled, SyncV2ConsentState::paused,
                   SyncV2ConsentState::error}) {
        if (syncV2ConsentStateName(s) == name)
            return s;
    }
    return std::nullopt;
}

SyncV2Status::SyncV2Status(SyncV2ConsentState state, std::optional<QDateTime> lastSuccessfulSync,
                           qint64 pendingCount, qint64 failedCount, qint64 conflictCount,
                           double uploadProgress, double downloadProgress,
                           qint64 approvedDeviceCount, bool recoveryKitConfirmed,
                           std::optional<QString> failureCode, std::optional<QDateTime> retryAt)
    : m_state(state), m_lastSuccessfulSync(utc(lastSuccessfulSync)),
      m_pendingCount(clampCount(pendingCount)), m_failedCount(clampCount(failedCount)),
      m_conflictCount(clampCount(conflictCount)), m_uploadProgress(clampProgress(uploadProgress)),
      m_downloadProgress(clampProgress(downloadProgress)),
      m_approvedDeviceCount(clampCount(approvedDeviceCount)),
      m_recoveryKitConfirmed(recoveryKitConfirmed), m_failureCode(normalizedCode(failureCode)),
      m_retryAt(utc(retryAt))
{
}

// Each field is read on its own, so one damaged field falls back to its initial value without
// losing the others.
SyncV2Status SyncV2Status::fromJson(const QVariantMap &json)
{
    const QVariant stateValue = json.value(QStringLiteral("state"));
    std::optional<SyncV2ConsentState> state;
    if (stateValue.typeId() == QMetaType::QString)
        state = syncV2ConsentStateFromName(stateValue.toString());
    const QVariant kit = json.value(QStringLiteral("recoveryKitConfirmed"));
    // The kit counts as confirmed only by a real boolean true; the text "true" or the number 1
    // reads as false.
    return SyncV2Status(state.value_or(SyncV2ConsentState::offlineOnly),
                        readTime(json.value(QStringLiteral("lastSuccessfulSync"))),
                        readCount(json.value(QStringLiteral("pendingCount"))),
                        readCount(json.value(QStringLiteral("failedCount"))),
                        readCount(json.value(QStringLiteral("conflictCount"))),
                        readProgress(json.value(QStringLiteral("uploadProgress"))),
                        readProgress(json.value(QStringLiteral("downloadProgress"))),
                        readCount(json.value(QStringLiteral("approvedDeviceCount"))),
                        kit.typeId() == QMetaType::Bool && kit.toBool(),
                        ValueReaders::textOrNothing(json.value(QStringLiteral("failureCode"))),
                        readTime(json.value(QStringLiteral("retryAt"))));
}

JsonCodec::OrderedObject SyncV2Status::toJson() const
{
    const QVariantMap m{
        {QStringLiteral("version"), 1},
        {QStringLiteral("state"), syncV2ConsentStateName(m_state)},
        {QStringLiteral("lastSuccessfulSync"), timeJson(m_lastSuccessfulSync)},
        {QStringLiteral("pendingCount"), m_pendingCount},
        {QStringLiteral("failedCount"), m_failedCount},
        {QStringLiteral("conflictCount"), m_conflictCount},
        {QStringLiteral("uploadProgress"), m_uploadProgress},
        {QStringLiteral("downloadProgress"), m_downloadProgress},
        {QStringLiteral("approvedDeviceCount"), m_approvedDeviceCount},
        {QStringLiteral("recoveryKitConfirmed"), m_recoveryKitConfirmed},
        {QStringLiteral("failureCode"),
         m_failureCode ? QVariant(*m_failureCode) : QVariant()},
        {QStringLiteral("retryAt"), timeJson(m_retryAt)}};
    // QVariantMap sorts its keys alphabetically, so this list sets the written order. A new field
    // belongs both in the map above and here.
    return JsonCodec::ordered(
        m, {QStringLiteral("version"), QStringLiteral("state"), QStringLiteral("lastSuccessfulSync"),
            QStringLiteral("pendingCount"), QStringLiteral("failedCount"),
            QStringLiteral("conflictCount"), QStringLiteral("uploadProgress"),
            QStringLiteral("downloadProgress"), QStringLiteral("approvedDeviceCount"),
            QStringLiteral("recoveryKitConfirmed"), QStringLiteral("failureCode"),
            QStringLiteral("retryAt")});
}

// An empty optional in the changes means "keep", so it can't also mean "set to nothing"; the clear
// flags exist for that and are applied last.
SyncV2Status SyncV2Status::copyWith(const Changes &c) const
{
    std::optional<QDateTime> last = c.lastSuccessfulSync ? c.lastSuccessfulSync : m_lastSuccessfulSync;
    if (c.clearLastSuccessfulSync)
        last.reset();
    std::optional<QString> failure = c.failureCode ? c.failureCode : m_failureCode;
    if (c.clearFailure)
        failure.reset();
    std::optional<QDateTime> retry = c.retryAt ? c.retryAt : m_retryAt;
    if (c.clearRetryAt)
        retry.reset();
    // Building through the constructor normalises the changes too: with 5 pending, a change of
    // only failedCount to -2 gives 5 pending and 0 failed.
    return SyncV2Status(c.state.value_or(m_state), last, c.pendingCount.value_or(m_pendingCount),
                        c.failedCount.value_or(m_failedCount),
                        c.conflictCount.value_or(m_conflictCount),
                        c.uploadProgress.value_or(m_uploadProgress),
                        c.downloadProgress.value_or(m_downloadProgress),
                        c.approvedDeviceCount.value_or(m_approvedDeviceCount),
                        c.recoveryKitConfirmed.value_or(m_recoveryKitConfirmed), failure, retry);
}
