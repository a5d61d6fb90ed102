// Reading the service's device list answer for the device management screen: the usable
// rows as Device records and the free device slots, or the failure text the screen shows.
#pragma once

#include "models/accountant_session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

struct DeviceSnapshot
{
    QList<Device> devices;
    int availableSlots = 0;
};

struct DeviceListRead
{
    std::optional<DeviceSnapshot> snapshot;
    // English failure text when snapshot is empty.
    QString failure;
};

namespace DeviceListReader {

// A row as a Device: nothing when its "id" or "device_id" is missing or blank. now stands in
// for an activation time that does not parse.
std::optional<Device> readDevice(const QVariantMap &row, const QString &thisDeviceId,
                                 const QDateTime &now);

// The free slots: the maximum minus the approved count, kept within 0 and the maximum; a
// negative maximum leaves none.
int freeSlots(qlonglong maxDevices, qlonglong approvedCount);

DeviceListRead read(const QVariant &answer, const QString &thisDeviceId, const QDateTime &now);

// "2025-03-07 14:05:09" in Kabul time, Latin digits.
QString formatDateTime(const QDateTime &time);

} // namespace DeviceListReader
