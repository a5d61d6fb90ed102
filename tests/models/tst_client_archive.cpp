// The client archive read from the service's list where it arrives: which rows are kept, and how
// each value that is missing or of another kind falls back.
#include "models/client_archive.h"
#include "utils/json_codec.h"

#include <QTest>
#include <QTimeZone>

namespace {

// "Currency=amount" in the record's order, joined by ';'.
QString balancesText(const QList<ClosingBalance> &balances)
{
    QStringList parts;
    // Twelve significant digits are needed for the longest amount below: with the default of six,
    // -12345678.25 would print as -1.23457e+07. An empty list gives "", which is how the tables
    // spell no balance.
    for (const ClosingBalance &b : balances)
        parts << b.currency + QLatin1Char('=') + QString::number(b.amount, 'g', 12);
    return parts.join(QLatin1Char(';'));
}

} // namespace

// The amount rule is checked through its three readers, ArchivedPeriod, ClosedClient and
// ArchivePreflight, with balancesText() making the lists comparable as text. Values that do not
// read never throw in these cases; they are dropped or replaced by a default.
class tst_ClientArchive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsKept_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QStringList>("periods");
        QTest::addColumn<QStringList>("closed");
        const QVariantMap p1{{"client_id", "c1"}, {"period_id", "p1"}};
        const QVariantMap c2{{"client_id", "c2"}, {"full_name", "Bahram"}};
        QTest::newRow("both lists") << QVariantMap{{"archived_periods", QVariantList{p1}},
                                                   {"closed_clients", QVariantList{c2}}}
                                    << QStringList{"c1/p1"} << QStringList{"c2"};
        // A text, a number or a null among the rows is skipped by itself, and the object beside it
        // is still read.
        QTest::newRow("rows that are not objects are left out")
            << QVariantMap{{"archived_periods", QVariantList{"p", p1, 3}},
                           {"closed_clients", QVariantList{QVariant(), c2}}}
            << QStringList{"c1/p1"} << QStringList{"c2"};
        // A single object where a list belongs is not taken as a list of one row; it reads as
        // empty, like the text.
        QTest::newRow("lists of another kind")
            << QVariantMap{{"archived_periods", "p1"}, {"closed_clients", p1}} << QStringList{}
            << QStringList{};
        QTest::newRow("no lists") << QVariantMap{} << QStringList{} << QStringList{};
    }
    void rowsKept()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QStringList, periods);
        QFETCH(QStringList, closed);
        const ClientArchive archive = ClientArchive::fromJson(data);
        QStringList readPeriods, readClosed;
        for (const ArchivedPeriod &p : archive.archivedPeriods)
            readPeriods << p.clientId + QLatin1Char('/') + p.periodId;
        for (const ClosedClient &c : archive.closedClients)
            readClosed << c.clientId;
        QCOMPARE(readPeriods, periods);
        QCOMPARE(readClosed, closed);
    }

    // An amount is a number or a decimal text whose commas group thousands; anything else is
    // no balance rather than a wrong one.
    void closingBalances_data()
    {
        QTest::addColumn<QVariant>("balances");
        QTest::addColumn<QString>("read");
        // Decoded from JSON text because a QVariantMap written in code would sort its keys to
        // Afghani, Dollar, Euro, and the service's order could not be seen. The path {"b"} is
        // passed to the decoder for the object whose order matters.
        QTest::newRow("numbers, in the service's order")
            << JsonCodec::decode(R"({"b":{"Euro":20,"Dollar":-2.5,"Afghani":0}})", {"b"})
                   .toMap()
                   .value("b")
            << "Euro=20;Dollar=-2.5;Afghani=0";
        QTest::newRow("numeric text") << QVariant(QVariantMap{{"Dollar", " 20 "}}) << "Dollar=20";
        QTest::newRow("a thousands comma") << QVariant(QVariantMap{{"Dollar", "1,500"}}) << "Dollar=1500";
        // The commas split the whole part into 12, 345 and 678, and the sign and the .25 are kept.
        QTest::newRow("grouped, signed, with decimals")
            << QVariant(QVariantMap{{"Rial", "-12,345,678.25"}}) << "Rial=-12345678.25";
        // Only two readings would be possible, 1.5 or 15, and both are guesses, so the currency is
        // left out.
        QTest::newRow("a decimal comma") << QVariant(QVariantMap{{"Euro", "1,5"}}) << "";
        // Simply removing the commas would turn this into 1500. The group after a comma must have
        // three digits.
        QTest::newRow("misplaced commas") << QVariant(QVariantMap{{"Euro", "15,00"}}) << "";
        // One unreadable amount costs only its own currency; Kaldar stays.
        QTest::newRow("words") << QVariant(QVariantMap{{"Lira", "abc"}, {"Kaldar", 3}}) << "Kaldar=3";
        // A flag is not a number here, so true does not become 1.
        QTest::newRow("null and a flag")
            << QVariant(QVariantMap{{"Lira", QVariant()}, {"Euro", true}}) << "";
        QTest::newRow("not an object") << QVariant(QVariantList{1, 2}) << "";
        QTest::newRow("missing") << QVariant() << "";
    }
    void closingBalances()
    {
        QFETCH(QVariant, balances);
        QFETCH(QString, read);
        // The same row goes to both readers, so the two cannot drift apart in how they read
        // balances. In the missing case the key is present and holds a null.
        const QVariantMap row{{"client_id", "c1"}, {"closing_balances", balances}};
        QCOMPARE(balancesText(ArchivedPeriod::fromJson(row).closingBalances), read);
        QCOMPARE(balancesText(ClosedClient::fromJson(row).closingBalances), read);
    }

    // The preflight: only a true allows the change; counts read as their whole part, 0 when
    // they do not read; balances by the one amount rule; a revision only as a whole number.
    void preflight_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<qint64>("confirmed");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<QString>("balances");
        QTest::addColumn<QVariant>("revision"); // nothing when none reads
        QTest::newRow("all sent as numbers")
            << QVariantMap{{"can_archive", true}, {"confirmed_transactions", 12}, {"pending_transactions", 0},
                           {"balances", QVariantMap{{"Afghani", -1500}}}, {"lifecycle_revision", 8}}
            << true << qint64(12) << qint64(0) << "Afghani=-1500" << QVariant(qint64(8));
        // The text "true" does not allow the change. " 3 " is read without its spaces, and "2.9"
        // counts as 2, its whole part.
        QTest::newRow("texts") << QVariantMap{{"can_archive", "true"}, {"confirmed_transactions", " 3 "},
                                              {"pending_transactions", "2.9"},
                                              {"balances", QVariantMap{{"Dollar", "1,500"}}},
                                              {"lifecycle_revision", " 4 "}}
                               << false << qint64(3) << qint64(2) << "Dollar=1500" << QVariant(qint64(4));
        // The number 1 does not allow the change either. "2.5" gives no revision at all, although
        // a count with a fraction would be cut to its whole part.
        QTest::newRow("unreadable") << QVariantMap{{"can_archive", 1}, {"confirmed_transactions", "many"},
                                                   {"pending_transactions", QVariant()},
                                                   {"balances", QVariantMap{{"Euro", "1,5"}, {"Lira", "abc"}}},
                                                   {"lifecycle_revision", "2.5"}}
                                    << false << qint64(0) << qint64(0) << "" << QVariant();
        // An empty answer is read without an error and denies the change.
        QTest::newRow("nothing sent") << QVariantMap{} << false << qint64(0) << qint64(0) << "" << QVariant();
    }
    void preflight()
    {
        QFETCH(QVariantMap, data);
        QFETCH(bool, allowed);
        QFETCH(qint64, confirmed);
        QFETCH(qint64, pending);
        QFETCH(QString, balances);
        QFETCH(QVariant, revision);
        const ArchivePreflight read = ArchivePreflight::fromJson(data);
        QCOMPARE(read.canArchive, allowed);
        QCOMPARE(read.confirmedTransactions, confirmed);
        QCOMPARE(read.pendingTransactions, pending);
        QCOMPARE(balancesText(read.balances), balances);
        // Whether there is a revision is compared first. QCOMPARE leaves the function on a
        // mismatch, so the dereference below is reached only when a value is there.
        QCOMPARE(read.lifecycleRevision.has_value(), revision.isValid());
        if (revision.isValid())
            QCOMPARE(*read.lifecycleRevision, revision.value<qint64>());
    }

    // The revision a restore or deletion is sent at: the row's whole number, 1 without one.
    void closedClientRevision_data()
    {
        QTest::addColumn<QVariant>("revision");
        QTest::addColumn<qint64>("read");
        QTest::newRow("number") << QVariant(3) << qint64(3);
        QTest::newRow("text") << QVariant(" 4 ") << qint64(4);
        QTest::newRow("missing") << QVariant() << qint64(1);
        QTest::newRow("words") << QVariant("four") << qint64(1);
        // A fraction is not cut to 2 as a count would be; it falls back to 1 like any other text
        // that is no whole number.
        QTest::newRow("fraction") << QVariant("2.5") << qint64(1);
    }
    void closedClientRevision()
    {
        QFETCH(QVariant, revision);
        QFETCH(qint64, read);
        QVariantMap row{{"client_id", "c1"}};
        // In the missing case the key is left out altogether, not sent as null.
        if (revision.isValid())
            row.insert("lifecycle_rev", revision);
        QCOMPARE(ClosedClient::fromJson(row).lifecycleRevision, read);
    }

    void namesStatesAndStamps()
    {
        // The name is sent as "" and compared with QString(). Qt treats a null and an empty string
        // as equal, so what counts is that the optional holds a value.
        const ClosedClient purged = ClosedClient::fromJson(
            {{"client_id", "c3"}, {"full_name", ""}, {"lifecycle_state", "Purged"},
             {"closed_at", "2024-03-20T21:00:00Z"}});
        QVERIFY(purged.purged());
        // An empty name is a name; only a missing or null one falls back.
        QCOMPARE(purged.fullName, std::optional<QString>(QString()));
        QCOMPARE(purged.closedAt, std::optional<QDateTime>(QDateTime(QDate(2024, 3, 20), QTime(21, 0), QTimeZone::utc())));
        // A null name and a stamp that does not parse both leave their fields empty, and the row
        // is still read.
        const ClosedClient closed = ClosedClient::fromJson(
            {{"client_id", "c2"}, {"full_name", QVariant()}, {"lifecycle_state", "Closed"},
             {"closed_at", "broken"}});
        QVERIFY(!closed.purged());
        QVERIFY(!closed.fullName);
        QVERIFY(!closed.closedAt);
    }
};

QTEST_GUILESS_MAIN(tst_ClientArchive)
#include "tst_client_archive.moc"
