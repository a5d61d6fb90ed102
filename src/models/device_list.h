// The account's installations as the service lists them for device-restricted sign-in: every
// row it sent (approved ones and pending sign-in requests) with the counts it gave.
#pragma once

#include "models/accountant_session.h"

#include <QList>

#include <optional>

struct DeviceList
{
    QList<Device> devices;
    // Whole numbers as sent (a real is cut to its integer part); nothing when absent or null.
    std::optional<qlonglong> approvedCount;
    std::optional<qlonglong> maxDevices;
};
