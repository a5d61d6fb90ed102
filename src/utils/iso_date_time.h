// ISO-8601 date-time texts as the ledger reads and writes them.
// Reading: a calendar date (hyphens optional), optionally "T" or a blank and a time
// (hours, optional minutes, seconds and fraction), optionally a zone ("Z" or a signed
// offset). A text with a zone is an instant (returned in UTC); one without is the device's
// local wall time. Writing: every stamp the store writes is UTC with milliseconds and "Z",
// so comparing stamps as texts orders them in time.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace IsoDateTime {

// The parsed value (UTC for zoned texts, local time otherwise), or nullopt.
std::optional<QDateTime> parse(const QString &text);

// True when the text carried a zone designator ("Z" or an offset).
bool hasZone(const QString &text);

// "yyyy-MM-ddTHH:mm:ss.zzzZ" of the instant in UTC.
QString toUtcStamp(const QDateTime &value);

// The current instant (Clock::instance()) as a UTC stamp.
QString nowStamp();

} // namespace IsoDateTime
