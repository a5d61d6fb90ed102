#include "providers/accountant_device_access_state.h"

#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/clock.h"
#include "utils/owned_task.h"
#include "utils/value_readers.h"

#include <QPointer>

#include <exception>

namespace R = AccountantProfileRules;

struct AccountantDeviceAccessState::Timer
{
    std::unique_ptr<Clock::Handle> handle;
};

AccountantDeviceAccessState::Sources AccountantDeviceAccessState::Sources::standard()
{
    return {[] { return DeviceIdentityService::getDeviceId(); },
            [] { return ApiService::getAccountantAllowedDevices(); },
            [](QString id) { return ApiService::approveAccountantDevice(id); },
            [] { return ApiService::approveCurrentAccountantDevice(); },
            [](QString id, QString name) {
                return ApiService::updateAccountantDeviceName(id, name);
            },
            [](QString id) { return ApiService::removeAccountantDevice(id); }};
}

AccountantDeviceAccessState::AccountantDeviceAccessState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_timer(std::make_unique<Timer>())
{
}

// Dropping the handle cancels the refresh.
AccountantDeviceAccessState::~AccountantDeviceAccessState() = default;

QVariantList AccountantDeviceAccessState::approvedDevices() const
{
    QVariantList out;
    for (const QVariant &row : m_devices) {
        if (R::isApproved(row.toMap()))
            out.append(row);
    }
    return out;
}

QVariantList AccountantDeviceAccessState::pendingDevices() const
{
    QVariantList out;
    for (const QVariant &row : m_devices) {
        if (!R::isApproved(row.toMap()))
            out.append(row);
    }
    return out;
}

bool AccountantDeviceAccessState::isCurrentDevice(const QVariantMap &row) const
{
    const QVariant id = row.value(QStringLiteral("device_id"));
    return m_currentDeviceId &&
           (ValueReaders::isNull(id) ? QString() : ValueReaders::textForm(id)) == *m_currentDeviceId;
}

bool AccountantDeviceAccessState::isLastApproved(const QVariantMap &row) const
{
    return R::isApproved(row) && approvedDevices().size() == 1;
}

bool AccountantDeviceAccessState::canActOn(const QVariantMap &row) const
{
    return !m_acting && !R::rowId(row).isEmpty();
}

QCoro::Task<void> AccountantDeviceAccessState::load(bool showLoading)
{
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
        deviceId.reset();
    }
    if (!self)
        co_return;
    if (!deviceId) {
        m_failure = Failure::general;
        m_failureCode.clear();
    } else {
        const QVariant answer = co_await m_sources.deviceList();
        if (!self)
            co_return;
        const R::DeviceAccess read = R::readDeviceAccess(answer);
        if (read.failure == Failure::none) {
            m_currentDeviceId = deviceId;
            m_currentDeviceName = DeviceIdentityService::deviceName();
            m_devices = read.rows;
            m_failure = Failure::none;
            m_failureCode.clear();
            if (read.maxDevices)
                m_maxDevices = *read.maxDevices;
        } else {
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
    m_timer->handle.reset();
    scheduleTick();
}

void AccountantDeviceAccessState::scheduleTick()
{
    QPointer<AccountantDeviceAccessState> self(this);
    m_timer->handle = Clock::instance().schedule(kRefreshMs, [self] {
        if (!self)
            return;
        self->scheduleTick();
        if ((!self->m_shown || self->m_shown()) && !self->m_acting && !self->m_loading)
            OwnedTask::start(self, self->load(false), "deviceRefresh");
    });
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::act(
    std::function<QCoro::Task<QVariant>()> request, bool strictMessage, PageTell tell)
{
    QPointer<AccountantDeviceAccessState> self(this);
    m_acting = true;
    Q_EMIT changed();
    QCoro::Task<QVariant> asking = request();
    const QVariant answer = co_await std::move(asking);
    if (!self)
        co_return PageOutcome::closed();
    PageOutcome outcome = PageOutcome::of(answer);
    if (strictMessage) {
        const QVariant message = answer.toMap().value(QStringLiteral("message"));
        if (answer.typeId() != QMetaType::QVariantMap ||
            (!ValueReaders::isNull(message) && message.typeId() != QMetaType::QString))
            outcome = PageOutcome::refused(QStringLiteral("malformed"));
    }
    tell(outcome);
    if (outcome.ok) {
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

QCoro::Task<PageOutcome> AccountantDeviceAccessState::approve(QVariantMap row, PageTell tell)
{
    if (!canActOn(row))
        co_return PageOutcome::refused(kBusy);
    const QString id = R::rowId(row);
    // Tasks are named before they are awaited (GCC 12 destroys a capturing temporary inside a
    // co_await expression twice).
    std::function<QCoro::Task<QVariant>()> request = [this, id]() -> QCoro::Task<QVariant> {
        QCoro::Task<QVariantMap> approving = m_sources.approve(id);
        co_return QVariant(co_await std::move(approving));
    };
    QCoro::Task<PageOutcome> acting = act(std::move(request), true, std::move(tell));
    co_return co_await std::move(acting);
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::activate(PageTell tell)
{
    if (m_acting)
        co_return PageOutcome::refused(kBusy);
    std::function<QCoro::Task<QVariant>()> request = [this]() -> QCoro::Task<QVariant> {
        QCoro::Task<QVariantMap> approving = m_sources.approveThisDevice();
        co_return QVariant(co_await std::move(approving));
    };
    QCoro::Task<PageOutcome> acting = act(std::move(request), true, std::move(tell));
    co_return co_await std::move(acting);
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::rename(QVariantMap row, QString typed,
                                                             PageTell tell)
{
    if (!canActOn(row))
        co_return PageOutcome::refused(kBusy);
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.size() > kMaxNameLength) {
        const PageOutcome bounds = PageOutcome::refused(QStringLiteral("name_bounds"));
        tell(bounds);
        co_return bounds;
    }
    const QString id = R::rowId(row);
    std::function<QCoro::Task<QVariant>()> request = [this, id, name]() {
        return m_sources.rename(id, name);
    };
    QCoro::Task<PageOutcome> acting = act(std::move(request), false, std::move(tell));
    co_return co_await std::move(acting);
}

QCoro::Task<PageOutcome> AccountantDeviceAccessState::remove(QVariantMap row, PageTell tell)
{
    if (!canActOn(row))
        co_return PageOutcome::refused(kBusy);
    const QString id = R::rowId(row);
    std::function<QCoro::Task<QVariant>()> request = [this, id]() { return m_sources.remove(id); };
    QCoro::Task<PageOutcome> acting = act(std::move(request), true, std::move(tell));
    co_return co_await std::move(acting);
}
