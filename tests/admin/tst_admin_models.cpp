/*
 * Checks the console's records on hand-built maps, with no service involved: fromJson makes a
 * record, and its fields, texts, colours and written JSON are compared with expected values.
 * Reading comes in two kinds. The strict kind throws std::invalid_argument on a bad or missing
 * value, while the client record turns such values into zero, nothing or the current time. Each
 * data slot fills named columns for the slot it is named after, so the two must change together.
 */
#include "support/json_key_order.h"
#include "admin/models/admin_models.h"
#include "admin/models/admin_readers.h"
#include "admin/models/stat_value.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QScopeGuard>
#include <QTest>

using namespace admin;

namespace {

// A map that Accountant::fromJson accepts as it stands; tests change or drop one key of it to see
// the effect. QVariantMap keeps its keys sorted, so the order typed here has no bearing on the
// order the record writes.
QVariantMap accountantJson()
{
    return {{"id", "7"},           {"full_name", "Ali"},      {"father_name", "Reza"},
            {"national_id", "12"}, {"shop_name", "Shop"},     {"phone_number", "0799"},
            {"province", "Kabul"}, {"address", "Street 1"},   {"status", "active"},
            {"access_level", "full"}, {"created_at", "2026-03-20T19:30:00Z"},
            {"client_count", 4}};
}

QVariantMap dashboardJson()
{
    return {{"total_accountants", 3}, {"active_accountants", 2}, {"pending_accountants", 1},
            {"total_clients", 9},     {"pending_transactions", 0}, {"pending_alerts", 1},
            {"total_deposits", 12.5}, {"total_withdrawals", 3}};
}

} // namespace

