// What the sign-in sessions screen derives from a session and from the statistics: the share
// of one device or browser, the date text of a session and the kind of device symbol.
#pragma once

#include <QDateTime>
#include <QString>

namespace SessionDisplayRules {

// count ÷ total × 100 rounded to a whole number, halves away from zero; 0 when total < 1.
// Each share is rounded on its own, so a map's shares need not add up to 100.
qlonglong sharePercent(qlonglong count, qlonglong total);

// "2024/05/01": the year as a plain number, month and day in two digits. A stamp with a zone
// gives its Kabul date, one without keeps its own; Persian digits unless English is shown.
// Empty for an invalid time.
QString formatDate(const QDateTime &time, bool persianDigits);

enum class DeviceKind { phone, tablet, computer, other };
// The device text, lower-cased, compared whole with the service's Persian device words.
DeviceKind deviceKind(const QString &device);

} // namespace SessionDisplayRules
