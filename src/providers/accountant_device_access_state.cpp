/*
 * Keeps the accountant's device list current and carries out approve, activate, rename and remove
 * on it. These actions check their input, then hand a request to act(), which sets m_acting, waits
 * for the answer, tells the page the outcome and calls load() after a success. load() asks for
 * this device's id first and then for the list, and m_loading lets one load run at a time. A
 * self-renewing timer calls load() too, but skips its turn while an action or a load is running.
 * After a wait, a QPointer shows whether the object still exists.
 */
#include "providers/accountant_device_access_state.h"

#include "local/device_identity_service.h"
#include "platform/clock.h"
#include "providers/device_list_reader.h"
#include "utils/owned_task.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <iterator>

namespace R = AccountantProfileRules;

// Holds the pending refresh tick; assigning a new handle drops the old one.
struct AccountantDeviceAccessState::Timer
{
    std::unique_ptr<Clock::Handle> handle;
};

AccountantDeviceAccessState::Sources AccountantDeviceAccessState::Sources::standard()
{
    // Filled by position, so the order must match the fields of Sources. approve and remove are
    // both called with just an id, so the compiler may not notice a swap.
    return {[] { return DeviceIdentityService::getDeviceId(); },
            &DeviceRequests::list,
            &DeviceRequests::approve,
            &DeviceRequests::approveThisDevice,
            &DeviceRequests::rename,
            &DeviceRequests::remove};
}

AccountantDeviceAccessState::AccountantDeviceAccessState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_timer(std::make_unique<Timer>())
{
}

// Dropping the handle cancels the refresh.
AccountantDeviceAccessState::~AccountantDeviceAccessState() = default;

QList<Device> AccountantDeviceAccessState::approvedDevices() const
{
    QList<Device> out;
    std::copy_if(m_devices.cbegin(), m_devices.cend(), std::back_inserter(out),
                 [](const Device &d) { return !d.isPending; });
    return out;
}

QList<Device> AccountantDeviceAccessState::pendingDevices() const
{
    QList<Device> out;
    std::copy_if(m_devices.cbegin(), m_devices.cend(), std::back_inserter(out),
                 [](const Device &d) { return d.isPending; });
    return out;
}

bool AccountantDeviceAccessState::isCurrentDevice(const Device &row) const
{
    // No row matches until a successful load has stored the id.
    return m_currentDeviceId && row.deviceId == *m_currentDeviceId;
}

bool AccountantDeviceAccessState::isLastApproved(const Device &row) const
{
    // With one approved and two pending devices, this is true for the approved row only.
    return !row.isPending && approvedDevices().size() == 1;
}

bool AccountantDeviceAccessState::canActOn(const Device &row) const
{
    return !m_acting && !row.id.isEmpty();
}

QCoro::Task<void> AccountantDeviceAccessState::load(bool showLoading)
{
    // A second call returns at once and does not wait for the load under way.
    if (m_loading)
        co_return;
    QPointer<AccountantDeviceAccessState> self(this);
    m_loading = true;
    if (showLoading)
        Q_EMIT changed();
    std::optional<QString> deviceId;
    try {
        deviceId = co_await m_sources.thisDeviceId();
    } catch (const std::exception &) {
        // A failed lookup is treated like a missing id: it ends as a general failure without a
        // code, and the list is not asked for.
        deviceId.reset();
    }
    if (!self)
        co_return;
    if (!deviceId) {
        m_failure = Failure::general;
        m_failureCode.clear();
    } else {
        const Reply<DeviceList> answer = co_await m_sources.deviceList();
        if (!self)
            co_return;
        if (answer.value) {
            // Id, name and list are set only from a good answer, so a failed load keeps the former
            // devices beside the failure.
            m_currentDeviceId = deviceId;
            m_currentDeviceName = DeviceIdentityService::deviceName();
            m_devices = answer.value->devices;
            m_failure = Failure::none;
            m_failureCode.clear();
            // A maximum of none keeps the one known before.
            if (answer.value->maxDevices && *answer.value->maxDevices > 0)
                m_maxDevices = *answer.value->maxDevices;
        } else {
            const R::DeviceAccess read = R::deviceAccessFailure(answer);
            m_failure = read.failure;
            m_failureCode = read.diagnosticCode;
        }
    }
    m_loading = false;
    Q_EMIT changed();
}

