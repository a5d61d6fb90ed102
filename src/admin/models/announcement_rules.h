// What the console's notification centre, its announcement card, its editor and its system
// tab decide from an announcement or a system notice: labels, colours, the read rate, which
// actions are offered, the editor's request body. The screens only show these.
#pragma once

#include "admin/models/app_notification.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantMap>

#include <optional>

namespace admin::AnnouncementRules {

inline const QColor kNavy = QColor(0xFF1E3A8A);
inline const QColor kGreen = QColor(0xFF10B981);
inline const QColor kRed = QColor(0xFFF44336);
inline const QColor kOrange = QColor(0xFFFF9800);
inline const QColor kAmber = QColor(0xFFF59E0B);
inline const QColor kSlate = QColor(0xFF64748B);
inline const QColor kBlue = QColor(0xFF3B82F6);
inline const QColor kViolet = QColor(0xFF8B5CF6);
inline const QColor kGrey = QColor(0xFF6B7280);
inline const QColor kDeleteRed = QColor(0xFFEF4444);

// "همه کاربران", "صرافان", "مشتریان", "مدیران"; any other value as it is.
QString audienceLabel(const QString &audience);
// The type chip of the details sheet: "اعلان", "تبلیغاتی", "سیستمی"; any other type as it is.
QString typeLabel(const QString &type);
// Blue, violet, green for the three types; grey for any other.
QColor typeColour(const QString &type);

enum class Status { scheduled, active, inactive };
// Scheduled first (also when active), then active.
Status status(const AppNotification &n);
QString statusLabel(Status s);
QColor statusColour(Status s);
// A send is offered only for an announcement neither scheduled nor active.
bool offersSend(const AppNotification &n);

// readCount / sentCount × 100 with one decimal and a point ("41.7"); "0.0" without recipients.
QString readRate(qint64 sentCount, qint64 readCount);

// The bell's badge: empty for none (no bell), the count up to 99, "99+" from 100.
QString badgeText(int unread);

// --- System notices (records as the service sent them) --------------------------------------

enum class NoticeKind { registration, alert, other };
NoticeKind noticeKind(const QVariantMap &notice);
// "ثبت‌نام جدید", "هشدار سیستم", "اعلان سیستم".
QString noticeKindLabel(NoticeKind kind);
// "اعلان سیستم" when absent.
QString noticeTitle(const QVariantMap &notice);
// The message, read right to left when it is Persian: a Latin name it begins with
// ("Ahmad Karimi برای تأیید ...") stays at its start instead of turning the line around.
QString noticeMessage(const QVariantMap &notice);
// text with a right-to-left mark before it when it holds a right-to-left letter but would
// begin with a left-to-right one; else text as it is.
QString rightToLeftWhenPersian(const QString &text);
// A key that is present and not null, as text.
std::optional<QString> noticeText(const QVariantMap &notice, const QString &key);
// An absent mark counts as unread.
bool noticeIsRead(const QVariantMap &notice);
// "yyyy/MM/dd - HH:mm" in Persian digits, or "تاریخ نامعتبر".
QString noticeDate(const QVariantMap &notice);
// The id that marks this notice read: its own "id" only. The "related_id" names the
// accountant, and sent as a notice id it could mark another notice.
std::optional<QString> noticeReadId(const QVariantMap &notice);
// The accountant to open: "related_id" when both it and "accountant_name" are present.
std::optional<QString> noticeAccountantId(const QVariantMap &notice);

// --- Editor -----------------------------------------------------------------------------------

// "YYYY-MM-DDTHH:MM:00.000" without a zone: the office's (Kabul) wall time.
QString combineDateTime(const QDate &date, const QTime &time);
// The date and time of a stored schedule as the editor shows them: a zoned time at its Kabul
// wall time (so saving it unchanged keeps the moment), one without a zone as written.
QDateTime scheduleWallTime(const QDateTime &scheduledFor);

struct EditorInput
{
    QString title;
    QString message;
    QString type = QStringLiteral("announcement");
    QString audience = QStringLiteral("all");
    bool active = true;
    bool scheduled = false;
    std::optional<QDate> date;
    std::optional<QTime> time;
};
enum class EditorProblem { none, title, message, schedule, pastSchedule };
// Title and message are checked on their trimmed text; a schedule needs both its date and
// its time and, when now is given, a moment after it: today 10:00 chosen at 17:45 went out
// at once.
EditorProblem check(const EditorInput &input, const QDateTime &now = {});
QString problemText(EditorProblem p);
// The six keys: "title", "message", "type", "target_audience", "is_active", "scheduled_for"
// (null unless scheduled).
QVariantMap body(const EditorInput &input);

} // namespace admin::AnnouncementRules
