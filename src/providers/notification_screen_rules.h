// What the notification screens show, worked out without a window: type styles and labels,
// the receipt-style lines of a message, page merging, the accountant's list without its pinned
// notifications, the client's merged list, the unread badge, a notification's read copy and
// the screens' own texts in English, Dari and Pashto.
#pragma once

#include "utils/text_language.h"

#include "models/notification_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class AppLocalizations;

enum class NotificationGlyph { announcement, campaign, settings, bell, arrowDown, arrowUp, swap, wallet };

struct NotificationTypeStyle
{
    QColor accent;
    NotificationGlyph glyph = NotificationGlyph::bell;
    // The accent mixed 90 % toward white: the ground behind a coloured glyph or label.
    QColor tint() const;
    bool operator==(const NotificationTypeStyle &) const = default;
};

namespace NotificationRules {

inline const QColor kUnreadDot = QColor(0xEF, 0x44, 0x44);
inline const QColor kImportant = QColor(0xF5, 0x9E, 0x0B);
inline const QColor kReadGreen = QColor(0x10, 0xB9, 0x81);
inline const QColor kReadButtonGrey = QColor(0x6B, 0x72, 0x80);
constexpr int kPageSize = 20;

QColor tintOf(const QColor &colour);

// Server notification types, compared as stored (lower case).
NotificationTypeStyle typeStyle(const QString &type);
// "Announcement", "Promotion", "System"; any other type as stored.
QString typeLabel(const QString &type, const AppLocalizations &l10n);
// Transaction notices, compared exactly: "deposit", "withdrawal", "transfer", else wallet.
NotificationTypeStyle transactionTypeStyle(const std::optional<QString> &type);
QString transactionTypeLabel(const std::optional<QString> &type, const AppLocalizations &l10n);

struct ReceiptLine
{
    enum class Kind { gap, plain, labelled };
    Kind kind = Kind::plain;
    QString label; // plain: the whole line; labelled: up to and including the first ':'
    QString value; // labelled: the rest, trimmed (may be empty)
    bool operator==(const ReceiptLine &) const = default;
};
// A date or moment the service wrote into a line is shown in the page's form (language).
QList<ReceiptLine> receiptLines(const QString &message, TextLanguage language);

// A page merged into the loaded list: page 1 replaces it, any other page is appended.
QList<UserNotification> mergePage(const QList<UserNotification> &loaded,
                                  const QList<UserNotification> &page, int pageNumber);
inline bool morePagesAfter(qsizetype pageSize) { return pageSize >= kPageSize; }
// The accountant's list without the notifications shown in the pinned section.
QList<UserNotification> withoutPinned(const QList<UserNotification> &list,
                                      const QList<UserNotification> &pinned);

// A transaction notice as the client's list shows it.
struct TransactionNotice
{
    QString id;
    QString title;
    QString message;
    std::optional<QString> notificationType;
    QDateTime createdAt;
    bool isRead = false;
    std::optional<QString> accountantName;
    std::optional<QString> shopName;
    std::optional<QString> transactionType;

    // Nothing for an entry without a text id, a title, a message or a readable "created_at".
    static std::optional<TransactionNotice> fromJson(const QVariantMap &json);
    // Only the flag true marks an entry read: missing, null and any other value leave it unread.
    // The list and the badges count by this one rule.
    static bool isReadMark(const QVariant &isRead);

    bool operator==(const TransactionNotice &) const = default;
};

struct ClientEntry
{
    bool isTransaction = false;
    UserNotification regular;
    TransactionNotice transaction;
    QDateTime createdAt() const
    {
        return isTransaction ? transaction.createdAt : regular.createdAt;
    }

    bool operator==(const ClientEntry &) const = default;
};
// Transaction notices then regular notifications, newest first by instant.
QList<ClientEntry> mergedClientList(const QList<TransactionNotice> &transactions,
                                    const QList<UserNotification> &regular);

// The accountant's bell: nothing at 0 or below, the count up to 99, then "99+".
QString accountantBadge(int count);
// The client's bell: nothing at 0 or below, else the count in Persian digits, uncapped.
QString clientBadge(int count);

// The notification as read at the given local time; everything else kept.
UserNotification readCopy(const UserNotification &notification, const QDateTime &readAt);

// The client screen's dates: solar day, Dari month and year in Persian digits, of the
// time's Kabul date.
QString clientDate(const QDateTime &time);

} // namespace NotificationRules

// The texts of the notification screens in the active language.
class NotificationTexts
{
public:
    explicit NotificationTexts(const AppLocalizations &l10n);

    QString title() const;
    QString unreadOnly() const;
    QString showAll() const;
    QString markAllAsRead() const;
    QString importantNotifications() const;
    QString important() const;
    QString read() const;
    QString loadMore() const;
    QString noUnreadTitle() const;
    QString noUnreadLine() const;
    QString noneTitle() const;
    QString noneLine() const;
    QString notificationDetails() const;
    QString sent() const;
    QString delivered() const;
    QString readAt() const;
    QString expires() const;
    QString markAsRead() const;
    QString allMarked() const;
    QString couldNotConnect() const;
    QString accountant() const;
    QString transactionDetails() const;
    QString business() const;
    QString transactionDate() const;
    QString transactionType() const;

private:
    QString pick(const char *en, const char *fa, const char *ps) const;
    QString m_locale;
};
