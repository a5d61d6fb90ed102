// The daily automatic backup: what a stored schedule must hold to count, when the next run is
// booked, which runs are dropped, what a run stores when it succeeds or fails, and the
// in-process scheduler that delivers the task while the application runs.
#include "backup/automatic_backup_scheduler_io.h"
#include "backup/cloud_backup_service.h"
#include "platform/background_task_scheduler.h"
#include "security/secure_store.h"
#include "support/fake_google.h"
#include "support/signed_in_store.h"

#include <QtTest>

namespace {

// Runs the automatic backup scheduler against a fixed clock, a signed-in store and a fake Google,
// so that delays, ids and stored fields can be compared exactly. A typical test books and stores a
// schedule through storeSchedule(), hands the matching input to runScheduledBackup(), and reads
// the outcome back with load(). The struct here notes bookings and cancellations without running
// them; the last two tests use the real in-process scheduler and move the clock instead. The
// scheduler instance is global, so init() must set it before a test books anything and cleanup()
// takes it away again.
struct RecordingScheduler : BackgroundTaskScheduler
{
    struct Booking
    {
        QString uniqueName;
        QString taskName;
        QVariantMap input;
        qint64 delayMs;
    };
    QList<Booking> booked;
    QStringList cancelled;

    // The arguments come by value, so the coroutine frame owns its copies and nothing depends on
    // how long the caller's strings and map live.
    QCoro::Task<void> registerOneOffTask(QString uniqueName, QString taskName, QVariantMap input,
                                         qint64 delayMs) override
    {
        booked << Booking{uniqueName, taskName, input, delayMs};
        co_return;
    }
    QCoro::Task<void> cancelByUniqueName(QString uniqueName) override
    {
        cancelled << uniqueName;
        co_return;
    }
    // The handler is dropped, so a booking recorded here never fires by itself; tests call
    // runScheduledBackup() when they want a run.
    void executeTask(Handler) override {}
};

const QString kPassword = QStringLiteral("automatic recovery pw");
using S = AutomaticBackupScheduler;

// dayOffset counts from 21 March 2026: local(2, 30, 0, 1) is 02:30 on 22 March. The result is in
// local time, as schedules are, which is why tests convert it with toUTC() before setting the
// clock.
QDateTime local(int hour, int minute, int second = 0, int dayOffset = 0)
{
    return QDateTime(QDate(2026, 3, 21).addDays(dayOffset), QTime(hour, minute, second));
}

} // namespace

