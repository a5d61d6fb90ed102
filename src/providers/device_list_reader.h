// Reading the service's answers about the account's installations, once, where they arrive:
// the device list as a typed DeviceList, an act on one installation (approve, rename, remove)
// as a plain agreement or refusal. Both device pages ask through DeviceRequests, so the same
// answer is read the same way wherever it is shown.
#pragma once

#include "models/accountant_session.h"
#include "models/device_list.h"
#include "models/reply.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace DeviceListReader {

// The refusal code of an answer that could not be read (not an object, a message that is no
// text, a list without its rows or with a count that is no number).
inline const QString kMalformed = QStringLiteral("malformed");

// A row as a Device, ids and name trimmed (empty when absent). Pending unless "is_approved" is
// the boolean true; the approval time falls back on the creation time, invalid when neither
// parses. isCurrentDevice is left for the page, which knows this installation.
Device readDevice(const QVariantMap &row);

// The list answer: agreed only when "success" is the boolean true and "data" holds a
// "devices" list; rows that are no object are skipped. A refusal keeps the service's
// message, its code and the HTTP status ("_http_status") where sent.
Reply<DeviceList> readList(const QVariant &answer);

// An act's answer: agreed only when "success" is the boolean true.
Reply<Done> readAct(const QVariant &answer);

// The free slots: the maximum minus the approved count, kept within 0 and the maximum; a
// negative maximum leaves none.
int freeSlots(qlonglong maxDevices, qlonglong approvedCount);

// "2025-03-07 14:05:09" in Kabul time, Latin digits.
QString formatDateTime(const QDateTime &time);

} // namespace DeviceListReader

// The service's device requests, each answer read as it arrives.
namespace DeviceRequests {

QCoro::Task<Reply<DeviceList>> list();
QCoro::Task<Reply<Done>> approve(QString id);
// Approves the installation that asks, switching device-restricted sign-in on.
QCoro::Task<Reply<Done>> approveThisDevice();
QCoro::Task<Reply<Done>> rename(QString id, QString name);
QCoro::Task<Reply<Done>> remove(QString id);

} // namespace DeviceRequests
