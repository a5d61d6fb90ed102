/*
 * Turns announcements and system notices into labels, colours and dates, and checks the editor's
 * input before it becomes a request body. Announcements arrive as typed records, while notices
 * stay raw maps whose texts are read through one helper that treats an absent key and null alike.
 * The functions keep no state, but whether an announcement counts as scheduled depends on the
 * process clock at the time of the call. The body builder does not report problems, so the check
 * has to run before it.
 */
#include "admin/models/announcement_rules.h"

#include "admin/models/admin_readers.h"
#include "utils/accounting_time_service.h"
#include "utils/iso_date_time.h"
#include "utils/single_line_text.h"
#include "utils/value_readers.h"

#include <cmath>

namespace admin::AnnouncementRules {

QString audienceLabel(const QString &audience)
{
    if (audience == QLatin1String("all"))
        return QStringLiteral("همه کاربران");
    if (audience == QLatin1String("accountants"))
        return QStringLiteral("صرافان");
    if (audience == QLatin1String("clients"))
        return QStringLiteral("مشتریان");
    if (audience == QLatin1String("admins"))
        return QStringLiteral("مدیران");
    return audience;
}

QString typeLabel(const QString &type)
{
    if (type == QLatin1String("announcement"))
        return QStringLiteral("اعلان");
    if (type == QLatin1String("promotional"))
        return QStringLiteral("تبلیغاتی");
    if (type == QLatin1String("system"))
        return QStringLiteral("سیستمی");
    return type;
}

QColor typeColour(const QString &type)
{
    if (type == QLatin1String("announcement"))
        return kBlue;
    if (type == QLatin1String("promotional"))
        return kViolet;
    if (type == QLatin1String("system"))
        return kGreen;
    return kGrey;
}

Status status(const AppNotification &n)
{
    // The answer changes with time alone: an announcement set for 10:00 stops being scheduled at
    // 10:00, and from then on isActive decides.
    if (n.isScheduled())
        return Status::scheduled;
    return n.isActive ? Status::active : Status::inactive;
}

QString statusLabel(Status s)
{
    switch (s) {
    case Status::scheduled:
        // The escape is a zero-width non-joiner: it keeps the letters on either side from joining
        // without showing a space.
        return QStringLiteral("زمان\u200Cبندی شده");
    case Status::active:
        return QStringLiteral("فعال");
    case Status::inactive:
        break;
    }
    return QStringLiteral("غیرفعال");
}

QColor statusColour(Status s)
{
    switch (s) {
    case Status::scheduled:
        return kAmber;
    case Status::active:
        return kGreen;
    case Status::inactive:
        break;
    }
    return kGrey;
}

bool offersSend(const AppNotification &n)
{
    // This is the same condition as status() giving inactive; keep the two in step.
    return !n.isScheduled() && !n.isActive;
}

QString readRate(qint64 sentCount, qint64 readCount)
{
    // Also guards the division. With 12 sent and 5 read the rate is 41.666..., shown as "41.7";
    // more reads than sends would show above 100, since nothing caps it.
    if (sentCount <= 0)
        return QStringLiteral("0.0");
    const double rate = double(readCount) / double(sentCount) * 100.0;
    return QString::number(rate, 'f', 1);
}

QString badgeText(int unread)
{
    if (unread <= 0)
        return {};
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

// --- System notices ---------------------------------------------------------------------------

std::optional<QString> noticeText(const QVariantMap &notice, const QString &key)
{
    const QVariant v = notice.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Other kinds are converted, not refused, so an id sent as a number is still usable. An empty
    // text counts as present and comes back empty.
    return ValueReaders::textForm(v);
}

NoticeKind noticeKind(const QVariantMap &notice)
{
    // A notice without a type falls through to other, like one with an unknown type.
    const QString type = noticeText(notice, QStringLiteral("notification_type")).value_or(QString());
    if (type == QLatin1String("new_registration"))
        return NoticeKind::registration;
    if (type == QLatin1String("system_alert"))
        return NoticeKind::alert;
    return NoticeKind::other;
}

QString noticeKindLabel(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::registration:
        return QStringLiteral("ثبت\u200Cنام جدید");
    case NoticeKind::alert:
        return QStringLiteral("هشدار سیستم");
    case NoticeKind::other:
        break;
    }
    return QStringLiteral("اعلان سیستم");
}

QString noticeTitle(const QVariantMap &notice)
{
    // The fallback covers only an absent or null title; an empty one stays empty.
    return noticeText(notice, QStringLiteral("title")).value_or(QStringLiteral("اعلان سیستم"));
}

QString rightToLeftWhenPersian(const QString &text)
{
    bool rightToLeft = false;
    std::optional<bool> firstIsLeftToRight;
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        const bool rtl = d == QChar::DirR || d == QChar::DirAL;
        // Only the first letter with a strong direction is recorded; digits, spaces and
        // punctuation are passed over. "123 برای" therefore counts as beginning right to left, and
        // "Ahmad برای" as beginning left to right.
        if (!firstIsLeftToRight && (rtl || d == QChar::DirL))
            firstIsLeftToRight = !rtl;
        rightToLeft = rightToLeft || rtl;
    }
    // Text renderers commonly take a line's base direction from its first strong character, and
    // U+200F is an invisible one that reads right to left. A text already marked begins right to
    // left, so a second call adds nothing.
    return rightToLeft && firstIsLeftToRight.value_or(false) ? QChar(0x200F) + text : text;
}

