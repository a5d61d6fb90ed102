/*
 * Keeps a page's device list in step with the service and passes the page's acts on. load() awaits
 * the list, then this installation's id, and writes the result only after both, sending changed()
 * at its start and end. The acts return an outcome and leave the list as it was, so the caller has
 * to run load() to show their effect. Each coroutine tests a QPointer after an await before it
 * touches members, since the object may be destroyed meanwhile.
 */
#include "providers/device_management_state.h"

#include "local/device_identity_service.h"
#include "platform/clock.h"
#include "providers/device_list_reader.h"

#include <QPointer>

#include <algorithm>
#include <exception>

DeviceManagementState::Sources DeviceManagementState::Sources::standard()
{
    // The order must follow the fields of Sources. approve and remove have the same type, so
    // swapping them would still compile.
    return {&DeviceRequests::list, [] { return DeviceIdentityService::getDeviceId(); },
            &DeviceRequests::approve, &DeviceRequests::remove, &DeviceRequests::rename};
}

DeviceManagementState::DeviceManagementState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

QCoro::Task<void> DeviceManagementState::load()
{
    QPointer<DeviceManagementState> self(this);
    // With loads 1 and 2 both running, the answer to load 1 finds m_generation at 2 and is
    // dropped, leaving m_fetching for load 2 to clear.
    const int generation = ++m_generation;
    m_fetching = true;
    m_fetchFailure.clear();
    Q_EMIT changed();
    const Reply<DeviceList> answer = co_await m_sources.deviceList();
    if (!self)
        co_return;
    QString thisDevice;
    try {
        thisDevice = co_await m_sources.thisDeviceId();
    } catch (const std::exception &) {
        // Without it no row is marked current, and every approved row can be removed; the
        // service still refuses to remove the installation that asks.
    }
    if (!self || generation != m_generation)
        co_return;
    if (answer.value) {
        const QDateTime now = Clock::instance().nowUtc();
        QList<Device> devices;
        for (Device device : answer.value->devices) {
            // Dropping empty device ids also guards the comparison below: when the identity could
            // not be read, thisDevice is empty and must match no row.
            if (device.id.isEmpty() || device.deviceId.isEmpty())
                continue;
            device.isCurrentDevice = device.deviceId == thisDevice;
            // A row without a readable time still shows one rather than a blank line.
            if (!device.approvedAt.isValid())
                device.approvedAt = now;
            devices.append(device);
        }
        // The rows kept above are the fallback when no count was sent. A maximum of 5 with 2
        // approved rows leaves 3 slots; without a maximum, approved stands in for it and none is
        // free.
        const qlonglong approved = answer.value->approvedCount.value_or(std::count_if(
            devices.cbegin(), devices.cend(), [](const Device &d) { return !d.isPending; }));
        m_availableSlots =
            DeviceListReader::freeSlots(answer.value->maxDevices.value_or(approved), approved);
        m_devices = devices;
        m_shownGeneration = generation;
    } else if (answer.code == DeviceListReader::kMalformed) {
        // Either failure branch leaves the devices, slots and shown generation of the last
        // successful load in place.
        m_fetchFailure = QStringLiteral("Invalid device response.");
    } else {
        m_fetchFailure = answer.message.value_or(QStringLiteral("Unable to load devices."));
    }
    m_fetching = false;
    Q_EMIT changed();
}

QCoro::Task<PageOutcome> DeviceManagementState::approve(QString id)
{
    QPointer<DeviceManagementState> self(this);
    const Reply<Done> answer = co_await m_sources.approve(id);
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome::of(answer);
}

QCoro::Task<PageOutcome> DeviceManagementState::remove(QString id)
{
    QPointer<DeviceManagementState> self(this);
    const Reply<Done> answer = co_await m_sources.remove(id);
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome::of(answer);
}

QCoro::Task<PageOutcome> DeviceManagementState::rename(QString id, QString text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        co_return PageOutcome{false, QStringLiteral("name_required"),
                              QStringLiteral("Device name is required.")};
    QPointer<DeviceManagementState> self(this);
    const Reply<Done> answer = co_await m_sources.rename(id, name);
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome::of(answer);
}
