/*
 * Checks three sets of rules that turn service data into what the screens show: session shares,
 * dates and device kinds; the activity log's dates, empty values, change rows and event styles;
 * and the reading of device answers into a Reply. The larger tables are data-driven: a slot ending
 * in _data names the columns and adds the rows, then the slot of the same name runs once per row
 * and fetches each column by name. The class has no fields, so the tests share no state and can
 * run in any order.
 */
#include "providers/audit_log_format.h"
#include "providers/device_list_reader.h"
#include "providers/session_display_rules.h"
#include "utils/iso_date_time.h"

#include "utils/json_codec.h"

#include <QTest>
#include <QTimeZone>

// The rules behind the sign-in sessions, activity log and device screens.
class tst_AccountActivityRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- Sessions -----------------------------------------------------------------------

    void sharePercent_data()
    {
        // Each column's name and type must match the QFETCH in sharePercent(), or the fetch fails
        // when the test runs.
        QTest::addColumn<qlonglong>("count");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<qlonglong>("share");
        // 2 of 3 is 66.67 percent and goes up to 67, while 1 of 3 is 33.33 and goes down to 33.
        QTest::newRow("two of three") << 2LL << 3LL << 67LL;
        QTest::newRow("one of three") << 1LL << 3LL << 33LL;
        // The two halves are picked to rule out rounding to the even neighbour, which would give
        // 12 and 62 instead of 13 and 63.
        QTest::newRow("half rounds up") << 1LL << 8LL << 13LL; // 12.5
        QTest::newRow("another half") << 5LL << 8LL << 63LL;   // 62.5
        QTest::newRow("all") << 4LL << 4LL << 100LL;
        // A total of zero or less gives a share of 0, so there is neither a division by zero nor a
        // negative share: 3 of -1 would otherwise come to -300.
        QTest::newRow("no total") << 0LL << 0LL << 0LL;
        QTest::newRow("negative total") << 3LL << -1LL << 0LL;
    }
    void sharePercent()
    {
        QFETCH(qlonglong, count);
        QFETCH(qlonglong, total);
        QFETCH(qlonglong, share);
        QCOMPARE(SessionDisplayRules::sharePercent(count, total), share);
    }

    void sessionDate_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("persian");
        QTest::addColumn<QString>("text");
        // The flag changes only the digits. The calendar stays Gregorian in both languages, unlike
        // the activity log's dates further down.
        QTest::newRow("english") << "2024-05-01T08:00:00Z" << false << "2024/05/01";
        QTest::newRow("dari") << "2024-05-01T08:00:00Z" << true << "۲۰۲۴/۰۵/۰۱";
        // 22:00 UTC is 02:30 the next morning in Kabul.
        QTest::newRow("late utc is next kabul day") << "2024-05-01T22:00:00Z" << false
                                                    << "2024/05/02";
        // A stamp without a zone is not shifted. Read as UTC, 23:30 would become 04:00 in Kabul
        // and show 2024/05/02.
        QTest::newRow("no zone keeps its date") << "2024-05-01T23:30:00" << false << "2024/05/01";
    }
    void sessionDate()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, persian);
        QFETCH(QString, text);
        // The parse result is dereferenced without a check, so each stamp in the table must be one
        // that parses.
        QCOMPARE(SessionDisplayRules::formatDate(*IsoDateTime::parse(stamp), persian), text);
    }

    void deviceKind()
    {
        using K = SessionDisplayRules::DeviceKind;
        // The kind is found from the Persian word for the device, compared as a whole.
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("موبایل")), K::phone);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("تبلت")), K::tablet);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("دسکتاپ")), K::computer);
        // The English word is not recognised, and in the next line a single trailing blank is
        // enough to miss, so the text is not trimmed before the comparison.
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("Desktop")), K::other);
        QCOMPARE(SessionDisplayRules::deviceKind(QStringLiteral("دسکتاپ ")), K::other);
    }

    // --- Activity log ---------------------------------------------------------------------

    void formatDateValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // 06:35 UTC plus four and a half hours is 11:05 in Kabul, and 1 May 2024 is 12 Ordibehesht
        // 1403 in the Solar Hijri calendar, written in Persian digits.
        QTest::newRow("utc stamp in kabul time") << "2024-05-01T06:35:00Z" << "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵";
        // A date without a time or zone is not moved to Kabul time, otherwise midnight would show
        // as 04:30. The same holds for the zoneless 09:05 in the next row.
        QTest::newRow("date alone is midnight") << "2024-05-01" << "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰";
        QTest::newRow("blank-separated time") << "2024-05-01 09:05:00" << "۱۴۰۳/۰۲/۱۲ - ۰۹:۰۵";
        QTest::newRow("already formatted") << "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵" << "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵";
        // The placeholder stays as it is and empty text turns into it, while text that is not a
        // date comes back unchanged rather than being lost.
        QTest::newRow("nothing") << "---" << "---";
        QTest::newRow("empty") << "" << "---";
        QTest::newRow("not a date") << "yesterday" << "yesterday";
    }
    void formatDateValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(AuditLogFormat::formatDateValue(value), text);
        // A value formatted once passes a second time unchanged.
        QCOMPARE(AuditLogFormat::formatDateValue(text), text);
    }

    void formatDateTime()
    {
        // Fractions of a second are accepted in the stamp and do not appear in the result.
        QCOMPARE(AuditLogFormat::formatDateTime(QStringLiteral("2024-05-01T06:35:00.000Z")),
                 QStringLiteral("۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵"));
        QCOMPARE(AuditLogFormat::formatDateTime(QStringLiteral("garbage")),
                 QStringLiteral("garbage"));
        // Empty input stays empty here, whereas formatDateValue() answers it with the placeholder
        // "---".
        QCOMPARE(AuditLogFormat::formatDateTime(QString()), QString());
    }

    void dateFieldsAndEmptyValues()
    {
        // A key counts as a date field in Persian or English, in snake case, camel case or plain
        // words, and in capitals too. The key is also the failure message, so a failing run names
        // the key that broke.
        for (const char *key : {"تاریخ ایجاد", "created_at", "updatedAt", "Date and time",
                                "timestamp", "TIME"})
            QVERIFY2(AuditLogFormat::isDateField(QString::fromUtf8(key)), key);
        // The last key is Pashto for date and time, and it is expected not to match.
        for (const char *key : {"amount", "نام فرستنده", "نېټه او وخت"})
            QVERIFY2(!AuditLogFormat::isDateField(QString::fromUtf8(key)), key);
        // Empty covers more than missing text: the placeholder, the word null, a JSON empty string
        // with its two quotes, and blanks alone.
        for (const char *text : {"---", "", "null", "\"\"", "   "})
            QVERIFY2(AuditLogFormat::isEmptyValue(QString::fromUtf8(text)), text);
        // Zero and false are real values and must stay visible in the log.
        for (const char *text : {"0", "false", "\"a\""})
            QVERIFY2(!AuditLogFormat::isEmptyValue(QString::fromUtf8(text)), text);
    }

    void changes_data()
    {
        using Rows = AuditLogFormat::Rows;
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        // The expected rows are key and text pairs, one list for each side of the comparison.
        // Their order counts, because the lists are compared as a whole.
        QTest::addColumn<Rows>("previous");
        QTest::addColumn<Rows>("next");
        // The two keys are Persian for the sender's name and the update date. The update date is
        // treated differently from other fields below.
        const QString sender = QStringLiteral("نام فرستنده");
        const QString updated = QStringLiteral("تاریخ بروزرسانی");
        QTest::newRow("both absent") << QVariant() << QVariant() << Rows{} << Rows{};
        // An unchanged value is listed once, on the previous side, so the next side stays empty.
        QTest::newRow("same sender only before")
            << QVariant(QVariantMap{{sender, "Ali"}}) << QVariant(QVariantMap{{sender, "Ali"}})
            << Rows{{sender, "Ali"}} << Rows{};
        // A changed value appears on both sides, and the numbers are turned into text.
        QTest::newRow("changed value both sides")
            << QVariant(QVariantMap{{"amount", 100}}) << QVariant(QVariantMap{{"amount", 150}})
            << Rows{{"amount", "100"}} << Rows{{"amount", "150"}};
        // An empty old value gets no row at all. Compare the null new value further down, which
        // does get a row with the placeholder.
        QTest::newRow("from empty only new")
            << QVariant(QVariantMap{{"amount", ""}}) << QVariant(QVariantMap{{"amount", 150}})
            << Rows{} << Rows{{"amount", "150"}};
        QTest::newRow("same value only previous")
            << QVariant(QVariantMap{{"note", "x"}}) << QVariant(QVariantMap{{"note", "x"}})
            << Rows{{"note", "x"}} << Rows{};
        // The update date is the exception to the rule for unchanged values: it is listed on both
        // sides even when they are equal. The bare date also passes through the date formatting,
        // hence the 00:00.
        QTest::newRow("update date always new")
            << QVariant(QVariantMap{{updated, "2024-05-01"}})
            << QVariant(QVariantMap{{updated, "2024-05-01"}})
            << Rows{{updated, "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰"}} << Rows{{updated, "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰"}};
        // The key alone decides that the value is formatted as a date; the value itself is plain
        // text.
        QTest::newRow("date key formatted") << QVariant() << QVariant(QVariantMap{{"date", "2024-05-01"}})
                                            << Rows{} << Rows{{"date", "۱۴۰۳/۰۲/۱۲ - ۰۰:۰۰"}};
        // Key "a" goes from true to null, which is a change, so the next side shows "---". Key "b"
        // exists only afterwards and so has no row on the previous side.
        QTest::newRow("new key missing before, null after")
            << QVariant(QVariantMap{{"a", true}}) << QVariant(QVariantMap{{"a", QVariant()}, {"b", 2.5}})
            << Rows{{"a", "true"}} << Rows{{"a", "---"}, {"b", "2.5"}};
        // A QVariantMap keeps its keys sorted, so "l" comes before "m" although it is written
        // second. Nested lists and maps become JSON without blanks.
        QTest::newRow("nested as compact json")
            << QVariant() << QVariant(QVariantMap{{"m", QVariantMap{{"k", 1}}}, {"l", QVariantList{1, "x"}}})
            << Rows{} << Rows{{"l", "[1,\"x\"]"}, {"m", "{\"k\":1}"}};
        {
            // As the audit-log answer gives them: the service's order, not the alphabet.
            const QVariantMap entry =
                JsonCodec::decode(R"({"old_values":{"phone":"1","address":"a"},)"
                                  R"("new_values":{"phone":"2","address":"b","city":"c"}})",
                                  {QStringLiteral("old_values"), QStringLiteral("new_values")})
                    .toMap();
            // A plain QVariantMap would put address before phone. The expected rows hold only if
            // the decoded values carry the order in which the JSON text lists its keys and the
            // formatter follows it.
            QTest::newRow("the service's key order")
                << entry.value("old_values") << entry.value("new_values")
                << Rows{{"phone", "1"}, {"address", "a"}}
                << Rows{{"phone", "2"}, {"address", "b"}, {"city", "c"}};
        }
        // Text in place of an object is treated like a missing side, so each key of the other side
        // shows up as new.
        QTest::newRow("not an object counts as empty")
            << QVariant(QStringLiteral("oops")) << QVariant(QVariantMap{{"a", 1}}) << Rows{}
            << Rows{{"a", "1"}};
    }
    void changes()
    {
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        QFETCH(AuditLogFormat::Rows, previous);
        QFETCH(AuditLogFormat::Rows, next);
        const auto shown = AuditLogFormat::formatChangesForDisplay(before, after);
        QCOMPARE(shown.previous, previous);
        QCOMPARE(shown.next, next);
    }

    void eventStyles()
    {
        using S = AuditLogFormat::EventSymbol;
        // A known event type has its own symbol and colour.
        QCOMPARE(AuditLogFormat::eventStyle("failed_login").symbol, S::warning);
        QCOMPARE(AuditLogFormat::eventStyle("failed_login").colour, QColor(0xFFF44336));
        QCOMPARE(AuditLogFormat::eventStyle("2fa_setup").symbol, S::shieldFilled);
        // A type without a style of its own falls back to the history symbol in grey, so an event
        // type unknown to the program can still be drawn.
        QCOMPARE(AuditLogFormat::eventStyle("something_new").symbol, S::history);
        QCOMPARE(AuditLogFormat::eventStyle("something_new").colour, QColor(0xFF9E9E9E));
    }

    // --- Device list ----------------------------------------------------------------------

    // The service's list answer read once, as it arrives: what is agreed, what is refused and
    // with what, and what cannot be read at all.
    void deviceListAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("counts");  // "approved/maximum", "-" for none
        QTest::addColumn<QString>("refusal"); // "code|message|status", "-" for none
        // Wraps the data in the envelope of an accepted answer, so that the rows below differ only
        // in what the data holds.
        const auto agreed = [](const QVariantMap &data) {
            return QVariant(QVariantMap{{"success", true}, {"data", data}});
        };
        // The text in the middle is skipped without spoiling the answer, which leaves two devices.
        // The last row has nothing but an id and still counts.
        const QVariantList twoRows{
            QVariantMap{{"id", "1"}, {"device_id", "a"}, {"is_approved", true}},
            QStringLiteral("not a row"), QVariantMap{{"id", "2"}}};
        // The counts read approved first, then maximum. For agreed rows the refusal column is left
        // empty because the test does not compare it, and for refused rows the same goes for the
        // counts.
        QTest::newRow("rows and counts")
            << agreed({{"devices", twoRows}, {"max_devices", 3}, {"approved_count", 1}}) << true
            << 2 << "1/3"
            << "";
        QTest::newRow("no counts") << agreed({{"devices", twoRows}}) << true << 2 << "-/-"
                                   << "";
        // A JSON null is read like a missing count, not like a wrong type.
        QTest::newRow("null counts") << agreed({{"devices", QVariantList{}},
                                                {"max_devices", QVariant::fromValue(nullptr)},
                                                {"approved_count", QVariant::fromValue(nullptr)}})
                                     << true << 0 << "-/-"
                                     << "";
        // Whole numbers may arrive as reals, so 2.0 has to pass as 2.
        QTest::newRow("real 2.0 counts as 2")
            << agreed({{"devices", QVariantList{}}, {"max_devices", 2.0}, {"approved_count", 0}})
            << true << 0 << "0/2"
            << "";
        // The fraction is dropped, not rounded: 2.7 gives 2, not 3. The approved count is absent,
        // and each count is read without the other.
        QTest::newRow("a real is cut")
            << agreed({{"devices", QVariantList{}}, {"max_devices", 2.7}}) << true << 0 << "-/2"
            << "";
        // Negative counts are neither refused nor raised to zero.
        QTest::newRow("negative counts as sent")
            << agreed({{"devices", QVariantList{}}, {"max_devices", -1}, {"approved_count", -2}})
            << true << 0 << "-2/-1"
            << "";
        // A refusal that says nothing about itself leaves code, message and status unset, which
        // the test joins to "||".
        QTest::newRow("refused without message")
            << QVariant(QVariantMap{{"success", false}}) << false << 0 << ""
            << "||";
        QTest::newRow("refused with message")
            << QVariant(QVariantMap{{"success", false}, {"message", "No access"}}) << false << 0
            << ""
            << "|No access|";
        // The code keeps its surrounding blanks, unlike the ids and names of device rows, which
        // are trimmed. The status comes from the "_http_status" entry of the answer.
        QTest::newRow("refused with code and status")
            << QVariant(QVariantMap{
                   {"success", false}, {"code", " device_access_denied "}, {"_http_status", 403}})
            << false << 0 << ""
            << " device_access_denied ||403";
        // A number is accepted as code and turned into text. It does not fill the status, which
        // stays unset.
        QTest::newRow("numeric code in its text form")
            << QVariant(QVariantMap{{"success", false}, {"code", 409}}) << false << 0 << ""
            << "409||";
        // "malformed" is the code the reader itself sets when an answer does not have the expected
        // shape, to keep it apart from a refusal by the service.
        QTest::newRow("not an object") << QVariant(QVariantList{}) << false << 0 << ""
                                       << "malformed||";
        QTest::newRow("null answer") << QVariant() << false << 0 << ""
                                     << "malformed||";
        // Only the boolean true agrees. The text "true" makes this a plain refusal without a code,
        // even though the device list beside it is readable.
        QTest::newRow("success as text")
            << QVariant(QVariantMap{{"success", "true"},
                                    {"data", QVariantMap{{"devices", QVariantList{}}}}})
            << false << 0 << ""
            << "||";
        // A message must be text even in a refusal, while a numeric code was accepted above.
        QTest::newRow("message no text")
            << QVariant(QVariantMap{{"success", false}, {"message", 5}}) << false << 0 << ""
            << "malformed||";
        // Success without a data object is malformed, not an empty list, so a broken answer cannot
        // pass for an account without devices.
        QTest::newRow("no data") << QVariant(QVariantMap{{"success", true}}) << false << 0 << ""
                                 << "malformed||";
        QTest::newRow("data null")
            << QVariant(QVariantMap{{"success", true}, {"data", QVariant::fromValue(nullptr)}})
            << false << 0 << ""
            << "malformed||";
        QTest::newRow("devices not a list") << agreed({{"devices", "x"}}) << false << 0 << ""
                                            << "malformed||";
        // Text, with or without a comma, and booleans are turned down as counts. QVariant would
        // convert "2" to 2 and true to 1 on request, so the reader has to look at the type before
        // the value.
        QTest::newRow("maximum as text")
            << agreed({{"devices", QVariantList{}}, {"max_devices", "2"}}) << false << 0 << ""
            << "malformed||";
        QTest::newRow("maximum with a thousands comma")
            << agreed({{"devices", QVariantList{}}, {"max_devices", "1,000"}}) << false << 0 << ""
            << "malformed||";
        QTest::newRow("approved count as text")
            << agreed({{"devices", QVariantList{}}, {"approved_count", "1"}}) << false << 0 << ""
            << "malformed||";
        QTest::newRow("approved count a boolean")
            << agreed({{"devices", QVariantList{}}, {"approved_count", true}}) << false << 0 << ""
            << "malformed||";
    }
    void deviceListAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, agreed);
        QFETCH(int, rows);
        QFETCH(QString, counts);
        QFETCH(QString, refusal);
        const Reply<DeviceList> read = DeviceListReader::readList(answer);
        QCOMPARE(read.value.has_value(), agreed);
        // Writes an unset count as "-", so that it differs from a count of 0.
        const auto shown = [](std::optional<qlonglong> v) {
            return v ? QString::number(*v) : QStringLiteral("-");
        };
        if (agreed) {
            QCOMPARE(read.value->devices.size(), rows);
            QCOMPARE(shown(read.value->approvedCount) + "/" + shown(read.value->maxDevices),
                     counts);
            // An agreed answer must not carry any trace of a refusal.
            QVERIFY(!read.code && !read.message && !read.status);
        } else {
            // Unset and empty texts look the same in this joined form; deviceActAnswers() tells
            // them apart for the message.
            QCOMPARE(read.code.value_or("") + "|" + read.message.value_or("") + "|" +
                         (read.status ? QString::number(*read.status) : QString()),
                     refusal);
        }
    }

    // An act's answer (approve, rename, remove): agreed only for the boolean true, and a message
    // of another kind than text is no answer to word.
    void deviceActAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // "-" for none
        QTest::newRow("accepted") << QVariant(QVariantMap{{"success", true}}) << true << ""
                                  << "-";
        // The message of an accepted act is dropped, not handed on.
        QTest::newRow("accepted with a text message")
            << QVariant(QVariantMap{{"success", true}, {"message", "Done"}}) << true << ""
            << "-";
        QTest::newRow("refused with code and message")
            << QVariant(QVariantMap{{"success", false}, {"code", "limit"}, {"message", "Full"}})
            << false << "limit"
            << "Full";
        // An empty message stays set and is not the same as none, which would read "-".
        QTest::newRow("refused with an empty message")
            << QVariant(QVariantMap{{"success", false}, {"message", ""}}) << false << ""
            << "";
        // Text in place of the boolean, or no success entry at all, is a refusal without a code,
        // not a malformed answer.
        QTest::newRow("success as text is no success")
            << QVariant(QVariantMap{{"success", "true"}}) << false << ""
            << "-";
        QTest::newRow("success missing") << QVariant(QVariantMap{}) << false << ""
                                         << "-";
        // The wrong type of the message outweighs the success: the act does not count as agreed,
        // and the number is not passed on.
        QTest::newRow("accepted, message no text")
            << QVariant(QVariantMap{{"success", true}, {"message", 5}}) << false << "malformed"
            << "-";
        QTest::newRow("refused, message no text")
            << QVariant(QVariantMap{{"success", false}, {"message", 7}}) << false << "malformed"
            << "-";
        QTest::newRow("not an object") << QVariant(QVariantList{}) << false << "malformed"
                                       << "-";
    }
    void deviceActAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, agreed);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const Reply<Done> read = DeviceListReader::readAct(answer);
        QCOMPARE(read.value.has_value(), agreed);
        QCOMPARE(read.code.value_or(QString()), code);
        QCOMPARE(read.message.value_or(QStringLiteral("-")), message);
    }

    void deviceRows()
    {
        // Three objects and one stray text. The second object has blanks to trim and an unreadable
        // approval time; its creation time, 09:35:09 UTC, is 14:05 in Kabul with the seconds left
        // out.
        const QVariantList rows = {
            QVariantMap{{"id", "1"}, {"device_name", "x"}}, // no device_id
            QStringLiteral("not a row"),
            QVariantMap{{"id", " 7 "},
                        {"device_id", " this "},
                        {"device_name", " Home PC "},
                        {"is_approved", true},
                        {"approved_at", "bad"},
                        {"created_at", "2025-03-07T09:35:09Z"},
                        {"last_seen_at", "2025-03-08T00:00:00Z"}},
            QVariantMap{{"id", 8}, {"device_id", "other"}, {"is_approved", 1}},
        };
        const Reply<DeviceList> read = DeviceListReader::readList(
            QVariantMap{{"success", true}, {"data", QVariantMap{{"devices", rows}}}});
        // Stops the test here when nothing was read, because the next line reaches into the value.
        QVERIFY(read.value);
        const QList<Device> &devices = read.value->devices;
        QCOMPARE(devices.size(), 3);
        QCOMPARE(devices[0].id, "1");
        // A row without a device_id is kept, with the id left empty.
        QVERIFY(devices[0].deviceId.isEmpty());
        QCOMPARE(devices[1].id, "7");
        QCOMPARE(devices[1].deviceId, "this");
        QCOMPARE(devices[1].deviceName, "Home PC");
        // Pending is the reverse of an approval given as the boolean true.
        QVERIFY(!devices[1].isPending);
        // The creation time stands in for an approval time that does not parse; Kabul time.
        QCOMPARE(DeviceListReader::formatDateTime(devices[1].approvedAt), "2025/03/07 - 14:05");
        // The last sighting is kept as a point in time, so it is compared in UTC and not in its
        // Kabul form.
        QCOMPARE(devices[1].lastSeen, QDateTime(QDate(2025, 3, 8), QTime(0, 0), Qt::UTC));
        QCOMPARE(devices[2].id, "8");
        QVERIFY(devices[2].isPending); // 1 is not exactly true
        // This row has neither an approval nor a creation time. The missing approval time is an
        // invalid QDateTime, while the missing sighting is an unset optional.
        QVERIFY(!devices[2].approvedAt.isValid());
        QVERIFY(!devices[2].lastSeen.has_value());
        for (const Device &d : devices)
            QVERIFY(!d.isCurrentDevice); // the page marks its own installation
    }
};

// None of these tests needs an event loop, so no application object is created. The moc include
// has to follow because the Q_OBJECT class is declared in a .cpp.
QTEST_APPLESS_MAIN(tst_AccountActivityRules)
#include "tst_account_activity_rules.moc"
