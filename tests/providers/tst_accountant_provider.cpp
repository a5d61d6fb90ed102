// The accountant's client list and count: scripted answers for the ways a count is found and
// the ways a load can fail, and once over the real store through the local ledger.
#include "platform/preference_store.h"
#include "providers/accountant_provider.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

using ClientList = Reply<QList<Client>>;

// The ids count up from zero, so listed(2) holds "c0" and "c1" and a test can name the clients it
// expects; n of 0 gives an agreed answer with an empty list, which is not a refusal.
ClientList listed(int n)
{
    QList<Client> clients;
    for (int i = 0; i < n; ++i) {
        Client client;
        client.id = QString("c%1").arg(i);
        clients.append(client);
    }
    return ClientList::agreed(clients);
}

QStringList idsOf(const QList<Client> &clients)
{
    QStringList ids;
    for (const Client &client : clients)
        ids << client.id;
    return ids;
}

// Answers in order; an empty entry makes the call throw.
struct Script
{
    QList<std::optional<ClientList>> clients;
    QList<std::optional<Reply<int>>> counts;
    int clientCalls = 0;

    template <typename T> static QCoro::Task<T> next(QList<std::optional<T>> *queue)
    {
        // The script needs one entry for each call, because takeFirst() must not meet an empty
        // list. As this is a coroutine, the exception below is kept in the task and reaches the
        // holder when it awaits, not at the call itself.
        const std::optional<T> answer = queue->takeFirst();
        if (!answer)
            throw std::runtime_error("store failed");
        co_return *answer;
    }
    // The lambdas keep this script's address, so it has to stay in place and outlive the holder;
    // the tests declare it first for that reason. Only list calls are counted, which is how a
    // fallback from the count to the list is noticed.
    AccountantProvider::Sources sources()
    {
        return {[this] {
                    ++clientCalls;
                    return next(&clients);
                },
                [this] { return next(&counts); }};
    }
};

// A scripted answer from a table row: -2 throws, -1 is refused, else n clients (or a count
// of n).
std::optional<ClientList> listAnswer(int n)
{
    if (n == -2)
        return std::nullopt;
    return n == -1 ? ClientList::refused(QString("x")) : listed(n);
}

std::optional<Reply<int>> countAnswer(int n)
{
    if (n == -2)
        return std::nullopt;
    return n == -1 ? Reply<int>::refused(QString("x")) : Reply<int>::agreed(n);
}

} // namespace

class tst_AccountantProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clientLoadCountsTheList_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("two clients") << 2;
        QTest::newRow("empty workspace") << 0;
    }
    void clientLoadCountsTheList()
    {
        QFETCH(int, size);
        // No count is scripted: the number has to come from the loaded list, without a separate
        // count call.
        Script script{{listed(size)}, {}};
        AccountantProvider holder(script.sources());
        QSignalSpy changes(&holder, &AccountantProvider::changed);
        const QList<Client> clients = awaitTask(holder.getClients());
        QCOMPARE(clients.size(), size);
        QCOMPARE(idsOf(holder.clients()), idsOf(clients));
        QCOMPARE(holder.clientCount(), size);
        QCOMPARE(changes.size(), 2); // on start and on end
    }

    void failedLoadsKeepThePreviousClients_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("refused") << -1;
        QTest::newRow("thrown") << -2;
    }
    void failedLoadsKeepThePreviousClients()
    {
        QFETCH(int, failure);
        Script script{{listed(2), listAnswer(failure)}, {}};
        AccountantProvider holder(script.sources());
        awaitTask(holder.getClients());
        QSignalSpy changes(&holder, &AccountantProvider::changed);
        // The caller gets an empty list for the failed load, while the holder goes on showing c0
        // and c1. A caller that needs the clients after a failure therefore reads clients(), not
        // the result.
        QVERIFY(awaitTask(holder.getClients()).isEmpty());
        QCOMPARE(idsOf(holder.clients()), QStringList({"c0", "c1"}));
        QCOMPARE(holder.clientCount(), 2);
        QCOMPARE(changes.size(), 2);
    }

    void countFallsBackToTheClientList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("listSize");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("clientLoads");
        // The list entry of -2 would throw if it were asked for, and clientLoads of 0 confirms
        // that it is not. The next row does the same for 0, which is a valid count and no reason
        // to fall back.
        QTest::newRow("count answered") << 5 << -2 << 5 << 0;
        QTest::newRow("nothing counted") << 0 << -2 << 0 << 0;
        QTest::newRow("count refused: the list's length") << -1 << 3 << 3 << 1;
        QTest::newRow("count refused, empty workspace") << -1 << 0 << 0 << 1;
    }
    void countFallsBackToTheClientList()
    {
        QFETCH(int, count);
        QFETCH(int, listSize);
        QFETCH(int, expected);
        QFETCH(int, clientLoads);
        Script script{{listAnswer(listSize)}, {countAnswer(count)}};
        AccountantProvider holder(script.sources());
        QSignalSpy changes(&holder, &AccountantProvider::changed);
        QCOMPARE(awaitTask(holder.refreshClientCount()), expected);
        QCOMPARE(holder.clientCount(), expected);
        QCOMPARE(script.clientCalls, clientLoads);
        // One signal for the whole refresh, even where the fallback loads the list, unlike the two
        // signals of getClients().
        QCOMPARE(changes.size(), 1);
    }

    void failedCountKeepsWhatWasHeld_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<int>("clientLoads");
        // clientLoads includes the load that fills the holder first: 2 means that load plus the
        // fallback, 1 means that a thrown count did not try the list.
        QTest::newRow("count refused, list refused") << -1 << -1 << 2;
        QTest::newRow("count refused, list thrown") << -1 << -2 << 2;
        QTest::newRow("count thrown: no fallback") << -2 << -2 << 1;
    }
    void failedCountKeepsWhatWasHeld()
    {
        QFETCH(int, count);
        QFETCH(int, fallback);
        QFETCH(int, clientLoads);
        Script script{{listed(2), listAnswer(fallback)}, {countAnswer(count)}};
        AccountantProvider holder(script.sources());
        awaitTask(holder.getClients());
        QCOMPARE(awaitTask(holder.refreshClientCount()), 2);
        QCOMPARE(holder.clientCount(), 2);
        QCOMPARE(holder.clients().size(), 2);
        QCOMPARE(script.clientCalls, clientLoads);
    }

    void readsTheLocalStoreThroughTheApiClient()
    {
        SignedInStore store;
        PreferenceStore::instance().setValue("userType", "accountant");
        AccountantProvider holder;
        QCOMPARE(awaitTask(holder.refreshClientCount()), 0);
        store.addClient("Bashir", "0700000002");
        store.addClient("Ahmad", "0700000001");
        const QList<Client> clients = SignedInStore::wait(holder.getClients());
        QCOMPARE(clients.size(), 2);
        // Bashir was added first, so the list does not come back in the order of adding.
        QCOMPARE(clients.first().fullName, QString("Ahmad"));
        QCOMPARE(SignedInStore::wait(holder.refreshClientCount()), 2);
    }
};

QTEST_GUILESS_MAIN(tst_AccountantProvider)
#include "tst_accountant_provider.moc"
