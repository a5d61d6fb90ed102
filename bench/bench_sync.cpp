// How far the workspace sync stays from the wire's own floor. Device A holds 10,000 pending
// operations (100 clients, 9,900 transactions); A syncs (push, pull of its echoes, ack), then
// device B syncs (pull of all 10,000, applied to its database, ack), both against the test
// service over HTTPS on loopback. The floor posts the very request bodies of those passes
// again, in the same order and over the same transport, to a service whose log starts as
// empty as before, so the service does the same work and only the sync engine's own work
// (reading and marking the outbox, encoding, applying pulled rows) is missing.
#include "local/db.h"
#include "platform/preference_store.h"
#include "services/device_identity_service.h"
#include "services/http_transport.h"
#include "services/offline_store.h"
#include "services/workspace_sync_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/sync_test_device.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int kClients = 100;
constexpr int kTransactions = 9900;

template <typename T> auto wait(QCoro::Task<T> task)
{
    return TestDatabase::wait(std::move(task), 1800000);
}

QVariantMap depositForm(const QString &sender, int i)
{
    return QVariantMap{{"date_time", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                                         .addSecs(60LL * i)
                                         .toString(Qt::ISODate)},
                       {"type", i % 3 == 0 ? "Withdrawal" : "Deposit"},
                       {"sender_id", sender},
                       {"sender_name", "Sender"},
                       {"receiver_type", "Other"},
                       {"custom_receiver_name", "Shop"},
                       {"sender_amount", 100.0 + i},
                       {"sender_currency", i % 2 ? "Afghani" : "Dollar"},
                       {"commission_amount", 0.0},
                       {"status", "Confirmed"},
                       {"note", "bench"},
                       {"locale_name", "fa"},
                       {"money_route", "Safe"}};
}

void seed(SyncTestDevice &device)
{
    QStringList clients;
    for (int i = 0; i < kClients; ++i)
        clients << device.addClient(QStringLiteral("Client %1").arg(i),
                                    QStringLiteral("07%1").arg(10000000 + i));
    const QString deviceId = device.deviceId();
    const QString wsId = device.wsId();
    auto job = [clients, deviceId, wsId](Db &t) {
        for (int i = 0; i < kTransactions; ++i)
            OfflineStore::createTransactionInDatabase(t, deviceId,
                                                      depositForm(clients[i % kClients], i), wsId);
    };
    wait(device.database()->transaction(std::move(job)));
}

QCoro::Task<void> replay(QList<RecordedRequest> requests, QString baseUrl)
{
    for (const RecordedRequest &request : requests) {
        QUrl url(baseUrl + request.path);
        if (!request.query.isEmpty())
            url.setQuery(request.query);
        QMap<QString, QString> headers;
        for (const auto &[name, value] : request.headers) {
            const QString key = QString::fromLatin1(name).toLower();
            if (key == "authorization" || key == "content-type" ||
                key == "x-accountant-device-id")
                headers.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        }
        const HttpResponse answer =
            co_await HttpTransport::send(request.method, url, headers, request.body);
        if (answer.status != 200)
            throw std::runtime_error("the replayed request was refused");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase database;
    PreferenceStore prefs(database.dirs().root() + "/prefs.ini");
    PreferenceStore::setInstance(&prefs);
    DeviceIdentityService::resetForTesting();

    FakeService service;
    service.useAsApiHost();
    const QString ws = service.addAccountant("0700000034", "secret1");
    SyncTestDevice a(QStringLiteral("a"), ws, service.issueToken(ws));
    SyncTestDevice b(QStringLiteral("b"), ws, service.issueToken(ws));

    std::fprintf(stderr, "Seeding %d operations on device A...\n", kClients + kTransactions);
    seed(a);
    if (a.outboxStates().size() != kClients + kTransactions) {
        std::fprintf(stderr, "Seeding gave %d operations.\n",
                     static_cast<int>(a.outboxStates().size()));
        return 1;
    }

    // Warm the connection so neither side pays for the TLS handshake.
    wait(HttpTransport::send("GET", QUrl(service.baseUrl() + "/api/health"), {}));

    qint64 syncMs = 0;
    QList<RecordedRequest> sent;
    {
        FakeSyncLog log(service);
        service.clearRequests();
        QElapsedTimer timer;
        timer.start();
        a.sync();
        const qint64 pushMs = timer.elapsed();
        b.sync();
        syncMs = timer.elapsed();
        std::fprintf(stderr, "A (push, echoes, ack): %lld ms; B (pull, apply, ack): %lld ms\n",
                     static_cast<long long>(pushMs), static_cast<long long>(syncMs - pushMs));
        for (const RecordedRequest &r : service.requests()) {
            if (r.path.startsWith("/api/sync/"))
                sent.append(r);
        }
        if (log.entries(ws).size() != kClients + kTransactions ||
            a.ledgerPicture() != b.ledgerPicture()) {
            std::fprintf(stderr, "The devices did not converge.\n");
            return 1;
        }
    }

    qint64 floorMs = 0;
    {
        FakeSyncLog log(service); // empty again, as before the sync
        QElapsedTimer timer;
        timer.start();
        wait(replay(sent, service.baseUrl()));
        floorMs = timer.elapsed();
    }

    qint64 bytes = 0;
    for (const RecordedRequest &r : sent)
        bytes += r.body.size();
    std::printf("\nsync of %d operations, A pushes and B pulls: %lld ms over %d requests "
                "(%.1f MB sent)\n",
                kClients + kTransactions, static_cast<long long>(syncMs),
                static_cast<int>(sent.size()), bytes / 1e6);
    std::printf("raw replay of the same request bodies: %lld ms\n",
                static_cast<long long>(floorMs));
    std::printf("(c) sync / raw replay floor: %.2fx (aim: under 2x)\n",
                floorMs > 0 ? static_cast<double>(syncMs) / static_cast<double>(floorMs) : 0.0);

    PreferenceStore::setInstance(nullptr);
    return 0;
}
