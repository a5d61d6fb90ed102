// Transfers with status: the event sequence of success, retries with 1, 2 and 3 second
// waits, the give-up after the fourth try and the 401 that is never retried.
#include "backup/google_drive_sync_status.h"

#include "net/google_drive_client.h"
#include "security/secure_store.h"
#include "support/fake_google.h"
#include "support/fake_secure_storage_backend.h"
#include "support/prefs_clock_fixture.h"
#include "support/task_watch.h"

#include <QtTest>

namespace {

using S = SyncStatus;

// What compareEvents looks at. Progress and error text are left out and checked singly in the
// tests that care about them.
struct Expected
{
    S status;
    QString message;
};

} // namespace

class TestGoogleDriveSyncStatus : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrefsClockFixture> m_env;
    std::unique_ptr<FakeGoogle> m_google;
    // Refers to the fake Google and is lent to the client as a plain pointer, so it has to live as
    // long as the client.
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<GoogleDriveClient> m_client;
    std::unique_ptr<GoogleDriveSyncStatus> m_status;
    // The events of the current test in order of arrival. drive() also reads its last entry to
    // know when a retry wait has begun.
    QList<SyncStatusEvent> m_events;

    // Runs a transfer to its end, moving the fake clock over each retry wait, and records
    // the waits it took.
    template <typename T>
    std::shared_ptr<TaskWatch<T>> drive(QCoro::Task<T> task, QList<int> *waits)
    {
        // The task runs while this loop turns the event loop. The deadline counts real time and
        // ends the loop if the transfer never finishes.
        auto watch = watchTask(std::move(task));
        QDeadlineTimer deadline(20000);
        while (!watch->done && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The clock moves only when a timer is pending on it and the last event says retrying,
            // so a timer pending for another reason is not run off by mistake.
            if (m_env->clock().pendingCount() > 0 && !m_events.isEmpty() &&
                m_events.last().status == S::retrying) {
                // Find the wait by stepping one second at a time.
                int waited = 0;
                // The next event marks the end of the wait. For a wait of 2 seconds the first step
                // brings no event, the second brings "Starting upload..." and 2 is recorded. The
                // limit of 10 steps stops the search if no event comes.
                const int before = m_events.size();
                while (!watch->done && m_events.size() == before && waited < 10) {
                    m_env->clock().advance(1000);
                    ++waited;
                    // The event may need several turns of the event loop after the clock has
                    // moved. Stepping on too soon would count a second too many.
                    for (int i = 0; i < 50 && m_events.size() == before && !watch->done; ++i)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                waits->append(waited);
            }
        }
        settle(watch);
        QCoreApplication::processEvents(); // deliver the last events
        return watch;
    }

    // Joins status and message into one text per event, so a mismatch in order, number or wording
    // shows up readably. QCOMPARE leaves only this helper on failure; the calling test goes on.
    void compareEvents(const QList<Expected> &expected)
    {
        QStringList got, want;
        for (const auto &e : m_events)
            got.append(QString::number(int(e.status)) + ' ' + e.message);
        for (const auto &e : expected)
            want.append(QString::number(int(e.status)) + ' ' + e.message);
        QCOMPARE(got, want);
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<PrefsClockFixture>();
        // Stored before anything else is made, so the client finds an account with the id ws-1
        // when it signs in.
        m_env->prefs().setValue(QStringLiteral("accountant"), QStringLiteral("{\"id\":\"ws-1\"}"));
        FakeSecureStorageBackend::install();
        m_google = std::make_unique<FakeGoogle>();
        m_google->install();
        m_browser = std::make_unique<FakeBrowser>(*m_google);
        m_client =
            std::make_unique<GoogleDriveClient>(nullptr, m_google->config(), m_browser.get());
        // Signing in is finished before the tests order any failures or connect to the events, so
        // neither the ordered failures nor the recorded events include it.
        awaitTask(m_client->signIn());
        m_status = std::make_unique<GoogleDriveSyncStatus>(*m_client);
        m_events.clear();
        connect(m_status.get(), &GoogleDriveSyncStatus::statusChanged, this,
                [this](const SyncStatusEvent &e) { m_events.append(e); });
    }
    // Goes from the user to the used: the status object refers to the client, the client to the
    // browser, the browser to the fake Google.
    void cleanup()
    {
        m_status.reset();
        m_client.reset();
        m_browser.reset();
        m_google.reset();
        // The secure store outlives the test objects. Taking back the factory and resetting the
        // store keep one test's tokens out of the next.
        SecureStore::setBackendFactory(nullptr);
        SecureStore::resetForTesting();
        m_env.reset();
    }

    void uploadSucceedsAfterRetries()
    {
        // Two failures and then success: the third try gets through, after waits of 1 and 2
        // seconds.
        m_google->failDriveRequests(2, 503);
        QList<int> waits;
        auto watch = drive(m_status->uploadBackupWithStatus("bytes", "a.vbk", "d"), &waits);
        const QString id = watch->get();
        QCOMPARE(m_google->file(id)->content, QByteArray("bytes"));
        QCOMPARE(waits, (QList<int>{1, 2}));
        compareEvents({{S::uploading, "Starting upload..."},
                       {S::uploading, "Preparing upload..."},
                       {S::retrying, "Upload failed, retrying in 1 seconds..."},
                       {S::uploading, "Starting upload..."},
                       {S::uploading, "Preparing upload..."},
                       {S::retrying, "Upload failed, retrying in 2 seconds..."},
                       {S::uploading, "Starting upload..."},
                       {S::uploading, "Preparing upload..."},
                       {S::completed, "Upload completed successfully"}});
        QCOMPARE(m_events.at(1).progress, 0.1);
        QCOMPARE(m_events.last().progress, 1.0);
        // A retrying event already carries the error of the try that failed, not only the final
        // failed event.
        QVERIFY(m_events.at(2).error->startsWith(
            QLatin1String("GoogleDriveException: Failed to upload backup: ")));
    }

    void uploadGivesUpAfterFourTries()
    {
        // More failures than there are tries, so none of the four can succeed.
        m_google->failDriveRequests(10, 500);
        QList<int> waits;
        auto watch = drive(m_status->uploadBackupWithStatus("bytes", "a.vbk", "d"), &waits);
        QVERIFY(watch->error);
        QCOMPARE(waits, (QList<int>{1, 2, 3}));
        // A failed try costs one Drive request: the first one plus the three retries make four.
        QCOMPARE(m_google->driveRequests().size(), 4);
        QList<Expected> expected;
        for (int i = 1; i <= 3; ++i) {
            expected.append({S::uploading, "Starting upload..."});
            expected.append({S::uploading, "Preparing upload..."});
            expected.append(
                {S::retrying, QStringLiteral("Upload failed, retrying in %1 seconds...").arg(i)});
        }
        expected.append({S::uploading, "Starting upload..."});
        expected.append({S::uploading, "Preparing upload..."});
        // The number in this text is that of the retries; the first try comes on top of them.
        expected.append({S::failed, "Upload failed after 3 attempts"});
        compareEvents(expected);
        try {
            std::rethrow_exception(watch->error);
        } catch (const GoogleDriveException &e) {
            QCOMPARE(*m_events.last().error, e.toString()); // the last failure is rethrown
        }
    }

    void unauthorizedIsNotRetried()
    {
        // The client is signed in, but its token is refused from now on. The file id need not
        // exist, since the request fails on the authorization.
        m_google->revokeAccessTokens();
        QList<int> waits;
        auto watch = drive(m_status->downloadBackupWithStatus("file-1"), &waits);
        QVERIFY(watch->error);
        QVERIFY(waits.isEmpty());
        compareEvents({{S::downloading, "Starting download..."},
                       {S::downloading, "Downloading backup..."},
                       {S::failed, "Google Drive must be reconnected"}});
        // Here the error is the bare sentence, without the name of the exception in front as in
        // the retry events.
        QCOMPARE(m_events.last().error,
                 std::optional<QString>("Google Drive authorization expired"));
        QCOMPARE(m_events.at(1).progress, 0.5);
    }

    void downloadRetriesThenDelivers()
    {
        const QString id = m_google->addFile("a.vbk", "content", QDateTime::currentDateTimeUtc());
        m_google->failDriveRequests(1, 500);
        QList<int> waits;
        auto watch = drive(m_status->downloadBackupWithStatus(id), &waits);
        QCOMPARE(watch->get(), QByteArray("content"));
        // Events 0 and 1 belong to the first try, starting and downloading, so the retry is the
        // third.
        QCOMPARE(m_events.at(2).message,
                 QStringLiteral("Download failed, retrying in 1 seconds..."));
        QCOMPARE(m_events.last().message, QStringLiteral("Download completed successfully"));
    }

    void disposeStopsEventsAndForgetsTheSession()
    {
        m_status->dispose();
        // Disposing reaches through to the client that the status object was given, which is no
        // longer ready afterwards.
        QVERIFY(!m_client->isReady());
        // Watched directly and not through drive(), which finds retry waits by the events; after
        // dispose() none arrive.
        auto watch = watchTask(m_status->uploadBackupWithStatus("x", "a.vbk", "d", 3));
        settle(watch);
        QCoreApplication::processEvents();
        QVERIFY(watch->error);
        QVERIFY(m_events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGoogleDriveSyncStatus)
#include "tst_google_drive_sync_status.moc"
