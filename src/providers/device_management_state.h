// The device management page apart from its widgets: the installations the service lists (with
// the free device slots) and the three acts on them (approve a request, remove an installation,
// rename one). A screen owns one and redraws on changed(); it dies with the screen, so an answer
// that arrives later is dropped. Only the newest load changes the state, whether an older one
// succeeds or fails.
#pragma once

#include "models/accountant_session.h"
#include "models/device_list.h"
#include "models/reply.h"
#include "providers/page_outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class DeviceManagementState : public QObject
{
    Q_OBJECT
public:
    // Where the list and the acts go: the service (its answers read as they arrive) and this
    // installation's identity, or a test's script.
    struct Sources
    {
        std::function<QCoro::Task<Reply<DeviceList>>()> deviceList;
        std::function<QCoro::Task<QString>()> thisDeviceId;
        std::function<QCoro::Task<Reply<Done>>(QString)> approve;
        std::function<QCoro::Task<Reply<Done>>(QString)> remove;
        std::function<QCoro::Task<Reply<Done>>(QString, QString)> rename;

        static Sources standard();
    };

    explicit DeviceManagementState(Sources sources, QObject *parent = nullptr);

    bool isFetching() const { return m_fetching; }
    // English failure text of the last load; empty when it succeeded or still runs.
    // Rows without both ids are not listed: they could be neither named nor acted on.
    QString fetchFailure() const { return m_fetchFailure; }
    const QList<Device> &devices() const { return m_devices; }
    int availableSlots() const { return m_availableSlots; }
    int generation() const { return m_generation; }
    // The generation of the load whose devices are shown (0 before the first success).
    int shownGeneration() const { return m_shownGeneration; }

    // Loads the list; an exception from the service escapes to the caller and leaves the
    // state fetching, as a load that never answered.
    QCoro::Task<void> load();
    // An act answers the service's outcome, or "page_closed" when the state was gone before
    // the answer came.
    QCoro::Task<PageOutcome> approve(QString id);
    QCoro::Task<PageOutcome> remove(QString id);
    // The name is trimmed; a blank one is refused without asking the service
    // ("name_required", with its English text).
    QCoro::Task<PageOutcome> rename(QString id, QString text);

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
    bool m_fetching = true;
    QString m_fetchFailure;
    QList<Device> m_devices;
    int m_availableSlots = 0;
    int m_generation = 0;
    int m_shownGeneration = 0;
};
