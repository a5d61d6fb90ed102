/*
 * Checks the plain functions behind the accountant pages: how a creation time is worded, how
 * restriction notices are labelled and built, and which registration or reset input is turned
 * down. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once per
 * row. The registration slots start from one valid record and alter just the fields under test, so
 * a reported error must stem from that change. Bodies come back as lists of pairs, which lets the
 * tests pin field order as well as content.
 */
#include "admin/models/accountant_rules.h"

#include <QTest>

using namespace admin;
using namespace admin::AccountantRules;

// Rules of the accountant management pages that need no window.
class tst_AccountantRules : public QObject
{
    Q_OBJECT

    static Registration valid()
    {
        // Each value here must pass registrationErrors; if one stopped passing, rows that expect
        // exactly one error could count two.
        Registration r;
        r.fullName = "Ahmad";
        r.fatherName = "Karim";
        r.nationalId = "123";
        r.shopName = "Shop";
        r.address = "Street";
        r.phoneNumber = "0700000001";
        r.province = "کابل";
        r.password = "secret1";
        r.passwordRepeat = "secret1";
        return r;
    }

private Q_SLOTS:
    void creationText_data()
    {
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<QString>("shown");
        // Whole 24-hour spans count, not calendar days: 23 h before 06:00 is 07:00 on the previous
        // date and still reads as today, while 25 h reads as yesterday.
        QTest::newRow("23 h") << qint64(23 * 60) << "امروز";
        QTest::newRow("25 h") << qint64(25 * 60) << "دیروز";
        // 6 * 24 + 23 = 167 hours, one hour short of the 7 days at which the wording gives way to
        // the date.
        QTest::newRow("6 d 23 h") << qint64((6 * 24 + 23) * 60) << "6 روز پیش";
        QTest::newRow("exactly 7 d") << qint64(7 * 24 * 60) << "2026/03/14";
        QTest::newRow("two days ahead") << qint64(-2 * 24 * 60) << "امروز";
    }
    void creationText()
    {
        QFETCH(qint64, ageMinutes);
        QFETCH(QString, shown);
        const QDateTime now(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC);
        // The minus sign turns an age into a past time; the row with -2880 minutes adds 172800
        // seconds and lands on 23 March, which must read as today.
        const QString text = AccountantRules::creationText(now.addSecs(-ageMinutes * 60), now);
        // The date is written in Persian digits by the "fa" formatter; compare its digits.
        QString latin;
        // Maps U+06F0 to U+06F9 onto '0' to '9', for example U+06F2 to '2'; slashes, letters and
        // Latin digits pass through unchanged.
        for (QChar c : text)
            latin += (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9) ? QChar('0' + c.unicode() - 0x06F0) : c;
        QCOMPARE(latin, shown);
    }

    void noticeTexts()
    {
        // The dialog's own names: "restricted" is "محدود شده" in both tables.
        QCOMPARE(noticeLabel("status", "restricted"), QString("محدود شده"));
        QCOMPARE(noticeLabel("access_level", "restricted"), QString("محدود شده"));
        QCOMPARE(noticeLabel("access_level", "limited"), QString("محدود"));
        // A value without a label comes back as it was given, not as an empty text.
        QCOMPARE(noticeLabel("status", "frozen"), QString("frozen"));
        QCOMPARE(defaultNoticeMessage("status", "active", "suspended"),
                 QString("وضعیت حساب شما از فعال به تعلیق شده تغییر یافت."));
        QCOMPARE(defaultNoticeMessage("access_level", "view_only", "full"),
                 QString("سطح دسترسی شما از فقط مشاهده به دسترسی کامل تغییر یافت."));
    }

