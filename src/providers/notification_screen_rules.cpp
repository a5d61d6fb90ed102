/*
 * Turns notification data into what a screen can draw: colours and glyphs, labels, message lines,
 * merged lists, badges and translated texts. The functions of the namespace keep no state and
 * return new values, so the lists passed in stay as they were. Notices read by
 * TransactionNotice::fromJson() can go on to mergedClientList(), which puts them into one
 * time-ordered list with the regular notifications. NotificationTexts holds only a locale name,
 * and each of its texts is chosen by pick().
 */
#include "providers/notification_screen_rules.h"

#include "utils/display_dates.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "utils/afghan_calendar.h"

#include <QSet>

#include <algorithm>

QColor NotificationTypeStyle::tint() const
{
    return NotificationRules::tintOf(accent);
}

namespace NotificationRules {

QColor tintOf(const QColor &colour)
{
    // Each channel moves nine tenths of its distance to 255. For example 0x3B is 59, and 59 + 196
    // * 0.9 = 235.4, which rounds to 235; a channel already at 255 stays there, so the result
    // cannot leave the range.
    const auto mix = [](int channel) { return qRound(channel + (255 - channel) * 0.9); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

NotificationTypeStyle typeStyle(const QString &type)
{
    if (type == QLatin1String("announcement"))
        return {QColor(0x3B, 0x82, 0xF6), NotificationGlyph::announcement};
    if (type == QLatin1String("promotional"))
        return {QColor(0x8B, 0x5C, 0xF6), NotificationGlyph::campaign};
    if (type == QLatin1String("system"))
        return {QColor(0x10, 0xB9, 0x81), NotificationGlyph::settings};
    return {QColor(0x6B, 0x72, 0x80), NotificationGlyph::bell};
}

QString typeLabel(const QString &type, const AppLocalizations &l10n)
{
    using ThreeFormPicker::t;
    // The three texts are passed as English, Dari, Pashto. They are all plain strings, so a
    // swapped pair would still compile and show the wrong language.
    if (type == QLatin1String("announcement"))
        return t(l10n, QStringLiteral("Announcement"), QStringLiteral("اعلان"),
                 QStringLiteral("اعلان"));
    if (type == QLatin1String("promotional"))
        return t(l10n, QStringLiteral("Promotion"), QStringLiteral("تبلیغاتی"),
                 QStringLiteral("تبلیغاتي"));
    if (type == QLatin1String("system"))
        return t(l10n, QStringLiteral("System"), QStringLiteral("سیستمی"),
                 QStringLiteral("سیسټمي"));
    return type;
}

NotificationTypeStyle transactionTypeStyle(const std::optional<QString> &type)
{
    // An empty optional equals no string, so a notice without a type fails all three comparisons
    // and gets the wallet style without a check of its own.
    if (type == QStringLiteral("deposit"))
        return {QColor(0x4C, 0xAF, 0x50), NotificationGlyph::arrowDown};
    if (type == QStringLiteral("withdrawal"))
        return {QColor(0xFF, 0x98, 0x00), NotificationGlyph::arrowUp};
    if (type == QStringLiteral("transfer"))
        return {QColor(0x21, 0x96, 0xF3), NotificationGlyph::swap};
    return {QColor(0x9C, 0x27, 0xB0), NotificationGlyph::wallet};
}

QString transactionTypeLabel(const std::optional<QString> &type, const AppLocalizations &l10n)
{
    using ThreeFormPicker::t;
    if (type == QStringLiteral("deposit"))
        return t(l10n, QStringLiteral("Received"), QStringLiteral("رسید"), QStringLiteral("ترلاسه"));
    if (type == QStringLiteral("withdrawal"))
        return t(l10n, QStringLiteral("Paid"), QStringLiteral("برد"), QStringLiteral("ورکړه"));
    if (type == QStringLiteral("transfer"))
        return t(l10n, QStringLiteral("Transfer"), QStringLiteral("انتقال"), QStringLiteral("لېږد"));
    // Unlike typeLabel(), an unknown type is not shown as stored: it gets the same general word as
    // a missing one, matching the wallet style above.
    return t(l10n, QStringLiteral("Transaction"), QStringLiteral("معامله"),
             QStringLiteral("معامله"));
}

QList<ReceiptLine> receiptLines(const QString &message, TextLanguage language)
{
    QList<ReceiptLine> lines;
    // Dates are rewritten in the whole message before it is split, so the colon search below works
    // on the text that will be shown, not on the service's form of a date.
    for (const QString &piece : DisplayDates::rewriteWritten(message, language).split(QLatin1Char('\n'))) {
        // A line of spaces counts as empty too. It is kept as a gap instead of being skipped, so
        // the message keeps its spacing between blocks.
        if (piece.trimmed().isEmpty()) {
            lines << ReceiptLine{ReceiptLine::Kind::gap, {}, {}};
            continue;
        }
        // Only the first colon divides the line: "Time: 10:30" becomes the label "Time:" and the
        // value "10:30". A line that ends in its colon gives an empty value and is still labelled.
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            lines << ReceiptLine{ReceiptLine::Kind::plain, piece, {}};
            continue;
        }
        lines << ReceiptLine{ReceiptLine::Kind::labelled, piece.left(colon + 1),
                             piece.mid(colon + 1).trimmed()};
    }
    return lines;
}

QList<UserNotification> mergePage(const QList<UserNotification> &loaded,
                                  const QList<UserNotification> &page, int pageNumber)
{
    if (pageNumber <= 1)
        return page;
    return loaded + page;
}

QList<UserNotification> withoutPinned(const QList<UserNotification> &list,
                                      const QList<UserNotification> &pinned)
{
    // The ids are gathered once, so each row of the list needs one lookup instead of a walk
    // through the pinned ones. The rows that remain keep their order.
    QSet<QString> pinnedIds;
    for (const UserNotification &n : pinned)
        pinnedIds.insert(n.id);
    QList<UserNotification> shown;
    for (const UserNotification &n : list) {
        if (!pinnedIds.contains(n.id))
            shown << n;
    }
    return shown;
}

std::optional<TransactionNotice> TransactionNotice::fromJson(const QVariantMap &json)
{
    // Absent, null and non-text values all read as nothing. For the four required fields that
    // refuses the notice, so a numeric id is refused; for the optional ones below it only leaves
    // the field empty. An empty string is text and passes.
    const auto text = [&](const char *key) -> std::optional<QString> {
        const QVariant v = json.value(QLatin1String(key));
        if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QString)
            return std::nullopt;
        return v.toString();
    };
    TransactionNotice notice;
    const auto id = text("id");
    const auto title = text("title");
    const auto message = text("message");
    const auto created = text("created_at");
    if (!id || !title || !message || !created)
        return std::nullopt;
    notice.id = *id;
    notice.title = *title;
    notice.message = *message;
    notice.createdAt = QDateTime::fromString(*created, Qt::ISODateWithMs);
    if (!notice.createdAt.isValid())
        notice.createdAt = QDateTime::fromString(*created, Qt::ISODate);
    // A notice without a readable time is refused because mergedClientList() places entries by
    // that time.
    if (!notice.createdAt.isValid())
        return std::nullopt;
    notice.notificationType = text("notification_type");
    notice.isRead = isReadMark(json.value(QStringLiteral("is_read")));
    notice.accountantName = text("accountant_name");
    notice.shopName = text("shop_name");
    notice.transactionType = text("transaction_type");
    return notice;
}

bool TransactionNotice::isReadMark(const QVariant &isRead)
{
    // The type is checked first because QVariant::toBool() converts: the number 1 or the text
    // "true" would otherwise count as read.
    return isRead.typeId() == QMetaType::Bool && isRead.toBool();
}

QList<ClientEntry> mergedClientList(const QList<TransactionNotice> &transactions,
                                    const QList<UserNotification> &regular)
{
    QList<ClientEntry> entries;
    for (const TransactionNotice &t : transactions) {
        // An entry fills one of its two payloads and leaves the other at its defaults, so readers
        // must look at isTransaction before choosing which to use. The second loop relies on that
        // flag being false by default.
        ClientEntry entry;
        entry.isTransaction = true;
        entry.transaction = t;
        entries << entry;
    }
    for (const UserNotification &n : regular) {
        ClientEntry entry;
        entry.regular = n;
        entries << entry;
    }
    // Times are compared as milliseconds since the epoch, so their offsets do not matter: 10:00 at
    // +04:30 is 05:30 UTC and comes below 06:00 UTC. The sort is stable, so at the same instant a
    // transaction notice stays above a regular one because it was added first.
    std::stable_sort(entries.begin(), entries.end(), [](const ClientEntry &a, const ClientEntry &b) {
        return a.createdAt().toMSecsSinceEpoch() > b.createdAt().toMSecsSinceEpoch();
    });
    return entries;
}

QString accountantBadge(int count)
{
    if (count <= 0)
        return {};
    // 99 is still written out; 100 is the first count shown as "99+".
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString clientBadge(int count)
{
    return count <= 0 ? QString() : AfghanCalendar::formatNumber(count);
}

UserNotification readCopy(const UserNotification &notification, const QDateTime &readAt)
{
    // The change is made on a copy, so a list holding the original shows it as read only after the
    // caller puts the copy in its place.
    UserNotification copy = notification;
    copy.isRead = true;
    copy.readAt = readAt;
    return copy;
}

QString clientDate(const QDateTime &time)
{
    return AfghanCalendar::toAfghanDateWithMonth(time);
}

} // namespace NotificationRules

// The locale name is taken once, here. After a language switch a new object is needed, as this one
// goes on answering in the earlier language.
NotificationTexts::NotificationTexts(const AppLocalizations &l10n) : m_locale(l10n.localeName())
{
}

QString NotificationTexts::pick(const char *en, const char *fa, const char *ps) const
{
    // Only the start of the lower-cased name counts, so "fa", "fa_AF" and "FA" all give Dari. A
    // locale that starts with neither "fa" nor "ps" falls back to English. The literals are UTF-8
    // bytes, hence fromUtf8().
    const QString name = m_locale.toLower();
    if (name.startsWith(QLatin1String("fa")))
        return QString::fromUtf8(fa);
    if (name.startsWith(QLatin1String("ps")))
        return QString::fromUtf8(ps);
    return QString::fromUtf8(en);
}

// In this and the texts that follow, the arguments must stay in the order English, Dari, Pashto,
// since pick() tells them apart by position alone.
QString NotificationTexts::title() const { return pick("Notifications", "اعلان‌ها", "خبرتیاوې"); }
QString NotificationTexts::unreadOnly() const
{
    return pick("Unread only", "فقط خوانده نشده", "یوازې نالوستل شوې");
}
QString NotificationTexts::showAll() const { return pick("Show all", "نمایش همه", "ټولې وښایئ"); }
QString NotificationTexts::markAllAsRead() const
{
    return pick("Mark all as read", "علامت‌گذاری همه به عنوان خوانده شده",
                "ټولې د لوستل شویو په توګه ونښلوئ");
}
QString NotificationTexts::importantNotifications() const
{
    return pick("Important notifications", "اعلان‌های مهم", "مهمې خبرتیاوې");
}
QString NotificationTexts::important() const { return pick("Important", "مهم", "مهم"); }
QString NotificationTexts::read() const { return pick("Read", "خوانده شده", "لوستل شوی"); }
QString NotificationTexts::loadMore() const
{
    return pick("Load more", "بارگذاری بیشتر", "نور ښکاره کړئ");
}
// This title and the line after it speak of unread notifications only, so they fit a list filtered
// to unread. For an unfiltered empty list they could be untrue; noneTitle() and noneLine() are
// worded for that.
QString NotificationTexts::noUnreadTitle() const
{
    return pick("You have no unread notifications.", "هیچ اعلان خوانده نشده‌ای ندارید",
                "تاسو نالوستل شوې خبرتیا نه لرئ.");
}
QString NotificationTexts::noUnreadLine() const
{
    return pick("All your notifications have been read.", "همه اعلان‌های شما خوانده شده‌اند",
                "ستاسو ټولې خبرتیاوې لوستل شوې دي.");
}
QString NotificationTexts::noneTitle() const
{
    return pick("You have no notifications.", "هیچ اعلانی ندارید", "تاسو خبرتیا نه لرئ.");
}
QString NotificationTexts::noneLine() const
{
    return pick("No notification has been sent to you yet.", "هنوز اعلانی برای شما ارسال نشده است",
                "تاسو ته لا کومه خبرتیا نه ده استول شوې.");
}
QString NotificationTexts::notificationDetails() const
{
    return pick("Notification details", "جزئیات اعلان", "د خبرتیا جزییات");
}
// The Dari and Pashto labels say "date of sending", while those of delivered() and readAt() speak
// of a time.
QString NotificationTexts::sent() const { return pick("Sent", "تاریخ ارسال", "د لېږلو نېټه"); }
QString NotificationTexts::delivered() const
{
    return pick("Delivered", "زمان تحویل", "د رسېدو وخت");
}
QString NotificationTexts::readAt() const { return pick("Read at", "زمان مطالعه", "د لوستلو وخت"); }
QString NotificationTexts::expires() const { return pick("Expires", "انقضا", "د پای وخت"); }
QString NotificationTexts::markAsRead() const
{
    return pick("Mark as read", "علامت به عنوان خوانده شده", "د لوستل شوي په توګه ونښلوئ");
}
// Worded as a result, so it fits only after the marking has succeeded; markAllAsRead() is the
// wording for the action itself.
QString NotificationTexts::allMarked() const
{
    return pick("All notifications were marked as read.",
                "همه اعلان‌ها به عنوان خوانده شده علامت‌گذاری شدند",
                "ټولې خبرتیاوې د لوستل شویو په توګه ونښلول شوې.");
}
QString NotificationTexts::couldNotConnect() const
{
    return pick("Could not connect to the server.", "خطای ارتباط با سرور",
                "له سرور سره اړیکه ونه نیول شوه.");
}
// The Dari word means money changer, not accountant in the literal sense, and business() likewise
// uses the word for an exchange shop. The Pashto texts are literal.
QString NotificationTexts::accountant() const { return pick("Accountant", "صراف", "حسابدار"); }
QString NotificationTexts::transactionDetails() const
{
    return pick("Transaction details", "جزئیات معاملات", "د معاملې جزییات");
}
QString NotificationTexts::business() const { return pick("Business", "صرافی", "کاروبار"); }
QString NotificationTexts::transactionDate() const
{
    return pick("Transaction date", "تاریخ معامله", "د معاملې نېټه");
}
QString NotificationTexts::transactionType() const
{
    return pick("Transaction type", "نوع معامله", "د معاملې ډول");
}
