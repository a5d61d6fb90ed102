/*
 * Tests the stream that tells its listeners whether the device is online. A fake connectivity
 * source reports changes and counts how often it is checked, and a fake clock drives the 500 ms
 * debounce, so no test waits in real time. A change in the source leads to a new check, each
 * listener's stream holds the flag back until things are quiet, and only a flag that differs from
 * the last one is emitted. The repository's state is static and shared by all tests, so it is
 * reset around each one.
 */
#include "repositories/local_first_repository.h"

#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"

#include <QSignalSpy>
#include <QTest>

class tst_LocalFirstRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    // Kept alive until cleanup() has taken it out of the repository, which is only given a plain
    // pointer.
    std::unique_ptr<FakeConnectivitySource> m_source;

    // Flags one listener received, in order.
    static QList<bool> flags(const QSignalSpy &spy)
    {
        QList<bool> out;
        for (const auto &args : spy)
            out << args.at(0).toBool();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // The clock and the source are set before a test opens a stream, since opening the first
        // stream already runs a check and starts the debounce.
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_source = std::make_unique<FakeConnectivitySource>();
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(m_source.get());
    }

    void cleanup()
    {
        // Runs while the fake source and clock still exist; they are destroyed only when the next
        // init() replaces them.
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(nullptr);
        Clock::setInstance(nullptr);
    }

    void firstListenerGetsTheCheckedFlagAfterTheDebounce_data()
    {
        QTest::addColumn<QList<ConnectivityResult>>("results");
        QTest::addColumn<bool>("online");
        QTest::newRow("wifi") << QList<ConnectivityResult>{ConnectivityResult::Wifi} << true;
        QTest::newRow("ethernet and vpn")
            << QList<ConnectivityResult>{ConnectivityResult::Ethernet, ConnectivityResult::Vpn}
            << true;
        QTest::newRow("none") << QList<ConnectivityResult>{ConnectivityResult::None} << false;
        // A single None makes the result offline, even next to another kind of connection.
        QTest::newRow("none among others")
            << QList<ConnectivityResult>{ConnectivityResult::Other, ConnectivityResult::None}
            << false;
    }

    void firstListenerGetsTheCheckedFlagAfterTheDebounce()
    {
        QFETCH(QList<ConnectivityResult>, results);
        QFETCH(bool, online);
        m_source->change(results);
        QCOMPARE(m_source->checks, 0); // nothing runs before the first listener

        // The caller owns the stream it gets, hence the unique_ptr.
        std::unique_ptr<ConnectivityStream> stream(LocalFirstRepository::connectivityStream());
        QSignalSpy spy(stream.get(), &ConnectivityStream::onlineChanged);
        QCOMPARE(m_source->checks, 1);
        // At 499 ms nothing may have arrived; the 500th millisecond delivers the flag.
        m_clock->advance(499);
        QCOMPARE(spy.count(), 0);
        m_clock->advance(1);
        QCOMPARE(flags(spy), QList<bool>{online});
        QCOMPARE(stream->latest(), std::optional<bool>(online));
    }

    void quickFlipsReachAListenerAsTheLastFlag()
    {
        std::unique_ptr<ConnectivityStream> stream(LocalFirstRepository::connectivityStream());
        QSignalSpy spy(stream.get(), &ConnectivityStream::onlineChanged);
        m_clock->advance(500);
        QCOMPARE(flags(spy), QList<bool>{true});

        // Each flip starts the 500 ms again. The last comes 400 ms after the first, so the flag is
        // due 900 ms after the first flip and not at 500.
        m_source->goOffline();
        m_clock->advance(200);
        m_source->goOnline();
        m_clock->advance(200);
        m_source->goOffline();
        m_clock->advance(499);
        QCOMPARE(flags(spy), QList<bool>{true});
        m_clock->advance(1);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(flags(spy), (QList<bool>{true, false}));

        // Online, offline and online again within 500 ms: one flag, online.
        m_source->goOnline();
        m_clock->advance(100);
        m_source->goOffline();
        m_clock->advance(100);
        m_source->goOnline();
        m_clock->advance(500);
        QCOMPARE(flags(spy), (QList<bool>{true, false, true}));
        // One check for the first listener and one for each of the six flips: the debounce holds
        // back flags, not checks.
        QCOMPARE(m_source->checks, 7);
    }

    void repeatedFlagsAreDropped()
    {
        std::unique_ptr<ConnectivityStream> stream(LocalFirstRepository::connectivityStream());
        QSignalSpy spy(stream.get(), &ConnectivityStream::onlineChanged);
        m_clock->advance(500);
        // Both changes name other connections but still mean online, so the flag stays true and
        // nothing new is emitted.
        m_source->change({ConnectivityResult::Ethernet});
        m_clock->advance(500);
        m_source->change({ConnectivityResult::Mobile, ConnectivityResult::Vpn});
        m_clock->advance(500);
        QCOMPARE(flags(spy), QList<bool>{true});
    }

    void laterListenersGetTheLatestFlagReplayed()
    {
        std::unique_ptr<ConnectivityStream> first(LocalFirstRepository::connectivityStream());
        m_clock->advance(500);
        m_source->goOffline();
        m_clock->advance(500);

        std::unique_ptr<ConnectivityStream> second(LocalFirstRepository::connectivityStream());
        QSignalSpy spy(second.get(), &ConnectivityStream::onlineChanged);
        // The two checks are the one for the first listener and the one for going offline. The
        // second stream gets the stored flag, again after its own 500 ms, which is why a spy
        // attached after opening still sees it.
        QCOMPARE(m_source->checks, 2); // no new check for a later listener
        m_clock->advance(500);
        QCOMPARE(flags(spy), QList<bool>{false});

        // Each listener has its own debounce: a listener that is gone is simply not told.
        first.reset();
        m_source->goOnline();
        m_clock->advance(500);
        QCOMPARE(flags(spy), (QList<bool>{false, true}));
    }

    void disposeEndsTheStreamForGood()
    {
        std::unique_ptr<ConnectivityStream> stream(LocalFirstRepository::connectivityStream());
        QSignalSpy flagsSpy(stream.get(), &ConnectivityStream::onlineChanged);
        QSignalSpy closedSpy(stream.get(), &ConnectivityStream::closed);
        m_clock->advance(500);
        // The offline flag is still waiting for its debounce when the stream is disposed. It must
        // be dropped: the spy keeps only the earlier true, even after 1000 ms.
        m_source->goOffline();
        LocalFirstRepository::disposeConnectivityStream();
        m_clock->advance(1000);
        QCOMPARE(closedSpy.count(), 1);
        QCOMPARE(flags(flagsSpy), QList<bool>{true});
        QVERIFY(stream->isClosed());

        // The platform is no longer asked, and a new reader gets a closed stream.
        const int checks = m_source->checks;
        m_source->goOnline();
        std::unique_ptr<ConnectivityStream> late(LocalFirstRepository::connectivityStream());
        QSignalSpy lateSpy(late.get(), &ConnectivityStream::onlineChanged);
        m_clock->advance(1000);
        QVERIFY(late->isClosed());
        QCOMPARE(lateSpy.count(), 0);
        QCOMPARE(m_source->checks, checks);
    }
};

// A core application without a GUI is enough, as no widgets are used.
QTEST_GUILESS_MAIN(tst_LocalFirstRepository)
#include "tst_local_first_repository.moc"
