/*
 * Turns health, settings and backup data into display texts, colours, icons and filtered lists.
 * The one-decimal texts are built by oneDecimal, which replaces NaN and infinity by 0 before a
 * unit is appended. Words from the service are looked up by exact match, or in lower case for
 * metric icons and colours, and an unlisted word falls back to itself or to a neutral look. The
 * lookup tables are function-local statics, built on first use and only read afterwards, so the
 * functions keep no other state between calls.
 */
#include "admin/models/system_display.h"

#include "admin/models/admin_models.h"
#include "admin/models/admin_readers.h"
#include "utils/search_folding.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

#include <cmath>

namespace admin::SystemDisplay {

namespace {

// NaN fails every ordering comparison, so range tests and clamps further down would not catch it;
// it has to be replaced before they run.
double finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

// --- Health -------------------------------------------------------------------------------------

QString oneDecimal(double value)
{
    const double v = finite(value);
    // QString::number formats in the C locale, so the digits and the decimal point stay Western
    // whatever the system language.
    QString text = QString::number(v, 'f', 1);
    // -0.04 rounds to "-0.0"; show it as the zero it is.
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

// The cast to double comes before each division, since an integer division would turn 1536 into
// "1.0 KB" instead of "1.5 KB". GB is the last unit, so 1024 GB stays "1024.0 GB". Anything below
// 1024, zero and negative values included, is printed as plain bytes.
QString formatBytes(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576)
        return oneDecimal(double(n) / 1024) + QStringLiteral(" KB");
    if (n < 1073741824)
        return oneDecimal(double(n) / 1048576) + QStringLiteral(" MB");
    return oneDecimal(double(n) / 1073741824) + QStringLiteral(" GB");
}

// Steps are 1000 here, not the 1024 of formatBytes: 1500 gives "1.5K" and 2500000 gives "2.5M".
// Values below 1000, negative ones included, are printed as they are.
QString formatNumber(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    if (n < 1000000)
        return oneDecimal(double(n) / 1000) + QLatin1Char('K');
    return oneDecimal(double(n) / 1000000) + QLatin1Char('M');
}

QString formatUptime(qint64 s)
{
    // Each smaller unit is taken from the remainder of the larger one: 93784 seconds are 1 day
    // with 7384 left, which hold 2 hours with 184 left, which hold 3 minutes.
    const qint64 days = s / 86400;
    const qint64 hours = (s % 86400) / 3600;
    const qint64 minutes = (s % 3600) / 60;
    // Only the two largest units are shown, so the 3 minutes of 93784 seconds are dropped once
    // there is a day to show.
    if (days > 0)
        return QStringLiteral("%1 روز و %2 ساعت").arg(days).arg(hours);
    if (hours > 0)
        return QStringLiteral("%1 ساعت و %2 دقیقه").arg(hours).arg(minutes);
    return QStringLiteral("%1 دقیقه").arg(minutes);
}

QString ratioText(double percent)
{
    const double v = finite(percent);
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // 95 becomes "95.0" while 98.76 stays as it is. A text in exponent form is left alone, because
    // ".0" after the exponent would no longer read as a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString connectionRatio(qint64 active, qint64 max)
{
    // A maximum of 0 would divide by zero. Above 0 there is no upper cap: 25 of 200 gives "12.5%",
    // and more active connections than the maximum give over 100%.
    if (max <= 0)
        return QStringLiteral("-");
    return oneDecimal(double(active) / double(max) * 100) + QLatin1Char('%');
}

QString successRatio(qint64 committed, qint64 rolledBack)
{
    // Summing as doubles avoids overflow of the 64-bit counts and keeps the fraction in the
    // division below: 999 committed and 1 rolled back give "99.9%".
    const double all = double(committed) + double(rolledBack);
    if (all <= 0)
        return QStringLiteral("0.0%");
    return oneDecimal(double(committed) / all * 100) + QLatin1Char('%');
}

QString responseTimeText(double ms)
{
    return oneDecimal(ms) + QStringLiteral(" ms");
}

Look serverStatus(const QString &status)
{
    if (status == QLatin1String("online"))
        return {QStringLiteral("آنلاین"), Colors::green};
    if (status == QLatin1String("degraded"))
        return {QStringLiteral("تضعیف شده"), Colors::amber};
    if (status == QLatin1String("offline"))
        return {QStringLiteral("آفلاین"), Colors::red};
    // An empty status gets the label of "unknown" so that it is not shown as a blank. The tests
    // are case-sensitive, so "Online" ends in the last return, in its own words.
    if (status.isEmpty() || status == QLatin1String("unknown"))
        return {QStringLiteral("نامشخص"), Colors::grey};
    return {status, Colors::grey};
}

QString metricDisplayName(const QString &name)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("CPU Usage"), QStringLiteral("مصرف CPU")},
        {QStringLiteral("Memory Usage"), QStringLiteral("مصرف حافظه")},
        {QStringLiteral("Disk Usage"), QStringLiteral("مصرف دیسک")},
        {QStringLiteral("Database Connections"), QStringLiteral("اتصالات دیتابیس")},
        {QStringLiteral("Response Time"), QStringLiteral("زمان پاسخ")},
        {QStringLiteral("Active Sessions"), QStringLiteral("سشن‌های فعال")},
        {QStringLiteral("Cache Hit Ratio"), QStringLiteral("نسبت کش")},
    };
    // The name is its own default, so an unlisted metric keeps the service's wording. The match is
    // case-sensitive, unlike metricIcon: "cpu usage" gets the CPU icon but no translated name.
    return names.value(name, name);
}

