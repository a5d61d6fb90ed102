#include "providers/connectivity_provider.h"

#include "repositories/local_first_repository.h"

ConnectivityProvider::ConnectivityProvider(QObject *parent) : QObject(parent)
{
    m_stream = LocalFirstRepository::connectivityStream(this);
    connect(m_stream, &ConnectivityStream::onlineChanged, this, [this](bool online) {
        m_online = online;
        Q_EMIT changed();
    });
}

ConnectivityProvider::~ConnectivityProvider() = default;