// The console's records: what a reply must hold to make one, what tolerant readers make of
// odd values, and the texts and colours they show.
class tst_AdminModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each record writes its whole key list in its own order, as a record and as JSON text.
    void recordsWriteTheirKeysInOrder_data()
    {
        QTest::addColumn<JsonCodec::OrderedObject>("record");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("administrator")
            << Admin{"a1", "root", "R", QString("r@x.af"), true}.toJson()
            << QStringList{"id", "username", "full_name", "email", "two_factor_enabled"};
        QTest::newRow("accountant")
            << Accountant::fromJson(accountantJson()).toJson()
            << QStringList{"id",       "full_name", "father_name", "national_id",
                           "shop_name", "phone_number", "province", "address",
                           "status",   "access_level", "created_at", "client_count"};
        // Five keys go in and thirteen come out: toJson also writes keys the reply never had, and
        // the value read from created_by is written as accountant_id.
        QTest::newRow("client")
            << Client::fromJson({{"id", "c1"}, {"full_name", "Zia"}, {"created_by", "ac-1"},
                                 {"address", "Herat"}, {"accountant_shop_name", "S"}})
                   .toJson()
            << QStringList{"id",          "full_name",        "father_name",
                           "national_id", "phone_number",     "address",
                           "accountant_id", "accountant_name", "accountant_shop_name",
                           "created_at",  "transaction_count", "total_sent",
                           "total_received"};
        QTest::newRow("dashboard counters")
            << DashboardStats::fromJson(dashboardJson()).toJson()
            << QStringList{"total_accountants", "active_accountants", "pending_accountants",
                           "total_clients",     "pending_transactions", "pending_alerts",
                           "total_deposits",    "total_withdrawals"};
    }
    void recordsWriteTheirKeysInOrder()
    {
        QFETCH(JsonCodec::OrderedObject, record);
        QFETCH(QStringList, keys);
        // Key order in memory and in the serialised text are checked apart, since a writer that
        // sorts its keys would pass the first check and fail the second.
        QCOMPARE(record.keys(), keys);
        QCOMPARE(JsonKeyOrder::written(record), keys);
    }

    void adminReading()
    {
        // Leaving out email and two_factor_enabled is allowed and gives empty optionals, so
        // callers can tell "not sent" from false or empty text.
        const Admin a = Admin::fromJson({{"id", "a1"}, {"username", "root"}, {"full_name", "R"}});
        QCOMPARE(a.email, std::nullopt);
        QCOMPARE(a.twoFactorEnabled, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Admin::fromJson({{"id", 1}, {"username", "r"}, {"full_name", "R"}}));
        // Optional means the key may be absent, not that its type is free: an email of 5 makes the
        // whole read throw.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            Admin::fromJson({{"id", "a"}, {"username", "r"}, {"full_name", "R"}, {"email", 5}}));
        // What "admin_data" holds reads back to the same record.
        const Admin full{"a1", "root", "R", QString("r@x.af"), true};
        const Admin back = Admin::fromJson(full.toJson());
        QCOMPARE(back.email, full.email);
        QCOMPARE(back.twoFactorEnabled, full.twoFactorEnabled);
        QCOMPARE(full.toJson().value("email"), QVariant("r@x.af"));
        QVERIFY(a.toJson().value("email").isNull());
        // Stored in the record's key order, not sorted.
        QCOMPARE(full.toJsonText(), QByteArray(R"({"id":"a1","username":"root","full_name":"R",)"
                                               R"("email":"r@x.af","two_factor_enabled":true})"));
    }

    void accountantReading_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key is left out
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("clientCount");
        // Digits in a text count as an integer, so "7" gives 7, while the double 7.0 and the text
        // "7.5" below are refused.
        QTest::newRow("count as text") << "client_count" << QVariant("7") << true << qint64(7);
        QTest::newRow("count missing") << "client_count" << QVariant() << false << qint64(0);
        QTest::newRow("count 7.0") << "client_count" << QVariant(7.0) << false << qint64(0);
        QTest::newRow("count 7.5 as text") << "client_count" << QVariant("7.5") << false << qint64(0);
        // A variant holding nullptr is still valid in Qt's sense, so the test inserts the key with
        // a null value instead of removing it.
        QTest::newRow("province null")
            << "province" << QVariant::fromValue(nullptr) << false << qint64(0);
        QTest::newRow("numeric id") << "id" << QVariant(7) << false << qint64(0);
        QTest::newRow("date not ISO") << "created_at" << QVariant("yesterday") << false << qint64(0);
    }
    void accountantReading()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, reads);
        QFETCH(qint64, clientCount);
        QVariantMap json = accountantJson();
        if (value.isValid())
            json.insert(key, value);
        else
            json.remove(key);
        if (!reads) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Accountant::fromJson(json));
            return;
        }
        QCOMPARE(Accountant::fromJson(json).clientCount, clientCount);
    }

    void accountantDisplay_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("accessLevel");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<uint>("statusColour");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<uint>("levelColour");
        QTest::newRow("active, full") << "active" << "full" << "فعال" << 0xFF10B981u
                                      << "دسترسی کامل" << 0xFF10B981u;
        QTest::newRow("suspended, limited") << "suspended" << "limited" << "تعلیق شده"
                                            << 0xFFEF4444u << "محدود شده" << 0xFFEF4444u;
        // Both columns show the same text for pending but not the same colour: the status gives
        // 0xFFF59E0B, the access level the grey that unknown values also get.
        QTest::newRow("pending, pending") << "pending" << "pending" << "در انتظار" << 0xFFF59E0Bu
                                          << "در انتظار" << 0xFF6B7280u;
        QTest::newRow("unknown values show themselves in grey")
            << "frozen" << "odd" << "frozen" << 0xFF6B7280u << "odd" << 0xFF6B7280u;
    }
    void accountantDisplay()
    {
        QFETCH(QString, status);
        QFETCH(QString, accessLevel);
        QVariantMap json = accountantJson();
        json.insert("status", status);
        json.insert("access_level", accessLevel);
        const Accountant a = Accountant::fromJson(json);
        QTEST(a.statusDisplay(), "statusText");
        QTEST(uint(a.statusColor()), "statusColour");
        QTEST(a.accessLevelDisplay(), "levelText");
        QTEST(uint(a.accessLevelColor()), "levelColour");
    }

    void copyWithKeepsEverythingElse()
    {
        const Accountant a = Accountant::fromJson(accountantJson());
        // An empty optional leaves its field alone, and the second argument replaces the status.
        // The original is const, so both records can be compared field by field afterwards.
        const Accountant b = a.copyWith(std::nullopt, QString("suspended"));
        QCOMPARE(b.status, QString("suspended"));
        QCOMPARE(b.accessLevel, a.accessLevel);
        QCOMPARE(b.createdAt, a.createdAt);
        QCOMPARE(b.clientCount, a.clientCount);
        QCOMPARE(b.toJson().value("address"), a.toJson().value("address"));
    }

    void clientTolerantNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<double>("amount");
        QTest::newRow("text 12") << QVariant("12") << qint64(12) << 12.0;
        // Counts drop the fraction while amounts keep it: 3.9 reads as count 3 and amount 3.9. For
        // -3.9 the count is -3, where rounding down would give -4.
        QTest::newRow("3.9") << QVariant(3.9) << qint64(3) << 3.9;
        QTest::newRow("-3.9 toward zero") << QVariant(-3.9) << qint64(-3) << -3.9;
        QTest::newRow("not a number") << QVariant("abc") << qint64(0) << 0.0;
        // A boolean is not taken as a number, although QVariant itself would convert true to 1.
        QTest::newRow("a flag") << QVariant(true) << qint64(0) << 0.0;
        QTest::newRow("missing") << QVariant() << qint64(0) << 0.0;
    }
    void clientTolerantNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, count);
        QFETCH(double, amount);
        QVariantMap json{{"transaction_count", value}, {"total_sent", value}};
        // Without this the map would hold both keys with invalid values, which is a different case
        // from keys that are not there.
        if (!value.isValid())
            json.clear();
        const Client c = Client::fromJson(json);
        QCOMPARE(c.transactionCount, count);
        QCOMPARE(c.totalSent, amount);
    }

    void clientTextsAndDates()
    {
        // The record takes the current time when created_at cannot be read, so the clock is held
        // still to make that value comparable.
        FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(6, 0), Qt::UTC));
        Clock::setInstance(&clock);
        // The guard also runs when a failed check returns early. It is declared after the clock
        // and so destroyed before it, which keeps the global pointer from outliving the object.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        // What makes the strict records throw is absorbed here: the number 42 becomes the text
        // "42", a null address becomes an empty optional, and an unreadable date becomes the
        // clock's time.
        const Client c = Client::fromJson({{"id", 42},
                                           {"created_by", "ac-1"},
                                           {"address", QVariant::fromValue(nullptr)},
                                           {"created_at", "not a date"}});
        QCOMPARE(c.id, QString("42"));
        QCOMPARE(c.accountantId, QString("ac-1"));
        QCOMPARE(c.address, std::nullopt);
        QCOMPARE(c.createdAt.toUTC(), clock.nowUtc());
        // created_by is only another name accepted when reading; writing uses accountant_id alone,
        // so a record read and written again changes its key.
        QCOMPARE(c.toJson().value("accountant_id"), QVariant("ac-1"));
        QVERIFY(!c.toJson().contains("created_by"));
    }

    void clientNetBalance_data()
    {
        QTest::addColumn<double>("sent");
        QTest::addColumn<double>("received");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<uint>("colour");
        // The balance is received minus sent: 1000 - 1500 = -500, shown with its sign and in
        // Persian digits.
        QTest::newRow("owes") << 1500.0 << 1000.0 << "-۵۰۰" << 0xFFEF4444u;
        QTest::newRow("owes a fraction") << 1000.25 << 1000.0 << "-۰٫۲۵" << 0xFFEF4444u;
        QTest::newRow("is owed") << 1000.0 << 2234.5 << "+۱٬۲۳۴٫۵" << 0xFF10B981u;
        QTest::newRow("even") << 700.0 << 700.0 << "۰" << 0xFF6B7280u;
        // 700 - 700.0004 = -0.0004 rounds to zero in the text and loses its sign, but the colour
        // follows the unrounded difference and stays that of a debt.
        QTest::newRow("below what shows") << 700.0004 << 700.0 << "۰" << 0xFFEF4444u;
    }
    void clientNetBalance()
    {
        QFETCH(double, sent);
        QFETCH(double, received);
        const Client c = Client::fromJson({{"total_sent", sent}, {"total_received", received}});
        QTEST(c.netBalanceDisplay(), "shown");
        QTEST(uint(c.netBalanceColor()), "colour");
    }

    // Zoned stamps show their Kabul wall time; texts without a zone as written.
    void datesShowKabulTime_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("shown");
        // Kabul is 4 h 30 min ahead of UTC: 19:30 on the 20th becomes 00:00 on the 21st, so the
        // date changes as well as the hour.
        QTest::newRow("zoned, evening before") << "2026-03-20T19:30:00Z" << 0 << "۲۰۲۶/۰۳/۲۱ - ۰۰:۰۰";
        QTest::newRow("zoned, date only") << "2026-03-20T19:30:00Z" << 1 << "۲۰۲۶/۰۳/۲۱";
        QTest::newRow("zone-less as written") << "2026-03-20T19:30:05" << 2
                                               << "۲۰۲۶/۰۳/۲۰ - ۱۹:۳۰:۰۵";
    }
    void datesShowKabulTime()
    {
        QFETCH(QString, stamp);
        QFETCH(int, pattern);
        const QDateTime t = Strict::dateTime({{"t", stamp}}, "t");
        // The int column is cast to DatePattern, so the rows depend on the order of its values: 0
        // shows date, hours and minutes, 1 the date only, 2 adds seconds.
        QTEST(formatDate(t, DatePattern(pattern)), "shown");
    }

    void dashboardCounters()
    {
        const DashboardStats s = DashboardStats::fromJson(dashboardJson());
        QCOMPARE(s.totalDeposits, 12.5);
        QCOMPARE(s.totalWithdrawals, 3.0);
        QVariantMap missing = dashboardJson();
        missing.remove("pending_alerts");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DashboardStats::fromJson(missing));
        // Starts again from the full map, so the null total_clients is the only reason left for
        // the throw.
        missing = dashboardJson();
        missing.insert("total_clients", QVariant::fromValue(nullptr));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DashboardStats::fromJson(missing));
        QCOMPARE(DashboardStats::fromJson(s.toJson()).pendingAlerts, 1);
    }

    void loginResults()
    {
        const LoginResult twoStep = LoginResult::twoFactorRequired("u", "t");
        // success alone does not mean signed in: a two-step hand-off sets it too, so callers must
        // look at requires2FA as well.
        QVERIFY(twoStep.success && twoStep.requires2FA);
        QCOMPARE(twoStep.message, QString("لطفا کد احراز هویت دو مرحله\u200Cای را وارد کنید"));
        QCOMPARE(LoginResult::succeeded().message, QString("ورود موفقیت آمیز"));
        QVERIFY(!LoginResult::failure("x").success);
    }

    void statCardFigures_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("999") << "999" << "999";
        QTest::newRow("1000") << "1000" << "1.0K";
        QTest::newRow("1050") << "1050" << "1.1K";
        // The unit is picked from the value before rounding: 999950 is below a million, so it
        // stays in thousands, and 999.95 rounds to 1000.0.
        QTest::newRow("999950") << "999950" << "1000.0K";
        QTest::newRow("1000000") << "1000000" << "1.0M";
        QTest::newRow("1500000") << "1500000" << "1.5M";
        QTest::newRow("1234567.8") << "1234567.8" << "1.2M";
        QTest::newRow("0") << "0" << "0";
        QTest::newRow("not a number") << "abc" << "0";
        QTest::newRow("not yet read") << "\u2014" << "\u2014";
        // A negative value is not shortened, though its size is above 1000.
        QTest::newRow("-5000") << "-5000" << "-5000";
        QTest::newRow("half rounds away from zero") << "2.5" << "3";
    }
    void statCardFigures()
    {
        QFETCH(QString, value);
        QTEST(statCardValue(value, true), "shown");
        // With the flag off the text comes back untouched, even "abc", which otherwise becomes 0.
        QCOMPARE(statCardValue(value, false), value);
    }
};

// Supplies main() and runs the private slots. The moc include follows because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(tst_AdminModels)
#include "tst_admin_models.moc"
