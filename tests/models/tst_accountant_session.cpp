/*
 * Checks how sessions, session statistics and logout answers are read from maps, how a session is
 * written back without its token, and which texts and expiry state it derives from the clock. Most
 * session tests start from fullSession() and change a single entry. Session fields and response
 * shapes of the wrong kind raise std::invalid_argument, while unreadable counts in the statistics
 * become 0. Tests that depend on the time install a FakeClock as the shared Clock, and cleanup()
 * removes it after each of them.
 */
#include "support/json_key_order.h"
#include "models/accountant_session.h"
#include "support/fake_clock.h"
#include "utils/json_codec.h"

#include <QTest>

#include <stdexcept>

namespace {

// A valid session with every field the tests rely on. It is marked as current, which is what lets
// its token survive reading.
QVariantMap fullSession()
{
    return QVariantMap{{"id", "s1"},
                       {"session_token", "secret-token"},
                       {"ip_address", "10.0.0.1"},
                       {"user_agent", "UA"},
                       {"device", "Desktop"},
                       {"browser", "Edge"},
                       {"os", "Windows"},
                       {"country", "Afghanistan"},
                       {"city", "Kabul"},
                       {"ip", "10.0.0.1"},
                       {"last_activity", "2026-03-21T05:00:00Z"},
                       {"created_at", "2026-03-20T05:00:00Z"},
                       {"expires_at", "2026-04-20T05:00:00Z"},
                       {"is_current", true}};
}

// Turns only std::invalid_argument into false; an exception of another type passes through and
// fails the test.
bool parses(const QVariantMap &json)
{
    try {
        AccountantSession::fromJson(json);
        return true;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

} // namespace

class tst_AccountantSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fake clocks are locals of the tests, so the shared pointer would dangle once a test
    // returns. This also runs when a failed comparison leaves a test early.
    void cleanup() { Clock::setInstance(nullptr); }

    void missingTextsReadAsUnknown()
    {
        // Only the three dates are given. The city is present but holds an invalid QVariant, which
        // must read the same as a missing key.
        const AccountantSession s =
            AccountantSession::fromJson(QVariantMap{{"last_activity", "2026-03-21T05:00:00Z"},
                                                    {"created_at", "2026-03-21T05:00:00Z"},
                                                    {"expires_at", "2026-03-22T05:00:00Z"},
                                                    {"city", QVariant()}});
        const QString unknown = QString::fromUtf8("نامشخص");
        // The id and the token stay empty instead of taking the unknown text, which is meant for
        // display fields.
        QCOMPARE(s.id, QString());
        QCOMPARE(s.sessionToken, QString());
        for (const QString &v :
             {s.ipAddress, s.userAgent, s.device, s.browser, s.os, s.country, s.city, s.ip})
            QCOMPARE(v, unknown);
        QCOMPARE(s.isCurrent, false);
        // The trailing Z makes the stored time UTC, so 05:00 must not shift with the machine's
        // time zone.
        QCOMPARE(s.lastActivity, QDateTime(QDate(2026, 3, 21), QTime(5, 0), Qt::UTC));
    }

    void invalidSessionsFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // An invalid value tells the test to remove the key. Unlike the display texts, a date has
        // no fallback.
        QTest::newRow("expiry missing") << "expires_at" << QVariant();
        QTest::newRow("last activity malformed") << "last_activity" << QVariant("yesterday");
        QTest::newRow("created at not a text") << "created_at" << QVariant(12);
        // A missing city reads as unknown, but one of the wrong type is refused, not converted to
        // "5".
        QTest::newRow("city a number") << "city" << QVariant(5);
        QTest::newRow("current flag a text") << "is_current" << QVariant("yes");
    }

