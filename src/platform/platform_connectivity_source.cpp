/*
 * Reports connectivity from Qt's network information backend. The constructor loads a backend and
 * forwards its change signals without details; checkConnectivity then reads the current state
 * afresh and completes without suspending, with exactly one entry in its list.
 */
#include "platform/platform_connectivity_source.h"

#include <QNetworkInformation>

PlatformConnectivitySource::PlatformConnectivitySource(QObject *parent) : ConnectivitySource(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    if (auto *info = QNetworkInformation::instance()) {
        // Both signals are needed: a move from Wi-Fi to cable can change the medium while
        // reachability stays the same.
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                &ConnectivitySource::connectivityChanged);
        connect(info, &QNetworkInformation::transportMediumChanged, this,
                &ConnectivitySource::connectivityChanged);
    }
}

QCoro::Task<QList<ConnectivityResult>> PlatformConnectivitySource::checkConnectivity()
{
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        co_return QList<ConnectivityResult>{ConnectivityResult::Other};
    // Only Disconnected gives None. Unknown, Local and Site reachability go on to the medium, so
    // Local over Ethernet yields {Ethernet}.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        co_return QList<ConnectivityResult>{ConnectivityResult::None};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        co_return QList<ConnectivityResult>{ConnectivityResult::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        co_return QList<ConnectivityResult>{ConnectivityResult::Wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        co_return QList<ConnectivityResult>{ConnectivityResult::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        co_return QList<ConnectivityResult>{ConnectivityResult::Bluetooth};
    // An unknown medium still counts as a connection.
    default:
        co_return QList<ConnectivityResult>{ConnectivityResult::Other};
    }
}