    void noticeBodyKeysAndReason()
    {
        const auto body = noticeBody("7", "status", " msg ", "active", "active", "");
        QStringList keys;
        for (const auto &[key, value] : body)
            keys << key;
        QCOMPARE(keys, QStringList({"accountant_id", "title", "message", "restriction_type",
                                    "previous_value", "new_value", "reason"}));
        QCOMPARE(body.at(1).second, QString("تغییر وضعیت حساب"));
        QCOMPARE(body.at(2).second, QString(" msg "));
        QCOMPARE(body.at(6).second, QString("بدون دلیل مشخص"));
        // Only an empty reason gets the stock phrase; one with surrounding blanks is kept
        // untrimmed.
        QCOMPARE(noticeBody("7", "access_level", "m", "a", "b", " why ").at(6).second, QString(" why "));
        QCOMPARE(noticeBody("7", "access_level", "m", "a", "b", "").at(1).second,
                 QString("تغییر سطح دسترسی"));
    }

    void registrationChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QString phone = "شماره باید افغانستانی ۱۰ رقمی با 07 یا ایرانی ۱۱ رقمی با 09 باشد";
        QTest::newRow("07 ten digits") << "phone" << "0700000001" << "" << "";
        // The prefix decides the length: ten digits suit 07, but 09 needs eleven, so this number
        // fails and the next row passes.
        QTest::newRow("09 ten digits") << "phone" << "0900000001" << "phone_number" << phone;
        QTest::newRow("09 eleven digits") << "phone" << "09000000012" << "" << "";
        QTest::newRow("empty phone") << "phone" << "" << "phone_number" << "لطفا شماره تماس را وارد کنید";
        QTest::newRow("password of 5") << "password" << "12345" << "password"
                                       << "رمز عبور باید حداقل ۶ کاراکتر باشد";
        QTest::newRow("password of 6") << "password" << "123456" << "" << "";
        QTest::newRow("name of blanks") << "name" << "   " << "full_name" << "لطفا نام کامل را وارد کنید";
        QTest::newRow("no province") << "province" << "" << "province" << "لطفا ولایت را انتخاب کنید";
    }
    void registrationChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, message);
        Registration r = valid();
        if (field == "phone")
            r.phoneNumber = value;
        else if (field == "password")
            r.password = r.passwordRepeat = value;
        else if (field == "name")
            r.fullName = value;
        else
            r.province = value;
        const auto errors = registrationErrors(r);
        // An empty key marks a row whose input must be accepted.
        if (key.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.keys().join(',')));
        } else {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.value(key), message);
        }
    }

    void registrationBodyAndMismatch()
    {
        Registration r = valid();
        r.fullName = "  Ahmad ";
        // The trailing blank counts: it makes the two passwords differ, and registrationBody keeps
        // it although it trims the name.
        r.password = "secret1 ";
        r.passwordRepeat = "secret1";
        QCOMPARE(passwordMismatch(r), QString("رمز عبور و تکرار آن مطابقت ندارند"));
        r.passwordRepeat = r.password;
        QVERIFY(passwordMismatch(r).isEmpty());
        const auto body = registrationBody(r);
        QStringList keys;
        for (const auto &[key, value] : body)
            keys << key;
        QCOMPARE(keys, QStringList({"full_name", "father_name", "national_id", "shop_name",
                                    "address", "phone_number", "province", "password"}));
        QCOMPARE(body.at(0).second, QString("Ahmad"));
        QCOMPARE(body.at(7).second, QString("secret1 "));
        QCOMPARE(provinces().size(), 32);
    }

    void resetPasswordChecks()
    {
        QCOMPARE(*resetPasswordProblem("12345", "12345"), QString("رمز عبور باید حداقل ۶ کاراکتر باشد"));
        QCOMPARE(*resetPasswordProblem("", ""), QString("رمز عبور باید حداقل ۶ کاراکتر باشد"));
        // Both texts have six characters, so the length check passes and the mismatch is what gets
        // reported.
        QCOMPARE(*resetPasswordProblem("abcdef", "abcdeg"), QString("رمز عبور و تکرار آن مطابقت ندارند"));
        QVERIFY(!resetPasswordProblem(" abcdef", " abcdef"));
    }
};

QTEST_GUILESS_MAIN(tst_AccountantRules)
#include "tst_accountant_rules.moc"
