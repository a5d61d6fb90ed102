// Connectivity that a test sets by hand; every change raises the platform's change notice.
#pragma once

#include "platform/connectivity_source.h"

class FakeConnectivitySource final : public ConnectivitySource
{
    Q_OBJECT
public:
    explicit FakeConnectivitySource(QList<ConnectivityResult> results = {ConnectivityResult::Wifi})
        : m_results(std::move(results))
    {
    }

    QCoro::Task<QList<ConnectivityResult>> checkConnectivity() override
    {
        ++checks;
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        co_return QList<ConnectivityResult>(m_results);
    }

    // Sets what the next check answers and raises the change notice.
    void change(QList<ConnectivityResult> results)
    {
        m_results = std::move(results);
        Q_EMIT connectivityChanged();
    }
    void goOnline() { change({ConnectivityResult::Wifi}); }
    void goOffline() { change({ConnectivityResult::None}); }

    int checks = 0;

private:
    QList<ConnectivityResult> m_results;
};
