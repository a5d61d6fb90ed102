// The real connectivity source on this machine: whatever the platform offers (a
// QNetworkInformation backend or none), a check answers and agrees with the platform.
#include "platform/platform_connectivity_source.h"
#include "support/task_watch.h"

#include <QNetworkInformation>
#include <QTest>

class tst_PlatformConnectivitySource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkAgreesWithThePlatform()
    {
        PlatformConnectivitySource source;
        const QList<ConnectivityResult> results = awaitTask(source.checkConnectivity());
        QCOMPARE(results.size(), 1);
        const QNetworkInformation *info = QNetworkInformation::instance();
        if (!info) {
            // No backend: unknown counts as connected.
            QCOMPARE(results.first(), ConnectivityResult::Other);
            return;
        }
        const bool disconnected =
            info->reachability() == QNetworkInformation::Reachability::Disconnected;
        QCOMPARE(results.contains(ConnectivityResult::None), disconnected);
    }
};

QTEST_GUILESS_MAIN(tst_PlatformConnectivitySource)
#include "tst_platform_connectivity_source.moc"
