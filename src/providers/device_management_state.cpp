#include "providers/device_management_state.h"

#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/clock.h"
#include "providers/device_list_reader.h"

#include <QPointer>

#include <exception>

DeviceManagementState::Sources DeviceManagementState::Sources::standard()
{
    return {[] { return ApiService::getAccountantAllowedDevices(); },
            [] { return DeviceIdentityService::getDeviceId(); },
            [](QString id) { return ApiService::approveAccountantDevice(id); },
            [](QString id) { return ApiService::removeAccountantDevice(id); },
            [](QString id, QString name) {
                return ApiService::updateAccountantDeviceName(id, name);
            }};
}

DeviceManagementState::DeviceManagementState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

QCoro::Task<void> DeviceManagementState::load()
{
    QPointer<DeviceManagementState> self(this);
    const int generation = ++m_generation;
    m_fetching = true;
    m_fetchFailure.clear();
    Q_EMIT changed();
    const QVariant answer = co_await m_sources.deviceList();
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
    const DeviceListRead read =
        DeviceListReader::read(answer, thisDevice, Clock::instance().nowUtc());
    if (read.snapshot) {
        m_devices = read.snapshot->devices;
        m_availableSlots = read.snapshot->availableSlots;
        m_shownGeneration = generation;
    } else {
        m_fetchFailure = read.failure;
    }
    m_fetching = false;
    Q_EMIT changed();
}

QCoro::Task<PageOutcome> DeviceManagementState::approve(QString id)
{
    QPointer<DeviceManagementState> self(this);
    const QVariantMap answer = co_await m_sources.approve(id);
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome::of(answer);
}

QCoro::Task<PageOutcome> DeviceManagementState::remove(QString id)
{
    QPointer<DeviceManagementState> self(this);
    const QVariant answer = co_await m_sources.remove(id);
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
    const QVariant answer = co_await m_sources.rename(id, name);
    if (!self)
        co_return PageOutcome::closed();
    co_return PageOutcome::of(answer);
}
