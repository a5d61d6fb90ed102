/*
 * Builds notification records from JSON and checks what is accepted, defaulted or refused. Text
 * goes through JsonCodec::decode into a map and from there into a record's fromJson, which throws
 * std::invalid_argument for input it cannot take. For user notifications and preferences the way
 * back is checked too, including the order of the written keys. Scheduling and date text are
 * tested against process-wide state, the Clock instance and the default QLocale, so the order of
 * steps within those tests matters.
 */
#include "support/json_key_order.h"
#include "admin/models/app_notification.h"
#include "models/notification_models.h"
#include "models/notification_preferences.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "utils/json_codec.h"

#include <QLocale>
#include <QTest>

// The notification records' parse rules and the shared date text.
Q_DECLARE_METATYPE(NotificationPreferences)

class tst_NotificationModels : public QObject
{
    Q_OBJECT

    static QVariantMap json(const QByteArray &text) { return JsonCodec::decode(text).toMap(); }

    // A complete record that reads; each test gets its own copy and changes one key at a time.
    // read_count is a text on purpose, next to a numeric sent_count, since both forms are
    // accepted.
    static QVariantMap appJson()
    {
        return json(R"({"id":"n1","title":"T","message":"M","type":"Announcement",
            "target_audience":"all","is_active":true,"created_at":"2024-03-05T09:07:00Z",
            "scheduled_for":null,"sent_count":12,"read_count":"3"})");
    }

