// The accountant's installations ("Manage devices"): the approved ones and the pending sign-in
// requests with the free device slots; approve a request, rename an approved installation and
// remove one other than this. Online only: the list comes from the service on every load.
#pragma once

#include "providers/device_list_reader.h"
#include "providers/device_management_state.h"
#include "widgets/page.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QVBoxLayout;

class DeviceManagementScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/device-management");
    static inline const QString kAdminRoute = QStringLiteral("/admin/device-management");

    explicit DeviceManagementScreen(QWidget *parent = nullptr);

    // sources: the service when not given (tests script them).
    explicit DeviceManagementScreen(DeviceManagementState::Sources sources,
                                    QWidget *parent = nullptr);

    DeviceManagementState *state() const { return m_state; }
    bool isFetching() const { return m_state->isFetching(); }
    QString fetchError() const;
    const QList<Device> &devices() const { return m_state->devices(); }
    int availableSlots() const { return m_state->availableSlots(); }

    // The operations behind the controls.
    QCoro::Task<void> loadDeviceData();
    QCoro::Task<void> approveDevice(QString id);
    QCoro::Task<void> removeDevice(QString id);
    QCoro::Task<void> saveDeviceName(QString id, QString text);

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Action { approve, remove, rename };
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    void rebuild();
    QWidget *deviceCard(const Device &device, QWidget *parent);
    void onStateChanged();
    // Runs one action's outcome: the green bar and a reload, or the red bar with the failure.
    QCoro::Task<void> finishAction(Action action, PageOutcome outcome);
    void showFailure(Action action, const QString &failure);

    DeviceManagementState *m_state = nullptr;
    QHash<QString, QString> m_names; // row id -> the name being edited
    // The state's shown generation the names above were taken from.
    int m_namesGeneration = -1;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
