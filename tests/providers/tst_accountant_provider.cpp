// The accountant's client list and count: scripted answers for the ways a total can be written
// and the ways a load can fail, and once over the real store through the API client.
#include "platform/preference_store.h"
#include "providers/accountant_provider.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

QVariantMap ok(const QVariant &data)
{
    return {{"success", true}, {"data", data}};
}

QVariantList clientRows(int n)
{
    QVariantList rows;
    for (int i = 0; i < n; ++i)
        rows.append(QVariantMap{{"id", QString("c%1").arg(i)}});
    return rows;
}

// Answers in order; an invalid entry makes the call throw.
struct Script
{
    QList<QVariant> clients;
    QList<QVariant> counts;
    int clientCalls = 0;

    static QCoro::Task<QVariantMap> next(QList<QVariant> *queue)
    {
        const QVariant answer = queue->takeFirst();
        if (!answer.isValid())
            throw std::runtime_error("store failed");
        co_return answer.toMap();
    }
    AccountantProvider::Sources sources()
    {
        return {[this] {
                    ++clientCalls;
                    return next(&clients);
                },
                [this] { return next(&counts); }};
    }
};

} // namespace

class tst_AccountantProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clientLoadKeepsTheTotalOrTheListLength_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fromTotal");
        QTest::newRow("integer total") << ok(QVariantMap{{"clients", clientRows(2)},
                                                         {"total_clients", 2}})
                                       << 2 << 2 << true;
        QTest::newRow("text total") << ok(QVariantMap{{"clients", clientRows(2)},
                                                      {"total_clients", "7"}})
                                    << 2 << 7 << true;
        QTest::newRow("real total is truncated")
            << ok(QVariantMap{{"clients", clientRows(1)}, {"total_clients", 7.9}}) << 1 << 7
            << true;
        QTest::newRow("unreadable total: the list's length")
            << ok(QVariantMap{{"clients", clientRows(3)}, {"total_clients", "many"}}) << 3 << 3
            << false;
        QTest::newRow("no clients key") << ok(QVariantMap{}) << 0 << 0 << false;
    }
    void clientLoadKeepsTheTotalOrTheListLength()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(bool, fromTotal);
        Script script{{answer}, {}};
        AccountantProvider holder(script.sources());
        QSignalSpy changes(&holder, &AccountantProvider::changed);
        const QList<QVariantMap> clients = awaitTask(holder.getClients());
        QCOMPARE(clients.size(), size);
        QCOMPARE(holder.clients(), clients);
        QCOMPARE(holder.clientCount(), count);
        QCOMPARE(holder.countFromTotal(), fromTotal);
        QCOMPARE(holder.displayedClientCount(), fromTotal ? count : size);
        QCOMPARE(changes.size(), 2); // on start and on end
    }

    void failedLoadsKeepThePreviousClients_data()
    {
        QTest::addColumn<QVariant>("failure");
        QTest::newRow("refused") << QVariant(QVariantMap{{"success", false}, {"message", "x"}});
        QTest::newRow("thrown") << QVariant();
    }
    void failedLoadsKeepThePreviousClients()
    {
        QFETCH(QVariant, failure);
        Script script{{ok(QVariantMap{{"clients", clientRows(2)}, {"total_clients", 2}}), failure},
                      {}};
        AccountantProvider holder(script.sources());
        awaitTask(holder.getClients());
        QSignalSpy changes(&holder, &AccountantProvider::changed);
        QVERIFY(awaitTask(holder.getClients()).isEmpty());
        QCOMPARE(holder.clients().size(), 2);
        QCOMPARE(holder.clientCount(), 2);
        QCOMPARE(changes.size(), 2);
    }

    void countFallsBackToTheClientList_data()
    {
        QTest::addColumn<QVariant>("countAnswer");
        QTest::addColumn<QVariant>("clientsAnswer");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("clientLoads");
        QTest::newRow("total answered") << QVariant(ok(QVariantMap{{"total_clients", "5"}}))
                                        << QVariant() << 5 << 0;
        QTest::newRow("no total: the list's total")
            << QVariant(ok(QVariantMap{}))
            << QVariant(ok(QVariantMap{{"clients", clientRows(3)}, {"total_clients", 4}})) << 4
            << 1;
        QTest::newRow("no total anywhere: the list's length")
            << QVariant(ok(QVariantMap{})) << QVariant(ok(QVariantMap{{"clients", clientRows(3)}}))
            << 3 << 1;
        QTest::newRow("data is a list")
            << QVariant(QVariantMap{{"success", false}}) << QVariant(ok(clientRows(6))) << 6 << 1;
        QTest::newRow("empty workspace")
            << QVariant(ok(QVariantMap{})) << QVariant(ok(QVariantMap{{"clients", QVariantList()}}))
            << 0 << 1;
    }
    void countFallsBackToTheClientList()
    {
        QFETCH(QVariant, countAnswer);
        QFETCH(QVariant, clientsAnswer);
        QFETCH(int, expected);
        QFETCH(int, clientLoads);
        Script script{{clientsAnswer}, {countAnswer}};
        AccountantProvider holder(script.sources());
        QSignalSpy changes(&holder, &AccountantProvider::changed);
        QCOMPARE(awaitTask(holder.refreshClientCount()), expected);
        QCOMPARE(holder.clientCount(), expected);
        QVERIFY(holder.countFromTotal());
        QCOMPARE(script.clientCalls, clientLoads);
        QCOMPARE(changes.size(), 1);
    }

    void failedCountKeepsWhatWasHeld()
    {
        Script script{{ok(QVariantMap{{"clients", clientRows(2)}, {"total_clients", "x"}}),
                       QVariant()},
                      {QVariant(ok(QVariantMap{}))}};
        AccountantProvider holder(script.sources());
        awaitTask(holder.getClients());
        // The fallback list load throws: the count stays and the list's length is answered.
        QCOMPARE(awaitTask(holder.refreshClientCount()), 2);
        QVERIFY(!holder.countFromTotal());
    }

    void readsTheLocalStoreThroughTheApiClient()
    {
        SignedInStore store;
        PreferenceStore::instance().setValue("userType", "accountant");
        AccountantProvider holder;
        QCOMPARE(awaitTask(holder.refreshClientCount()), 0);
        store.addClient("Bashir", "0700000002");
        store.addClient("Ahmad", "0700000001");
        const QList<QVariantMap> clients = SignedInStore::wait(holder.getClients());
        QCOMPARE(clients.size(), 2);
        QCOMPARE(clients.first().value("full_name").toString(), QString("Ahmad"));
        QCOMPARE(SignedInStore::wait(holder.refreshClientCount()), 2);
    }
};

QTEST_GUILESS_MAIN(tst_AccountantProvider)
#include "tst_accountant_provider.moc"
