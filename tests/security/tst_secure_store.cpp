/*
 * Drives the process-wide secret store over a fake key store that can be told to hang, refuse or
 * fail. Creating the store probes the key store by writing, reading and deleting a small entry,
 * and the verdict then stays fixed, so a test must set up its fake, and its clock where it uses
 * one, before first asking for the store. Calls are either awaited to their end or watched while
 * the fake clock moves up to the eight-second limit. Store, backend factory and clock are global,
 * which is why they are reset after each test.
 */
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/task_watch.h"
#include "utils/timeout.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Runs the event loop until the store is there. An exception thrown during creation comes out of
// this call; a failed probe doesn't throw but gives a store that says it is unavailable.
SecureStore *storeNow()
{
    return awaitTask(SecureStore::instance());
}

// Drops the value a read returns, so that a read fits the same TaskWatch<void> as a write or
// delete. Exceptions still pass through co_await.
QCoro::Task<void> ignoreValue(QCoro::Task<std::optional<QString>> task)
{
    co_await task;
}

} // namespace

class tst_SecureStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test and each data row, also when one fails. A FakeClock lives
    // on the stack of the test that has just ended, so its pointer must not stay installed.
    void cleanup()
    {
        Clock::setInstance(nullptr);
        SecureStore::resetForTesting();
        SecureStore::setBackendFactory(nullptr);
    }

    void concurrentCallersShareOneProbedStore()
    {
        auto control = FakeSecureStorageBackend::install();
        // Set before the first request, so the probe is held and the second caller arrives while
        // creation is still under way.
        control->hang = true;
        auto first = watchTask(SecureStore::instance());
        auto second = watchTask(SecureStore::instance());
        QCoreApplication::processEvents();
        QVERIFY(!first->done && !second->done);

        control->hang = false;
        control->release();
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(!first->error && !second->error);
        // Both callers get the same pointer, and the single probe write below shows that the
        // second waited for the first instead of probing for itself.
        QCOMPARE(*first->value, *second->value);
        QVERIFY((*first->value)->available());
        QCOMPARE(control->probeWrites, 1);
        QVERIFY(!control->entries.contains("_ss_probe"));

        // Later callers get the finished store; the key store is not probed again.
        QCOMPARE(storeNow(), *first->value);
        QCOMPARE(control->probeWrites, 1);
    }

    void probeReadingOtherTextMakesStoreUnavailable()
    {
        auto control = FakeSecureStorageBackend::install();
        // The probe writes "ok" and gets "ok " back. One trailing blank must be enough to reject
        // the key store, so the answer is compared exactly.
        control->probeAnswer = QStringLiteral("ok ");
        SecureStore *store = storeNow();
        QVERIFY(!store->available());
        // The mismatching entry is left behind, not deleted.
        QCOMPARE(control->entries.value("_ss_probe"), QStringLiteral("ok"));
        QCOMPARE(control->removes, 0);
    }

    void probeFailureMakesStoreUnavailable_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("key store missing") << true << false;
        QTest::newRow("probe write refused") << false << true;
    }

    void probeFailureMakesStoreUnavailable()
    {
        QFETCH(bool, unavailable);
        QFETCH(bool, writeFails);
        auto control = FakeSecureStorageBackend::install();
        control->unavailable = unavailable;
        control->writeFails = writeFails;
        QVERIFY(!storeNow()->available());
        // Tried again a bounded number of times before it is judged.
        const int probes = control->probeWrites;
        // An upper bound, since a key store that is missing altogether need not be written to as
        // often as one that refuses the write.
        QVERIFY(probes <= SecureStore::kProbeAttempts);

        // Fixed for the process, also once the key store works again.
        control->unavailable = false;
        // With both faults cleared a new probe would succeed. The store staying unavailable and
        // the probe count standing still show that none is made.
        control->writeFails = false;
        QVERIFY(!storeNow()->available());
        QCOMPARE(control->probeWrites, probes);
    }

    // A store that fails one call (busy with another copy starting on the profile) is
    // available once its probe is tried again.
    void probeFailingOnceIsTriedAgain()
    {
        auto control = FakeSecureStorageBackend::install();
        control->failCalls = 1;
        QVERIFY(storeNow()->available());
        // Proves that the planned failure was really used up; otherwise the test would pass
        // without a second try.
        QCOMPARE(control->failCalls, 0);
        QVERIFY(!control->entries.contains("_ss_probe"));
    }

    void probeLongerThanEightSecondsMakesStoreUnavailableForGood()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        auto control = FakeSecureStorageBackend::install();
        control->hang = true;
        auto pending = watchTask(SecureStore::instance());
        // One millisecond short of the limit nothing may be decided; the next step reaches 8000
        // exactly.
        clock.advance(7999);
        QVERIFY(!pending->done);
        clock.advance(1);
        QTRY_VERIFY(pending->done);
        // Running out of time is a verdict, not an error: the caller gets a store, marked
        // unavailable.
        QVERIFY(!pending->error);
        SecureStore *store = *pending->value;
        QVERIFY(!store->available());

        // The late probe answer changes nothing.
        control->hang = false;
        // Lets the held probe finish after the verdict. Neither the store's address nor its state
        // may change, and no second probe may have been written.
        control->release();
        QCoreApplication::processEvents();
        QCOMPARE(storeNow(), store);
        QVERIFY(!store->available());
        QCOMPARE(control->probeWrites, 1);
    }

    void unavailableStoreRefusesReadsAndWritesAndIgnoresDeletes()
    {
        auto control = FakeSecureStorageBackend::install();
        control->unavailable = true;
        SecureStore *store = storeNow();
        QVERIFY(!store->available());
        // The key store is repaired and given an entry after the verdict. A call that got through
        // would now succeed, so the untouched entry and read count prove that the store stops it
        // first.
        control->unavailable = false;
        control->entries.insert("token", "secret");
        const int readsBefore = control->reads;

        try {
            awaitTask(store->read("token"));
            QFAIL("read must fail");
        } catch (const SecureStorageUnavailable &e) {
            // message() is the bare text, while what() and toString() put the type name in front.
            // Both forms are pinned here.
            QCOMPARE(e.message(), QStringLiteral("Secure storage is not available on this "
                                                 "platform; cannot read secret."));
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("SecureStorageUnavailable: Secure storage is not available "
                                    "on this platform; cannot read secret."));
        }
        try {
            awaitTask(store->write("token", "other"));
            QFAIL("write must fail");
        } catch (const SecureStorageUnavailable &e) {
            QCOMPARE(e.toString(),
                     QStringLiteral("SecureStorageUnavailable: Secure storage is not available "
                                    "on this platform; cannot write secret."));
        }
        // Completes quietly where read and write throw, so clean-up code can delete without asking
        // first whether storage is available.
        awaitTask(store->remove("token"));
        QCOMPARE(control->entries.value("token"), QStringLiteral("secret"));
        QCOMPARE(control->reads, readsBefore);
    }

    void writesReadsAndDeletes()
    {
        auto control = FakeSecureStorageBackend::install();
        SecureStore *store = storeNow();
        QVERIFY(store->available());

        QCOMPARE(awaitTask(store->read("never_written")), std::optional<QString>{});
        // A null string is stored as an empty value and must read back as present but empty,
        // distinct from the missing key above, which gives no value.
        awaitTask(store->write("empty", QString()));
        const auto empty = awaitTask(store->read("empty"));
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());

        awaitTask(store->write("token", QStringLiteral("کلید")));
        QCOMPARE(awaitTask(store->read("token")), std::optional<QString>(u"کلید"_qs));
        awaitTask(store->remove("token"));
        QCOMPARE(awaitTask(store->read("token")), std::optional<QString>{});
        // Deleting a missing key is fine.
        awaitTask(store->remove("token"));
    }

    void hangingCallTimesOutAfterEightSeconds_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
        QTest::newRow("delete") << "delete";
    }

    void hangingCallTimesOutAfterEightSeconds()
    {
        QFETCH(QString, operation);
        FakeClock clock;
        Clock::setInstance(&clock);
        auto control = FakeSecureStorageBackend::install();
        SecureStore *store = storeNow();
        QVERIFY(store->available());
        // Switched on after the store has been made, or the probe would hang and the store would
        // be judged unavailable before the call under test.
        control->hang = true;

        std::shared_ptr<TaskWatch<void>> pending;
        if (operation == "read") {
            pending = watchTask(ignoreValue(store->read("k")));
        } else if (operation == "write") {
            pending = watchTask(store->write("k", "v"));
        } else {
            pending = watchTask(store->remove("k"));
        }
        clock.advance(7999);
        // Gives a time-out that fires too early the chance to show before the check that the call
        // is still pending.
        QCoreApplication::processEvents();
        QVERIFY(!pending->done);
        clock.advance(1);
        QTRY_VERIFY(pending->done);
        QVERIFY(pending->error);
        QVERIFY_THROWS_EXCEPTION(TimeoutException, std::rethrow_exception(pending->error));

        // Nothing is retried, and the late answer goes nowhere.
        const int writes = control->writes;
        control->hang = false;
        control->release();
        QCoreApplication::processEvents();
        // The allowance of one leaves room for the held write to be counted when it is released; a
        // larger rise would mean a retry.
        QVERIFY(control->writes <= writes + 1);
    }

    void keyStoreErrorsPassUnchanged()
    {
        auto control = FakeSecureStorageBackend::install();
        SecureStore *store = storeNow();
        // Set after the probe has passed, so the refusal hits the caller's own write. Its text
        // must arrive as the key store gave it, without wrapping or a second message.
        control->writeFails = true;
        try {
            awaitTask(store->write("k", "v"));
            QFAIL("write must fail");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("key store refused the write"));
        }
    }

    void failedCreationReachesTheCallerAndIsRetried()
    {
        int attempts = 0;
        SecureStore::resetForTesting();
        // The first call throws and later ones succeed. The counter is captured by reference and
        // dies with this test, so the factory must be taken out again, which cleanup does.
        SecureStore::setBackendFactory([&attempts]() -> std::unique_ptr<SecureStorageBackend> {
            if (++attempts == 1)
                throw std::runtime_error("cannot make backend");
            return std::make_unique<FakeSecureStorageBackend>();
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, storeNow());
        // One request makes one attempt; the error goes to the caller at once. Unlike a failed
        // probe it isn't remembered, so the next request starts afresh and succeeds.
        QCOMPARE(attempts, 1);

        SecureStore *store = storeNow();
        QVERIFY(store->available());
        QCOMPARE(attempts, 2);
    }
};

QTEST_GUILESS_MAIN(tst_SecureStore)
#include "tst_secure_store.moc"
