// The online/offline flags that the sync and the connectivity state holder listen to. The
// platform is checked once on first use and again on every connectivity change it reports;
// the latest flag is kept and replayed to every new listener.
#pragma once

#include "repositories/connectivity_stream.h"

class ConnectivitySource;

class LocalFirstRepository
{
public:
    // A new debounced view of the flags for one listener, owned by parent (or the caller).
    // The first call starts listening to the platform.
    static ConnectivityStream *connectivityStream(QObject *parent = nullptr);
    // Stops listening to the platform and closes every view for good.
    static void disposeConnectivityStream();

    // Tests: the source used from the next first use on (not owned; nullptr restores the
    // platform's), and forgetting the stream as at process start.
    static void setConnectivitySource(ConnectivitySource *source);
    static void resetForTesting();
};
