/*
 * Checks two ways of working out client balances: a fast one that takes ready rows in a single
 * answer, and a fallback that fetches each client's transactions page by page and sums them. Most
 * loading tests feed the service from a Script through the Sources it hands out, while one test
 * runs both ways on a signed-in store and compares them. The summing rule is tested apart from
 * loading, as a table of rows, a currency and the expected net. A Script is filled before the load
 * starts, since its functions read it when they run.
 */
#include "ledger/client_balance_service.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "support/fake_clock.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"

#include <QDateTime>
#include <QTest>

// Lets the data table below carry whole transaction lists as a column.
Q_DECLARE_METATYPE(QList<QVariantMap>)

namespace {

// The received currency and amount enter the map just when they are given, so a row can lack
// either key, which is not the same as holding an empty text or 0. Rows are confirmed and on the
// Safe route unless a test names another status or route.
QVariantMap tx(const QString &sender, const QString &receiver, const QString &type,
               const QString &sentCurrency, const QVariant &sent, const QString &receivedCurrency = {},
               const QVariant &received = {}, const QString &route = QStringLiteral("Safe"),
               const QString &status = QStringLiteral("Confirmed"))
{
    QVariantMap row{{"sender_id", sender},       {"receiver_id", receiver}, {"type", type},
                    {"sender_currency", sentCurrency}, {"sender_amount", sent},
                    {"status", status},          {"money_route", route}};
    if (!receivedCurrency.isEmpty())
        row.insert("receiver_currency", receivedCurrency);
    if (received.isValid())
        row.insert("receiver_amount", received);
    return row;
}

Client client(const QString &id, const QString &name,
              std::optional<QString> phone = std::nullopt)
{
    Client c;
    c.id = id;
    c.fullName = name;
    c.phoneNumber = std::move(phone);
    return c;
}

// A scripted API client: pages of transactions per client, and the balance list answer.
struct Script
{
    QHash<QString, QList<QVariantMap>> pages; // client id -> all rows
    QSet<QString> failing;                    // clients whose pages fail
    Reply<QList<ClientBalanceRow>> fastReply = Reply<QList<ClientBalanceRow>>::agreed({});
    // Holds the client id and page of each request in the order of the calls, refused ones
    // included.
    QList<std::pair<QString, int>> requests;

    // The lambdas keep a pointer to this Script, so it has to outlive the task that uses them.
    ClientBalanceService::Sources source()
    {
        return {[this]() -> QCoro::Task<Reply<QList<ClientBalanceRow>>> { co_return fastReply; },
                [this](QString id, int page) -> QCoro::Task<Reply<QList<ClientTransactionRow>>> {
                    requests.append({id, page});
                    if (failing.contains(id))
                        co_return Reply<QList<ClientTransactionRow>>::refused(QStringLiteral("locked"));
                    // A client with no entry in pages is refused, while one entered with an empty
                    // list gets an agreed, empty page.
                    if (!pages.contains(id))
                        co_return Reply<QList<ClientTransactionRow>>::refused(
                            QStringLiteral("Client not found"));
                    const QList<QVariantMap> all = pages.value(id);
                    QList<ClientTransactionRow> rows;
                    // Pages count from 1 and hold up to 100 rows. Page 2 covers indexes 100 to
                    // 199, so with exactly 100 rows it comes back agreed and empty.
                    for (int i = (page - 1) * 100; i < all.size() && i < page * 100; ++i)
                        rows << ClientTransactionRow::fromStoreRow(all.at(i));
                    co_return Reply<QList<ClientTransactionRow>>::agreed(rows);
                }};
    }
};

} // namespace

