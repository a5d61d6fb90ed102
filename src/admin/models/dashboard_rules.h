// What the admin dashboard shows, apart from the widgets: the greeting by the hour, the
// health figures' colours, the badge text and the statistic cards' values.
#pragma once

#include "admin/models/admin_models.h"
#include "admin/models/system_models.h"

#include <QDateTime>
#include <QRgb>
#include <QString>

#include <optional>

namespace admin::DashboardRules {

// 4-11 morning, 12-16 noon, 17-19 afternoon, else night.
QString greeting(int hour);
// The greeting for an instant, by its hour in Kabul: the console greets by the office's clock,
// not by the time zone of the computer it runs on.
QString greetingAt(const QDateTime &instant);
// CPU, memory and disk: below 70 green, below 85 amber, else red (NaN red).
QRgb loadColor(double percent);
// Active connections: below 10 green, below 20 blue, else red.
QRgb connectionColor(double connections);
// "healthy" and "online", exactly, and no figure in its red range (loadColor, connectionColor):
// the chip never says healthy over a figure drawn red.
bool isHealthy(const std::optional<SystemHealthMetrics> &health);
// The status alone says healthy ("healthy" or "online", exactly), whatever the figures.
bool isHealthyStatus(const std::optional<SystemHealthMetrics> &health);
// The server status, "unknown" without a health record.
QString statusText(const std::optional<SystemHealthMetrics> &health);
// The health figures, the badge and the pending registrations are written in the Persian
// digits of the console's pages; only the statistic cards keep Western digits.
// Whole per cent with "%", or "-" without a health record.
QString percentText(const std::optional<SystemHealthMetrics> &health, double value);
QString connectionsText(const std::optional<SystemHealthMetrics> &health);
// The unread badge: nothing at 0, the count, "۹۹+" from 100.
QString badgeText(int unread);
// A count in Persian digits, without grouping.
QString countText(qint64 count);
// A counter of the statistics (Western digits); before they are loaded a placeholder, never a
// zero.
QString counterText(const std::optional<DashboardStats> &stats, qint64 DashboardStats::*field);
// The deposits as whole units; the placeholder before the statistics are loaded.
QString depositsText(const std::optional<DashboardStats> &stats);
// What a figure shows until its first answer.
inline constexpr char16_t kPlaceholder[] = u"—";

} // namespace admin::DashboardRules
