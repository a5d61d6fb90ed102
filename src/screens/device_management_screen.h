// The accountant's installations ("Manage devices"): the approved ones and the pending sign-in
// requests with the free device slots; approve a request, rename an approved installation and
// remove one other than this. Online only: the list comes from the service on every load.
#pragma once

#include "services/device_list_reader.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QVBoxLayout;

class DeviceManagementScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/device-management");
    static inline const QString kAdminRoute = QStringLiteral("/admin/device-management");

    explicit DeviceManagementScreen(QWidget *parent = nullptr);

    bool isFetching() const { return m_fetching; }
    QString fetchError() const { return m_fetchError; }
    const QList<Device> &devices() const { return m_devices; }
    int availableSlots() const { return m_availableSlots; }

    // The operations behind the controls.
    QCoro::Task<void> loadDeviceData();
    QCoro::Task<void> approveDevice(QString id);
    QCoro::Task<void> removeDevice(QString id);
    QCoro::Task<void> saveDeviceName(QString id, QString text);

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Action { approve, remove, rename };
    QString t(const QString &en, const QString &fa, const QString &ps) const;
    void rebuild();
    QWidget *deviceCard(const Device &device, QWidget *parent);
    // Runs one action's answer: the green bar and a reload, or the red bar with the failure.
    QCoro::Task<void> finishAction(Action action, QVariant answer);
    void showFailure(Action action, const QString &failure);

    bool m_fetching = true;
    QString m_fetchError;
    QList<Device> m_devices;
    int m_availableSlots = 0;
    // Loads apply only when they are the latest one started.
    int m_generation = 0;
    QHash<QString, QString> m_names; // row id -> the name being edited
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};
