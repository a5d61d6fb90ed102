// Connectivity from QNetworkInformation (Network List Manager on Windows, NetworkManager on
// Linux). Where no backend can be loaded the state is unknown and counts as connected, so
// the application never blocks itself on a missing platform service.
#pragma once

#include "platform/connectivity_source.h"

class PlatformConnectivitySource final : public ConnectivitySource
{
    Q_OBJECT
public:
    explicit PlatformConnectivitySource(QObject *parent = nullptr);

    QCoro::Task<QList<ConnectivityResult>> checkConnectivity() override;
};