QString metricDialogName(const QString &name)
{
    if (name == QLatin1String("Database Connections"))
        return QStringLiteral("اتصالات پایگاه داده");
    return metricDisplayName(name);
}

// The whole name must match after lower-casing, so "CPU" alone gives other.
MetricIcon metricIcon(const QString &name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("cpu usage"))
        return MetricIcon::cpu;
    if (n == QLatin1String("memory usage"))
        return MetricIcon::memory;
    if (n == QLatin1String("disk usage"))
        return MetricIcon::disk;
    if (n == QLatin1String("database connections"))
        return MetricIcon::connections;
    if (n == QLatin1String("response time"))
        return MetricIcon::responseTime;
    if (n == QLatin1String("active sessions"))
        return MetricIcon::sessions;
    if (n == QLatin1String("cache hit ratio"))
        return MetricIcon::cache;
    return MetricIcon::other;
}

QRgb metricColor(const QString &name)
{
    // Going through metricIcon keeps icon and colour agreed on which metric a name means. Without
    // a default label the compiler can warn when a new enumerator has no case; other leaves the
    // switch and gets the same blue as the CPU.
    switch (metricIcon(name)) {
    case MetricIcon::cpu:
        return 0xFF1565C0;
    case MetricIcon::memory:
        return 0xFF7B1FA2;
    case MetricIcon::disk:
        return 0xFF388E3C;
    case MetricIcon::connections:
        return 0xFFF57C00;
    case MetricIcon::responseTime:
        return 0xFF0288D1;
    case MetricIcon::sessions:
        return 0xFFC2185B;
    case MetricIcon::cache:
        return 0xFF00796B;
    case MetricIcon::other:
        break;
    }
    return 0xFF1565C0;
}

// HealthMetric::statusColor and statusDisplay test the same three words, so a new status has to be
// added in all three places.
StatusIcon statusIcon(const QString &status)
{
    if (status == QLatin1String("normal"))
        return StatusIcon::check;
    if (status == QLatin1String("warning"))
        return StatusIcon::warning;
    if (status == QLatin1String("critical"))
        return StatusIcon::error;
    return StatusIcon::info;
}

double numericValue(const QString &value)
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QRgb valueColor(const QString &unit, double number)
{
    // The bounds are inclusive and tested from the highest down: 90 is red, 89.9 orange, 79.9
    // green.
    if (unit == QLatin1String("%"))
        return number >= 90 ? 0xFFD32F2F : number >= 80 ? 0xFFF57C00 : 0xFF388E3C;
    if (unit == QLatin1String("ms"))
        return number >= 200 ? 0xFFD32F2F : number >= 100 ? 0xFFF57C00 : 0xFF388E3C;
    return 0xFF1565C0;
}

bool isPercentageMetric(const QString &name)
{
    const QString n = name.toLower();
    // A substring test, unlike the full match in metricIcon, so an unlisted name such as "Swap
    // Usage" counts as a percentage too.
    return n.contains(QLatin1String("usage")) || n.contains(QLatin1String("ratio"));
}

// Has one band more than valueColor has for "%": 65 is amber here and green there.
QRgb fillColor(double number)
{
    if (number >= 90)
        return 0xFFD32F2F;
    if (number >= 80)
        return 0xFFF57C00;
    if (number >= 60)
        return 0xFFFFA000;
    return 0xFF388E3C;
}

double fillFraction(double number)
{
    // 145 gives 1.0 and -5 gives 0.0. Since finite runs before the clamp, an infinite value gives
    // 0.0 and not a full bar.
    return std::clamp(finite(number) / 100.0, 0.0, 1.0);
}

QString scaleLabel(double number)
{
    const double whole = std::trunc(finite(number));
    // Truncating -0.4 leaves a negative zero, which would print with a minus sign; it compares
    // equal to 0 and is replaced by the plain one. 99.9 gives "99%", where rounding would already
    // say 100.
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0) + QLatin1Char('%');
}

