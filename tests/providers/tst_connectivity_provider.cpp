/*
 * Checks that ConnectivityProvider starts out online, follows connectivity flags only after the
 * debounce time, and ends its subscription when it is destroyed. A fake source supplies the flags
 * and a fake clock moves time, so nothing really waits. Both are installed globally before each
 * test and removed after it.
 */
#include "providers/connectivity_provider.h"
#include "repositories/connectivity_stream.h"
#include "repositories/local_first_repository.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"

#include <QSignalSpy>
#include <QTest>

class tst_ConnectivityProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeConnectivitySource> m_source;

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_source = std::make_unique<FakeConnectivitySource>(
            QList<ConnectivityResult>{ConnectivityResult::None});
        // The reset comes first so that nothing from an earlier test is left when the new source
        // is installed.
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(m_source.get());
    }

    void cleanup()
    {
        // The globals are cleared while the fakes still exist; the next init() replaces them.
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(nullptr);
        Clock::setInstance(nullptr);
    }

    void startsOnlineThenFollowsTheDebouncedFlags()
    {
        ConnectivityProvider provider;
        QSignalSpy changed(&provider, &ConnectivityProvider::changed);
        // Before the first flag arrives the holder reports online, though the check said none.
        QVERIFY(provider.isOnline());
        m_clock->advance(ConnectivityStream::kDebounceMs);
        QVERIFY(!provider.isOnline());
        QCOMPARE(changed.count(), 1);

        // Three flips only 100 ms apart are followed by one full debounce period. They add a
        // single notification, from 1 to 2, and the last flag wins.
        m_source->goOnline();
        m_clock->advance(100);
        m_source->goOffline();
        m_clock->advance(100);
        m_source->goOnline();
        m_clock->advance(ConnectivityStream::kDebounceMs);
        QVERIFY(provider.isOnline());
        QCOMPARE(changed.count(), 2);
    }

    void releasingTheHolderEndsItsSubscription()
    {
        QPointer<ConnectivityStream> stream;
        {
            ConnectivityProvider provider;
            // The stream is a child of the provider, so it is destroyed together with it and the
            // QPointer becomes null.
            stream = provider.findChild<ConnectivityStream *>();
            QVERIFY(stream);
        }
        QVERIFY(!stream);
        // Later flags reach nobody and break nothing.
        m_source->goOnline();
        m_clock->advance(ConnectivityStream::kDebounceMs);
    }
};

QTEST_GUILESS_MAIN(tst_ConnectivityProvider)
#include "tst_connectivity_provider.moc"
