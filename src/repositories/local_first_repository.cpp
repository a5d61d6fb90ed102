/*
 * Shares one platform subscription among any number of listeners. The hub, created on first use,
 * checks the source at the start and at each of its signals, and passes on only flags that differ
 * from the last; every caller gets its own debounced view of it. Closing the hub closes its views,
 * and later callers get closed ones until a reset discards it. The globals have no locking, so
 * calls belong on one thread.
 */
#include "repositories/local_first_repository.h"

#include "platform/platform_connectivity_source.h"
#include "utils/owned_task.h"

#include <QDebug>
#include <QPointer>

namespace {

// The shared, replaying stream of flags and the subscription to the platform.
class ConnectivityHub : public QObject
{
    Q_OBJECT
public:
    ConnectivitySource *source = nullptr;
    std::unique_ptr<ConnectivitySource> ownedSource;
    QMetaObject::Connection subscription;
    std::optional<bool> latest;
    bool closed = false;

    void start()
    {
        if (!source) {
            ownedSource = std::make_unique<PlatformConnectivitySource>();
            source = ownedSource.get();
        }
        OwnedTask::start(this, check(this), "check");
        subscription = connect(source, &ConnectivitySource::connectivityChanged, this,
                               [this] { OwnedTask::start(this, check(this), "check"); });
    }

    void push(bool online)
    {
        // Repeated equal flags are dropped.
        if (closed || latest == online)
            return;
        latest = online;
        Q_EMIT flag(online);
    }

    void close()
    {
        disconnect(subscription);
        subscription = {};
        closed = true;
        Q_EMIT ended();
    }

    // The device is online unless the platform reports no connection.
    static QCoro::Task<void> check(QPointer<ConnectivityHub> hub)
    {
        try {
            const QList<ConnectivityResult> results = co_await hub->source->checkConnectivity();
            // The hub may have been deleted during the await. An empty result list counts as
            // online, since only None means offline.
            if (hub)
                hub->push(!results.contains(ConnectivityResult::None));
        } catch (const std::exception &e) {
            qWarning() << "Connectivity check failed:" << e.what();
        }
    }

Q_SIGNALS:
    void flag(bool online);
    void ended();
};

ConnectivitySource *g_testSource = nullptr;
ConnectivityHub *g_hub = nullptr;

ConnectivityHub &hub()
{
    if (!g_hub) {
        g_hub = new ConnectivityHub;
        // Read only when the hub is created: a source set later has no effect before a reset.
        g_hub->source = g_testSource;
    }
    return *g_hub;
}

} // namespace

ConnectivityStream *LocalFirstRepository::connectivityStream(QObject *parent)
{
    ConnectivityHub &shared = hub();
    auto *view = new ConnectivityStream(parent);
    if (shared.closed) {
        // closed() fires before the caller can connect to it, so a caller has to ask isClosed().
        view->close();
        return view;
    }
    if (!shared.subscription)
        shared.start();
    // Replays the known flag to a late listener, which would otherwise wait for the next change.
    if (shared.latest)
        view->feed(*shared.latest);
    QObject::connect(&shared, &ConnectivityHub::flag, view, &ConnectivityStream::feed);
    QObject::connect(&shared, &ConnectivityHub::ended, view, &ConnectivityStream::close);
    return view;
}

void LocalFirstRepository::disposeConnectivityStream()
{
    ConnectivityHub &shared = hub();
    if (!shared.closed)
        shared.close();
}

void LocalFirstRepository::setConnectivitySource(ConnectivitySource *source)
{
    g_testSource = source;
}

void LocalFirstRepository::resetForTesting()
{
    // Views outlive the hub only as closed views; a check still running sees it gone.
    if (g_hub)
        g_hub->close();
    delete g_hub;
    g_hub = nullptr;
}

#include "local_first_repository.moc"