class tst_ClientBalanceService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void summarize_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rows");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("net");
        const QString me = QStringLiteral("me");
        using L = QList<QVariantMap>;
        // The type counts in either letter case: 100 + 50 = 150.
        QTest::newRow("deposit both spellings")
            << L{tx(me, {}, "Deposit", "Afghani", 100), tx(me, {}, "deposit", "Afghani", 50)}
            << "Afghani" << 150.0;
        // The voided and the deleted row are both confirmed, so it is their mark alone that keeps
        // the 7 and the 9 out.
        QTest::newRow("pending, voided, deleted never count")
            << L{tx(me, {}, "Deposit", "Afghani", 100, {}, {}, "Safe", "Pending"),
                 [&] { auto r = tx(me, {}, "Deposit", "Afghani", 7); r.insert("voided_at", "x"); return r; }(),
                 [&] { auto r = tx(me, {}, "Deposit", "Afghani", 9); r.insert("deleted_at", "x"); return r; }()}
            << "Afghani" << 0.0;
        QTest::newRow("currency in other case counts nowhere")
            << L{tx(me, {}, "Deposit", "afghani", 100)} << "Afghani" << 0.0;
        QTest::newRow("withdrawal subtracts")
            << L{tx(me, {}, "Deposit", "Dollar", 100), tx(me, {}, "Withdrawal", "Dollar", 30)}
            << "Dollar" << 70.0;
        // The receiving side adds nothing here although a received amount of 40 is present; on the
        // Safe route the same shape of row would credit the receiver.
        QTest::newRow("internal transfer: receiving leg gives nothing")
            << L{tx("other", me, "Withdrawal", "Dollar", 40, "Dollar", 40, "InternalTransfer")}
            << "Dollar" << 0.0;
        QTest::newRow("internal transfer: sending leg by its type")
            << L{tx(me, "other", "Withdrawal", "Dollar", 40, "Dollar", 40, "InternalTransfer")}
            << "Dollar" << -40.0;
        // The receiver is credited with what arrived, 12, not with the 10 that was sent.
        QTest::newRow("received amount counts for the receiver")
            << L{tx("other", me, "Withdrawal", "Euro", 10, "Euro", 12)} << "Euro" << 12.0;
        // The sent 10 does not take the place of a missing received amount.
        QTest::newRow("received amount absent adds 0")
            << L{tx("other", me, "Withdrawal", "Euro", 10, "Euro")} << "Euro" << 0.0;
        // The store's rule: a self-deposit in two currencies credits both currencies.
        QTest::newRow("self deposit: received currency")
            << L{tx(me, me, "Deposit", "Dollar", 100, "Afghani", 7000)} << "Afghani" << 7000.0;
        QTest::newRow("self deposit: sent currency too")
            << L{tx(me, me, "Deposit", "Dollar", 100, "Afghani", 7000)} << "Dollar" << 100.0;
        // With one currency on both sides the deposit counts once, as the 90 received. Adding the
        // sent 100 as well would give 190.
        QTest::newRow("self deposit, one currency: received amount only")
            << L{tx(me, me, "Deposit", "Dollar", 100, "Dollar", 90)} << "Dollar" << 90.0;
        // Both sides count when the withdrawal goes to the same client: 90 - 100 = -10.
        QTest::newRow("self withdrawal: credits received, subtracts sent")
            << L{tx(me, me, "Withdrawal", "Dollar", 100, "Dollar", 90)} << "Dollar" << -10.0;
        // Blanks around a number are ignored and text that is no number counts as 0: 1500.5 + 20 +
        // 0 = 1520.5.
        QTest::newRow("text amounts") << L{tx(me, {}, "Deposit", "Lira", QStringLiteral("1500.5")),
                                           tx(me, {}, "Deposit", "Lira", QStringLiteral(" 20 ")),
                                           tx(me, {}, "Deposit", "Lira", QStringLiteral("abc"))}
                                      << "Lira" << 1520.5;
        // Grouped texts count what the client's statement shows for them.
        QTest::newRow("grouped text amounts")
            << L{tx(me, {}, "Deposit", "Lira", QStringLiteral("1,500")),
                 tx(me, {}, "Withdrawal", "Lira", QString::fromUtf8("۱٬۲۵۰"))}
            << "Lira" << 250.0;
    }
    void summarize()
    {
        QFETCH(QList<QVariantMap>, rows);
        QFETCH(QString, currency);
        QFETCH(double, net);
        QList<ClientTransactionRow> typed;
        for (const QVariantMap &row : rows)
            typed << ClientTransactionRow::fromStoreRow(row);
        const auto sums = ClientBalanceService::summarize(typed, QStringLiteral("me"));
        // The result has an entry for each of the seven currencies even when no row touches it, so
        // an expected 0 is compared with a real entry and not with a default from value().
        QCOMPARE(sums.size(), 7);
        QCOMPARE(sums.value(currencyByName(currency)), net);
    }

    // Both ways give every client the same figures: the fallback sums by the store's rule.
    void fallbackAgreesWithTheStore()
    {
        SignedInStore store;
        const QString a = store.addClient(QStringLiteral("Ahmad"), QStringLiteral("0700000001"));
        const QString b = store.addClient(QStringLiteral("Bashir"), QStringLiteral("0700000002"));
        auto form = [](const QString &sender, const QString &receiver, const QString &type,
                       const QString &sent, double amount, const QString &received, double got) {
            // Commission is 0 throughout, so just the sent and received amounts can move a
            // balance.
            QVariantMap f{{"type", type},
                          {"sender_id", sender},
                          {"sender_amount", amount},
                          {"sender_currency", sent},
                          {"status", "Confirmed"},
                          {"money_route", "Safe"},
                          {"commission", 0},
                          {"date_time", "2026-12-01T08:00:00Z"}};
            // Without a receiver the received amount and currency are left out altogether, and the
            // last two arguments go unused.
            if (!receiver.isEmpty()) {
                f.insert("receiver_id", receiver);
                f.insert("receiver_type", "Client");
                f.insert("receiver_amount", got);
                f.insert("receiver_currency", received);
            } else {
                f.insert("receiver_type", "Unspecified");
            }
            return f;
        };
        // By the rules in the table above, these three give a 100 Dollar, 7000 Afghani and -50
        // Euro, and give b 45 Euro and 12.5 Lira.
        store.wait(OfflineStore::createTransaction(form(a, a, "Deposit", "Dollar", 100, "Afghani", 7000)));
        store.wait(OfflineStore::createTransaction(form(a, b, "Withdrawal", "Euro", 50, "Euro", 45)));
        store.wait(OfflineStore::createTransaction(form(b, {}, "Deposit", "Lira", 12.5, {}, 0)));

        // No Sources are passed here or to loadAll below, so the service uses its default ones
        // instead of a script.
        const auto fast = awaitTask(ClientBalanceService::loadAllFast());
        const Reply<QList<Client>> clients = store.wait(LocalLedger::getClients());
        QVERIFY(clients.value);
        const auto slow = awaitTask(ClientBalanceService::loadAll(*clients.value, [](int, int) {}));
        QCOMPARE(fast.entries.size(), 2);
        QCOMPARE(slow.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // Entries are compared by position, so both ways also have to list the clients in the
            // same order.
            QCOMPARE(slow.at(i).id(), fast.entries.at(i).id());
            // The cast relies on the currencies being numbered 0 to 6 without gaps.
            for (int c = 0; c < 7; ++c)
                QCOMPARE(slow.at(i).balance(Currency(c)), fast.entries.at(i).balance(Currency(c)));
            QVERIFY(!slow.at(i).isUnavailable());
        }
        // Two equal but wrong results would pass the loop, so known figures from the self-deposit
        // are checked as well.
        QCOMPARE(fast.entries.at(0).dollar(), 100.0);
        QCOMPARE(fast.entries.at(0).afghani(), 7000.0);
    }

    void perClientPagingAndProgress()
    {
        Script script;
        // A hundred deposits of 1 fill one page exactly, the boundary at which the row count alone
        // cannot tell whether more rows follow.
        QList<QVariantMap> hundred;
        for (int i = 0; i < 100; ++i)
            hundred << tx("a", {}, "Deposit", "Afghani", 1);
        script.pages.insert("a", hundred);
        script.pages.insert("b", {tx("b", {}, "Withdrawal", "Dollar", 5)});
        // The empty list matters: without this entry the script would refuse c, and c would be
        // unavailable instead of having zero balances.
        script.pages.insert("c", {});
        QList<std::pair<int, int>> progress;
        const QList<Client> clients = {client("a", "A"), client("b", "B", QStringLiteral("079")),
                                       client("c", "C")};
        const auto entries = awaitTask(ClientBalanceService::loadAll(
            clients, [&](int done, int total) { progress.append({done, total}); }, script.source()));
        // Progress moves once per client and not once per page: a needs two requests but makes one
        // step.
        QCOMPARE(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        // Exactly 100 rows cost a second, empty page.
        QCOMPARE(script.requests.count({"a", 2}), 1);
        // The empty second page ends the reading of a.
        QCOMPARE(script.requests.count({"a", 3}), 0);
        QCOMPARE(entries.at(0).afghani(), 100.0);
        QCOMPARE(entries.at(1).dollar(), -5.0);
        QCOMPARE(entries.at(1).phoneNumber().value(), QStringLiteral("079"));
        QCOMPARE(entries.at(2).fullName(), QStringLiteral("C"));
        QVERIFY(!entries.at(2).phoneNumber());
        QVERIFY(!entries.at(2).isUnavailable());
    }

    // A client whose transactions cannot be read is marked unavailable, never settled.
    void unreadableClientIsUnavailable()
    {
        Script script;
        script.pages.insert("ok", {tx("ok", {}, "Deposit", "Euro", 3)});
        script.failing.insert("broken");
        const auto entries = awaitTask(ClientBalanceService::loadAll(
            {client("broken", "Broken"), client("ok", "Ok")},
            [](int, int) {}, script.source()));
        // One refused client does not stop the load. Its entry keeps its place and name, and the
        // client after it is still read and summed.
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0).isUnavailable());
        QCOMPARE(entries.at(0).fullName(), QStringLiteral("Broken"));
        QVERIFY(!entries.at(1).isUnavailable());
        QCOMPARE(entries.at(1).euro(), 3.0);
    }

    void fastAnswers_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("failure with message") << false << "boom" << "boom";
        // The null message turns into nullopt in the test below, which makes the service use a
        // fixed text of its own.
        QTest::newRow("failure without message")
            << false << QString() << QString::fromUtf8("خطا در دریافت مانده مشتریان");
        QTest::newRow("no clients") << true << QString() << QString();
    }
    void fastAnswers()
    {
        QFETCH(bool, agreed);
        QFETCH(QString, message);
        QFETCH(QString, error);
        Script script;
        if (!agreed)
            script.fastReply = Reply<QList<ClientBalanceRow>>::refused(
                message.isNull() ? std::nullopt : std::optional<QString>(message));
        // The exception is kept in the watch instead of being thrown at this point, so failing and
        // agreeing cases share the same lines up to here.
        auto watch = watchTask(ClientBalanceService::loadAllFast(script.source()));
        ::settle(watch);
        if (!error.isEmpty()) {
            QVERIFY(watch->error);
            try {
                // An exception of another type passes the catch and fails the test, so the type is
                // checked along with the message.
                std::rethrow_exception(watch->error);
            } catch (const ClientBalanceService::LoadError &e) {
                QCOMPARE(e.message(), error);
            }
            return;
        }
        QVERIFY(!watch->error);
        QVERIFY(watch->get().entries.isEmpty());
    }

    // The list is stamped by the application's clock, the one its age is measured with, never
    // the wall clock.
    void generatedAt()
    {
        Script script;
        FakeClock clock;
        // The time lies years in the past, so a stamp taken from the wall clock could not match
        // it.
        clock.setNow(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC));
        Clock::setInstance(&clock);
        const qint64 stamped = awaitTask(ClientBalanceService::loadAllFast(script.source())).generatedAt;
        // The fake clock is a local object and has to be taken out before it goes away. This comes
        // ahead of the comparison because a failed QCOMPARE leaves the function at once.
        Clock::setInstance(nullptr);
        QCOMPARE(stamped, clock.nowUtc().toMSecsSinceEpoch());
    }

    // Every field of a row lands in its own place of the entry, each currency in its own.
    void entryFromRow()
    {
        ClientBalanceRow row{"id-1", "Ahmad", QString("F"), std::nullopt, {}};
        // The nets become -100, -200, -300 and so on. They all differ, so two currencies swapped
        // on the way would show, and they are negative, so a lost sign would show too.
        for (int c = 0; c < int(row.nets.size()); ++c)
            row.nets[std::size_t(c)] = -(c + 1) * 100.0;
        Script script;
        script.fastReply = Reply<QList<ClientBalanceRow>>::agreed({row});
        const auto fast = awaitTask(ClientBalanceService::loadAllFast(script.source()));
        QCOMPARE(fast.entries.size(), 1);
        const ClientBalanceEntry &entry = fast.entries.first();
        QCOMPARE(entry.id(), QStringLiteral("id-1"));
        QCOMPARE(entry.fullName(), QStringLiteral("Ahmad"));
        QCOMPARE(entry.fatherName().value(), QStringLiteral("F"));
        QVERIFY(!entry.phoneNumber());
        for (int c = 0; c < int(row.nets.size()); ++c)
            QCOMPARE(entry.balance(Currency(c)), row.net(Currency(c)));
        // The first currency in the entry's order is Rial.
        QCOMPARE(entry.sortMagnitude(), 100.0);
        QVERIFY(!entry.isUnavailable());
    }
};

QTEST_GUILESS_MAIN(tst_ClientBalanceService)
#include "tst_client_balance_service.moc"
