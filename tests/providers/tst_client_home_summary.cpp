// The client home's own figures: the summary of the client's confirmed records, the display
// rows, the activity test and the amount texts.
#include "models/client_profile.h"
#include "providers/client_home_summary.h"
#include "support/keyed_statement_row.h"
#include "support/keyed_summary.h"

#include <QColor>
#include <QTest>

#include <cmath>

using namespace ClientHomeSummary;

namespace {

// The base is a confirmed deposit of 100 Afghani sent by "me", so a case names only what differs
// from it. A change replaces the value of an existing key or adds a new key; a QVariant() leaves
// the key in place with no value.
QVariantMap record(const QVariantMap &changes)
{
    QVariantMap r{{"id", "t1"},
                  {"status", "Confirmed"},
                  {"type", "Deposit"},
                  {"sender_id", "me"},
                  {"receiver_id", QVariant()},
                  {"sender_amount", 100.0},
                  {"sender_currency", "Afghani"},
                  {"date_time", "2024-03-20T10:00:00Z"},
                  {"sender_name", "Ahmad"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// The rows of the service's records, read as the portal's holder reads them, for the client
// "me".
QList<StatementRow> rowsOf(const QVariantList &records, const QString &locale)
{
    return formatRows(ClientPortalTransaction::readList(records), PortalId{QStringLiteral("me")},
                      locale);
}

StatementSummary summaryOf(const QVariantList &records)
{
    // The figures are summed from the formatted rows, not from the raw records, so these cases
    // also cover how sides, amounts and currencies are read.
    return summarize(rowsOf(records, "fa"));
}

} // namespace

class tst_ClientHomeSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void summary_data()
    {
        QTest::addColumn<QVariantList>("records");
        QTest::addColumn<QVariantMap>("expected");
        // The status is matched with its exact case: neither "confirmed" nor a missing status lets
        // its 100 Afghani into the total.
        QTest::newRow("only Confirmed counts")
            << QVariantList{record({{"status", "confirmed"}}), record({{"status", QVariant()}})}
            << QVariantMap{{"total_deposits_afghani", 0.0}};
        // The client's side decides the column, not the record's type alone. As receiver of this
        // withdrawal "me" gains 7000, taken from the receiver's amount and currency, and the
        // withdrawals stay at 0.
        QTest::newRow("receiver of a withdrawal is credited")
            << QVariantList{record({{"type", "Withdrawal"},
                                    {"sender_id", "x"},
                                    {"receiver_id", "me"},
                                    {"receiver_amount", 7000.0},
                                    {"receiver_currency", "Afghani"}})}
            << QVariantMap{{"total_deposits_afghani", 7000.0}, {"total_withdrawals_afghani", 0.0}};
        // The base already has "me" as sender, so one record counts twice: 100 Euro out and 80
        // Euro in, which gives a net of 80 - 100 = -20.
        QTest::newRow("both sides of a withdrawal")
            << QVariantList{record({{"type", "Withdrawal"},
                                    {"receiver_id", "me"},
                                    {"sender_currency", "Euro"},
                                    {"receiver_amount", 80.0},
                                    {"receiver_currency", "Euro"}})}
            << QVariantMap{{"total_deposits_euro", 80.0},
                           {"total_withdrawals_euro", 100.0},
                           {"net_euro", -20.0}};
        // Of the four amounts only the plain text "1500" and the number 1500 are read, giving
        // 3000; the other two add 0 instead of failing the whole sum.
        QTest::newRow("separator and Persian digits count 0")
            << QVariantList{record({{"sender_amount", "1,500"}}),
                            record({{"sender_amount", "۱۵۰۰"}}),
                            record({{"sender_amount", "1500"}}),
                            record({{"sender_amount", 1500}})}
            << QVariantMap{{"total_deposits_afghani", 3000.0}};
        QTest::newRow("a text id never matches a number")
            << QVariantList{record({{"sender_id", 5}})} << QVariantMap{{"net_afghani", 0.0}};
    }
    void summary()
    {
        QFETCH(QVariantList, records);
        QFETCH(QVariantMap, expected);
        const QVariantMap s = keyedSummary(summaryOf(records));
        // Only the keys a case names are checked. A key the summary lacks reads as 0.0 here, so
        // expected keys must be spelled just as keyedSummary writes them.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(s.value(it.key()).toDouble(), it.value().toDouble());
    }

    // No list at all (nullopt) is accepted like an empty one, and the sum of no rows equals a
    // default-built summary.
    void noListGivesZeros()
    {
        QVERIFY(formatRows(std::nullopt, PortalId{QStringLiteral("me")}, "en").isEmpty());
        QCOMPARE(summarize({}), StatementSummary());
    }

    void rows_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariantMap>("expected");
        // The unchanged base record. Its receiver_amount is expected to have no value rather than
        // 0, because the record has none.
        QTest::newRow("sent deposit")
            << QVariantMap{} << "fa"
            << QVariantMap{{"type", "رسید"}, {"amount", 100.0}, {"currency", "افغانی"},
                           {"status", "تکمیل شده"}, {"receiver_amount", QVariant()}};
        // A status that is not exactly "Confirmed" is shown as pending, with the colour given as
        // alpha, red, green, blue: opaque orange.
        QTest::newRow("pending in lower case")
            << QVariantMap{{"status", "confirmed"}} << "fa"
            << QVariantMap{{"status", "در انتظار"}, {"status_color", QColor::fromRgba(0xFFFF9800)}};
        // A code with no known name is shown as it came; the unknown word is kept for a currency
        // that is missing, as in the next case.
        QTest::newRow("unknown currency shows its code")
            << QVariantMap{{"sender_currency", "GBP"}} << "fa" << QVariantMap{{"currency", "GBP"}};
        QTest::newRow("no currency")
            << QVariantMap{{"sender_currency", QVariant()}} << "fa"
            << QVariantMap{{"currency", "نامشخص"}};
        // A date that cannot be read gives the unknown word, not an empty text. In the Kabul case
        // below, 20:00 UTC plus 4:30 is 00:30 on 21 March 2024, the second day of the solar year
        // 1403.
        QTest::newRow("unreadable date")
            << QVariantMap{{"date_time", "yesterday"}} << "fa" << QVariantMap{{"date", "نامشخص"}};
        // 20:00 UTC is past midnight in Kabul.
        QTest::newRow("Kabul day")
            << QVariantMap{{"date_time", "2024-03-20T20:00:00Z"}} << "fa"
            << QVariantMap{{"date", "۱۴۰۳/۰۱/۰۲"}};
        // The marker stored as the custom receiver name must never reach the screen; it is
        // replaced by a text in the row's language.
        QTest::newRow("self in English")
            << QVariantMap{{"custom_receiver_name", "__SELF__"}} << "en"
            << QVariantMap{{"receiver_name", "The client"}};
        // The receiving leg of a transfer from Nadia: kept with this client as its sender, its
        // note "from Nadia to Zahra"; shown the same way round.
        QTest::newRow("transfer received from another client")
            << QVariantMap{{"receiver_id", "x"}, {"sender_name", "Zahra"}, {"receiver_name", "Nadia"},
                           {"custom_receiver_name", "Nadia"}, {"note", "From Nadia to Zahra account"}}
            << "en"
            << QVariantMap{{"type", "رسید"}, {"sender_name", "Nadia"}, {"receiver_name", "Zahra"},
                           {"is_sent", true}, {"amount", 100.0}};
        // The counterpart of the case above. There a deposit has its two names swapped for
        // display; this withdrawal already has Nadia as sender and Zahra as receiver, so a swap
        // would turn the payment round.
        QTest::newRow("paid to another client keeps its sides")
            << QVariantMap{{"type", "Withdrawal"}, {"receiver_id", "x"}, {"sender_name", "Nadia"},
                           {"receiver_name", "Zahra"}, {"custom_receiver_name", "Zahra"}}
            << "en" << QVariantMap{{"type", "برد"}, {"sender_name", "Nadia"}, {"receiver_name", "Zahra"}};
        // With the client as receiver, the shown amount and currency come from the receiver's
        // fields: the text "250" becomes 250.0 and the currency is the dollar, not the base's
        // Afghani. The withdrawal is shown with the deposit word, since the client gains by it.
        QTest::newRow("received row")
            << QVariantMap{{"sender_id", "x"}, {"receiver_id", "me"}, {"type", "Withdrawal"},
                           {"receiver_amount", "250"}, {"receiver_currency", "Dollar"}}
            << "fa"
            << QVariantMap{{"type", "رسید"}, {"amount", 250.0}, {"currency", "دالر"},
                           {"is_receiver", true}, {"is_sent", false}, {"receiver_amount", 250.0}};
        // What the service may send badly is read once, here, by the home's amount rule.
        QTest::newRow("amount with a thousands comma counts 0")
            << QVariantMap{{"sender_amount", "1,500"}, {"commission_amount", "1,5"}} << "fa"
            << QVariantMap{{"amount", 0.0}, {"sender_amount", 0.0}, {"commission_amount", 0.0}};
        // The two nulls are treated differently: the sender's amount becomes 0.0, and with it the
        // shown amount, while the receiver's stays without a value.
        QTest::newRow("null amounts")
            << QVariantMap{{"sender_amount", QVariant()}, {"receiver_amount", QVariant()}} << "fa"
            << QVariantMap{{"amount", 0.0}, {"sender_amount", 0.0}, {"receiver_amount", QVariant()}};
        // The display text falls back to the unknown word, but raw_type keeps the absence, so both
        // can be told apart. A missing note becomes an empty text.
        QTest::newRow("missing type and note")
            << QVariantMap{{"type", QVariant()}, {"note", QVariant()}} << "fa"
            << QVariantMap{{"type", "نامشخص"}, {"raw_type", QVariant()}, {"note", ""}};
        // A flag turns into the text "true" in both the shown and the raw currency. The phone
        // number sent as a real must come out in full digits, with no exponent or decimal part.
        QTest::newRow("a currency of the wrong type shows its text")
            << QVariantMap{{"sender_currency", true}, {"receiver_phone_number", 93700123456.0}}
            << "fa"
            << QVariantMap{{"currency", "true"}, {"sender_currency", "true"},
                           {"receiver_phone_number", "93700123456"}};
    }
    void rows()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, locale);
        QFETCH(QVariantMap, expected);
        const QList<StatementRow> list = rowsOf(QVariantList{record(changes)}, locale);
        QCOMPARE(list.size(), 1);
        // The home's rows carry no stored row.
        QVERIFY(!list.first().stored);
        // The typed row is turned into a map so that a case can name just the fields it cares
        // about. An expected QVariant() means no value, which is not the same as 0.0 or an empty
        // text.
        const QVariantMap shown = keyedStatementRow(list.first());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(shown.value(it.key()), it.value());
    }

    // The client's side of a record is found by the signed-in profile's "id" as sent: a text
    // never matches a number, a number matches the same value, a record's id of another kind
    // is read as its text, and a profile id of another kind matches nothing.
    void clientSideByTheProfileId_data()
    {
        QTest::addColumn<QVariantMap>("profile");
        QTest::addColumn<QVariant>("senderId");
        QTest::addColumn<bool>("sent");
        QTest::newRow("same text") << QVariantMap{{"id", "7"}} << QVariant("7") << true;
        QTest::newRow("text and number") << QVariantMap{{"id", "7"}} << QVariant(7) << false;
        QTest::newRow("number and text") << QVariantMap{{"id", 7}} << QVariant("7") << false;
        // Numbers are compared by value, so 7 and 7.0 are the same id although their types differ.
        QTest::newRow("integer and real") << QVariantMap{{"id", 7}} << QVariant(7.0) << true;
        // Two missing ids must not pair up, or records without a sender would be counted as this
        // client's. The next case asks the same of an absent id and an empty text.
        QTest::newRow("null id") << QVariantMap{{"id", QVariant()}} << QVariant() << false;
        QTest::newRow("no id") << QVariantMap{} << QVariant("") << false;
        QTest::newRow("record's flag read as text")
            << QVariantMap{{"id", "true"}} << QVariant(true) << true;
        // The reverse of the case before: a flag in the record is read as "true", but a flag in
        // the profile gives no usable id, so even an equal flag does not match.
        QTest::newRow("profile's flag matches nothing")
            << QVariantMap{{"id", true}} << QVariant(true) << false;
    }
    void clientSideByTheProfileId()
    {
        QFETCH(QVariantMap, profile);
        QFETCH(QVariant, senderId);
        QFETCH(bool, sent);
        // The id comes from ClientProfile::fromJson, not from a ready-made PortalId, so the
        // reading of the profile is under test together with the match.
        const QList<StatementRow> list =
            formatRows(ClientPortalTransaction::readList({record({{"sender_id", senderId}})}),
                       ClientProfile::fromJson(profile).id, "en");
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().isSent, sent);
        // A record that is not the client's keeps its row but adds nothing: the total is 100 when
        // the sender matched and 0 otherwise.
        QCOMPARE(keyedSummary(summarize(list)).value("total_deposits_afghani").toDouble(),
                 sent ? 100.0 : 0.0);
    }

    // A list entry that is no object still gives a row, of unknowns, and counts nowhere.
    void entryThatIsNoObject()
    {
        // The bad entry stands first, to show that it neither stops the reading nor shifts the
        // order. The 100 in the total below comes from the second entry alone.
        const QList<StatementRow> list = rowsOf(QVariantList{QVariant("x"), record({})}, "fa");
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first().id, "unknown");
        QCOMPARE(list.first().type, "نامشخص");
        QCOMPARE(list.first().date, "نامشخص");
        QVERIFY(!list.first().confirmed);
        QCOMPARE(keyedSummary(summarize(list)).value("total_deposits_afghani").toDouble(), 100.0);
    }

    void activityAndCards()
    {
        const int dollar = StatementSummary::indexOf(Currency::Dollar);
        const int kaldar = StatementSummary::indexOf(Currency::Kaldar);
        const int euro = StatementSummary::indexOf(Currency::Euro);
        StatementSummary s = summaryOf(QVariantList{record({{"sender_currency", "Dollar"}})});
        QVERIFY(s.hasActivity(dollar));
        QVERIFY(!s.hasActivity(kaldar));
        // Every comparison such as "greater than 0" is false for NaN, so a plain test of that kind
        // would hide the currency; it has to count as activity.
        s.deposits[kaldar] = std::nan("");
        QVERIFY(s.hasActivity(kaldar));
        // 500 in and 500 out give a net of 0, yet the currency still has activity: the two sides
        // count, not their difference.
        s = summaryOf(QVariantList{record({{"sender_currency", "Euro"}, {"sender_amount", 500.0}}),
                                   record({{"type", "Withdrawal"},
                                           {"sender_currency", "Euro"},
                                           {"sender_amount", 500.0}})});
        QVERIFY(s.hasActivity(euro));
        QCOMPARE(formatNet(s.net(euro), "fa"), "۰");
    }

    void amounts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // The fraction is rounded, not cut: 1234567.6 becomes 1,234,568. The Persian text has the
        // same grouping with Persian digits.
        QTest::newRow("fa") << QVariant(1234567.6) << "fa" << "۱,۲۳۴,۵۶۸";
        QTest::newRow("en") << QVariant(1234567.6) << "en" << "1,234,568";
        // An absent value gives the Latin "0" even under "fa", unlike a net of zero, which
        // formatNet writes with the Persian digit.
        QTest::newRow("absent") << QVariant() << "fa" << "0";
        // This text is not read as a number: its comma stays where it was and only the digits are
        // changed.
        QTest::newRow("comma kept") << QVariant("12,5") << "ps" << "۱۲,۵";
        QTest::newRow("negative") << QVariant(-1234.0) << "en" << "-1,234";
    }
    void amounts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, locale);
        // QTEST takes the expected value from the "text" column by name, so that column is not
        // fetched above.
        QTEST(formatCurrency(value, locale), "text");
    }

    // The minus goes after the digits in both languages, where formatCurrency puts it in front; a
    // positive net carries no sign.
    void netMinusBehind()
    {
        QCOMPARE(formatNet(-2500.0, "fa"), "۲,۵۰۰-");
        QCOMPARE(formatNet(-2500.0, "en"), "2,500-");
        QCOMPARE(formatNet(2500.0, "en"), "2,500");
    }
};

// QColor is a plain value and needs no GUI application, so the main without one is enough here.
QTEST_GUILESS_MAIN(tst_ClientHomeSummary)
#include "tst_client_home_summary.moc"
