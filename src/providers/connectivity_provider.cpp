#include "providers/connectivity_provider.h"

#include "repositories/local_first_repository.h"

ConnectivityProvider::ConnectivityProvider(QObject *parent) : QObject(parent)
{
    // A child of the holder: deleting the holder ends the subscription.
    auto *stream = LocalFirstRepository::connectivityStream(this);
    connect(stream, &ConnectivityStream::onlineChanged, this, [this](bool online) {
        m_online = online;
        Q_EMIT changed();
    });
}

ConnectivityProvider::~ConnectivityProvider() = default;
