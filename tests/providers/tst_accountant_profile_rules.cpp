/*
 * Checks how loosely typed service answers become an AccountantProfile or a refusal, and how the
 * profile screen's rules then judge and format that data. Maps go through fromJson into a record,
 * whose values are handed to the rules for dates, statuses, field checks and the update body;
 * whole answers go through the readers, which give a Reply holding either a value or what the
 * service said. The cases dwell on differences a QVariant can blur: a missing key against a null,
 * an empty text against none, a boolean against the text "true". The tests share no state and need
 * no particular order.
 */
#include "providers/accountant_profile_rules.h"
#include "providers/device_list_reader.h"
#include "utils/json_codec.h"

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
        // A word the rules do not know gives unknown rather than an error, and so does a record
        // that has no status at all.
        QCOMPARE(R::status("blocked"), R::Status::unknown);
        QCOMPARE(R::status(AccountantProfile::fromJson({}).status), R::Status::unknown);
        QCOMPARE(R::statusColour(R::Status::inactive), QColor(0xFF9E9E9E));
        QCOMPARE(R::statusColour(R::Status::pending), QColor(0xFFFF9800));
        QCOMPARE(R::accessLevel("view_only"), R::AccessLevel::viewOnly);
        QCOMPARE(R::accessLevel("admin"), R::AccessLevel::unknown);
        QVERIFY(AccountantProfile::fromJson({{"two_factor_enabled", true}}).isTwoFactorOn());
        // Just a real boolean can switch this on: the text "true" and the number 1 both read as
        // false.
        QCOMPARE(AccountantProfile::fromJson({{"two_factor_enabled", "true"}}).twoFactorEnabled,
                 false);
        QCOMPARE(AccountantProfile::fromJson({{"two_factor_enabled", 1}}).twoFactorEnabled, false);
        // Not said at all: unknown, shown as off.
        QVERIFY(!AccountantProfile::fromJson({}).twoFactorEnabled);
        // A null under the key counts as not said, exactly like a missing key.
        QVERIFY(!AccountantProfile::fromJson({{"two_factor_enabled", QVariant::fromValue(nullptr)}})
                     .twoFactorEnabled);
        QVERIFY(!AccountantProfile::fromJson({}).isTwoFactorOn());
    }

    // Dates are those of the day in Kabul, which is four and a half hours ahead of UTC. The
    // creation column adds the solar Hijri date after the Gregorian one.
    void dates_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("creation");
        QTest::newRow("nowruz") << QVariant("2025-03-21T10:00:00Z") << "2025/03/21"
                                << "2025/03/21 - 1404/01/01";
        // 21:00 UTC on 20 March is 01:30 on 21 March in Kabul, so both calendars show the next
        // day, and 1404/01/01 is reached.
        QTest::newRow("late utc is next kabul day") << QVariant("2025-03-20T21:00:00Z")
                                                    << "2025/03/21" << "2025/03/21 - 1404/01/01";
        QTest::newRow("absent") << QVariant() << "" << "";
        // A stamp that cannot be parsed is treated like a missing one and leads to no date, not to
        // an invalid one on the screen.
        QTest::newRow("garbage") << QVariant("soon") << "" << "";
    }
    void dates()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, date);
        QFETCH(QString, creation);
        // As the record reads the stamp the service sent.
        const AccountantProfile p =
            AccountantProfile::fromJson({{"created_at", value}, {"last_login", value}});
        // Both formatters give an optional, and the table writes "no date" as an empty text.
        QCOMPARE(R::formatDate(p.lastLogin).value_or(QString()), date);
        QCOMPARE(R::formatCreationDate(p.createdAt).value_or(QString()), creation);
    }

    // The field and the problem travel as int, so the enumerations need no registration as column
    // types; -1 stands for the empty optional that checkField returns when the text passes.
    void fieldRules_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("problem"); // -1: passes
        const int ok = -1;
        using F = R::Field;
        using P = R::FieldProblem;
        // Six characters are typed, but blanks at the ends are not counted, which leaves two where
        // three are needed.
        QTest::newRow("name of two letters in blanks") << int(F::fullName) << "  Ab  " << int(P::tooShort);
        QTest::newRow("name of three") << int(F::fullName) << "Abc" << ok;
        // After trimming nothing is left, and that is reported as empty before the minimum length
        // is looked at.
        QTest::newRow("name of blanks") << int(F::fullName) << "   " << int(P::empty);
        QTest::newRow("father of two") << int(F::fatherName) << "Ab" << int(P::tooShort);
        // A name keeps the one bound of every form, measured as it is saved.
        QTest::newRow("name at the bound") << int(F::fullName) << QString(120, 'n') + "  " << ok;
        // One character over the bound of 120. The row above is 122 characters long as typed, yet
        // passes, because its two trailing blanks are not saved.
        QTest::newRow("name over the bound") << int(F::fullName) << QString(121, 'n') << int(P::tooLong);
        QTest::newRow("father of 300") << int(F::fatherName) << QString(300, 'n') << int(P::tooLong);
        // Two letters are enough for a shop, while a person's name of the same length is refused.
        QTest::newRow("shop of two") << int(F::shopName) << "Ab" << ok;
        QTest::newRow("address of 10") << int(F::address) << "1234567890" << ok;
        // Ten characters is the least an address may have, and the row above sits exactly on that
        // bound.
        QTest::newRow("address of 9") << int(F::address) << "123456789" << int(P::tooShort);
        QTest::newRow("id of nine") << int(F::nationalId) << "123456789" << int(P::wrongLength);
        // The length is right, so the complaint is about the characters: the digits have to be 0
        // to 9. A test with QChar::isDigit would let these Persian digits through.
        QTest::newRow("id of ten persian digits") << int(F::nationalId) << "۱۲۳۴۵۶۷۸۹۰"
                                                  << int(P::notDigits);
        // Twelve characters as typed, ten once trimmed, so the blanks count neither towards the
        // length nor as non-digits.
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

    // The body carries all six editable keys even when a single one was changed, and the record's
    // id is not among them.
    void updateBodyKeepsSixKeysInOrder()
    {
        const AccountantProfile profile =
            AccountantProfile::fromJson({{"id", "7"},
                                         {"full_name", "Ahmad"},
                                         {"national_id", 1234567890LL},
                                         {"shop_name", "Ahmad Exchange"},
                                         {"province", "کابل"},
                                         {"address", QVariant::fromValue(nullptr)}});
        // The change replaces the province of the record, and the other five values come from the
        // record itself. The missing father_name and the null address go out as empty texts, and
        // the numeric national_id as its digits.
        const auto body = R::updateBody(profile, {{"province", "هرات"}});
        QStringList keys;
        QStringList values;
        // The entries are a sequence of pairs, which is what keeps the order. A QVariantMap sorts
        // its keys and would put "address" first.
        for (const auto &entry : body.entries) {
            keys << entry.first;
            values << entry.second.toString();
        }
        QCOMPARE(keys, (QStringList{"full_name", "father_name", "national_id", "shop_name",
                                    "address", "province"}));
        QCOMPARE(values, (QStringList{"Ahmad", "", "1234567890", "Ahmad Exchange", "", "هرات"}));
    }

    // Just two units can come out, 1000000 and 1000. The larger needs a whole number of exactly
    // one million, or a text of those digits with or without blanks around it; the other values in
    // the table fall back to 1000.
    void receiptScale_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qlonglong>("unit");
        QTest::newRow("million") << QVariant(1000000) << 1000000LL;
        QTest::newRow("million as text") << QVariant("1000000") << 1000000LL;
        // The same amount held as a double does not count, so the type of the value matters and
        // not just its size.
        QTest::newRow("million with a point") << QVariant(1000000.0) << 1000LL;
        QTest::newRow("thousand") << QVariant(1000) << 1000LL;
        // An unlisted amount is not kept as it is: 500 becomes 1000.
        QTest::newRow("500") << QVariant(500) << 1000LL;
        QTest::newRow("abc") << QVariant("abc") << 1000LL;
        QTest::newRow("none") << QVariant() << 1000LL;
        QTest::newRow("million with thousands commas") << QVariant("1,000,000") << 1000LL;
        // An int and a 64-bit integer have to be treated alike, since the variant's type depends
        // on where the number came from.
        QTest::newRow("million as a 64-bit number") << QVariant(qint64(1000000)) << 1000000LL;
        QTest::newRow("million as text with blanks") << QVariant(" 1000000 ") << 1000000LL;
        QTest::newRow("million as text with a point") << QVariant("1000000.0") << 1000LL;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << 1000LL;
        // As the kept profile comes back from its JSON text on disk.
        const auto stored = [](const char *json) {
            // Wraps the fragment as {"v":1000000}, decodes it and takes the value out again, so
            // the row sees the variant type that the codec really produces.
            return JsonCodec::decodeObject(QByteArray(R"({"v":)") + json + "}").value("v");
        };
        QTest::newRow("stored whole number") << stored("1000000") << 1000000LL;
        // The decoder has to keep a real apart from a whole number. If it folded 1000000.0 into an
        // integer, the unit would come out as 1000000 after a restart from the stored text.
        QTest::newRow("stored real") << stored("1000000.0") << 1000LL;
        // The raw string includes the quotes, so the JSON holds a text and not a number.
        QTest::newRow("stored text") << stored(R"("1000000")") << 1000000LL;
        QTest::newRow("stored null") << stored("null") << 1000LL;
    }
    void receiptScale()
    {
        QFETCH(QVariant, value);
        QFETCH(qlonglong, unit);
        QCOMPARE(AccountantProfile::fromJson({{"toman_receipt_scale", value}}).receiptScale(),
                 unit);
    }

    // The account a record names (the app lock binds it): "id", else "accountant_id" only
    // when there is no "id" at all.
    void accountId_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("id"); // "-": none
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("id") << QVariantMap{{"id", "ac-1"}, {"accountant_id", "ac-2"}} << "ac-1";
        // A numeric id is taken over in its text form, so 42 and "42" name the same account.
        QTest::newRow("number id") << QVariantMap{{"id", 42}} << "42";
        QTest::newRow("accountant_id only") << QVariantMap{{"accountant_id", 7}} << "7";
        // A null "id" counts as no "id" at all, and the second key is used.
        QTest::newRow("null id") << QVariantMap{{"id", null}, {"accountant_id", "ac-2"}} << "ac-2";
        // A blank "id" is present, so it blocks the fallback: the record names no account although
        // "accountant_id" holds one.
        QTest::newRow("blank id") << QVariantMap{{"id", "  "}, {"accountant_id", "ac-2"}} << "-";
        QTest::newRow("blank accountant_id") << QVariantMap{{"accountant_id", ""}} << "-";
        // Other identifiers in the record, such as "ws_id", are never taken for the account.
        QTest::newRow("neither") << QVariantMap{{"ws_id", "w"}} << "-";
    }
    void accountId()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, id);
        const AccountantProfile p = AccountantProfile::fromJson(record);
        QCOMPARE(p.accountId().value_or("-"), id);
        // Written and read again, the record names the same account.
        QCOMPARE(AccountantProfile::fromJson(p.toJson()).accountId(), p.accountId());
    }

    // A statement's header words a name or shop the profile left out and prints one sent empty
    // as it is; written and read again, the record keeps which it was.
    void headerFieldsCarried_data()
    {
        QTest::addColumn<QVariant>("value"); // invalid: the key absent
        QTest::addColumn<bool>("carried");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false;
        QTest::newRow("empty") << QVariant("") << true;
        QTest::newRow("a name") << QVariant("Karimi") << true;
    }
    void headerFieldsCarried()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, carried);
        QVariantMap json;
        // For an invalid value the map stays empty, so the key is truly missing and not merely
        // present with an invalid variant.
        if (value.isValid())
            json = {{"full_name", value}, {"shop_name", value}};
        const AccountantProfile p = AccountantProfile::fromJson(json);
        QCOMPARE(p.carriesFullName(), carried);
        QCOMPARE(p.carriesShopName(), carried);
        // toJson has to write a field that was left out differently from one that was sent empty;
        // otherwise the second reading could not return the same answers.
        const AccountantProfile again = AccountantProfile::fromJson(p.toJson());
        QCOMPARE(again.carriesFullName(), carried);
        QCOMPARE(again.carriesShopName(), carried);
        // A record filled in code carries what it holds.
        AccountantProfile filled;
        // Set directly, without fromJson, so being carried cannot rest on a flag that the JSON
        // reader alone sets. The untouched shop name still counts as left out.
        filled.fullName = "Karimi";
        QVERIFY(filled.carriesFullName() && !filled.carriesShopName());
    }

    // The receipt unit a save answered, else the chosen one.
    void receiptScaleAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<qlonglong>("unit"); // 0: refused
        // Builds an agreed answer with the unit nested under data, then accountant, where the
        // reader looks for it.
        const auto echo = [](const QVariant &unit) {
            return QVariant(QVariantMap{
                {"success", true},
                {"data", QVariantMap{{"accountant", QVariantMap{{"toman_receipt_scale", unit}}}}}});
        };
        // The service has the last word: 1000 was stored although 1000000 was chosen, and the
        // caller must show what was stored.
        QTest::newRow("echo of another unit") << echo("1000") << 1000LL;
        QTest::newRow("no data: the chosen unit")
            << QVariant(QVariantMap{{"success", true}}) << 1000000LL;
        // The save itself was agreed, so an echo that cannot be read does not turn it into a
        // failure, and the chosen unit is taken as saved.
        QTest::newRow("unit not a number") << echo("x") << 1000000LL;
        // "1,000" is not read as one thousand, so here too the chosen unit stands.
        QTest::newRow("unit with a comma") << echo("1,000") << 1000000LL;
        QTest::newRow("unit null") << echo(QVariant::fromValue(nullptr)) << 1000000LL;
        QTest::newRow("refused") << QVariant(QVariantMap{{"success", false}, {"message", "No"}})
                                 << 0LL;
        // Success has to be the boolean true. The text "true" is a refusal, even though nothing
        // else in the answer speaks against the save.
        QTest::newRow("success as text") << QVariant(QVariantMap{{"success", "true"}}) << 0LL;
        QTest::newRow("not a map") << QVariant(QString("oops")) << 0LL;
    }
    void receiptScaleAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(qlonglong, unit);
        // The chosen unit is 1000000 throughout, so a result of 1000 can only have come from the
        // echo.
        const Reply<qlonglong> read = R::readReceiptScale(answer, 1000000);
        // A refusal has no value and is written as 0 in the table, which is not a unit in use
        // here.
        QCOMPARE(read.value.value_or(0), unit);
    }

    // The profile answer read once, where it arrives: the record when agreed with one, else a
    // refusal keeping what the service said.
    void profileAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("read"); // the full name and shop, or "refused code|message"
        const auto agreed = [](const QVariant &record) {
            return QVariant(
                QVariantMap{{"success", true}, {"data", QVariantMap{{"accountant", record}}}});
        };
        QTest::newRow("record") << agreed(
                                       QVariantMap{{"full_name", "Fresh"}, {"shop_name", "Shop"}})
                                << "Fresh/Shop";
        // An empty record is still a record: the reply is agreed and its fields are simply empty.
        QTest::newRow("missing fields are empty") << agreed(QVariantMap{}) << "/";
        QTest::newRow("null fields are empty")
            << agreed(QVariantMap{{"full_name", QVariant::fromValue(nullptr)}, {"shop_name", "S"}})
            << "/S";
        QTest::newRow("a number in its text form")
            << agreed(QVariantMap{{"full_name", 42}}) << "42/";
        QTest::newRow("refused") << QVariant(QVariantMap{{"success", false}, {"message", "down"}})
                                 << "refused |down";
        // The numeric code is turned into text, and the missing message shows as nothing after the
        // bar.
        QTest::newRow("refused with a code")
            << QVariant(QVariantMap{{"success", false}, {"code", 401}}) << "refused 401|";
        // A complete record is not enough: with success given as text, the answer is refused and
        // the record is dropped.
        QTest::newRow("success as text")
            << QVariant(QVariantMap{
                   {"success", "true"},
                   {"data", QVariantMap{{"accountant", QVariantMap{{"full_name", "X"}}}}}})
            << "refused |";
        // The service agreed, but "accountant" is a text and not a map. The result is a refusal
        // with neither code nor message, since the service gave none.
        QTest::newRow("no accountant map") << agreed("x") << "refused |";
        QTest::newRow("no data") << QVariant(QVariantMap{{"success", true}}) << "refused |";
        QTest::newRow("not a map") << QVariant(QVariantList{}) << "refused |";
    }
    void profileAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, read);
        const Reply<AccountantProfile> reply = R::readProfile(answer);
        // Folds the reply into one string, so a row can state either outcome in a single column. A
        // reply with a value shows its name and shop, and one without shows its code and message.
        const QString shown =
            reply.value ? reply.value->fullName + "/" + reply.value->shopName
                        : "refused " + reply.code.value_or("") + "|" + reply.message.value_or("");
        QCOMPARE(shown, read);
    }

    // The record shown, remembered and read again is the same record.
    void profileRecordRoundTrip()
    {
        const AccountantProfile p =
            AccountantProfile::fromJson({{"id", 7},
                                         {"full_name", "Ahmad"},
                                         {"father_name", "Rahim"},
                                         {"national_id", "1234567890"},
                                         {"shop_name", "Karimi"},
                                         {"address", "Street 1, Kabul"},
                                         {"province", "کابل"},
                                         {"phone_number", "0700000000"},
                                         {"email", "a@b.af"},
                                         {"status", "active"},
                                         {"access_level", "full"},
                                         {"created_at", "2025-03-20T21:00:00Z"},
                                         {"last_login", QVariant::fromValue(nullptr)},
                                         {"two_factor_enabled", true},
                                         {"toman_receipt_scale", 1000000}});
        // The id was sent as the number 7 and is held as text. Holding one fixed form is what lets
        // the later comparison with the re-read record succeed.
        QCOMPARE(p.id, "7");
        // A null last login is reported but has no moment, which differs from a record that never
        // mentions the key, as the final check shows.
        QVERIFY(p.reportsLastLogin);
        QVERIFY(!p.lastLogin);
        // The record keeps the moment in UTC. The shift to the Kabul day belongs to the formatting
        // rules and must not change what is stored.
        QCOMPARE(p.createdAt, QDateTime(QDate(2025, 3, 20), QTime(21, 0), Qt::UTC));
        QCOMPARE(AccountantProfile::fromJson(p.toJson()), p);
        QVERIFY(!AccountantProfile::fromJson({{"full_name", "A"}}).reportsLastLogin);
    }

    // An act's answer (a save, a password change): agreed only for the boolean true.
    void doneAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("read"); // "ok", or "code|message" ("-" for none)
        QTest::newRow("agreed") << QVariant(QVariantMap{{"success", true}}) << "ok";
        QTest::newRow("refused with both")
            << QVariant(QVariantMap{
                   {"success", false}, {"code", "INVALID_PASSWORD"}, {"message", "Wrong"}})
            << "INVALID_PASSWORD|Wrong";
        // A message that is not a text is kept in its text form rather than dropped, so the user
        // still sees what the service said.
        QTest::newRow("refused, message a number")
            << QVariant(QVariantMap{{"success", false}, {"message", 7}}) << "-|7";
        QTest::newRow("success as text") << QVariant(QVariantMap{{"success", "true"}}) << "-|-";
        QTest::newRow("not a map") << QVariant(QVariantList{}) << "-|-";
    }
    void doneAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, read);
        const Reply<Done> reply = R::readDone(answer);
        // The "-" marks a part that is absent, so a reply whose code or message is empty but
        // present would show up as different.
        QCOMPARE(reply.value ? QStringLiteral("ok")
                             : reply.code.value_or("-") + "|" + reply.message.value_or("-"),
                 read);
    }

    // Covers two steps in a row: the reader turns the raw answer into a refused reply, then the
    // rule sorts that reply into a kind of failure and a short diagnostic code.
    void deviceAccess_data()
    {
        using F = R::DeviceAccess::Failure;
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("code");
        // The padded lower-case code is still recognised, and is shown trimmed and in upper case
        // after the status taken from "_http_status".
        QTest::newRow("denied in lower case")
            << QVariant(QVariantMap{{"success", false}, {"code", " device_access_denied "},
                                    {"_http_status", 403}})
            << int(F::notApproved) << "403-DEVICE_ACCESS_DENIED";
        QTest::newRow("401") << QVariant(QVariantMap{{"success", false}, {"_http_status", 401}})
                             << int(F::session) << "401";
        // An empty code adds nothing, not even the dash, so the status stands alone.
        QTest::newRow("500 with empty code")
            << QVariant(QVariantMap{{"success", false}, {"code", ""}, {"_http_status", 500}})
            << int(F::general) << "500";
        QTest::newRow("no network") << QVariant(QVariantMap{{"success", false}, {"message", "offline"}})
                                    << int(F::general) << "";
        // The service said yes, but a list cannot be read from the number 5. That is a refusal
        // too, and without a status the diagnostic code stays empty.
        QTest::newRow("data not an object") << QVariant(QVariantMap{{"success", true}, {"data", 5}})
                                            << int(F::general) << "";
        QTest::newRow("not an object") << QVariant(QVariantList{}) << int(F::general) << "";
        // The denial code is weighed before the status. Judged by 401 alone, this would be a
        // session failure, and the user would be sent down the wrong path.
        QTest::newRow("denied wins over 401")
            << QVariant(QVariantMap{
                   {"success", false}, {"code", "DEVICE_ACCESS_DENIED"}, {"_http_status", 401}})
            << int(F::notApproved) << "401-DEVICE_ACCESS_DENIED";
    }
    void deviceAccess()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, failure);
        QFETCH(QString, code);
        const Reply<DeviceList> reply = DeviceListReader::readList(answer);
        // The failure rule is meant for refused replies, so the row first has to prove that the
        // reader produced no list.
        QVERIFY(!reply.value);
        const auto read = R::deviceAccessFailure(reply);
        QCOMPARE(int(read.failure), failure);
        QCOMPARE(read.diagnosticCode, code);
    }
};

// Runs without any application object, which suffices because these tests work on plain values and
// use no event loop.
QTEST_APPLESS_MAIN(tst_AccountantProfileRules)
#include "tst_accountant_profile_rules.moc"
