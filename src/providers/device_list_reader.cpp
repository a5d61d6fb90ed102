#include "providers/device_list_reader.h"
#include "utils/display_dates.h"

#include "utils/accounting_time_service.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <algorithm>
#include <cmath>

namespace DeviceListReader {

namespace {

QString trimmedText(const QVariant &value)
{
    return ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value).trimmed();
}

std::optional<QDateTime> time(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return std::nullopt;
    return IsoDateTime::parse(ValueReaders::textForm(value).trimmed());
}

// Its integer part when it is a number, nothing when absent or null; false when present
// and of another kind.
bool readCount(const QVariantMap &data, const QString &key, std::optional<qlonglong> *out)
{
    const QVariant value = data.value(key);
    if (ValueReaders::isNull(value))
        return true;
    if (ValueReaders::isInteger(value)) {
        *out = value.toLongLong();
        return true;
    }
    if (ValueReaders::isNumber(value) && std::isfinite(value.toDouble())) {
        *out = static_cast<qlonglong>(std::trunc(value.toDouble()));
        return true;
    }
    return false;
}

} // namespace

std::optional<Device> readDevice(const QVariantMap &row, const QString &thisDeviceId,
                                 const QDateTime &now)
{
    Device d;
    d.id = trimmedText(row.value(QStringLiteral("id")));
    d.deviceId = trimmedText(row.value(QStringLiteral("device_id")));
    if (d.id.isEmpty() || d.deviceId.isEmpty())
        return std::nullopt;
    d.deviceName = trimmedText(row.value(QStringLiteral("device_name")));
    d.isCurrentDevice = d.deviceId == thisDeviceId;
    const QVariant approved = row.value(QStringLiteral("is_approved"));
    d.isPending = !(approved.typeId() == QMetaType::Bool && approved.toBool());
    if (const auto at = time(row.value(QStringLiteral("approved_at"))))
        d.approvedAt = *at;
    else if (const auto created = time(row.value(QStringLiteral("created_at"))))
        d.approvedAt = *created;
    else
        d.approvedAt = now;
    d.lastSeen = time(row.value(QStringLiteral("last_seen_at")));
    return d;
}

int freeSlots(qlonglong maxDevices, qlonglong approvedCount)
{
    if (maxDevices <= 0)
        return 0;
    return static_cast<int>(std::clamp(maxDevices - approvedCount, qlonglong(0), maxDevices));
}

DeviceListRead read(const QVariant &answer, const QString &thisDeviceId, const QDateTime &now)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return {std::nullopt, QStringLiteral("Unable to load devices.")};
    const QVariantMap map = answer.toMap();
    const QVariant success = map.value(QStringLiteral("success"));
    if (!(success.typeId() == QMetaType::Bool && success.toBool())) {
        const QVariant message = map.value(QStringLiteral("message"));
        return {std::nullopt, ValueReaders::isNull(message) ? QStringLiteral("Unable to load devices.")
                                                            : ValueReaders::textForm(message)};
    }
    const QVariant data = map.value(QStringLiteral("data"));
    const QVariant rows = data.toMap().value(QStringLiteral("devices"));
    if (data.typeId() != QMetaType::QVariantMap || rows.typeId() != QMetaType::QVariantList)
        return {std::nullopt, QStringLiteral("Invalid device response.")};

    DeviceSnapshot snapshot;
    for (const QVariant &row : rows.toList()) {
        if (row.typeId() != QMetaType::QVariantMap)
            continue;
        if (auto device = readDevice(row.toMap(), thisDeviceId, now))
            snapshot.devices.append(*device);
    }
    const QVariantMap dataMap = data.toMap();
    std::optional<qlonglong> approved;
    std::optional<qlonglong> maximum;
    if (!readCount(dataMap, QStringLiteral("approved_count"), &approved) ||
        !readCount(dataMap, QStringLiteral("max_devices"), &maximum))
        return {std::nullopt, QStringLiteral("Invalid device response.")};
    if (!approved) {
        approved = std::count_if(snapshot.devices.cbegin(), snapshot.devices.cend(),
                                 [](const Device &d) { return !d.isPending; });
    }
    if (!maximum)
        maximum = *approved;
    snapshot.availableSlots = freeSlots(*maximum, *approved);
    return {snapshot, QString()};
}

QString formatDateTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // The device list keeps the Gregorian calendar and Latin digits in every language.
    return DisplayDates::moment(time, TextLanguage::English, DisplayDates::Calendar::Gregorian);
}

} // namespace DeviceListReader
