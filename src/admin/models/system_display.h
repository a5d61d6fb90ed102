// What the console's health, settings and backup pages show, apart from the widgets: number
// and time formats, ratios, and the display tables keyed by the service's names.
#pragma once

#include "admin/models/system_models.h"

#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>

namespace admin::SystemDisplay {

// --- Health -------------------------------------------------------------------------------------

// In units of 1024: "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
QString formatBytes(qint64 bytes);
// "999", "1.0K", "1.5M"; the unit is chosen before rounding (999999 gives "1000.0K").
QString formatNumber(qint64 n);
// "1 روز و 1 ساعت", "1 ساعت و 0 دقیقه", "59 دقیقه"; seconds are never shown.
QString formatUptime(qint64 seconds);
// One digit after the point; a value that is not finite counts as 0.
QString oneDecimal(double value);
// The shortest form that reads back as the same number, a whole number with ".0".
QString ratioText(double percent);
// active ÷ max × 100 with one decimal and "%", "-" when the maximum is not above 0.
QString connectionRatio(qint64 active, qint64 max);
// committed ÷ (committed + rolled back) × 100 with one decimal and "%"; "0.0%" without any.
QString successRatio(qint64 committed, qint64 rolledBack);
QString responseTimeText(double ms);

struct Look
{
    QString text;
    QRgb colour;
};
// "online", "degraded", "offline", else the value itself in grey.
Look serverStatus(const QString &status);

// The card's name table (exact match); the details dialog names "Database Connections" apart.
QString metricDisplayName(const QString &name);
QString metricDialogName(const QString &name);
enum class MetricIcon { cpu, memory, disk, connections, responseTime, sessions, cache, other };
MetricIcon metricIcon(const QString &name); // by the lower-case name
QRgb metricColor(const QString &name);      // by the lower-case name
enum class StatusIcon { check, warning, error, info };
StatusIcon statusIcon(const QString &status);

// The value text as a number; a text that is not a finite number counts as 0.
double numericValue(const QString &value);
// "%": 90 red, 80 orange, else green; "ms": 200 red, 100 orange, else green; others blue.
QRgb valueColor(const QString &unit, double number);
// The lower-case name holds "usage" or "ratio".
bool isPercentageMetric(const QString &name);
// 90 red, 80 orange, 60 amber, else green.
QRgb fillColor(double number);
// number ÷ 100 clamped to 0..1.
double fillFraction(double number);
// The number without its fraction, then "%".
QString scaleLabel(double number);
// "همین الان" under a minute (also for a future stamp), minutes, hours, then "MM/dd HH:mm".
QString relativeTime(const QDateTime &timestamp, const QDateTime &now);

// --- Settings -----------------------------------------------------------------------------------

// The row's title: the table's name for the key, else the key.
QString settingTitle(const QString &key);
// The search's name: as the title, without the unit of four keys.
QString settingSearchName(const QString &key);
enum class CategoryIcon { gear, shield, cloudUpload, bell, computer };
struct Category
{
    QString name;
    QRgb colour;
    CategoryIcon icon;
};
Category category(const QString &name);
// The settings of the category (all when empty) whose search name, description or key holds
// the search text, any case; the list's order is kept.
QList<SystemSettings> filterSettings(const QList<SystemSettings> &settings,
                                     const QString &category, const QString &search);
// A "boolean" setting whose value is "true" in any case.
bool switchOn(const SystemSettings &setting);

// --- Backups ------------------------------------------------------------------------------------

QString backupTypeLabel(const QString &type);
struct StatusChip
{
    QString value;
    QString label;
    QRgb colour;
};
const QList<StatusChip> &backupStatusChips();
enum class EmptyIcon { checkCircle, error, hourglass, schedule, backup };
struct EmptyState
{
    EmptyIcon icon;
    QString title;
    QString line;
    bool showAllButton;
};
EmptyState backupEmptyState(const QString &filter);
// A failed backup's message: whole up to 150 UTF-16 units, else the first 150 and "...".
struct ErrorPreview
{
    QString text;
    bool cut;
};
ErrorPreview errorPreview(const QString &message);
// Megabytes with one decimal and " MB".
QString storageText(double megabytes);
// The record's file name without path separators, for the save dialog.
QString downloadFileName(const QString &filename);
// At least 12 UTF-16 units once surrounding white space is removed.
bool recoveryPasswordAccepted(const QString &password);

} // namespace admin::SystemDisplay