void AccountantDeviceAccessState::startAutoRefresh(std::function<bool()> shown)
{
    m_shown = std::move(shown);
    // Drops the tick of an earlier call, so a restart begins a full new interval.
    m_timer->handle.reset();
    scheduleTick();
}

void AccountantDeviceAccessState::scheduleTick()
{
    QPointer<AccountantDeviceAccessState> self(this);
    m_timer->handle = Clock::instance().schedule(kRefreshMs, [self] {
        if (!self)
            return;
        // Renewed before the checks, so a tick skipped for a hidden or busy page does not end the
        // refresh.
        self->scheduleTick();
        if ((!self->m_shown || self->m_shown()) && !self->m_acting && !self->m_loading)
            OwnedTask::start(self, self->load(false), "deviceRefresh");
    });
}

QCoro::Task<PageOutcome>
AccountantDeviceAccessState::act(std::function<QCoro::Task<Reply<Done>>()> request, PageTell tell)
{
    QPointer<AccountantDeviceAccessState> self(this);
    // Set before the first wait, so canActOn() turns down a second action and the timer starts no
    // load meanwhile.
    m_acting = true;
    Q_EMIT changed();
    QCoro::Task<Reply<Done>> asking = request();
    const Reply<Done> answer = co_await std::move(asking);
    if (!self)
        co_return PageOutcome::closed();
    const PageOutcome outcome = PageOutcome::of(answer);
    // Told before the reload, so the page need not wait for the list to learn the outcome.
    tell(outcome);
    if (outcome.ok) {
        // m_acting stays set during this call, so no other action can start until it returns.
        co_await load();
        if (!self)
            co_return PageOutcome::closed();
    }
    m_acting = false;
    Q_EMIT changed();
    co_return outcome;
}

namespace {

const QString kBusy = QStringLiteral("busy");

} // namespace

QCoro::Task<PageOutcome> AccountantDeviceAccessState::approve(Device row, PageTell tell)
{
    // A row without an id gets the same refusal as a running action, and tell is called for
    // neither.
    if (!canActOn(row))
        co_return PageOutcome::refused(kBusy);
    const QString id = row.id;
    // Tasks are named before they are awaited (GCC 12 destroys a capturing temporary inside a
    // co_await expression twice).
    std::function<QCoro::Task<Reply<Done>>()> request = [this, id] {
        return m_sources.approve(id);
    };
    QCoro::Task<PageOutcome> acting = act(std::move(request), std::move(tell));
    co_return co_await std::move(acting);
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::activate(PageTell tell)
{
    // No row is involved, so only a running action stands in the way.
    if (m_acting)
        co_return PageOutcome::refused(kBusy);
    std::function<QCoro::Task<Reply<Done>>()> request = [this] {
        return m_sources.approveThisDevice();
    };
    QCoro::Task<PageOutcome> acting = act(std::move(request), std::move(tell));
    co_return co_await std::move(acting);
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::rename(Device row, QString typed,
                                                             PageTell tell)
{
    if (!canActOn(row))
        co_return PageOutcome::refused(kBusy);
    const QString name = typed.trimmed();
    // Checked after trimming: spaces alone count as empty, and outer spaces do not use up
    // kMaxNameLength. Unlike the busy refusal, this one is told to the page.
    if (name.isEmpty() || name.size() > kMaxNameLength) {
        const PageOutcome bounds = PageOutcome::refused(QStringLiteral("name_bounds"));
        tell(bounds);
        co_return bounds;
    }
    const QString id = row.id;
    std::function<QCoro::Task<Reply<Done>>()> request = [this, id, name] {
        return m_sources.rename(id, name);
    };
    QCoro::Task<PageOutcome> acting = act(std::move(request), std::move(tell));
    co_return co_await std::move(acting);
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::remove(Device row, PageTell tell)
{
    if (!canActOn(row))
        co_return PageOutcome::refused(kBusy);
    const QString id = row.id;
    // m_devices is not edited here; a removed row disappears when load() next stores a list
    // without it.
    std::function<QCoro::Task<Reply<Done>>()> request = [this, id] { return m_sources.remove(id); };
    QCoro::Task<PageOutcome> acting = act(std::move(request), std::move(tell));
    co_return co_await std::move(acting);
}
