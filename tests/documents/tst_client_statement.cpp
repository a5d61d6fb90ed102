// Statement rows, totals and date filters of a client's statement, and the one balance
// figure it shares with the store.
#include "documents/client_statement.h"
#include "ledger/offline_store.h"
#include "models/currency.h"
#include "models/ledger_balance_rule.h"
#include "providers/client_statement_pages.h"
#include "support/keyed_statement_row.h"
#include "support/keyed_summary.h"
#include "support/signed_in_store.h"

#include <QColor>
#include <QTest>

#include <cmath>

using namespace ClientStatement;

namespace {

// Gives a complete store row with the given fields laid over it. insert() replaces a value already
// there, so a case names only what makes it different, and a null QVariant stands for an empty
// column.
QVariantMap stored(const QVariantMap &changes)
{
    // Unless changed, c1 has made a confirmed deposit of 100 Afghani with no receiver and no
    // commission. Cases that leave out the amount or the currency count on these values.
    QVariantMap row{{"id", "t1"},
                    {"sender_id", "c1"},
                    {"receiver_id", QVariant()},
                    {"type", "Deposit"},
                    {"status", "Confirmed"},
                    {"date_time", "2024-03-20T10:00:00Z"},
                    {"sender_name", "Ahmad"},
                    {"sender_amount", 100.0},
                    {"sender_currency", "Afghani"},
                    {"receiver_amount", QVariant()},
                    {"receiver_currency", QVariant()},
                    {"commission_amount", 0.0}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Stored rows as the ledger hands them over: read once from the store's row.
QList<ClientTransactionRow> read(const QList<QVariantMap> &rows)
{
    QList<ClientTransactionRow> typed;
    for (const QVariantMap &row : rows)
        typed.append(ClientTransactionRow::fromStoreRow(row));
    return typed;
}

// Formats one row as the given client sees it, in Dari, with the text to show when the date is
// missing. The client matters: the same row is a payment to one side and a receipt to the other.
StatementRow typedRow(const QVariantMap &changes, const QString &client = QString("c1"))
{
    return formatRow(ClientTransactionRow::fromStoreRow(stored(changes)), client, "fa",
                     "ثبت نشده");
}

// The row's fields under the names the cases give them.
QVariantMap row(const QVariantMap &changes, const QString &client = QString("c1"))
{
    // Turns the typed row into a map, so that a data row can list just the fields it is about.
    return keyedStatementRow(typedRow(changes, client));
}

} // namespace

class tst_ClientStatement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The statement PDF's receiver column reads the stored row's receiver: the row keeps it.
    void rowKeepsTheStoredRow()
    {
        const StatementRow shown = typedRow({{"receiver_type", "Client"}, {"receiver_name", "Wali"}});
        // Checked first because the lines below reach through it.
        QVERIFY(shown.stored);
        QCOMPARE(shown.stored->receiverType, std::optional<QString>("Client"));
        QCOMPARE(shown.stored->receiverName, std::optional<QString>("Wali"));
    }

    void rowValues_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QVariantMap>("expected");
        // A client on both sides of a payment gets the word for a receipt, but the main figure
        // stays the sent 100 Euro. The received 90 Dollar are kept in their own fields.
        QTest::newRow("client on both sides")
            << QVariantMap{{"receiver_id", "c1"}, {"type", "Withdrawal"},
                           {"sender_currency", "Euro"}, {"receiver_amount", 90.0},
                           {"receiver_currency", "Dollar"}}
            << QString("c1")
            << QVariantMap{{"is_sent", true},         {"is_receiver", true},
                           {"type", "رسید"},          {"amount", 100.0},
                           {"currency", "یورو"},      {"receiver_amount", 90.0},
                           {"receiver_currency", "Dollar"}};
        // A received 0 counts as nothing recorded, so the sent 700 Afghani take its place. The
        // row's receiver fields are overwritten as well, Dollar included, and the flag tells that
        // this happened.
        QTest::newRow("receiver only, received 0: sender side")
            << QVariantMap{{"sender_id", "x"}, {"receiver_id", "c1"}, {"type", "Withdrawal"},
                           {"sender_amount", 700.0}, {"receiver_amount", 0.0},
                           {"receiver_currency", "Dollar"}}
            << QString("c1")
            << QVariantMap{{"type", "رسید"},
                           {"amount", 700.0},
                           {"receiver_amount", 700.0},
                           {"currency", "افغانی"},
                           {"receiver_currency", "Afghani"},
                           {"used_sender_amount_fallback", true}};
        // The received 500 are used, not the default 100 sent. An empty currency falls back to
        // Afghani, which is not the same as falling back to the sender's amount.
        QTest::newRow("receiver only, 500 without currency")
            << QVariantMap{{"sender_id", "x"}, {"receiver_id", "c1"}, {"receiver_amount", 500.0},
                           {"receiver_currency", ""}}
            << QString("c1")
            << QVariantMap{{"amount", 500.0},
                           {"perspective_currency", "Afghani"},
                           {"used_sender_amount_fallback", false}};
        // The status is compared with its exact spelling: "confirmed" does not count as
        // "Confirmed" and is shown as pending.
        QTest::newRow("confirmed in lower case is pending")
            << QVariantMap{{"status", "confirmed"}} << QString("c1")
            << QVariantMap{{"status", "در انتظار"}, {"status_color", QColor::fromRgba(0xFFFF9800)}};
        QTest::newRow("missing status is pending")
            << QVariantMap{{"status", QVariant()}} << QString("c1")
            << QVariantMap{{"status", "در انتظار"}};
        QTest::newRow("amounts with a comma read as the totals read them")
            << QVariantMap{{"sender_amount", "1,000"}, {"commission_amount", "1,250"}}
            << QString("c1")
            << QVariantMap{{"sender_amount", 1000.0}, {"amount", 1000.0},
                           {"commission_amount", 1250.0}};
        // Persian digits, a thousands comma and a decimal point in one text are read together as
        // 2000.5.
        QTest::newRow("received text amount in Persian digits")
            << QVariantMap{{"receiver_id", "c1"}, {"receiver_amount", QString::fromUtf8("۲,۰۰۰.۵۰")},
                           {"receiver_currency", "Dollar"}}
            << QString("c1")
            << QVariantMap{{"receiver_amount", 2000.5}, {"receiver_currency", "Dollar"}};
        // With c7 as the sender and no receiver, c1 is on neither side. The row gets the word for
        // unknown, not a guessed direction.
        QTest::newRow("another client's row")
            << QVariantMap{{"sender_id", "c7"}} << QString("c1")
            << QVariantMap{{"is_sent", false}, {"type", "نامشخص"}};
        // The shown word depends on the client's side, while raw_type keeps the stored type in
        // lower case.
        QTest::newRow("paid by the client")
            << QVariantMap{{"type", "Withdrawal"}} << QString("c1")
            << QVariantMap{{"type", "برد"}, {"raw_type", "withdrawal"}};
        QTest::newRow("no id, no date: unknown and the undated text")
            << QVariantMap{{"id", QVariant()}, {"date_time", ""}} << QString("c1")
            << QVariantMap{{"id", "unknown"}, {"date", "ثبت نشده"}, {"raw_date", ""}};
        // 21:00 UTC on 20 March is already 21 March (1 Hamal 1403) in Kabul.
        QTest::newRow("Kabul date of the stamp")
            << QVariantMap{{"date_time", "2024-03-20T21:00:00Z"}} << QString("c1")
            << QVariantMap{{"date", "۱۴۰۳/۰۱/۰۲"}};
        // The stored marker stands for the client in person and has to be shown as a word of the
        // locale, never as it is stored.
        QTest::newRow("custom receiver in words of the locale")
            << QVariantMap{{"receiver_type", "Other"}, {"custom_receiver_name", "__SELF__"}}
            << QString("c1") << QVariantMap{{"receiver_name", "خودشان"}};
    }
    void rowValues()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, client);
        QFETCH(QVariantMap, expected);
        const QVariantMap r = row(changes, client);
        // Compares only the fields that the case lists. A field missing from the row gives an
        // invalid value and so fails against the expected one.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(r.value(it.key()), it.value());
    }

    void summary_data()
    {
        QTest::addColumn<QList<QVariantMap>>("stored");
        QTest::addColumn<QVariantMap>("expected");
        // Carries a commission too, to show that a pending row adds neither its amount nor its
        // commission.
        const QVariantMap pending{{"status", "Pending"}, {"commission_amount", 50.0}};
        // The expected map comes from an empty summary, so every figure is compared with zero.
        QTest::newRow("pending only: all zero") << QList<QVariantMap>{stored(pending)}
                                                << keyedSummary(StatementSummary());
        // The commission is reported beside the net and not taken out of it: 1000 deposited with a
        // commission of 20 leaves a net of 1000.
        QTest::newRow("deposit with commission")
            << QList<QVariantMap>{stored({{"sender_amount", 1000.0}, {"commission_amount", 20.0}})}
            << QVariantMap{{"total_deposits_afghani", 1000.0},
                           {"net_afghani", 1000.0},
                           {"total_commission_afghani", 20.0}};
        QTest::newRow("withdrawal of dollars")
            << QList<QVariantMap>{stored(
                   {{"type", "Withdrawal"}, {"sender_amount", 300.0}, {"sender_currency", "Dollar"}})}
            << QVariantMap{{"total_withdrawals_dollar", 300.0}, {"net_dollar", -300.0}};
        // The receiving client is credited with the 7000 Afghani received. The 100 Dollar on the
        // sender's side belong to the other client, so both dollar figures stay 0.
        QTest::newRow("receiver of a payment in afghani")
            << QList<QVariantMap>{stored({{"sender_id", "x"},
                                          {"receiver_id", "c1"},
                                          {"type", "Withdrawal"},
                                          {"sender_currency", "Dollar"},
                                          {"receiver_amount", 7000.0},
                                          {"receiver_currency", "Afghani"},
                                          {"commission_amount", 5.0}})}
            << QVariantMap{{"total_deposits_afghani", 7000.0},
                           {"total_deposits_dollar", 0.0},
                           {"net_dollar", 0.0},
                           {"total_commission_afghani", 5.0}};
        // The table shows the sender's amount when nothing received is recorded; so do the totals.
        QTest::newRow("receiver with nothing received counts the sender's amount")
            << QList<QVariantMap>{stored({{"sender_id", "x"},
                                          {"receiver_id", "c1"},
                                          {"type", "Withdrawal"},
                                          {"sender_amount", 40.0},
                                          {"sender_currency", "Dollar"},
                                          {"receiver_amount", 0.0},
                                          {"receiver_currency", "Afghani"}})}
            << QVariantMap{{"total_deposits_afghani", 0.0},
                           {"total_deposits_dollar", 40.0},
                           {"net_dollar", 40.0}};
        QTest::newRow("received text amount with a thousands comma")
            << QList<QVariantMap>{stored({{"sender_id", "x"},
                                          {"receiver_id", "c1"},
                                          {"type", "Withdrawal"},
                                          {"sender_currency", "Dollar"},
                                          {"receiver_amount", "1,500"},
                                          {"receiver_currency", "Afghani"}})}
            << QVariantMap{{"total_deposits_afghani", 1500.0}, {"net_afghani", 1500.0}};
        // Two rows in two currencies, the second in Persian digits: 2000 Afghani in and 1250 Euro
        // out must not mix.
        QTest::newRow("sent text amounts with a thousands comma")
            << QList<QVariantMap>{stored({{"sender_amount", "2,000"}}),
                                  stored({{"id", "t2"},
                                          {"type", "Withdrawal"},
                                          {"sender_amount", QString::fromUtf8("۱,۲۵۰")},
                                          {"sender_currency", "Euro"}})}
            << QVariantMap{{"total_deposits_afghani", 2000.0},
                           {"total_withdrawals_euro", 1250.0},
                           {"net_euro", -1250.0}};
        // The client pays 100 Euro, the default amount, and receives the same 100. Both directions
        // are counted and the net comes to 0.
        QTest::newRow("both sides of a withdrawal")
            << QList<QVariantMap>{stored({{"receiver_id", "c1"},
                                          {"type", "Withdrawal"},
                                          {"sender_currency", "Euro"},
                                          {"receiver_amount", 100.0},
                                          {"receiver_currency", "Euro"}})}
            << QVariantMap{{"total_deposits_euro", 100.0},
                           {"total_withdrawals_euro", 100.0},
                           {"net_euro", 0.0}};
        // Unlike the withdrawal above, a deposit with the client on both sides is one movement.
        // Counting both sides would give 200 Euro.
        QTest::newRow("both sides of a deposit count once")
            << QList<QVariantMap>{stored({{"receiver_id", "c1"},
                                          {"sender_currency", "Euro"},
                                          {"receiver_amount", 100.0},
                                          {"receiver_currency", "Euro"}})}
            << QVariantMap{{"total_deposits_euro", 100.0}, {"net_euro", 100.0}};
        // Neither row moves a balance: Transfer is neither deposit nor withdrawal, and Yen is not
        // among the known currencies. Their commissions of 3 and 4 still add up to 7.
        QTest::newRow("other type and unknown currency: commission only")
            << QList<QVariantMap>{stored({{"type", "Transfer"}, {"commission_amount", 3.0}}),
                                  stored({{"id", "t2"},
                                          {"sender_currency", "Yen"},
                                          {"commission_amount", 4.0}})}
            << QVariantMap{{"net_afghani", 0.0}, {"total_commission_afghani", 7.0}};
        // The transferring client is the receiver of the transfer's receiver leg; that leg
        // is the other client's deposit and never credits this one.
        QTest::newRow("internal transfer receiver leg")
            << QList<QVariantMap>{stored({{"sender_id", "x"},
                                          {"receiver_id", "c1"},
                                          {"money_route", "InternalTransfer"},
                                          {"receiver_amount", 100.0},
                                          {"receiver_currency", "Afghani"}})}
            << QVariantMap{{"total_deposits_afghani", 0.0}};
    }
    // Goes the way the statement does: stored rows are read into typed rows, formatted for c1 and
    // only then summed, so the totals are made from what the table shows.
    void summary()
    {
        QFETCH(QList<QVariantMap>, stored);
        QFETCH(QVariantMap, expected);
        const QVariantMap s = keyedSummary(ClientStatement::summarize(formatRows(read(stored), "c1", "fa", "")));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(s.value(it.key()).toDouble(), it.value().toDouble());
    }

    // Every confirmed row the table shows adds its own shown amount, in its shown currency and
    // direction, to the totals: sent and received rows, numbers and texts with thousands commas.
    void totalsAgreeWithTheTable_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::newRow("received, text with a comma")
            << QVariantMap{{"sender_id", "x"}, {"receiver_id", "c1"}, {"type", "Withdrawal"},
                           {"sender_currency", "Dollar"}, {"receiver_amount", "1,500"},
                           {"receiver_currency", "Afghani"}};
        // The shown amount is the sender's 3,200 Kaldar, so the total has to land in Kaldar and
        // not in the receiver's Afghani.
        QTest::newRow("received, nothing recorded received")
            << QVariantMap{{"sender_id", "x"}, {"receiver_id", "c1"}, {"type", "Withdrawal"},
                           {"sender_amount", "3,200"}, {"sender_currency", "Kaldar"},
                           {"receiver_amount", 0.0}, {"receiver_currency", "Afghani"}};
        QTest::newRow("sent deposit, text with a comma")
            << QVariantMap{{"sender_amount", "12,500"}, {"sender_currency", "Lira"}};
        QTest::newRow("sent withdrawal, text with a comma")
            << QVariantMap{{"type", "Withdrawal"}, {"sender_amount", "1,000,000"},
                           {"sender_currency", "Rial"}};
        QTest::newRow("sent withdrawal, number")
            << QVariantMap{{"type", "Withdrawal"}, {"sender_amount", 75.5}, {"sender_currency", "Euro"}};
    }
    // Sums a single row and takes the expected totals from the row as shown, so any difference
    // between table and totals comes to light without figures written into the cases.
    void totalsAgreeWithTheTable()
    {
        QFETCH(QVariantMap, changes);
        const StatementRow shown = typedRow(changes);
        const QVariantMap s = keyedSummary(ClientStatement::summarize({shown}));
        const double amount = shown.amount;
        // An amount of zero would meet all the checks below without proving anything.
        QVERIFY(amount > 0);
        // The row holds the currency under its stored name. Turning it into the enum gives access
        // to the suffix that the summary's keys end in.
        const auto currency = fromWireName<Currency>(shown.perspectiveCurrency.value_or(QString()));
        QVERIFY(currency);
        const QString suffix = LedgerBalanceRule::keySuffix(*currency);
        // The direction is taken from the word in the table, because that is what the reader goes
        // by.
        const bool received = shown.type == QString::fromUtf8("رسید");
        QCOMPARE(s.value((received ? "total_deposits_" : "total_withdrawals_") + suffix).toDouble(),
                 amount);
        QCOMPARE(s.value("net_" + suffix).toDouble(), received ? amount : -amount);
        // Adds up every figure outside the row's own currency. Absolute values are needed, as a
        // total of 100 and a net of -100 would cancel out otherwise. Commission is left out, for
        // it is no movement in a currency.
        double others = 0;
        for (auto it = s.cbegin(); it != s.cend(); ++it)
            if (!it.key().endsWith(suffix) && it.key() != "total_commission_afghani")
                others += std::abs(it.value().toDouble());
        QCOMPARE(others, 0.0);
    }

    void dateRange()
    {
        // Kabul is four and a half hours ahead of UTC. The row "late" at 19:00 UTC is still 23:30
        // on 1 March there, while "next" at 19:45 is already 00:15 on 2 March. In UTC both would
        // fall on the same day.
        const QList<StatementRow> rows = formatRows(
            read({stored({{"id", "feb"}, {"date_time", "2024-02-28T12:00:00Z"}}),
             // 19:45 UTC on 29 February is 00:15 on 1 March in Kabul.
             stored({{"id", "early"}, {"date_time", "2024-02-29T19:45:00Z"}}),
             stored({{"id", "late"}, {"date_time", "2024-03-01T19:00:00Z"}}),
             stored({{"id", "next"}, {"date_time", "2024-03-01T19:45:00Z"}}),
             stored({{"id", "undated"}, {"date_time", ""}})}),
            "c1", "fa", "");
        // Reduces a list to its ids, which shows both which rows were kept and in what order.
        auto ids = [](const QList<StatementRow> &list) {
            QStringList out;
            for (const StatementRow &r : list)
                out << r.id;
            return out;
        };
        const QDate march1(2024, 3, 1);
        // One date at both ends means that whole day, as both ends are included.
        QCOMPARE(ids(filterByDateRange(rows, march1, march1)), QStringList({"early", "late"}));
        // Without an end the filter takes everything from the start date on, but not the row that
        // has no date.
        QCOMPARE(ids(filterByDateRange(rows, march1, std::nullopt)),
                 QStringList({"early", "late", "next"}));
        // Four of the five: this filter leaves out the undated row even when neither end is given.
        // filterListRows below keeps it, because a single date does not switch its date filter on.
        QCOMPARE(ids(filterByDateRange(rows, std::nullopt, std::nullopt)).size(), 4);
        // The list's filters: both dates or none, and the client's own currency.
        QCOMPARE(ids(filterListRows(rows, std::nullopt, march1, std::nullopt)).size(), 5);
        // All the rows are in Afghani by default, so asking for Dollar leaves none.
        QCOMPARE(ids(filterListRows(rows, QString("Dollar"), std::nullopt, std::nullopt)).size(), 0);
        // Currency and dates work together, and with both dates given the result is the same as
        // from the range filter above.
        QCOMPARE(ids(filterListRows(rows, QString("Afghani"), march1, march1)),
                 QStringList({"early", "late"}));
    }

    void figures_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("figures");
        // Rounds to the nearest whole number, so .6 makes 567 into 568, then groups by thousands
        // and writes Persian digits.
        QTest::newRow("rounded and grouped") << QVariant(1234567.6) << "۱,۲۳۴,۵۶۸";
        QTest::newRow("text with a comma kept") << QVariant("1,000") << "۱,۰۰۰";
        QTest::newRow("Persian digits read") << QVariant("۱۵۰۰") << "۱,۵۰۰";
        // A text that holds no number gives a plain zero instead of an error or the text itself.
        QTest::newRow("unreadable is zero") << QVariant("abc") << "۰";
        QTest::newRow("absent is zero") << QVariant() << "۰";
    }
    void figures()
    {
        QFETCH(QVariant, value);
        // QTEST takes the expected text straight from the column of that name, so it needs no
        // QFETCH.
        QTEST(formatCurrency(value), "figures");
    }

    void balanceMinusBehind()
    {
        // The minus comes after the digits, and a positive balance gets no sign at all.
        QCOMPARE(formatBalance(-1250), "۱,۲۵۰-");
        QCOMPARE(formatBalance(1250), "۱,۲۵۰");
        QCOMPARE(formatBalance(0), "۰");
    }

    void clients()
    {
        // Builds a client with just the fields that searching and labelling read. The father's
        // name is optional, so it can be absent as well as blank.
        const auto client = [](QString id, QString name, std::optional<QString> father,
                               QString phone) {
            Client c;
            c.id = id;
            c.fullName = name;
            c.fatherName = father;
            c.phoneNumber = phone;
            return c;
        };
        const QList<Client> list{client("1", "ahmad", QString("Karim"), "0700111"),
                                 client("2", "Bahram", std::nullopt, "0799222")};
        // The search ignores case: "AHM" finds "ahmad".
        QCOMPARE(filterClients(list, "AHM").size(), 1);
        // Matches inside the phone number, not only at its start: 992 is in the middle of 0799222.
        QCOMPARE(filterClients(list, "992").first().id, QString("2"));
        QCOMPARE(filterClients(list, "karim").size(), 1);
        // An empty search keeps everyone.
        QCOMPARE(filterClients(list, "").size(), 2);
        QCOMPARE(initialClientIndex(list, QString("2")), 1);
        // An unknown id, like no id, falls back to the first client. Only an empty list gives -1,
        // so the caller has to check for that before using the index.
        QCOMPARE(initialClientIndex(list, QString("9")), 0);
        QCOMPARE(initialClientIndex(list, std::nullopt), 0);
        QCOMPARE(initialClientIndex({}, QString("1")), -1);
        // The stored phone number has Latin digits and is written in Persian ones for the label.
        QCOMPARE(clientLabel(list.first()), "ahmad - Karim - ۰۷۰۰۱۱۱");
        // A father's name made of blanks and an empty phone number are dropped together with their
        // dashes.
        QCOMPARE(clientLabel(client("3", "Bahram", QString(" "), QString())), "Bahram");
    }

    // A row another device kept with its amount as a grouped text reaches the statement as the
    // amount it shows, and the totals count it.
    void groupedTextAmountFromTheStore()
    {
        SignedInStore store;
        const QString ahmad = store.addClient("Ahmad", "0700000001");
        // Stored as a plain number first; the next step alone turns it into the text that another
        // device might have left.
        SignedInStore::wait(OfflineStore::createTransaction(
            {{"date_time", "2024-03-20T10:15:00Z"}, {"type", "Deposit"}, {"sender_id", ahmad},
             {"sender_name", "Ahmad"}, {"receiver_type", "Unspecified"},
             {"sender_amount", 100.0}, {"sender_currency", "Afghani"}, {"status", "Confirmed"},
             {"locale_name", "en"}, {"money_route", "External"}}));
        // Needs no condition, as this store holds a single transaction.
        store.execute("UPDATE \"transaction\" SET sender_amount = '1,250';");
        // SQLite may turn a text into a number to suit the column. The comma prevents that here,
        // and this check makes sure that the test really reads a text.
        QCOMPARE(store.query("SELECT typeof(sender_amount) AS t FROM \"transaction\";")
                     .first()
                     .value("t"),
                 "text");
        // Reads the rows through the same page source that the statement uses, so the text passes
        // the real way from the store to the typed row.
        const QList<ClientTransactionRow> kept = SignedInStore::wait(ClientStatementPages::loadAllPages(
            ClientStatementPages::storePageSource(), ahmad, AccountingPeriodScope::current));
        QCOMPARE(kept.size(), 1);
        const QList<StatementRow> rows = formatRows(kept, ahmad, "fa", "");
        QCOMPARE(rows.first().amount, 1250.0);
        QCOMPARE(formatCurrency(rows.first().amount), "۱,۲۵۰");
        QCOMPARE(rows.first().currency, "افغانی");
        // Summed from the formatted rows, so the 1250 in the totals is the very amount checked
        // above.
        const QVariantMap totals = keyedSummary(ClientStatement::summarize(rows));
        QCOMPARE(totals.value("total_deposits_afghani").toDouble(), 1250.0);
        QCOMPARE(totals.value("net_afghani").toDouble(), 1250.0);
    }

    // Tried as a new user would: the statement's balance is the dashboard's.
    void netsEqualTheStoreBalance()
    {
        SignedInStore store;
        const QString ahmad = store.addClient("Ahmad", "0700000001");
        const QString bahram = store.addClient("Bahram", "0700000002");
        // Stores a confirmed deposit of 1000 Afghani by Ahmad unless the changes say otherwise.
        // They are laid over the form, and a null value empties a field, as the payments between
        // clients do with the custom receiver.
        auto create = [&](const QVariantMap &changes) {
            QVariantMap form{{"date_time", "2024-03-20T10:15:00Z"},
                             {"type", "Deposit"},
                             {"sender_id", ahmad},
                             {"sender_name", "Ahmad"},
                             {"receiver_type", "Other"},
                             {"custom_receiver_name", "Rahim"},
                             {"sender_amount", 1000.0},
                             {"sender_currency", "Afghani"},
                             {"status", "Confirmed"},
                             {"locale_name", "en"},
                             {"money_route", "External"}};
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                form.insert(it.key(), it.value());
            SignedInStore::wait(OfflineStore::createTransaction(form));
        };
        create({});
        // Takes 300 Dollar from Ahmad, the only dollar movement on his side, hence the -300 at the
        // end.
        create({{"type", "Withdrawal"}, {"sender_amount", 300.0}, {"sender_currency", "Dollar"}});
        // Bahram pays out 100 Dollar and Ahmad receives 7000 Afghani, so one row has to count in a
        // different currency for each of them.
        create({{"type", "Withdrawal"},
                {"sender_id", bahram},
                {"sender_name", "Bahram"},
                {"receiver_type", "Client"},
                {"receiver_id", ahmad},
                {"receiver_name", "Ahmad"},
                {"custom_receiver_name", QVariant()},
                {"sender_amount", 100.0},
                {"sender_currency", "Dollar"},
                {"receiver_amount", 7000.0},
                {"receiver_currency", "Afghani"}});
        // Transfers 250 Afghani in each direction. For both clients one takes 250 away and the
        // other brings it back, which leaves the net unchanged only if each transfer counts once
        // on each side.
        for (const auto &[from, to] : {std::pair{ahmad, bahram}, std::pair{bahram, ahmad}}) {
            create({{"type", "Withdrawal"},
                    {"sender_id", from},
                    {"sender_name", from == ahmad ? "Ahmad" : "Bahram"},
                    {"receiver_type", "Client"},
                    {"receiver_id", to},
                    {"receiver_name", to == ahmad ? "Ahmad" : "Bahram"},
                    {"custom_receiver_name", QVariant()},
                    {"sender_amount", 250.0},
                    {"money_route", "InternalTransfer"}});
        }
        // Pending, so its 999 may appear in neither the statement nor the store's balance.
        create({{"status", "Pending"}, {"sender_amount", 999.0}});

        for (const QString &client : {ahmad, bahram}) {
            const QList<ClientTransactionRow> kept = SignedInStore::wait(ClientStatementPages::loadAllPages(
                ClientStatementPages::storePageSource(), client, AccountingPeriodScope::current));
            // Sums the statement in English, unlike the other tests: the totals must not depend on
            // the language of the rows.
            const QVariantMap ours = keyedSummary(ClientStatement::summarize(formatRows(kept, client, "en", "")));
            // The store works out its own balance, independently of the rows formatted above.
            const QVariantMap theirs =
                SignedInStore::wait(OfflineStore::clientBalanceSummary(client));
            // Goes through every known currency, so an amount booked under the wrong one is
            // noticed in both places.
            for (Currency currency : LedgerBalanceRule::currencies()) {
                const QString key = "net_" + LedgerBalanceRule::keySuffix(currency);
                QCOMPARE(ours.value(key).toDouble(), theirs.value(key).toDouble());
            }
            // Fixed figures for one client, since two sides that agree could still be wrong alike.
            // The deposit of 1000, the 7000 received and the two transfers of 250 make 8000
            // Afghani.
            if (client == ahmad) {
                QCOMPARE(ours.value("net_afghani").toDouble(), 1000.0 + 7000 - 250 + 250);
                QCOMPARE(ours.value("net_dollar").toDouble(), -300.0);
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_ClientStatement)
#include "tst_client_statement.moc"