private Q_SLOTS:
    void userNotificationParse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isRead");
        QTest::addColumn<bool>("hasReadAt");
        // created_at alone is enough. A missing id reads as empty and a missing type as "unknown".
        QTest::newRow("only created_at") << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z"})")
                                         << "" << "unknown" << false << false;
        // The flag and the stamp are kept apart: an explicit false wins for isRead, but readAt
        // still holds its date.
        QTest::newRow("is_read false beats read_at")
            << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z","is_read":false,"read_at":"2024-03-06T10:00:00Z"})")
            << "" << "unknown" << false << true;
        // With no is_read key the flag is derived from the stamp: read_at is there, so the
        // notification counts as read.
        QTest::newRow("read_at alone reads")
            << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z","read_at":"2024-03-06T10:00:00Z"})")
            << "" << "unknown" << true << true;
        // An empty text is no stamp, so nothing marks the notification as read either.
        QTest::newRow("empty read_at is none")
            << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z","read_at":""})") << ""
            << "unknown" << false << false;
        // A key present with null is not the same as a missing key: here the flag is false and is
        // not derived from read_at.
        QTest::newRow("null is_read is unread")
            << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z","is_read":null,"read_at":"2024-03-06T10:00:00Z"})")
            << "" << "unknown" << false << true;
        // A numeric id is turned into its text, and the type is put in lower case.
        QTest::newRow("SYSTEM and id 42")
            << QByteArray(R"({"id":42,"type":"SYSTEM","created_at":"2024-03-05T09:07:00Z"})")
            << "42" << "system" << false << false;
    }

    void userNotificationParse()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(bool, isRead);
        QFETCH(bool, hasReadAt);
        const UserNotification n = UserNotification::fromJson(json(text));
        QCOMPARE(n.id, id);
        QCOMPARE(n.type, type);
        QCOMPARE(n.isRead, isRead);
        QCOMPARE(n.readAt.has_value(), hasReadAt);
        // No case sets a title, a pin or the other stamps, so these lines check their defaults for
        // each row: empty title, active, not pinned, no schedule, expiry or delivery.
        QCOMPARE(n.title, QString());
        QVERIFY(n.isActive);
        QVERIFY(!n.isPinned);
        QVERIFY(!n.scheduledFor && !n.expiresAt && !n.deliveredAt);
        // The JSON form parses back to an equal record.
        QCOMPARE(UserNotification::fromJson(JsonCodec::decode(n.toJsonText()).toMap()), n);
        // Written in the record's key order, not sorted.
        const QByteArray written = n.toJsonText();
        // Starting at -1 lets the first key stand at any position from 0. A missing key gives -1
        // from indexOf, which is never above last, so absence fails as well as wrong order. The
        // quotes in the search texts keep a key from matching inside a longer one.
        qsizetype last = -1;
        for (const char *key : {"\"id\"", "\"title\"", "\"message\"", "\"type\"", "\"is_active\"",
                                "\"is_pinned\"", "\"created_at\"", "\"scheduled_for\"",
                                "\"expires_at\"", "\"is_read\"", "\"read_at\"", "\"delivered_at\""}) {
            const qsizetype at = written.indexOf(key);
            QVERIFY2(at > last, key);
            last = at;
        }
        const QStringList keys{"id",         "title",         "message",    "type",
                               "is_active",  "is_pinned",     "created_at", "scheduled_for",
                               "expires_at", "is_read",       "read_at",    "delivered_at"};
        // toJson() has to return something that keeps the record's order: a plain QVariantMap
        // sorts its keys and would put created_at first.
        QCOMPARE(n.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(n.toJson()), keys);
    }

    void userNotificationRefusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("text");
        // created_at is the one key a user notification cannot do without; the parse test above
        // reads a record that has nothing else.
        QTest::newRow("no created_at") << QByteArray(R"({"id":"1"})");
        QTest::newRow("unreadable created_at") << QByteArray(R"({"created_at":"yesterday"})");
        // An optional field may be missing but not of the wrong kind. The id accepts a number, the
        // title does not.
        QTest::newRow("title not text") << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z","title":5})");
        QTest::newRow("is_pinned not flag") << QByteArray(R"({"created_at":"2024-03-05T09:07:00Z","is_pinned":"yes"})");
    }

    void userNotificationRefusesBadInput()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UserNotification::fromJson(json(text)));
    }

    // Both accepted forms stand for 12, so one expected value serves them. The other rows are
    // values that a loose conversion could turn into some integer.
    void appNotificationCountsAreStrictIntegers_data()
    {
        QTest::addColumn<QVariant>("sent");
        QTest::addColumn<bool>("ok");
        QTest::newRow("number") << QVariant(qlonglong(12)) << true;
        QTest::newRow("text 12") << QVariant(QStringLiteral("12")) << true;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false;
        // The kind decides, not the value: 3.0 is whole but still a real, so it is refused.
        QTest::newRow("real 3.0") << QVariant(3.0) << false;
        QTest::newRow("text 12.5") << QVariant(QStringLiteral("12.5")) << false;
        // QVariant::toInt() would make 1 of a true, so flags have to be turned away before any
        // conversion.
        QTest::newRow("flag") << QVariant(true) << false;
    }

    void appNotificationCountsAreStrictIntegers()
    {
        QFETCH(QVariant, sent);
        QFETCH(bool, ok);
        QVariantMap map = appJson();
        map.insert("sent_count", sent);
        if (ok) {
            const AppNotification n = AppNotification::fromJson(map);
            QCOMPARE(n.sentCount, 12);
            QCOMPARE(n.readCount, 3);
            QCOMPARE(n.type, QString("Announcement"));
        } else {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppNotification::fromJson(map));
        }
    }

    void appNotificationIsScheduledOnlyInTheFuture()
    {
        // isScheduled() compares with the current time, so the clock is held at 10:00:00 UTC. A
        // null schedule and 09:59:59 are not scheduled; 10:00:01, one second ahead, is.
        FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
        Clock::setInstance(&clock);
        QVariantMap map = appJson();
        QVERIFY(!AppNotification::fromJson(map).isScheduled());
        map.insert("scheduled_for", "2024-03-05T09:59:59Z");
        QVERIFY(!AppNotification::fromJson(map).isScheduled());
        map.insert("scheduled_for", "2024-03-05T10:00:01Z");
        QVERIFY(AppNotification::fromJson(map).isScheduled());
        // Unlike the user notification, where a missing title reads as empty, this record requires
        // one.
        map.remove("title");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppNotification::fromJson(map));
        Clock::setInstance(nullptr);
    }

    void statsParse()
    {
        // The total comes as text and the rate as an integer, yet both read: "7" gives 7 and 40
        // gives 40.0.
        const NotificationStats s = NotificationStats::fromJson(json(
            R"({"total_notifications":"7","active_notifications":5,"scheduled_notifications":1,"average_read_rate":40})"));
        QCOMPARE(s.totalNotifications, 7);
        QCOMPARE(s.activeNotifications, 5);
        QCOMPARE(s.averageReadRate, 40.0);
        // Missing figures are refused; they do not count as 0.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 NotificationStats::fromJson(json(R"({"total_notifications":1})")));
    }

    // Kabul clock, Persian digits, whatever the language; a stamp without zone keeps its time.
    void dateFormat()
    {
        const UserNotification n =
            UserNotification::fromJson(json(R"({"created_at":"2024-03-05T09:07:00Z"})"));
        // Kabul is 4:30 ahead of UTC, so 09:07 becomes 13:37.
        QCOMPARE(n.formattedDate(), QString("۲۰۲۴/۰۳/۰۵ - ۱۳:۳۷"));
        for (const char *lang : {"en", "fa", "ps"}) {
            // The default locale is switched before each call, so the text must not depend on it,
            // neither in its digits nor in its layout.
            QLocale::setDefault(QLocale(QString::fromLatin1(lang)));
            QCOMPARE(n.formattedDate(), QString("۲۰۲۴/۰۳/۰۵ - ۱۳:۳۷"));
        }
        QLocale::setDefault(QLocale::c());
        const UserNotification late =
            UserNotification::fromJson(json(R"({"created_at":"2024-03-05T20:00:00Z"})"));
        // 20:00 plus 4:30 passes midnight: the day shown is the 6th, Kabul's day, although the
        // stamp says the 5th.
        QCOMPARE(late.formattedDate(), QString("۲۰۲۴/۰۳/۰۶ - ۰۰:۳۰"));
        const UserNotification local =
            UserNotification::fromJson(json(R"({"created_at":"2024-03-05T09:07:00"})"));
        QCOMPARE(local.formattedDate(), QString("۲۰۲۴/۰۳/۰۵ - ۰۹:۰۷"));
    }

    // Each key reads its own flag: at the defaults, and with that flag alone turned over while
    // the others keep theirs.
    void preferenceFlagByKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byDefault");
        QTest::addColumn<NotificationPreferences>("turned");
        using P = NotificationPreferences;
        // Takes a pointer to one flag and returns default-constructed preferences with that flag
        // inverted. The test compares the rest with defaults(), so a default-constructed object
        // and defaults() must hold the same values.
        const auto turn = [](bool P::*flag) {
            P p;
            p.*flag = !(p.*flag);
            return p;
        };
        QTest::newRow("announcements") << "receive_announcements" << true << turn(&P::receiveAnnouncements);
        QTest::newRow("promotional") << "receive_promotional" << true << turn(&P::receivePromotional);
        QTest::newRow("system") << "receive_system" << true << turn(&P::receiveSystem);
        QTest::newRow("transaction alerts")
            << "receive_transaction_alerts" << true << turn(&P::receiveTransactionAlerts);
        QTest::newRow("push") << "push_enabled" << true << turn(&P::pushEnabled);
        // E-mail and SMS are off unless chosen, so for these two the turned value is true.
        QTest::newRow("e-mail") << "email_enabled" << false << turn(&P::emailEnabled);
        QTest::newRow("sms") << "sms_enabled" << false << turn(&P::smsEnabled);
    }
    void preferenceFlagByKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, byDefault);
        QFETCH(NotificationPreferences, turned);
        const NotificationPreferences d = NotificationPreferences::defaults();
        QCOMPARE(d.flag(key), byDefault);
        // Walks through the keys for each turned flag. With sms_enabled turned, that key must read
        // true and the others their defaults; a key wired to another key's flag fails here even
        // where both share a default.
        for (const QString &other : NotificationPreferences::keys())
            QCOMPARE(turned.flag(other), other == key ? !byDefault : d.flag(other));
        // An unknown key reads as false, even though several of the known flags default to true.
        QCOMPARE(turned.flag("no_such_key"), false);
    }

    void preferences()
    {
        const NotificationPreferences d = NotificationPreferences::defaults();
        // Storing the result in a QVariantMap sorts the keys, so this copy serves only for size
        // and values. The order checks below call toJson() again.
        const QVariantMap j = d.toJson();
        QCOMPARE(j.size(), 7);
        const QStringList keys{"receive_announcements", "receive_promotional", "receive_system",
                               "receive_transaction_alerts", "push_enabled", "email_enabled",
                               "sms_enabled"};
        QCOMPARE(d.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(d.toJson()), keys);
        QCOMPARE(j.value("receive_announcements").toBool(), true);
        QCOMPARE(j.value("push_enabled").toBool(), true);
        QCOMPARE(j.value("email_enabled").toBool(), false);
        QCOMPARE(j.value("sms_enabled").toBool(), false);
        NotificationPreferences expected = d;
        expected.smsEnabled = true;
        // An empty argument keeps the flag as it is. The flags go by position, the last being SMS,
        // so a new flag put in between would shift what callers pass.
        QCOMPARE(d.copyWith({}, {}, {}, {}, {}, {}, true), expected);
        QCOMPARE(d.withKey("sms_enabled", true), expected);
        // Setting an unknown key gives the preferences back unchanged, and no error is raised.
        QCOMPARE(d.withKey("no_such_key", false), d);
    }
};

QTEST_GUILESS_MAIN(tst_NotificationModels)
#include "tst_notification_models.moc"