    void invalidSessionsFail()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVariantMap json = fullSession();
        if (value.isValid())
            json.insert(key, value);
        else
            json.remove(key);
        QVERIFY(!parses(json));
    }

    void otherSessionsTokensAreNeverKeptOrWritten()
    {
        const AccountantSession current = AccountantSession::fromJson(fullSession());
        QCOMPARE(current.sessionToken, QString("secret-token"));
        QVariantMap other = fullSession();
        // The token is still in the map and only the flag differs, so it is the flag that makes
        // fromJson() drop it.
        other.insert("is_current", false);
        QCOMPARE(AccountantSession::fromJson(other).sessionToken, QString());

        const QVariantMap written = current.toJson();
        QVERIFY(!written.contains("session_token"));
        // The form's keys in the form's order, the token left out.
        const QStringList keys{"id",      "ip_address", "user_agent",    "device",
                               "browser", "os",         "country",       "city",
                               "ip",      "last_activity", "created_at", "expires_at",
                               "is_current"};
        // A QVariantMap sorts its keys, so `written` would start with "browser". The order is
        // therefore checked on fresh results of toJson().
        QCOMPARE(current.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(current.toJson()), keys);
        // Searches the encoded text for the token's value, which would also find it under a
        // different key.
        QVERIFY(!JsonCodec::encode(written).contains("secret-token"));
        // Milliseconds are written even though the input "2026-04-20T05:00:00Z" had none.
        QCOMPARE(written.value("expires_at").toString(), QString("2026-04-20T05:00:00.000Z"));
        // What is written reads back as the same session, minus the token.
        const AccountantSession again = AccountantSession::fromJson(written);
        QCOMPARE(again.expiresAt, current.expiresAt);
        QCOMPARE(again.city, current.city);
        QCOMPARE(again.isCurrent, true);
    }

    void displayTexts()
    {
        AccountantSession s = AccountantSession::fromJson(fullSession());
        QCOMPARE(s.deviceInfo(), QString("Desktop - Edge (Windows)"));
        QCOMPARE(s.locationInfo(), QString("Kabul, Afghanistan"));
        // With the city unknown only the country is shown, without a leading comma.
        s.city = AccountantSession::unknownText();
        QCOMPARE(s.locationInfo(), QString("Afghanistan"));
        s.country = AccountantSession::unknownText();
        QCOMPARE(s.locationInfo(), QString::fromUtf8("موقعیت نامشخص"));
        // A known city does not stand alone: while the country is unknown, "Herat" still gives the
        // text for an unknown location.
        s.city = "Herat";
        QCOMPARE(s.locationInfo(), QString::fromUtf8("موقعیت نامشخص"));
    }

    void formattedLastActivity_data()
    {
        // Seconds from the session's last activity to the fake present; a negative number puts the
        // activity in the future.
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<QString>("expected");
        // Activity ten minutes ahead of the clock reads as just now, not as a negative number of
        // minutes.
        QTest::newRow("future") << qint64(-600) << QString::fromUtf8("هم اکنون");
        QTest::newRow("59 s") << qint64(59) << QString::fromUtf8("هم اکنون");
        QTest::newRow("1 min") << qint64(60) << QString::fromUtf8("1 دقیقه قبل");
        // Units are cut off, not rounded: 3599 s is 59 full minutes, and one second more moves the
        // text on to hours.
        QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << QString::fromUtf8("59 دقیقه قبل");
        QTest::newRow("1 h") << qint64(3600) << QString::fromUtf8("1 ساعت قبل");
        // 86340 s is 23.98 hours and still shows 23; days begin at exactly 86400 s.
        QTest::newRow("23 h 59 min")
            << qint64(23 * 3600 + 59 * 60) << QString::fromUtf8("23 ساعت قبل");
        QTest::newRow("24 h") << qint64(24 * 3600) << QString::fromUtf8("1 روز قبل");
        // 49 hours are two full days and one hour, and the rest is dropped.
        QTest::newRow("49 h") << qint64(49 * 3600) << QString::fromUtf8("2 روز قبل");
    }

    void formattedLastActivity()
    {
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, expected);
        FakeClock clock;
        Clock::setInstance(&clock);
        AccountantSession s = AccountantSession::fromJson(fullSession());
        // The present is set relative to the session's own last activity, so the result does not
        // depend on the real date.
        clock.setNow(s.lastActivity.addSecs(agoSeconds));
        QCOMPARE(s.formattedLastActivity(), expected);
    }

    void expiryFollowsTheClock()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        const AccountantSession s = AccountantSession::fromJson(fullSession());
        // The moment of expiry still belongs to the session: it is valid at expiresAt itself and
        // expired one millisecond later.
        clock.setNow(s.expiresAt);
        QVERIFY(!s.isExpired());
        clock.setNow(s.expiresAt.addMSecs(1));
        QVERIFY(s.isExpired());
    }

    void statsConversion()
    {
        // Counts come as texts, decimals, integers, an invalid value and a list, to show that each
        // is converted or becomes 0 and none raises an error.
        const QVariantMap json{
            {"stats",
             QVariantMap{
                 {"total_sessions", "12"},
                 {"active_sessions", "twelve"},
                 {"devices", QVariantMap{{"Windows", "3"}, {"Android", 2.7}, {"x", QVariant()}}},
                 {"browsers",
                  QVariantMap{{"Edge", qlonglong(4)}, {"Odd", "4a"}, {"List", QVariantList{1}}}}}}};
        const SessionStats stats = SessionStats::fromJson(json);
        QCOMPARE(stats.totalSessions, 12);
        QCOMPARE(stats.activeSessions, 0);
        // 2.7 is cut to 2, not rounded to 3. The entry without a value keeps its key and counts 0.
        QCOMPARE(stats.devices,
                 (QMap<QString, qlonglong>{{"Windows", 3}, {"Android", 2}, {"x", 0}}));
        // "4a" gives 0, not its leading 4, and a list also gives 0.
        QCOMPARE(stats.browsers, (QMap<QString, qlonglong>{{"Edge", 4}, {"Odd", 0}, {"List", 0}}));
        // Without a "stats" entry the totals are 0 instead of an error.
        QCOMPARE(SessionStats::fromJson({}).totalSessions, 0);
    }

    void statsValidation_data()
    {
        QTest::addColumn<QVariantMap>("stats");
        QTest::addColumn<bool>("valid");
        // The second date has no time part and is accepted as well.
        QTest::newRow("dates valid") << QVariantMap{{"first_session_date", "2026-01-01T00:00:00Z"},
                                                    {"last_activity_date", "2026-02-01"}}
                                     << true;
        QTest::newRow("first date malformed")
            << QVariantMap{{"first_session_date", "soon"}} << false;
        QTest::newRow("locations an object")
            << QVariantMap{{"locations", QVariantMap{{"Kabul", 2}}}} << true;
        // Even an empty list is refused, because the kind of the value is checked and not whether
        // it has entries.
        QTest::newRow("locations a list") << QVariantMap{{"locations", QVariantList{}}} << false;
        QTest::newRow("devices a list") << QVariantMap{{"devices", QVariantList{}}} << false;
    }

    void statsValidation()
    {
        QFETCH(QVariantMap, stats);
        QFETCH(bool, valid);
        bool ok = true;
        try {
            // Here the statistics sit one level deeper than in statsConversion(): the response
            // holds "data", which holds "stats".
            SessionStatsResponse::fromJson(
                QVariantMap{{"success", true}, {"data", QVariantMap{{"stats", stats}}}});
        } catch (const std::invalid_argument &) {
            ok = false;
        }
        QCOMPARE(ok, valid);
    }

    void logoutResponse_data()
    {
        QTest::addColumn<QVariantMap>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        // An empty answer is valid, but it reads as not successful and with an empty message.
        QTest::newRow("empty") << QVariantMap{} << true << false << QString();
        QTest::newRow("full") << QVariantMap{{"success", true},
                                             {"message", "done"},
                                             {"data", QVariantMap{{"logged_out_count", 2}}}}
                              << true << true << "done";
        // The text "2" is refused as a count here, whereas the statistics accept "12" as 12.
        QTest::newRow("count not an integer")
            << QVariantMap{{"success", true}, {"data", QVariantMap{{"logged_out_count", "2"}}}}
            << false << false << QString();
    }

    void logoutResponse()
    {
        QFETCH(QVariantMap, json);
        QFETCH(bool, valid);
        QFETCH(bool, success);
        QFETCH(QString, message);
        try {
            const LogoutResponse r = LogoutResponse::fromJson(json);
            // Reached only when reading succeeded, so a row that should be refused fails here. For
            // such a row the expected success and message are placeholders that are not compared.
            QVERIFY(valid);
            QCOMPARE(r.success, success);
            QCOMPARE(r.message, message);
        } catch (const std::invalid_argument &) {
            QVERIFY(!valid);
        }
    }
};

QTEST_GUILESS_MAIN(tst_AccountantSession)
#include "tst_accountant_session.moc"