QString relativeTime(const QDateTime &timestamp, const QDateTime &now)
{
    // Negative when the timestamp lies after now, and 0 when either time is invalid; both land in
    // the first branch. The divisions below round down, so 119 seconds are 1 minute and 7199
    // seconds are 1 hour.
    const qint64 seconds = timestamp.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("همین الان");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" دقیقه پیش");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" ساعت پیش");
    return formatDate(timestamp, DatePattern::MonthDayTime);
}

// --- Settings -----------------------------------------------------------------------------------

namespace {

// Shared by settingTitle and, as its fallback, settingSearchName. A title added here with a unit
// in brackets also needs an entry in the table of settingSearchName, or the unit becomes
// searchable.
const QHash<QString, QString> &titles()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("app_name"), QStringLiteral("نام برنامه")},
        {QStringLiteral("app_version"), QStringLiteral("ورژن برنامه")},
        {QStringLiteral("default_currency"), QStringLiteral("ارز پیش‌فرض")},
        {QStringLiteral("timezone"), QStringLiteral("منطقه زمانی")},
        {QStringLiteral("session_timeout"), QStringLiteral("زمان انقضای session (دقیقه)")},
        {QStringLiteral("max_login_attempts"), QStringLiteral("حداکثر تلاش برای ورود")},
        {QStringLiteral("password_min_length"), QStringLiteral("حداقل طول رمز عبور")},
        {QStringLiteral("enable_2fa"), QStringLiteral("احراز هویت دو مرحله‌ای")},
        {QStringLiteral("backup_auto_enabled"), QStringLiteral("پشتیبان‌گیری خودکار")},
        {QStringLiteral("backup_retention_days"), QStringLiteral("مدت نگهداری پشتیبان (روز)")},
        {QStringLiteral("backup_max_size_mb"), QStringLiteral("حداکثر حجم پشتیبان (مگابایت)")},
        {QStringLiteral("backup_compression"), QStringLiteral("فشرده‌سازی پشتیبان")},
        {QStringLiteral("notifications_enabled"), QStringLiteral("فعال‌سازی اعلان‌ها")},
        {QStringLiteral("email_notifications"), QStringLiteral("اعلان‌های ایمیلی")},
        {QStringLiteral("push_notifications"), QStringLiteral("اعلان‌های push")},
        {QStringLiteral("maintenance_mode"), QStringLiteral("حالت تعمیرات")},
        {QStringLiteral("log_level"), QStringLiteral("سطح لاگ‌گیری")},
        {QStringLiteral("max_file_size_mb"), QStringLiteral("حداکثر حجم فایل آپلود (مگابایت)")},
    };
    return table;
}

} // namespace

QString settingTitle(const QString &key)
{
    return titles().value(key, key);
}

QString settingSearchName(const QString &key)
{
    // Leaving out the bracketed unit keeps a search for the word for minutes, days or megabytes
    // from matching these settings by their title.
    static const QHash<QString, QString> withoutUnit = {
        {QStringLiteral("session_timeout"), QStringLiteral("زمان انقضای session")},
        {QStringLiteral("backup_retention_days"), QStringLiteral("مدت نگهداری پشتیبان")},
        {QStringLiteral("backup_max_size_mb"), QStringLiteral("حداکثر حجم پشتیبان")},
        {QStringLiteral("max_file_size_mb"), QStringLiteral("حداکثر حجم فایل آپلود")},
    };
    return withoutUnit.value(key, settingTitle(key));
}

Category category(const QString &name)
{
    if (name == QLatin1String("general"))
        return {QStringLiteral("عمومی"), 0xFF1565C0, CategoryIcon::gear};
    if (name == QLatin1String("security"))
        return {QStringLiteral("امنیتی"), 0xFFF44336, CategoryIcon::shield};
    if (name == QLatin1String("backup"))
        return {QStringLiteral("پشتیبان"), 0xFF4CAF50, CategoryIcon::cloudUpload};
    if (name == QLatin1String("notifications"))
        return {QStringLiteral("اعلان‌ها"), 0xFF9C27B0, CategoryIcon::bell};
    if (name == QLatin1String("system"))
        return {QStringLiteral("سیستم"), 0xFFFF9800, CategoryIcon::computer};
    // An unlisted category looks like "general" but keeps its own name.
    return {name, 0xFF1565C0, CategoryIcon::gear};
}

