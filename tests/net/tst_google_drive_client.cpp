// The Drive client against the fake Google: sign-in and stored credentials per workspace,
// the file operations in the application-data folder (every listing page), the 401 path to
// re-authorization, and the failure texts the backup screen classifies.
#include "backup/cloud_backup_records.h"
#include "net/google_drive_client.h"

#include "security/secure_store.h"
#include "support/fake_google.h"
#include "support/fake_secure_storage_backend.h"
#include "support/prefs_clock_fixture.h"
#include "support/task_watch.h"

#include <QtTest>

namespace {

// init writes this id into the accountant preference and expectedKey encodes it, so both must use
// the one constant; otherwise the storage checks would look under a key the client never touches.
const QString kWsId = QStringLiteral("ws-42");

// Builds the storage key without asking the client, so a change in the client's own derivation
// shows up as a mismatch. The id's UTF-8 bytes go through URL-safe base64 with the padding
// dropped: "ws-42" is five bytes, which encode to "d3MtNDI=", and the key ends in "d3MtNDI".
QString expectedKey()
{
    return QStringLiteral("google_drive_windows_oauth_v1_") +
           QString::fromLatin1(kWsId.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                       QByteArray::OmitTrailingEquals));
}

// The GoogleDriveException a task ended with.
GoogleDriveException driveFailure(const std::exception_ptr &error)
{
    // An exception_ptr can only be inspected by rethrowing it. An exception of another type
    // matches no handler here and travels on to the caller, so a wrong exception type cannot pass
    // for a Drive failure.
    try {
        std::rethrow_exception(error);
    } catch (const GoogleDriveException &e) {
        return e;
    }
}

// Turns an expected failure into a value whose message and status a test can compare. It takes
// over the task, drives it to its end, and throws if the task succeeded.
template <typename T> GoogleDriveException failureOf(QCoro::Task<T> task)
{
    auto watch = watchTask(std::move(task));
    settle(watch, 10000);
    // A throw is used because the QVERIFY and QFAIL macros leave with a bare return, which does
    // not compile in a function that returns a value.
    if (!watch->error)
        throw std::runtime_error("the operation did not fail");
    return driveFailure(watch->error);
}

} // namespace

class TestGoogleDriveClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrefsClockFixture> m_env;
    // Must exist before m_browser, which is built from a reference to it, and before newClient,
    // which reads its configuration.
    std::unique_ptr<FakeGoogle> m_google;
    std::unique_ptr<FakeBrowser> m_browser;
    // Control handle of the fake secure store. Tests use it to look at the stored entries and to
    // plant some without going through a client.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;

    // Makes an independent client over the shared fakes, which is how the tests imitate a second
    // start of the program. The client receives the browser as a raw pointer, so it must be gone
    // before cleanup destroys the browser; the tests keep their clients as locals for that.
    std::unique_ptr<GoogleDriveClient> newClient(std::optional<GoogleDriveConfig> config = {})
    {
        return std::make_unique<GoogleDriveClient>(nullptr, config.value_or(m_google->config()),
                                                   m_browser.get());
    }

    // Leaves the client ready and its credentials in the secure store. Later clients in the same
    // test can therefore restore the session without a browser.
    void signIn(GoogleDriveClient &client)
    {
        auto watch = watchTask(client.signIn());
        settle(watch, 10000);
        watch->get();
        QVERIFY(client.isReady());
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so stored keys,
    // uploaded files and browser counts start fresh every time.
    void init()
    {
        m_env = std::make_unique<PrefsClockFixture>();
        // The client finds its workspace through this preference. With kWsId filled in, the value
        // reads {"id":"ws-42","full_name":"A"}.
        m_env->prefs().setValue(QStringLiteral("accountant"),
                                QStringLiteral("{\"id\":\"%1\",\"full_name\":\"A\"}").arg(kWsId));
        m_keys = FakeSecureStorageBackend::install();
        m_google = std::make_unique<FakeGoogle>();
        m_google->install();
        m_browser = std::make_unique<FakeBrowser>(*m_google);
    }
    void cleanup()
    {
        // Teardown runs against the order of init: the browser goes before the fake Google it
        // refers to.
        m_browser.reset();
        m_google.reset();
        // The backend factory and the store's state are reached through static calls and would
        // outlive the test object, so they are reset by hand to keep one test's keys out of the
        // next.
        SecureStore::setBackendFactory(nullptr);
        SecureStore::resetForTesting();
        m_env.reset();
    }

    void signInThenEveryFileOperation()
    {
        auto client = newClient();
        awaitTask(client->initialize()); // nothing stored: stays not connected, no error
        QVERIFY(!client->isReady());
        // A client that was never signed in reports this exact text, which differs from the 401
        // text of a session that has expired.
        QCOMPARE(failureOf(client->listBackups()).message(),
                 QStringLiteral("Google Drive not initialized"));

        signIn(*client);
        QCOMPARE(client->appFolderId(), std::optional<QString>(QStringLiteral("appDataFolder")));
        QCOMPARE(client->credentialStorageKey(), std::optional<QString>(expectedKey()));
        QVERIFY(m_keys->entries.contains(expectedKey()));

        // A sign-in while ready opens no browser.
        awaitTask(client->signIn());
        // The count is still the one from signIn above, so the second call returned without asking
        // the user.
        QCOMPARE(m_browser->opened.size(), 1);

        const QString first =
            awaitTask(client->uploadBackup("one", "vandrimel_backup_1.vbk", "Manual backup"));
        // The body is 70000 bytes of a non-printing value and is compared whole below, so
        // truncation or a text conversion on the way would be noticed.
        const QString second = awaitTask(client->uploadBackup(
            QByteArray(70000, '\x01'), "vandrimel_backup_2.vbk", "Automatic backup"));
        const auto stored = m_google->file(second);
        QVERIFY(stored);
        QCOMPARE(stored->parents, QStringList{QStringLiteral("appDataFolder")});
        QCOMPARE(stored->description, QStringLiteral("Automatic backup"));
        QCOMPARE(stored->content, QByteArray(70000, '\x01'));

        // Older backups beyond the first page are listed too.
        m_google->addFile("old.vbk", "old", QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        // One file per page and three files make three listing requests, which is the number
        // checked below.
        m_google->listPageSize = 1;
        const auto listed = awaitTask(client->listBackups());
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.at(0).id, std::optional<QString>(second)); // newest first
        QCOMPARE(listed.at(1).id, std::optional<QString>(first));
        QCOMPARE(listed.at(2).name, std::optional<QString>(QStringLiteral("old.vbk")));
        // The size is carried as text, as Drive's JSON gives it: the body "one" is three bytes,
        // hence "3".
        QCOMPARE(listed.at(1).size, std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(listed.at(2).createdTime->toUTC(),
                 QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        const auto listings = m_google->server().requestsTo("/drive/v3/files");
        QCOMPARE(listings.size(), 3);
        const QUrlQuery q = listings.at(0).query;
        // Compared fully decoded, so the check depends on the filter expression and not on how its
        // quotes and spaces were escaped.
        QCOMPARE(q.queryItemValue("q", QUrl::FullyDecoded),
                 QStringLiteral("'appDataFolder' in parents and trashed=false"));
        QCOMPARE(q.queryItemValue("spaces"), QStringLiteral("appDataFolder"));
        QCOMPARE(q.queryItemValue("orderBy", QUrl::FullyDecoded),
                 QStringLiteral("createdTime desc"));
        QCOMPARE(q.queryItemValue("alt"), QStringLiteral("json"));
        // The last of the three requests must carry the token handed out with the page before it;
        // a client that dropped the token would ask for the first page again.
        QCOMPARE(listings.at(2).query.queryItemValue("pageToken"), QStringLiteral("2"));

        QCOMPARE(awaitTask(client->downloadBackup(first)), QByteArray("one"));
        awaitTask(client->deleteBackup(first));
        QVERIFY(!m_google->file(first));
        // With room for 100 files the listing fits one page again, and three files less the
        // deleted one leaves two.
        m_google->listPageSize = 100;
        QCOMPARE(awaitTask(client->listBackups()).size(), 2);
    }

    void storedSessionIsRestoredAtStart()
    {
        {
            // This client is destroyed at the end of the inner block, so the secure store is the
            // only way the session can reach the next one.
            auto first = newClient();
            signIn(*first);
        }
        auto client = newClient();
        awaitTask(client->initialize());
        QVERIFY(client->isReady());
        QCOMPARE(m_browser->opened.size(), 1); // only the first sign-in
        QVERIFY(awaitTask(client->listBackups()).isEmpty());
    }

    void unusableStoredCredentialsAreDeletedQuietly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not an object") << "[]";
        QTest::newRow("no refresh token")
            << "{\"accessToken\":{\"type\":\"Bearer\",\"data\":\"a\",\"expiry\":"
               "\"2026-03-21T07:00:00Z\"},\"idToken\":null,\"scopes\":[]}";
        // Here the refresh token is present and the expiry only lacks its closing Z. Without a
        // zone the instant is ambiguous, so the whole entry is discarded.
        QTest::newRow("expiry in local time")
            << "{\"accessToken\":{\"type\":\"Bearer\",\"data\":\"a\",\"expiry\":"
               "\"2026-03-21T07:00:00\"},\"refreshToken\":\"r\",\"idToken\":null,\"scopes\":[]}";
    }
    void unusableStoredCredentialsAreDeletedQuietly()
    {
        QFETCH(QString, text);
        // Planted under the key the client derives for this workspace, so initialize finds it as
        // if an earlier run had saved it.
        m_keys->entries.insert(expectedKey(), text);
        auto client = newClient();
        awaitTask(client->initialize());
        QVERIFY(!client->isReady());
        QVERIFY(!m_keys->entries.contains(expectedKey()));
    }

    void unauthorizedAnswerRequiresReconnecting()
    {
        auto client = newClient();
        signIn(*client);
        const QString id = awaitTask(client->uploadBackup("x", "a.vbk", "d"));
        // The clock has not moved, so the client still takes its token for valid and learns of the
        // refusal only from the 401 answer.
        m_google->revokeAccessTokens();

        const auto expired = failureOf(client->listBackups());
        QCOMPARE(expired.toString(),
                 QStringLiteral("GoogleDriveException: Google Drive authorization expired. Please "
                                "reconnect Google Drive. (Status: 401)"));
        QVERIFY(client->needsReauthorization());
        QVERIFY(m_keys->entries.contains(expectedKey())); // kept for the next start

        // Nothing more reaches Drive until a sign-in succeeds.
        const int sent = m_google->driveRequests().size();
        // These three failures carry status 401 although the request count below stays the same:
        // the client answers from its own state without contacting Drive.
        QCOMPARE(failureOf(client->uploadBackup("y", "b.vbk", "d")).statusCode(), 401);
        QCOMPARE(failureOf(client->downloadBackup(id)).statusCode(), 401);
        QCOMPARE(failureOf(client->deleteBackup(id)).statusCode(), 401);
        QCOMPARE(m_google->driveRequests().size(), sent);

        // The client is not ready after the 401, so signIn goes through the browser this time, in
        // contrast to the call on a ready client in signInThenEveryFileOperation.
        signIn(*client); // opens the browser again
        QCOMPARE(m_browser->opened.size(), 2);
        QCOMPARE(awaitTask(client->downloadBackup(id)), QByteArray("x"));
    }

    void refusedRefreshTokenRequiresReconnecting()
    {
        auto client = newClient();
        signIn(*client);
        m_google->refuseRefresh = true;
        // Two hours are 7,200,000 ms. The client now has to refresh before it can list, and it is
        // the refresh that gets refused; the caller sees the same 401 as for a revoked token.
        m_env->clock().advance(2 * 3600 * 1000); // the access token has expired
        QCOMPARE(failureOf(client->listBackups()).statusCode(), 401);
        QVERIFY(client->needsReauthorization());
        m_google->refuseRefresh = false;
        signIn(*client);
        QVERIFY(awaitTask(client->listBackups()).isEmpty());
    }

    void failuresCarryTheirOperationAndStatus()
    {
        auto client = newClient();
        signIn(*client);

        const auto missing = failureOf(client->downloadBackup(QStringLiteral("no/such")));
        QVERIFY(missing.message().startsWith(
            QLatin1String("Failed to download backup: DriveApiRequestError(status: 404")));
        QCOMPARE(missing.statusCode(), std::optional<int>(404));
        // The identifier travelled as one path segment.
        QCOMPARE(m_google->driveRequests().last().path,
                 QStringLiteral("/drive/v3/files/no%2Fsuch"));

        // One request fails with 500. File "x" does not exist, so the status also shows that the
        // injected answer was reported and not a 404.
        m_google->failDriveRequests(1, 500);
        const auto backend = failureOf(client->deleteBackup(QStringLiteral("x")));
        QVERIFY(backend.message().startsWith(QLatin1String("Failed to delete backup: ")));
        QCOMPARE(backend.statusCode(), std::optional<int>(500));

        // The upload itself succeeds here but yields no usable identifier. The text has no
        // "(Status: ...)" ending because no HTTP error lies behind it.
        m_google->uploadAnswersEmptyId = true;
        QCOMPARE(failureOf(client->uploadBackup("x", "a.vbk", "d")).toString(),
                 QStringLiteral("GoogleDriveException: Google Drive did not return a backup file "
                                "identifier"));

        // No answer at all: the transport's text, no status.
        GoogleDriveConfig unreachable = m_google->config();
        // Only the API root is changed, to a loopback port where nothing listens. The other
        // settings still match the session stored by signIn above, so the failure arises at the
        // listing and not at the start.
        unreachable.apiRoot =
            QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(FakeService::closedPort()));
        auto offline = newClient(unreachable);
        awaitTask(offline->initialize()); // restores the stored session
        const auto refused = failureOf(offline->listBackups());
        QVERIFY(
            refused.message().startsWith(QLatin1String("Failed to list backups: SocketException")));
        QVERIFY(!refused.statusCode());
    }

    // An answer of another shape is no listing: it fails with what was wrong, rather than
    // giving empty records or following a page token that is no text.
    void listingsOfTheWrongShapeFail_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("problem");
        QTest::newRow("files as text") << QByteArray("{\"files\":\"all of them\"}")
                                       << "field \"files\" is not a list";
        // The first entry is well formed and the second is the number 7: one bad entry fails the
        // whole listing, and the good one is not returned alone.
        QTest::newRow("file not an object")
            << QByteArray("{\"files\":[{\"id\":\"a\"},7]}") << "file that is not an object";
        QTest::newRow("numeric page token")
            << QByteArray("{\"files\":[],\"nextPageToken\":2}") << "\"nextPageToken\" is not a text";
        QTest::newRow("numeric id") << QByteArray("{\"files\":[{\"id\":12}]}")
                                    << "\"id\" is not a text";
        QTest::newRow("size as number") << QByteArray("{\"files\":[{\"id\":\"a\",\"size\":3}]}")
                                        << "\"size\" is not a text";
        QTest::newRow("time as object")
            << QByteArray("{\"files\":[{\"id\":\"a\",\"createdTime\":{}}]}")
            << "\"createdTime\" is not a text";
        QTest::newRow("listing is a list") << QByteArray("[]") << "not an object";
    }
    void listingsOfTheWrongShapeFail()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, problem);
        auto client = newClient();
        signIn(*client);
        // Replaces the body the fake would give for a listing, so the answer is a successful one
        // whose content alone is wrong.
        m_google->listAnswer = answer;
        const auto failure = failureOf(client->listBackups());
        QVERIFY2(failure.message().startsWith(
                     QLatin1String("Failed to list backups: FormatException: Drive listing")),
                 qPrintable(failure.message()));
        QVERIFY2(failure.message().contains(problem), qPrintable(failure.message()));
        // One request means that the malformed answer was neither retried nor followed to a
        // further page.
        QCOMPARE(m_google->server().requestsTo("/drive/v3/files").size(), 1);
    }

    void listingWithoutFilesOrWithNullsIsEmptyOrPartial()
    {
        auto client = newClient();
        signIn(*client);
        // A missing "files" field counts as no files, whereas the same field with a wrong type
        // fails in listingsOfTheWrongShapeFail.
        m_google->listAnswer = QByteArray("{\"kind\":\"drive#fileList\"}");
        QVERIFY(awaitTask(client->listBackups()).isEmpty());
        // Null is treated like an absent field: the name stays unset and the null page token ends
        // the listing.
        m_google->listAnswer = QByteArray("{\"files\":[{\"id\":\"a\",\"name\":null}],\"nextPageToken\":null}");
        const auto listed = awaitTask(client->listBackups());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).id, std::optional<QString>(QStringLiteral("a")));
        QVERIFY(!listed.at(0).name);
    }

    // A listed file's creation time keeps its microseconds into the backup record written back.
    void listedCreationTimeKeepsItsMicroseconds()
    {
        auto client = newClient();
        signIn(*client);
        m_google->listAnswer = QByteArray(
            "{\"files\":[{\"id\":\"a\",\"createdTime\":\"2025-04-29T20:30:00.123456Z\"},"
            "{\"id\":\"b\",\"createdTime\":\"2025-04-29T20:30:00.123Z\"}]}");
        const auto listed = awaitTask(client->listBackups());
        QCOMPARE(listed.size(), 2);
        // QDateTime holds milliseconds, so a time passed through it alone would come out as .123;
        // the last three digits have to be carried separately.
        QVERIFY(CloudBackupRecords::fromDriveFile(listed.at(0))
                    .toJson()
                    .contains("\"timestamp\":\"2025-04-29T20:30:00.123456Z\""));
        // A time given with three decimals is written back with three and is not padded to
        // .123000.
        QVERIFY(CloudBackupRecords::fromDriveFile(listed.at(1))
                    .toJson()
                    .contains("\"timestamp\":\"2025-04-29T20:30:00.123Z\""));
    }

    // The consent is stored as an int and cast back in the test, so the enum needs no metatype
    // declaration to be a data column.
    void signInFailureTexts_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<int>("consent");
        QTest::addColumn<QString>("message");
        // The consent rows share a valid identifier, so the browser's answer is the only thing
        // that can make them fail.
        const QString valid = FakeGoogle::validClientId();
        QTest::newRow("blank id")
            << "  " << int(FakeGoogle::Consent::grant)
            << "Windows Google Drive OAuth configuration is missing or invalid.";
        QTest::newRow("denied") << valid << int(FakeGoogle::Consent::deny)
                                << "Google sign-in cancelled by user";
        QTest::newRow("no code") << valid << int(FakeGoogle::Consent::noCode)
                                 << "Windows Google Drive sign-in failed.";
    }
    void signInFailureTexts()
    {
        QFETCH(QString, clientId);
        QFETCH(int, consent);
        QFETCH(QString, message);
        m_google->consent = FakeGoogle::Consent(consent);
        auto client = newClient(m_google->config(clientId));
        awaitTask(client->initialize()); // a blank identifier makes the start a no-op
        const auto failure = failureOf(client->signIn());
        QCOMPARE(failure.message(), message);
        QVERIFY(!failure.statusCode());
        QVERIFY(!client->isReady());
        QVERIFY(!m_keys->entries.contains(expectedKey()));
    }

    // A blank identifier lets initialize pass and fails only at signIn; one that is filled in but
    // malformed already fails initialize, with a slightly different text.
    void malformedClientIdFailsTheStart()
    {
        auto client = newClient(m_google->config(QStringLiteral("not-a-client-id")));
        QCOMPARE(failureOf(client->initialize()).message(),
                 QStringLiteral("Windows Google Drive OAuth configuration is invalid."));
    }

    void signOutForgetsTheStoredSession()
    {
        auto client = newClient();
        signIn(*client);
        awaitTask(client->signOut());
        QVERIFY(!client->isReady());
        QVERIFY(!m_keys->entries.contains(expectedKey()));
        // Sign-out also forgets the remembered key, so the client no longer points at an entry
        // that is gone.
        QVERIFY(!client->credentialStorageKey());

        // Without a remembered key the current workspace's key is deleted.
        m_keys->entries.insert(expectedKey(), QStringLiteral("anything"));
        auto fresh = newClient();
        // This client was never initialized and holds no key, so signOut derives one from the
        // workspace. The planted text is no valid credential, which does not hinder its deletion.
        awaitTask(fresh->signOut());
        QVERIFY(!m_keys->entries.contains(expectedKey()));

        // Any other failure is reported with the sign-out prefix.
        m_env->prefs().remove(QStringLiteral("accountant"));
        auto signedOut = newClient();
        const auto failure = failureOf(signedOut->signOut());
        QVERIFY(failure.message().startsWith(
            QLatin1String("Failed to sign out: WorkspaceIdentityException: ")));
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop without a display.
// The moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestGoogleDriveClient)
#include "tst_google_drive_client.moc"