class TestAutomaticBackupScheduler : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    std::unique_ptr<FakeGoogle> m_google;
    // Built from *m_google and handed as a raw pointer to the Drive client of every service, so it
    // must go before the fake Google and after the services.
    std::unique_ptr<FakeBrowser> m_browser;
    RecordingScheduler m_scheduler;

    // Each call makes a new service over the same database and fakes. The sync collaborators
    // answer at once: a requested sync does nothing and none is reported as running.
    std::unique_ptr<CloudBackupService> newService()
    {
        CloudBackupService::Collaborators c;
        c.requestSync = []() -> QCoro::Task<void> { co_return; };
        c.syncRunning = [] { return false; };
        c.delay = [](int ms) { return Clock::instance().sleep(ms); };
        SecureStore *store = SignedInStore::wait(SecureStore::instance());
        return std::make_unique<CloudBackupService>(
            m_store->database().open(), store,
            std::make_unique<GoogleDriveClient>(nullptr, m_google->config(), m_browser.get()), c);
    }
    // The factory lambda builds a service only when the scheduler asks for one. Tests can create
    // several schedulers freely, because the schedule is kept in the preferences and a later
    // instance finds what storeSchedule() wrote.
    AutomaticBackupScheduler scheduler()
    {
        return AutomaticBackupScheduler([this]() -> QCoro::Task<std::unique_ptr<CloudBackupService>> {
            co_return newService();
        });
    }
    // A stored schedule of ws-1 at 02:30 whose current task is the returned id.
    QString storeSchedule(bool withPassword = true)
    {
        auto s = scheduler();
        // scheduleNext() only books the task and returns the schedule; without the writeSchedule()
        // that follows, load() would find nothing and the booked task would not be current.
        const AutomaticBackupSchedule made = SignedInStore::wait(s.scheduleNext(2, 30, "ws-1"));
        S::writeSchedule(made);
        // Leaving the password out gives a valid schedule whose run must fail for want of it.
        if (withPassword) {
            SecureStore *store = SignedInStore::wait(SecureStore::instance());
            SignedInStore::wait(store->write(S::passwordKey("ws-1"), kPassword));
        }
        // Forgets the booking just made, so that a test counts only what its own run books.
        m_scheduler.booked.clear();
        return made.taskId;
    }
    // Holds the same two values that scheduleNext() books. A run is accepted only if both match
    // the stored schedule, so changing either one makes a stale task.
    QVariantMap inputFor(const QString &taskId, const QString &ws = QStringLiteral("ws-1"))
    {
        return {{"taskId", taskId}, {"workspaceId", ws}};
    }
    PreferenceStore &prefs() { return PreferenceStore::instance(); }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        // At 06:00 the 02:30 of that day is already past, so storeSchedule() books for 22 March,
        // 20.5 hours ahead.
        m_store->clock().setNow(local(6, 0).toUTC());
        m_google = std::make_unique<FakeGoogle>();
        m_google->install();
        m_browser = std::make_unique<FakeBrowser>(*m_google);
        m_store->addClient("Ahmad", "0700000001");
        // A fresh recorder drops the bookings of the test before. It is assigned into the member,
        // whose address stays valid for the global instance set next.
        m_scheduler = RecordingScheduler();
        BackgroundTaskScheduler::setInstance(&m_scheduler);
    }
    void cleanup()
    {
        // The global pointer is cleared first, then the fakes go in the reverse of the order in
        // which init() built them.
        BackgroundTaskScheduler::setInstance(nullptr);
        m_browser.reset();
        m_google.reset();
        m_store.reset();
    }

    void invalidStoredScheduleIsAbsentAndDisableOnlyClearsKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // 24 and 60 are the first values past the valid ranges 0 to 23 and 0 to 59.
        QTest::newRow("hour 24") << S::kHour << QVariant(24);
        QTest::newRow("minute 60") << S::kMinute << QVariant(60);
        // An invalid QVariant tells the test to remove the key instead of writing a value.
        QTest::newRow("no task id") << S::kTaskId << QVariant();
        QTest::newRow("not enabled") << S::kEnabled << QVariant(false);
    }
    // Each row spoils one key of an otherwise good schedule. load() must then give nothing at all,
    // and disable(), left without a schedule to go by, can cancel no task but still has to clear
    // the keys.
    void invalidStoredScheduleIsAbsentAndDisableOnlyClearsKeys()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        storeSchedule();
        auto s = scheduler();
        // Proves the schedule is good beforehand, so the nullopt below can only come from the one
        // changed key.
        QVERIFY(SignedInStore::wait(s.load()));
        if (value.isValid())
            prefs().setValue(key, value);
        else
            prefs().remove(key);
        QCOMPARE(SignedInStore::wait(s.load()), std::nullopt);
        SignedInStore::wait(s.disable());
        QVERIFY(m_scheduler.cancelled.isEmpty());
        // Looks for the prefix instead of listing the keys, so a key that disable() leaves behind
        // is caught even if this test does not name it.
        for (const QString &k : prefs().keys())
            QVERIFY2(!k.startsWith("automatic_backup_v1_"), qPrintable(k));
        // The password stays: nothing said which workspace it belonged to.
        SecureStore *store = SignedInStore::wait(SecureStore::instance());
        QCOMPARE(SignedInStore::wait(store->read(S::passwordKey("ws-1"))),
                 std::optional<QString>(kPassword));
    }

    // The counterpart with a readable schedule. disable() is given no workspace; the stored
    // schedule supplies the one whose password is to be removed.
    void disableCancelsAndForgetsThePassword()
    {
        storeSchedule();
        auto s = scheduler();
        SignedInStore::wait(s.disable());
        // Cancelling goes by the fixed unique name, not by the task id, which differs from run to
        // run.
        QCOMPARE(m_scheduler.cancelled, QStringList{S::kUniqueName});
        QCOMPARE(SignedInStore::wait(s.load()), std::nullopt);
        SecureStore *store = SignedInStore::wait(SecureStore::instance());
        QCOMPARE(SignedInStore::wait(store->read(S::passwordKey("ws-1"))), std::nullopt);
    }

    void nextRunTimes_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDateTime>("next");
        QTest::newRow("later today") << local(6, 0) << 7 << 30 << local(7, 30);
        // 23:59:00 passed 30 seconds ago, so the run moves to the next day and the delay is 30
        // seconds short of a day.
        QTest::newRow("23:59 at 23:59:30") << local(23, 59, 30) << 23 << 59
                                           << local(23, 59, 0, 1);
        // Hour 0 belongs to the coming date: the run is one minute away, a delay of 60000 ms.
        QTest::newRow("midnight at 23:59") << local(23, 59) << 0 << 0 << local(0, 0, 0, 1);
        // A time equal to now counts as past; otherwise a run finishing at its own due time would
        // book itself again with no delay.
        QTest::newRow("exactly now") << local(6, 0) << 6 << 0 << local(6, 0, 0, 1);
    }
    void nextRunTimes()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QDateTime, next);
        m_store->clock().setNow(now.toUTC());
        auto s = scheduler();
        const AutomaticBackupSchedule made = SignedInStore::wait(s.scheduleNext(hour, minute, "ws-1"));
        QCOMPARE(made.nextRunAt, std::optional<QDateTime>(next));
        // The id ends in the run's time in milliseconds, so every booking for another day has
        // another id. That is what lets a leftover task be told from the current one.
        const QString taskId =
            QStringLiteral("vandrimel_auto_backup_ws-1_%1").arg(next.toMSecsSinceEpoch());
        QCOMPARE(made.taskId, taskId);
        QCOMPARE(m_scheduler.booked.size(), 1);
        QCOMPARE(m_scheduler.booked.first().taskName, S::kTaskName);
        // The delay is measured from the clock's now, not from the real time.
        QCOMPARE(m_scheduler.booked.first().delayMs, now.msecsTo(next));
        QCOMPARE(m_scheduler.booked.first().input, inputFor(taskId));
        // Nothing is stored by booking alone.
        QVERIFY(!prefs().contains(S::kTaskId));
    }

    // Three tasks that are not the current one: a longer id, the right id with another workspace,
    // and no input. Each returns true, as there is nothing to retry, and books nothing, since a
    // stale task that booked would start a second daily chain.
    void staleTaskChangesNothing()
    {
        const QString current = storeSchedule();
        auto s = scheduler();
        const auto before = SignedInStore::wait(s.load());
        QVERIFY(SignedInStore::wait(s.runScheduledBackup(inputFor(current + "0"))));
        QVERIFY(SignedInStore::wait(s.runScheduledBackup(inputFor(current, "ws-2"))));
        QVERIFY(SignedInStore::wait(s.runScheduledBackup(std::nullopt)));
        QCOMPARE(SignedInStore::wait(s.load()), before);
        QVERIFY(m_scheduler.booked.isEmpty());
    }

    void failedRunsStoreTheErrorAndBookTomorrow_data()
    {
        QTest::addColumn<bool>("otherAccountant");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("error");
        QTest::newRow("other accountant")
            << true << true << "The scheduled backup belongs to a different accountant.";
        QTest::newRow("no password")
            << false << false << "The automatic-backup recovery password is unavailable.";
        QTest::newRow("drive not connected") << false << true << "Google Drive is no longer connected.";
    }
    // A failed run must not end the daily chain: it records why it failed and books the following
    // day like a good one.
    void failedRunsStoreTheErrorAndBookTomorrow()
    {
        QFETCH(bool, otherAccountant);
        QFETCH(bool, withPassword);
        QFETCH(QString, error);
        const QString current = storeSchedule(withPassword);
        if (otherAccountant)
            m_store->signIn("ws-2", "0700000099");
        // Moves to the moment the task is due, 02:30 on 22 March, so the attempt carries that time
        // and the next run falls on 23 March.
        m_store->clock().setNow(local(2, 30, 0, 1).toUTC());
        auto s = scheduler();
        // The run returns true although no backup was made; the failure is seen only in lastError.
        QVERIFY(SignedInStore::wait(s.runScheduledBackup(inputFor(current))));
        const auto after = SignedInStore::wait(s.load());
        QVERIFY(after);
        QCOMPARE(after->lastError, std::optional<QString>(error));
        QCOMPARE(after->lastAttemptAt, std::optional<QDateTime>(local(2, 30, 0, 1)));
        QCOMPARE(after->lastSuccessAt, std::nullopt);
        QCOMPARE(after->nextRunAt, std::optional<QDateTime>(local(2, 30, 0, 2)));
        QVERIFY(after->taskId != current);
        QCOMPARE(m_scheduler.booked.size(), 1);
        // The booked input must carry the newly stored id, or the next delivery would be dropped
        // as stale.
        QCOMPARE(m_scheduler.booked.first().input, inputFor(after->taskId));
    }

    void successfulRunUploadsAndClearsTheError()
    {
        // Drive connected once by the accountant.
        {
            // This service is disposed before the run, which makes its own through newService(),
            // so the Drive connection has to be found again from what was stored.
            auto service = newService();
            SignedInStore::wait(service->initialize());
            QVERIFY(SignedInStore::wait(service->signIn()));
            service->dispose();
        }
        const QString current = storeSchedule();
        // An error planted beforehand, so that its absence afterwards shows the run cleared it.
        prefs().setValue(S::kLastError, "old failure");
        m_store->clock().setNow(local(2, 30, 0, 1).toUTC());
        auto s = scheduler();
        QVERIFY(SignedInStore::wait(s.runScheduledBackup(inputFor(current))));
        const auto after = SignedInStore::wait(s.load());
        QVERIFY(after);
        QCOMPARE(after->lastError, std::nullopt);
        QCOMPARE(after->lastSuccessAt, std::optional<QDateTime>(local(2, 30, 0, 1)));
        QCOMPARE(m_google->files.size(), 1);
        QCOMPARE(m_google->files.first().description, QStringLiteral("Automatic daily backup"));
        QCOMPARE(m_scheduler.booked.size(), 1);
    }

    // The limit is 180 characters: 180 pass unchanged, while 181 become the first 180 and an
    // ellipsis, 181 characters in all.
    void longErrorsAreCut()
    {
        QCOMPARE(S::safeError(QString(180, 'x')), QString(180, 'x'));
        QCOMPARE(S::safeError(QString(181, 'x')), QString(180, 'x') + QChar(0x2026));
    }

    void inProcessSchedulerRunsTheLatestBookingOnce()
    {
        InProcessTaskScheduler inProcess;
        QList<QPair<QString, QVariantMap>> ran;
        inProcess.executeTask([&](QString name, QVariantMap input) -> QCoro::Task<bool> {
            ran << qMakePair(name, input);
            co_return true;
        });
        SignedInStore::wait(inProcess.registerOneOffTask("u", "t", {{"n", 1}}, 60000));
        // The same unique name replaces the 60-second booking, so only the input with n = 2 may
        // arrive.
        SignedInStore::wait(inProcess.registerOneOffTask("u", "t", {{"n", 2}}, 120000));
        SignedInStore::wait(inProcess.registerOneOffTask("gone", "t", {{"n", 3}}, 1000));
        SignedInStore::wait(inProcess.cancelByUniqueName("gone"));
        // One millisecond short of the second booking, yet past the 60 seconds of the replaced one
        // and the one second of the cancelled one; an empty list shows that both are gone.
        m_store->clock().advance(119999);
        QVERIFY(ran.isEmpty());
        m_store->clock().advance(1);
        QCOMPARE(ran.size(), 1);
        QCOMPARE(ran.first().second.value("n").toInt(), 2);
        QVERIFY(!inProcess.isBooked("u"));
        // A whole further day brings no second run: a booking is used up once delivered.
        m_store->clock().advance(86400000);
        QCOMPARE(ran.size(), 1);
    }

    void dispatcherRunsTheBackupTaskAndBooksTheNext()
    {
        InProcessTaskScheduler inProcess;
        // Must come before storeSchedule(), so that the task is booked in the scheduler that will
        // deliver it.
        BackgroundTaskScheduler::setInstance(&inProcess);
        // Without a password the run ends early with a stored error, so the whole path is covered
        // without Drive.
        const QString current = storeSchedule(false);
        AutomaticBackupScheduler::automaticBackupCallbackDispatcher();
        QVERIFY(inProcess.isBooked(S::kUniqueName));
        // Booked at 06:00 for 02:30 the next day.
        m_store->clock().advance(qint64(20.5 * 3600 * 1000) - 1);
        // 20.5 hours are 73800000 ms; one millisecond before that no attempt may have been
        // recorded.
        QVERIFY(SignedInStore::wait(scheduler().load())->lastAttemptAt == std::nullopt);
        m_store->clock().advance(1);
        // The run is asynchronous and may finish after advance() returns, so the stored error is
        // polled for.
        QTRY_VERIFY(SignedInStore::wait(scheduler().load())->lastError.has_value());
        const auto after = SignedInStore::wait(scheduler().load());
        QVERIFY(after->taskId != current);
        QVERIFY(inProcess.isBooked(S::kUniqueName));
        // inProcess lives on this method's stack, so the global pointer must be moved off it
        // before the method returns.
        BackgroundTaskScheduler::setInstance(&m_scheduler);
    }
};

QTEST_GUILESS_MAIN(TestAutomaticBackupScheduler)
#include "tst_automatic_backup_scheduler.moc"