QList<SystemSettings> filterSettings(const QList<SystemSettings> &settings,
                                     const QString &categoryName, const QString &search)
{
    // Folded: Arabic letters, tatweel, hidden marks and any digit script find the same setting.
    const QString needle = SearchFolding::fold(search);
    // Both sides go through the same fold; folding only the search text would miss titles that
    // hold a folded character.
    const auto has = [&needle](const QString &text) {
        return SearchFolding::fold(text).contains(needle);
    };
    QList<SystemSettings> shown;
    for (const SystemSettings &s : settings) {
        // The category is compared exactly, without folding, and before the search, so settings of
        // other categories are skipped without folding their texts.
        if (!categoryName.isEmpty() && s.category != categoryName)
            continue;
        // One matching field is enough to keep the setting. A search that folds to nothing filters
        // nothing out.
        if (!needle.isEmpty() && !has(settingSearchName(s.settingKey)) && !has(s.description) &&
            !has(s.settingKey))
            continue;
        shown.append(s);
    }
    return shown;
}

bool switchOn(const SystemSettings &setting)
{
    const QVariant v = setting.parsedValue();
    // The type test is needed because toBool also converts other types: a text setting holding
    // "true" or a number setting holding 1 would otherwise count as switched on.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// --- Backups ------------------------------------------------------------------------------------

QString backupTypeLabel(const QString &type)
{
    if (type == QLatin1String("manual"))
        return QStringLiteral("دستی");
    if (type == QLatin1String("automatic"))
        return QStringLiteral("خودکار");
    if (type == QLatin1String("scheduled"))
        return QStringLiteral("زمان‌بندی شده");
    // BackupRecord::fromJson sets this type itself on a record flagged as a cloud backup, whatever
    // type the service gave.
    if (type == QLatin1String("cloud"))
        return QStringLiteral("ابری");
    return type;
}

const QList<StatusChip> &backupStatusChips()
{
    // The values are status words that BackupRecord::statusDisplay also knows; its "restoring" has
    // no chip here. The list lives until the program ends, so callers may keep the reference.
    static const QList<StatusChip> chips = {
        {QStringLiteral("completed"), QStringLiteral("تکمیل شده"), 0xFF4CAF50},
        {QStringLiteral("in_progress"), QStringLiteral("در حال انجام"), 0xFFFF9800},
        {QStringLiteral("failed"), QStringLiteral("ناموفق"), 0xFFF44336},
        {QStringLiteral("pending"), QStringLiteral("در انتظار"), 0xFF9E9E9E},
    };
    return chips;
}

EmptyState backupEmptyState(const QString &filter)
{
    if (filter == QLatin1String("completed"))
        return {EmptyIcon::checkCircle, QStringLiteral("هیچ پشتیبان موفقیتی یافت نشد"),
                QStringLiteral("همه پشتیبان‌های تکمیل شده در اینجا نمایش داده می‌شوند"), true};
    if (filter == QLatin1String("failed"))
        return {EmptyIcon::error, QStringLiteral("هیچ پشتیبان ناموفقی یافت نشد"),
                QStringLiteral("پشتیبان‌های ناموفق در اینجا نمایش داده می‌شوند"), true};
    if (filter == QLatin1String("in_progress"))
        return {EmptyIcon::hourglass, QStringLiteral("هیچ پشتیبان در حال انجامی یافت نشد"),
                QStringLiteral("پشتیبان‌های در حال پردازش در اینجا نمایش داده می‌شوند"), true};
    if (filter == QLatin1String("pending"))
        return {EmptyIcon::schedule, QStringLiteral("هیچ پشتیبان در انتظاری یافت نشد"),
                QStringLiteral("پشتیبان‌های در انتظار شروع در اینجا نمایش داده می‌شوند"), true};
    // Also reached with a filter that is not listed above. The show-all button appears only when a
    // filter is set, as without one there is nothing to widen.
    return {EmptyIcon::backup, QStringLiteral("هیچ پشتیبانی یافت نشد"),
            QStringLiteral("برای ایجاد اولین پشتیبان، روی دکمه + کلیک کنید"), !filter.isEmpty()};
}

ErrorPreview errorPreview(const QString &message)
{
    if (message.size() <= 150)
        return {message, false};
    // The dots come on top of the limit: a message of 151 units turns into a text of 153.
    return {message.left(150) + QStringLiteral("..."), true};
}

// Takes megabytes, not bytes as formatBytes does, and has no larger unit: 2048 gives "2048.0 MB".
QString storageText(double megabytes)
{
    return oneDecimal(megabytes) + QStringLiteral(" MB");
}

QString downloadFileName(const QString &filename)
{
    QString name = filename;
    // Separators are removed, not used to pick the last part, so "a/b.vbk" becomes "ab.vbk". The
    // removal and the trim must come before the tests below: "/../" only turns into ".." once its
    // slashes are gone.
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    name = name.trimmed();
    // Nothing left, or a name that means a directory.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("backup.vbk");
    return name;
}

bool recoveryPasswordAccepted(const QString &password)
{
    // Twelve spaces count as 0 and are refused. Only the check trims; the caller's password keeps
    // its surrounding white space.
    return password.trimmed().size() >= 12;
}

} // namespace admin::SystemDisplay