QString noticeMessage(const QVariantMap &notice)
{
    return rightToLeftWhenPersian(noticeText(notice, QStringLiteral("message")).value_or(QString()));
}

bool noticeIsRead(const QVariantMap &notice)
{
    const QVariant v = notice.value(QStringLiteral("is_read"));
    // Only the boolean true counts as read; 1 or the text "true" leaves the notice unread.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QString noticeDate(const QVariantMap &notice)
{
    const QVariant v = notice.value(QStringLiteral("created_at"));
    // A value that is not a text is never tried as a date, so a bare number ends in the
    // invalid-date label.
    const auto parsed = v.typeId() == QMetaType::QString ? IsoDateTime::parse(v.toString())
                                                         : std::nullopt;
    if (!parsed)
        return QStringLiteral("تاریخ نامعتبر");
    return formatDate(*parsed, DatePattern::DateTime);
}

std::optional<QString> noticeReadId(const QVariantMap &notice)
{
    const auto id = noticeText(notice, QStringLiteral("id"));
    // An empty id names no notice, so it is treated like an absent one.
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> noticeAccountantId(const QVariantMap &notice)
{
    const auto related = noticeText(notice, QStringLiteral("related_id"));
    // The accountant's name is tested only for presence; its value is not used here.
    if (!related || !noticeText(notice, QStringLiteral("accountant_name")))
        return std::nullopt;
    return related;
}

// --- Editor -------------------------------------------------------------------------------------

QString combineDateTime(const QDate &date, const QTime &time)
{
    // Seconds are dropped, so 10:15:42 is written as 10:15:00.000. The pattern writes no offset,
    // so this machine's zone does not appear in the text.
    const QDateTime at(date, QTime(time.hour(), time.minute()));
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime scheduleWallTime(const QDateTime &scheduledFor)
{
    // Local time is how a stamp without a zone is represented here, so its clock reading must not
    // be shifted.
    if (scheduledFor.timeSpec() == Qt::LocalTime)
        return scheduledFor;
    const QDateTime kabul = AccountingTimeService::inKabul(scheduledFor);
    // Rebuilt without a zone to keep just the clock reading: 05:30 UTC comes out as 10:00.
    return QDateTime(kabul.date(), kabul.time());
}

EditorProblem check(const EditorInput &input, const QDateTime &now)
{
    // Only the first problem is reported, in the order title, message, schedule. The title goes
    // through the same cleaning as in body(), so what is checked is what gets sent.
    if (SingleLineText::clean(input.title).isEmpty())
        return EditorProblem::title;
    if (input.message.trimmed().isEmpty())
        return EditorProblem::message;
    if (input.scheduled && (!input.date || !input.time))
        return EditorProblem::schedule;
    // The pickers show Kabul wall time (their first time is the Kabul clock), so the choice
    // is compared with the Kabul clock, to the minute.
    if (input.scheduled && now.isValid()) {
        // Both optionals hold a value here, because the schedule test above has already returned
        // if either was empty.
        const QDateTime chosen(*input.date, QTime(input.time->hour(), input.time->minute()),
                               Qt::UTC);
        // The choice stands for the start of its minute, so picking 17:45 at 17:45:20 is refused
        // as past.
        if (chosen <= AccountingTimeService::inKabul(now))
            return EditorProblem::pastSchedule;
    }
    return EditorProblem::none;
}

QString problemText(EditorProblem p)
{
    switch (p) {
    case EditorProblem::title:
        return QStringLiteral("لطفا عنوان اعلان را وارد کنید");
    case EditorProblem::message:
        return QStringLiteral("لطفا متن اعلان را وارد کنید");
    case EditorProblem::schedule:
        return QStringLiteral("لطفا تاریخ و زمان ارسال را انتخاب کنید");
    case EditorProblem::pastSchedule:
        return QStringLiteral("زمان ارسال باید بعد از اکنون باشد");
    case EditorProblem::none:
        break;
    }
    return {};
}

QVariantMap body(const EditorInput &input)
{
    // A variant holding nullptr keeps the key in the body with a null value.
    QVariant scheduledFor = QVariant::fromValue(nullptr);
    // Date and time are tested again because body() may be called without check(), and reading an
    // empty optional is undefined behaviour.
    if (input.scheduled && input.date && input.time)
        scheduledFor = combineDateTime(*input.date, *input.time);
    return {{QStringLiteral("title"), SingleLineText::clean(input.title)},
            {QStringLiteral("message"), input.message.trimmed()},
            {QStringLiteral("type"), input.type},
            {QStringLiteral("target_audience"), input.audience},
            {QStringLiteral("is_active"), input.active},
            {QStringLiteral("scheduled_for"), scheduledFor}};
}

} // namespace admin::AnnouncementRules
