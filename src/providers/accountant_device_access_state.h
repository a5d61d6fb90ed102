// Device-restricted sign-in on the accountant's profile, apart from its widgets: the account's
// installations (approved ones and pending sign-in requests) with this installation's
// identifier and the slot maximum, the reason the last load failed, and the acts on them
// (approve a request, switch the restriction on by approving this installation, rename,
// remove or reject). A screen owns one and redraws on changed(); it dies with the screen, so
// an answer that arrives later is dropped.
//
// A load never overlaps another, and an act never starts while another runs. A silent load
// announces nothing before its answer, so the periodic refresh does not flicker. An act tells
// its outcome as soon as it is known, then, after a success, reloads (with the progress bar)
// before it ends.
#pragma once

#include "models/device_list.h"
#include "models/reply.h"
#include "providers/accountant_profile_rules.h"
#include "providers/page_outcome.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AccountantDeviceAccessState : public QObject
{
    Q_OBJECT
public:
    using Failure = AccountantProfileRules::DeviceAccess::Failure;
    static constexpr int kRefreshMs = 5000;
    static constexpr int kMaxNameLength = 80;

    // This installation's identity and the service, its answers read as they arrive (the
    // device management page's readers), or a test's script.
    struct Sources
    {
        std::function<QCoro::Task<QString>()> thisDeviceId;
        std::function<QCoro::Task<Reply<DeviceList>>()> deviceList;
        std::function<QCoro::Task<Reply<Done>>(QString)> approve;
        std::function<QCoro::Task<Reply<Done>>()> approveThisDevice;
        std::function<QCoro::Task<Reply<Done>>(QString, QString)> rename;
        std::function<QCoro::Task<Reply<Done>>(QString)> remove;

        static Sources standard();
    };

    explicit AccountantDeviceAccessState(Sources sources, QObject *parent = nullptr);
    ~AccountantDeviceAccessState() override;

    const QList<Device> &devices() const { return m_devices; }
    const std::optional<QString> &currentDeviceId() const { return m_currentDeviceId; }
    const QString &currentDeviceName() const { return m_currentDeviceName; }
    qlonglong maxDevices() const { return m_maxDevices; }
    // Why the last load failed (none after a success); the code shown under it
    // ("403-DEVICE_ACCESS_DENIED", "401", or empty).
    Failure failure() const { return m_failure; }
    const QString &failureCode() const { return m_failureCode; }
    bool isLoading() const { return m_loading; }
    bool isActing() const { return m_acting; }

    QList<Device> approvedDevices() const;
    QList<Device> pendingDevices() const;
    bool isCurrentDevice(const Device &row) const;
    // The row is the one approved installation left: removing it switches the restriction off.
    bool isLastApproved(const Device &row) const;
    // No act runs and the row has an id to act on.
    bool canActOn(const Device &row) const;

    // Ends when done and never fails; returns at once while another load runs.
    QCoro::Task<void> load(bool showLoading = true);
    // Every kRefreshMs a silent load, skipped while a load or an act runs or when shown()
    // says the page is not on screen; until this state dies.
    void startAutoRefresh(std::function<bool()> shown);

    // Acts; "busy" (nothing told) when an act runs or the row has no id. Their outcome is the
    // answer read ("malformed" for one that could not be read).
    QCoro::Task<PageOutcome> approve(Device row, PageTell tell);
    QCoro::Task<PageOutcome> activate(PageTell tell);
    // The typed name is trimmed; an empty one or one longer than kMaxNameLength is refused as
    // "name_bounds" without asking the service.
    QCoro::Task<PageOutcome> rename(Device row, QString typed, PageTell tell);
    QCoro::Task<PageOutcome> remove(Device row, PageTell tell);

Q_SIGNALS:
    void changed();

private:
    // Sends one act's request, tells its outcome and reloads after a success.
    QCoro::Task<PageOutcome> act(std::function<QCoro::Task<Reply<Done>>()> request, PageTell tell);
    void scheduleTick();

    Sources m_sources;
    QList<Device> m_devices;
    std::optional<QString> m_currentDeviceId;
    QString m_currentDeviceName;
    qlonglong m_maxDevices = 2;
    Failure m_failure = Failure::none;
    QString m_failureCode;
    bool m_loading = false;
    bool m_acting = false;
    std::function<bool()> m_shown;
    struct Timer;
    std::unique_ptr<Timer> m_timer;
};
