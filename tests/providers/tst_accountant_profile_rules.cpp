#include "providers/accountant_profile_rules.h"
#include "providers/device_list_reader.h"

#include <QTest>

namespace R = AccountantProfileRules;

// The rules of the accountant's profile screen.
class tst_AccountantProfileRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusAndAccess()
    {
        QCOMPARE(R::status("active"), R::Status::active);
        QCOMPARE(R::status("inactive"), R::Status::inactive);
        QCOMPARE(R::status("blocked"), R::Status::unknown);
        QCOMPARE(R::status(QVariant()), R::Status::unknown);
        QCOMPARE(R::statusColour(R::Status::inactive), QColor(0xFF9E9E9E));
        QCOMPARE(R::statusColour(R::Status::pending), QColor(0xFFFF9800));
        QCOMPARE(R::accessLevel("view_only"), R::AccessLevel::viewOnly);
        QCOMPARE(R::accessLevel("admin"), R::AccessLevel::unknown);
        QVERIFY(R::isTwoFactorOn({{"two_factor_enabled", true}}));
        QVERIFY(!R::isTwoFactorOn({{"two_factor_enabled", "true"}}));
        QVERIFY(!R::isTwoFactorOn({{"two_factor_enabled", 1}}));
        QVERIFY(!R::isTwoFactorOn({}));
    }

    void dates_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("creation");
        QTest::newRow("nowruz") << QVariant("2025-03-21T10:00:00Z") << "2025/03/21"
                                << "2025/03/21 - 1404/01/01";
        QTest::newRow("late utc is next kabul day") << QVariant("2025-03-20T21:00:00Z")
                                                    << "2025/03/21" << "2025/03/21 - 1404/01/01";
        QTest::newRow("absent") << QVariant() << "" << "";
        QTest::newRow("garbage") << QVariant("soon") << "" << "";
    }
    void dates()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, date);
        QFETCH(QString, creation);
        QCOMPARE(R::formatDate(value).value_or(QString()), date);
        QCOMPARE(R::formatCreationDate(value).value_or(QString()), creation);
    }

    void fieldRules_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("problem"); // -1: passes
        const int ok = -1;
        using F = R::Field;
        using P = R::FieldProblem;
        QTest::newRow("name of two letters in blanks") << int(F::fullName) << "  Ab  " << int(P::tooShort);
        QTest::newRow("name of three") << int(F::fullName) << "Abc" << ok;
        QTest::newRow("name of blanks") << int(F::fullName) << "   " << int(P::empty);
        QTest::newRow("father of two") << int(F::fatherName) << "Ab" << int(P::tooShort);
        // A name keeps the one bound of every form, measured as it is saved.
        QTest::newRow("name at the bound") << int(F::fullName) << QString(120, 'n') + "  " << ok;
        QTest::newRow("name over the bound") << int(F::fullName) << QString(121, 'n') << int(P::tooLong);
        QTest::newRow("father of 300") << int(F::fatherName) << QString(300, 'n') << int(P::tooLong);
        QTest::newRow("shop of two") << int(F::shopName) << "Ab" << ok;
        QTest::newRow("address of 10") << int(F::address) << "1234567890" << ok;
        QTest::newRow("address of 9") << int(F::address) << "123456789" << int(P::tooShort);
        QTest::newRow("id of nine") << int(F::nationalId) << "123456789" << int(P::wrongLength);
        QTest::newRow("id of ten persian digits") << int(F::nationalId) << "۱۲۳۴۵۶۷۸۹۰"
                                                  << int(P::notDigits);
        QTest::newRow("id of ten") << int(F::nationalId) << " 1234567890 " << ok;
    }
    void fieldRules()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, problem);
        const auto found = R::checkField(R::Field(field), text);
        QCOMPARE(found ? int(*found) : -1, problem);
    }

    void updateBodyKeepsSixKeysInOrder()
    {
        const QVariantMap profile{{"id", "7"}, {"full_name", "Ahmad"}, {"national_id", "1234567890"},
                                  {"shop_name", "Ahmad Exchange"}, {"province", "کابل"}};
        const auto body = R::updateBody(profile, {{"province", "هرات"}});
        QStringList keys;
        QStringList values;
        for (const auto &entry : body.entries) {
            keys << entry.first;
            values << entry.second.toString();
        }
        QCOMPARE(keys, (QStringList{"full_name", "father_name", "national_id", "shop_name",
                                    "address", "province"}));
        QCOMPARE(values, (QStringList{"Ahmad", "", "1234567890", "Ahmad Exchange", "", "هرات"}));
    }

    void receiptScale_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qlonglong>("unit");
        QTest::newRow("million") << QVariant(1000000) << 1000000LL;
        QTest::newRow("million as text") << QVariant("1000000") << 1000000LL;
        QTest::newRow("million with a point") << QVariant(1000000.0) << 1000LL;
        QTest::newRow("thousand") << QVariant(1000) << 1000LL;
        QTest::newRow("500") << QVariant(500) << 1000LL;
        QTest::newRow("abc") << QVariant("abc") << 1000LL;
        QTest::newRow("none") << QVariant() << 1000LL;
    }
    void receiptScale()
    {
        QFETCH(QVariant, value);
        QFETCH(qlonglong, unit);
        QCOMPARE(R::receiptScale(value), unit);
    }

    void echoedReceiptScale()
    {
        const QVariantMap echo{{"success", true},
                               {"data", QVariantMap{{"accountant", QVariantMap{{"toman_receipt_scale", "1000"}}}}}};
        QCOMPARE(R::echoedReceiptScale(echo, 1000000), 1000);
        QCOMPARE(R::echoedReceiptScale(QVariantMap{{"success", true}}, 1000000), 1000000);
        const QVariantMap broken{{"success", true},
                                 {"data", QVariantMap{{"accountant", QVariantMap{{"toman_receipt_scale", "x"}}}}}};
        QCOMPARE(R::echoedReceiptScale(broken, 1000000), 1000000);
    }

    void deviceAccess_data()
    {
        using F = R::DeviceAccess::Failure;
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("code");
        QTest::newRow("denied in lower case")
            << QVariant(QVariantMap{{"success", false}, {"code", " device_access_denied "},
                                    {"_http_status", 403}})
            << int(F::notApproved) << "403-DEVICE_ACCESS_DENIED";
        QTest::newRow("401") << QVariant(QVariantMap{{"success", false}, {"_http_status", 401}})
                             << int(F::session) << "401";
        QTest::newRow("500 with empty code")
            << QVariant(QVariantMap{{"success", false}, {"code", ""}, {"_http_status", 500}})
            << int(F::general) << "500";
        QTest::newRow("no network") << QVariant(QVariantMap{{"success", false}, {"message", "offline"}})
                                    << int(F::general) << "";
        QTest::newRow("data not an object") << QVariant(QVariantMap{{"success", true}, {"data", 5}})
                                            << int(F::general) << "";
        QTest::newRow("not an object") << QVariant(QVariantList{}) << int(F::general) << "";
        QTest::newRow("denied wins over 401")
            << QVariant(QVariantMap{{"success", false}, {"code", "DEVICE_ACCESS_DENIED"},
                                    {"_http_status", 401}})
            << int(F::notApproved) << "401-DEVICE_ACCESS_DENIED";
    }
    void deviceAccess()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, failure);
        QFETCH(QString, code);
        const Reply<DeviceList> reply = DeviceListReader::readList(answer);
        QVERIFY(!reply.value);
        const auto read = R::deviceAccessFailure(reply);
        QCOMPARE(int(read.failure), failure);
        QCOMPARE(read.diagnosticCode, code);
    }
};

QTEST_APPLESS_MAIN(tst_AccountantProfileRules)
#include "tst_accountant_profile_rules.moc"
