// The port to the platform's network connectivity: what kinds of connection are up now,
// and a notice whenever that may have changed.
#pragma once

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

enum class ConnectivityResult { Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other, None };

class ConnectivitySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivitySource() override = default;

    // The current connections; {None} when there is no connection at all.
    virtual QCoro::Task<QList<ConnectivityResult>> checkConnectivity() = 0;

Q_SIGNALS:
    // The connectivity may have changed; check again to learn how.
    void connectivityChanged();
};
