/*
 * Turns the service's loosely typed answers into typed replies. Each request coroutine awaits its
 * ApiService call and hands the answer to readList or readAct, which check its shape step by step
 * and leave at the first mismatch with a malformed reply. A well-formed refusal goes through
 * refusalOf instead, so it stays distinct from an unreadable answer. No state is shared between
 * calls: a reply depends on the answer alone.
 */
#include "providers/device_list_reader.h"

#include "net/api_service.h"
#include "models/service_answer.h"
#include "utils/display_dates.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <algorithm>
#include <cmath>

namespace DeviceListReader {

namespace {

QString trimmedText(const QVariant &value)
{
    // Null is caught before the text form is taken, so an absent field gives an empty string.
    // DeviceManagementState::load() relies on that to drop rows without ids.
    return ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value).trimmed();
}

std::optional<QDateTime> time(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return std::nullopt;
    return IsoDateTime::parse(ValueReaders::textForm(value).trimmed());
}

// Its integer part when it is a number, nothing when absent or null; false when present
// and of another kind (a count sent as text is not read).
bool readCount(const QVariantMap &data, const QString &key, std::optional<qlonglong> *out)
{
    // An absent or null count leaves *out untouched, so the caller can tell "not sent" from a
    // count of 0 and choose its own fallback.
    const QVariant value = data.value(key);
    if (ValueReaders::isNull(value))
        return true;
    if (ValueReaders::isInteger(value)) {
        *out = value.toLongLong();
        return true;
    }
    // Fractions are cut towards zero: 3.9 gives 3 and -2.7 gives -2. NaN and infinity have no
    // integer part, so they fall through to false.
    if (ValueReaders::isNumber(value) && std::isfinite(value.toDouble())) {
        *out = static_cast<qlonglong>(std::trunc(value.toDouble()));
        return true;
    }
    return false;
}

template <typename T> Reply<T> malformed()
{
    return Reply<T>::refused(std::nullopt, kMalformed);
}

bool messageIsText(const QVariantMap &map)
{
    const QVariant message = map.value(QStringLiteral("message"));
    return ValueReaders::isNull(message) || message.typeId() == QMetaType::QString;
}

// The refusal an envelope carries, or a malformed one when its message is no text.
template <typename T> Reply<T> refusalOf(const QVariantMap &map)
{
    if (!messageIsText(map))
        return malformed<T>();
    return ServiceAnswer::refusal<T>(map);
}

bool isAgreed(const QVariantMap &map)
{
    return ServiceReply::isTrue(map.value(QStringLiteral("success")));
}

} // namespace

Device readDevice(const QVariantMap &row)
{
    Device d;
    d.id = trimmedText(row.value(QStringLiteral("id")));
    d.deviceId = trimmedText(row.value(QStringLiteral("device_id")));
    d.deviceName = trimmedText(row.value(QStringLiteral("device_name")));
    const QVariant approved = row.value(QStringLiteral("is_approved"));
    // The type is tested along with the value because QVariant would also convert 1 or the text
    // "true" to true; here both leave the device pending.
    d.isPending = !(approved.typeId() == QMetaType::Bool && approved.toBool());
    if (const auto at = time(row.value(QStringLiteral("approved_at"))))
        d.approvedAt = *at;
    else if (const auto created = time(row.value(QStringLiteral("created_at"))))
        d.approvedAt = *created;
    d.lastSeen = time(row.value(QStringLiteral("last_seen_at")));
    return d;
}

Reply<DeviceList> readList(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return malformed<DeviceList>();
    const QVariantMap map = answer.toMap();
    // Judged before the data, so a refusal that carries no list is still read as a refusal and not
    // as malformed.
    if (!isAgreed(map))
        return refusalOf<DeviceList>(map);
    const QVariant data = map.value(QStringLiteral("data"));
    const QVariant rows = data.toMap().value(QStringLiteral("devices"));
    // toMap() on a value that is no map gives an empty one, so the rows could be looked up above
    // before the type of data itself is tested here.
    if (data.typeId() != QMetaType::QVariantMap || rows.typeId() != QMetaType::QVariantList)
        return malformed<DeviceList>();
    DeviceList list;
    const QVariantMap dataMap = data.toMap();
    if (!readCount(dataMap, QStringLiteral("approved_count"), &list.approvedCount) ||
        !readCount(dataMap, QStringLiteral("max_devices"), &list.maxDevices))
        return malformed<DeviceList>();
    for (const QVariant &row : rows.toList()) {
        if (row.typeId() == QMetaType::QVariantMap)
            list.devices.append(readDevice(row.toMap()));
    }
    return Reply<DeviceList>::agreed(std::move(list));
}

Reply<Done> readAct(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return malformed<Done>();
    const QVariantMap map = answer.toMap();
    // Tested ahead of success, so even an agreed act is malformed when its message is no text.
    // readList looks at the message only when the list was refused.
    if (!messageIsText(map))
        return malformed<Done>();
    return isAgreed(map) ? Reply<Done>::agreed(Done{}) : refusalOf<Done>(map);
}

int freeSlots(qlonglong maxDevices, qlonglong approvedCount)
{
    // Also keeps the bounds of clamp in order: with a negative maximum the upper bound would lie
    // below 0, which is undefined behaviour.
    if (maxDevices <= 0)
        return 0;
    // With a maximum of 5, 2 approved leave 3 slots; 7 approved give -2, raised to 0; a count of
    // -1 gives 6, lowered to 5.
    return static_cast<int>(std::clamp(maxDevices - approvedCount, qlonglong(0), maxDevices));
}

QString formatDateTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // The device list keeps the Gregorian calendar and Latin digits in every language.
    return DisplayDates::moment(time, TextLanguage::English, DisplayDates::Calendar::Gregorian);
}

} // namespace DeviceListReader

namespace DeviceRequests {

QCoro::Task<Reply<DeviceList>> list()
{
    auto request = ApiService::getAccountantAllowedDevices();
    co_return DeviceListReader::readList(co_await request);
}

// The id is taken by value so that the coroutine frame owns a copy while it is suspended; the
// caller's string may be gone by the time it resumes.
QCoro::Task<Reply<Done>> approve(QString id)
{
    auto request = ApiService::approveAccountantDevice(id);
    co_return DeviceListReader::readAct(co_await request);
}

QCoro::Task<Reply<Done>> approveThisDevice()
{
    auto request = ApiService::approveCurrentAccountantDevice();
    co_return DeviceListReader::readAct(co_await request);
}

QCoro::Task<Reply<Done>> rename(QString id, QString name)
{
    auto request = ApiService::updateAccountantDeviceName(id, name);
    co_return DeviceListReader::readAct(co_await request);
}

QCoro::Task<Reply<Done>> remove(QString id)
{
    auto request = ApiService::removeAccountantDevice(id);
    co_return DeviceListReader::readAct(co_await request);
}

} // namespace DeviceRequests
