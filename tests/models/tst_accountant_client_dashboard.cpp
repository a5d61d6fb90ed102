// A client's dashboard read once from the store's map: each of the six figures is an amount by
// the ledger's one rule (grouped text included) and is never taken as zero when it does not
// read; the recent rows are read as the statement reads its rows.
#include "models/accountant_client_dashboard.h"

#include <QTest>

#include <stdexcept>

namespace {

// A dashboard that reads without error; the two helpers below change one entry of it. Its net
// figures agree with the totals as received minus sent: 30 - 10 = 20 and 40.5 - 20 = 20.5.
QVariantMap storedDashboard()
{
    const QVariantMap summary{{"total_sent_rial", 10.0},
                              {"total_sent_afghani", 20.0},
                              {"total_received_rial", 30.0},
                              {"total_received_afghani", 40.5},
                              {"net_rial", 20.0},
                              {"net_afghani", 20.5}};
    const QVariantMap row{{"id", "t1"},
                          {"date_time", "2026-03-20T10:00:00Z"},
                          {"sender_amount", "1,250"},
                          {"sender_currency", "Afghani"}};
    return {{"summary", summary}, {"recent_transactions", QVariantList{row}}};
}

// Replaces one figure, or removes it when the value is an invalid QVariant. A QVariant holding
// nullptr is valid, so it is stored as a null figure, which lets the table tell "missing" from
// "null".
QVariantMap withSummary(const char *key, const QVariant &value)
{
    QVariantMap dashboard = storedDashboard();
    QVariantMap summary = dashboard.value("summary").toMap();
    if (value.isValid())
        summary.insert(key, value);
    else
        summary.remove(key);
    // toMap() returned a copy, so the changed summary has to be put back to take effect.
    dashboard.insert("summary", summary);
    return dashboard;
}

// Replaces a top-level entry. Unlike withSummary(), it does not remove the key for an invalid
// value: the key stays and holds the invalid QVariant.
QVariantMap with(const char *key, const QVariant &value)
{
    QVariantMap dashboard = storedDashboard();
    dashboard.insert(key, value);
    return dashboard;
}

} // namespace

class tst_AccountantClientDashboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsFiguresAndRows()
    {
        const AccountantClientDashboard d =
            AccountantClientDashboard::fromStoreMap(storedDashboard());
        QCOMPARE(d.totalSentRial, 10.0);
        QCOMPARE(d.totalSentAfghani, 20.0);
        QCOMPARE(d.totalReceivedRial, 30.0);
        QCOMPARE(d.totalReceivedAfghani, 40.5);
        QCOMPARE(d.netRial, 20.0);
        QCOMPARE(d.netAfghani, 20.5);
        QCOMPARE(d.recentTransactions.size(), 1);
        QCOMPARE(d.recentTransactions.first().id, std::optional<QString>("t1"));
        // The stored text "1,250" becomes the number 1250.
        QCOMPARE(d.recentTransactions.first().senderAmount, std::optional<double>(1250));

        // A sign and a grouping comma together: "-1,500" reads as -1500.
        QCOMPARE(AccountantClientDashboard::fromStoreMap(withSummary("net_rial", "-1,500")).netRial,
                 -1500.0);
        // An empty list is a readable dashboard without rows; the failing table shows that an
        // invalid value in its place is refused.
        QVERIFY(AccountantClientDashboard::fromStoreMap(with("recent_transactions", QVariantList()))
                    .recentTransactions.isEmpty());
    }

    void unreadableDashboardsFail_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        // The key that the error text has to mention, so that a failure points to the entry that
        // caused it.
        QTest::addColumn<QString>("named");
        QTest::newRow("figure missing") << withSummary("net_afghani", QVariant()) << "net_afghani";
        QTest::newRow("figure null")
            << withSummary("total_sent_rial", QVariant::fromValue(nullptr)) << "total_sent_rial";
        QTest::newRow("figure in words") << withSummary("net_rial", "ten") << "net_rial";
        // One digit after the comma is not a group of three, so "1,5" is refused rather than taken
        // as 15 or 1.5.
        QTest::newRow("figure with a comma for decimals")
            << withSummary("total_received_rial", "1,5") << "total_received_rial";
        QTest::newRow("figure of another type")
            << withSummary("total_sent_afghani", QVariantList{1}) << "total_sent_afghani";
        QTest::newRow("summary not a map") << with("summary", 5) << "summary";
        QTest::newRow("no recent rows")
            << with("recent_transactions", QVariant()) << "recent_transactions";
        // The error names the list, since the bad element "t1" has no key of its own.
        QTest::newRow("recent row not a map")
            << with("recent_transactions", QVariantList{"t1"}) << "recent_transactions";
    }
    void unreadableDashboardsFail()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, named);
        try {
            AccountantClientDashboard::fromStoreMap(stored);
            QFAIL("an unreadable dashboard was read");
        } catch (const std::invalid_argument &e) {
            // The whole message is not compared, only that it contains the key; on failure the
            // full text is printed.
            QVERIFY2(QString::fromUtf8(e.what()).contains(named), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(tst_AccountantClientDashboard)
#include "tst_accountant_client_dashboard.moc"
