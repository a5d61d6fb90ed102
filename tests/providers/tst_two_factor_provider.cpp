/*
 * Drives the two-factor holder through set-up, verification, new backup codes and switching off,
 * and checks its flags, data and error texts after each step. Most tests send real requests to a
 * local service that init starts and signs in to, then compare the holder's state with the account
 * kept by that service. Where an answer must have a certain shape, the endpoint is scripted first;
 * where the order of two answers matters, the request function itself is replaced. The preference
 * store, secure storage, API host and token are process-wide, so init sets them up and cleanup
 * takes them down around every run.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/two_factor_provider.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/totp.h"
#include "utils/async_completion.h"
#include "utils/service_reply.h"

#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets a FakeReply travel through QVariant, which is how a test data table stores its columns and
// how QFETCH takes them back.
Q_DECLARE_METATYPE(FakeReply)


// The accountant's two-factor holder against the test service, whose endpoints issue a real
// key and check real time-based codes; scripted answers cover the malformed ones.
class tst_TwoFactorProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // PreferenceStore keeps a plain pointer to this object as its instance, so the fixture owns it
    // and must withdraw the pointer before destroying it.
    std::unique_ptr<PreferenceStore> m_prefs;
    // New for each run, so accounts, scripted answers and recorded requests do not carry over.
    std::unique_ptr<FakeService> m_service;
    // The id the service gave the account, not the phone number it was created with. It is what
    // the requests send as user_id.
    QString m_accountant;

    // Puts a fixed answer in place of the endpoint's own behaviour. It has to be called before the
    // request is made.
    void scriptSetup(const FakeReply &reply)
    {
        m_service->on("POST", "/api/auth/two-factor/setup", reply);
    }

private Q_SLOTS:
    // Runs once, before the first test, and points the standard locations at test directories so
    // that the user's own files are not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Order matters here: preferences and the storage backend are replaced before the services are
    // reset and a token is set, and the account must exist before a token can be issued for it.
    // The token comes last, so each test begins signed in.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant("0799123456", "pw");
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant, "this")));
    }

    // Takes the process-wide state down again. The instance pointer is cleared before m_prefs is
    // destroyed, so that it never points at a dead object. The temporary directory stays until the
    // next init replaces it, by which time the preference store in it is gone.
    void cleanup()
    {
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // The test service's codes are those of RFC 6238 (its SHA-1 vectors, 6 digits).
    void serviceCodesFollowTheStandard_data()
    {
        // Seconds are 64-bit because the last row, 20000000000, does not fit in 32 bits.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("code");
        QTest::newRow("59") << qint64(59) << "287082";
        // Codes are compared as text, since the leading zero is part of the code; as a number this
        // one would be 81804.
        QTest::newRow("1111111109") << qint64(1111111109) << "081804";
        QTest::newRow("1234567890") << qint64(1234567890) << "005924";
        QTest::newRow("20000000000") << qint64(20000000000) << "353130";
    }
    void serviceCodesFollowTheStandard()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, code);
        // The 20 characters are themselves the key bytes. They are not base32 text, so they go to
        // Totp::code as they are.
        const QByteArray key = "12345678901234567890";
        QCOMPARE(Totp::code(key, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)), code);
        // Encoding and decoding must give the same bytes back, because the holder's key travels as
        // text and is turned into a code from there.
        QCOMPARE(Totp::base32Decode(Totp::base32Encode(key)), std::optional<QByteArray>(key));
    }

    // Set-up, a wrong code, the right code: the key arrives with a QR image of it, the right
    // code turns two-step sign-in on and gives ten backup codes.
    void setupAndVerifyEndToEnd()
    {
        TwoFactorProvider provider;
        QVERIFY(awaitTask(provider.setupTwoFactor(m_accountant, "0799123456")));
        // Takes the first request to this path; if none was made, value(0) gives a default one and
        // the comparison below fails instead of reading out of range.
        const auto setupRequest = m_service->requestsTo("/api/auth/two-factor/setup").value(0);
        // The second argument of setupTwoFactor is sent as "email" even when it is a phone number,
        // and the user type is filled in by the holder.
        QCOMPARE(setupRequest.jsonObject(),
                 (QVariantMap{{"user_id", m_accountant}, {"user_type", "accountant"},
                              {"email", "0799123456"}}));
        QVERIFY(!setupRequest.bearerToken().isEmpty());
        QVERIFY(provider.setupData());
        QVERIFY(!provider.isSettingUp());
        QCOMPARE(provider.setupError(), std::nullopt);
        const QString secret = provider.setupData()->secret;
        // The service keeps the new key as pending. It becomes the account's real key only once a
        // code made from it has been accepted.
        QCOMPARE(secret, m_service->account(m_accountant)->pendingTwoFactorSecret);
        // Decodes the text to image bytes and then loads them, so a QR field that is well-formed
        // text but no picture would fail here.
        const auto png = TwoFactorSetup::decodeQrImage(provider.setupData()->qrCode);
        QVERIFY(png);
        QVERIFY(!QImage::fromData(*png).isNull());

        // A wrong code must change nothing on the account: no key is active and no codes are
        // handed out. The pending key survives, which is why the right code below works without a
        // second set-up.
        const auto wrong = awaitTask(provider.verifyTwoFactorSetup(m_accountant, "000000"));
        QVERIFY(!wrong.success);
        QCOMPARE(provider.verificationError(), std::optional<QString>("Invalid verification code"));
        QCOMPARE(provider.backupCodes(), std::nullopt);
        QVERIFY(m_service->account(m_accountant)->twoFactorSecret.isEmpty());

        const auto right =
            awaitTask(provider.verifyTwoFactorSetup(m_accountant, Totp::codeNow(secret)));
        QVERIFY(right.success);
        QCOMPARE(right.backupCodes->size(), 10);
        // The codes are both returned and held, and the two must agree. Success also clears the
        // error left by the wrong code.
        QCOMPARE(provider.backupCodes(), right.backupCodes);
        QCOMPARE(provider.verificationError(), std::nullopt);
        QVERIFY(!provider.isVerifying());
        QCOMPARE(m_service->account(m_accountant)->twoFactorSecret, secret);
        QCOMPARE(m_service->requestsTo("/api/auth/two-factor/verify").last().jsonObject(),
                 (QVariantMap{{"user_id", m_accountant}, {"user_type", "accountant"},
                              {"token", Totp::codeNow(secret)}}));
    }

    // Failures end in the service's message or the fixed text, never in half a record.
    void setupFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        const QString fixed = TwoFactorProvider::kSetupFailed;
        // A complete answer. The rows below each spoil one thing, so a failure points to a single
        // check in the parsing.
        const QVariantMap goodData{{"secret", "ABC"}, {"qrCode", "QUJD"}, {"otpauth_url", "x"}};
        QTest::newRow("refused without message")
            << FakeReply::json(QVariantMap{{"success", false}}, 400) << fixed;
        QTest::newRow("refused with message")
            << FakeReply::json(QVariantMap{{"success", false}, {"message", "Not allowed"}}, 403)
            << "Not allowed";
        QVariantMap noUrl = goodData;
        noUrl.remove("otpauth_url");
        QTest::newRow("data lacks the otpauth address")
            << FakeReply::json(QVariantMap{{"success", true}, {"data", noUrl}}) << fixed;
        QVariantMap numberSecret = goodData;
        numberSecret.insert("secret", 5);
        QTest::newRow("secret is no text")
            << FakeReply::json(QVariantMap{{"success", true}, {"data", numberSecret}}) << fixed;
        // The text "true" does not count as success, even with complete data beside it.
        QTest::newRow("success as text")
            << FakeReply::json(QVariantMap{{"success", "true"}, {"data", goodData}}) << fixed;
        QTest::newRow("answer is a list") << FakeReply::json(QVariantList{1, 2}) << fixed;
        // A message that is not text is treated like a missing one, so the fixed text is shown and
        // not "7".
        QTest::newRow("message is a number")
            << FakeReply::json(QVariantMap{{"success", false}, {"message", 7}}) << fixed;
    }
    void setupFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        scriptSetup(reply);
        TwoFactorProvider provider;
        // Attached before the request so that it also counts the notice sent when the request
        // starts.
        QSignalSpy changed(&provider, &TwoFactorProvider::changed);
        QVERIFY(!awaitTask(provider.setupTwoFactor(m_accountant, "")));
        QCOMPARE(provider.setupError(), std::optional<QString>(error));
        QCOMPARE(provider.setupData(), std::nullopt);
        QVERIFY(!provider.isSettingUp());
        // At least one notice for the start and one for the end. The exact number is left open, so
        // the holder may send more.
        QVERIFY(changed.count() >= 2);

        provider.clearSetupError();
        QCOMPARE(provider.setupError(), std::nullopt);
        // The first clearing has already been announced. The count is taken after it, so that the
        // second call can be shown to add nothing.
        const int before = changed.count();
        provider.clearSetupError(); // same value: no notice
        QCOMPARE(changed.count(), before);
    }

    void unreachableServiceGivesTheNetworkText()
    {
        // Overrides the host that init had set with a local port where nothing listens, so the
        // connection fails without leaving the machine.
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        TwoFactorProvider provider;
        QVERIFY(!awaitTask(provider.setupTwoFactor(m_accountant, "")));
        QVERIFY(provider.setupError());
        // A failed connection must be told apart from a refusal by the service, so the fixed
        // set-up text would be wrong here. Either of the two network texts is accepted, and the
        // third argument of QVERIFY2 prints whatever came instead.
        QVERIFY(*provider.setupError() != TwoFactorProvider::kSetupFailed);
        const QString error = *provider.setupError();
        QVERIFY2(error == ServiceReply::offlineMessage() ||
                     error == ServiceReply::connectionErrorMessage(),
                 qPrintable(error));
    }

    // "data" absent: no codes at all; "data" without codes: an empty list.
    void verificationCodesShape_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<bool>("hasCodes");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("no data") << QVariantMap{{"success", true}} << false << QStringList();
        QTest::newRow("empty data")
            << QVariantMap{{"success", true}, {"data", QVariantMap()}} << true << QStringList();
        QTest::newRow("two codes")
            << QVariantMap{{"success", true},
                           {"data", QVariantMap{{"backup_codes", QVariantList{"11", "22"}}}}}
            << true << QStringList{"11", "22"};
    }
    // All three answers count as success, with or without codes. The returned result and the
    // holder must agree on whether a list exists.
    void verificationCodesShape()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(bool, hasCodes);
        QFETCH(QStringList, codes);
        m_service->on("POST", "/api/auth/two-factor/verify", FakeReply::json(answer));
        TwoFactorProvider provider;
        const auto result = awaitTask(provider.verifyTwoFactorSetup(m_accountant, "123456"));
        QVERIFY(result.success);
        QCOMPARE(result.backupCodes.has_value(), hasCodes);
        QCOMPARE(provider.backupCodes().has_value(), hasCodes);
        // The list is read only when there is one, as dereferencing an empty optional is
        // undefined.
        if (hasCodes)
            QCOMPARE(*provider.backupCodes(), codes);
    }

    // The refusal carries no message, so the holder falls back to its own text for verification,
    // which is a different constant from the one for set-up.
    void verificationFailureUsesFixedTextWithoutMessage()
    {
        m_service->on("POST", "/api/auth/two-factor/verify",
                      FakeReply::json(QVariantMap{{"success", false}}, 400));
        TwoFactorProvider provider;
        const auto result = awaitTask(provider.verifyTwoFactorSetup(m_accountant, "123456"));
        QVERIFY(!result.success);
        QCOMPARE(result.backupCodes, std::nullopt);
        QCOMPARE(provider.verificationError(), std::optional(TwoFactorProvider::kVerifyFailed));
    }

    // New codes replace the held ones; switching off needs two-step sign-in to be on.
    void regenerateAndDisable()
    {
        // Switches two-step sign-in on directly at the service, with a single old code. Ten codes
        // afterwards can then only be a replacement and not an addition.
        m_service->enableTwoFactor(m_accountant, Totp::newSecret(), {"11111111"});
        TwoFactorProvider provider;
        const auto codes = awaitTask(provider.regenerateBackupCodes(m_accountant));
        QVERIFY(codes);
        QCOMPARE(codes->size(), 10);
        QCOMPARE(provider.backupCodes(), codes);
        // Compares with the service's own list, so codes that the holder shows but the service
        // would not accept are caught.
        QCOMPARE(m_service->account(m_accountant)->backupCodes, *codes);
        QVERIFY(!provider.isRegeneratingCodes());

        QVERIFY(awaitTask(provider.disableTwoFactor(m_accountant)));
        QVERIFY(!provider.isDisabling());
        QCOMPARE(provider.managementError(), std::nullopt);
        QVERIFY(m_service->account(m_accountant)->twoFactorSecret.isEmpty());

        // Off already: the service refuses and says why.
        QVERIFY(!awaitTask(provider.disableTwoFactor(m_accountant)));
        QCOMPARE(provider.managementError(),
                 std::optional<QString>("Two-factor authentication is not enabled"));
        QCOMPARE(awaitTask(provider.regenerateBackupCodes(m_accountant)), std::nullopt);
        // The list has also outlived the successful switch-off above: disabling does not clear the
        // codes held here.
        QCOMPARE(provider.backupCodes(), codes); // a failure keeps the last codes
    }

    // Both operations report through managementError(), so each row checks that its own fixed text
    // ends up there.
    void managementDefaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("regenerate refused")
            << "/api/auth/two-factor/regenerate-backup-codes" << QVariantMap{{"success", false}}
            << TwoFactorProvider::kRegenerateFailed;
        QTest::newRow("disable refused") << "/api/auth/two-factor/disable"
                                         << QVariantMap{{"success", false}}
                                         << TwoFactorProvider::kDisableFailed;
    }
    void managementDefaults()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, answer);
        QFETCH(QString, error);
        m_service->on("POST", path, FakeReply::json(answer, 400));
        TwoFactorProvider provider;
        // The path decides which call is made, since each scripted answer is reached by only one
        // of the two.
        if (path.endsWith("disable"))
            QVERIFY(!awaitTask(provider.disableTwoFactor(m_accountant)));
        else
            QCOMPARE(awaitTask(provider.regenerateBackupCodes(m_accountant)), std::nullopt);
        QCOMPARE(provider.managementError(), std::optional(error));
        // Both flags are checked whichever call ran: the one that was raised must be down again
        // and the other must not have been left up.
        QVERIFY(!provider.isDisabling());
        QVERIFY(!provider.isRegeneratingCodes());
    }

    // Differs from verification, where an answer without "data" gives no list at all: here the
    // same answer gives an empty list, and the call counts as successful.
    void regenerationWithoutCodesIsAnEmptyList()
    {
        m_service->on("POST", "/api/auth/two-factor/regenerate-backup-codes",
                      FakeReply::json(QVariantMap{{"success", true}}));
        TwoFactorProvider provider;
        QCOMPARE(awaitTask(provider.regenerateBackupCodes(m_accountant)),
                 std::optional<QStringList>(QStringList()));
        QCOMPARE(provider.backupCodes(), std::optional<QStringList>(QStringList()));
    }

    // Signing out forgets the key and the codes; a set-up answer that lands afterwards is
    // not kept.
    void sessionSecretsAreForgotten()
    {
        TwoFactorProvider provider;
        QVERIFY(awaitTask(provider.setupTwoFactor(m_accountant, "")));
        QVERIFY(provider.setupData());
        QSignalSpy changed(&provider, &TwoFactorProvider::changed);
        provider.clearForSignOut();
        // The key and the rest are cleared under a single notice, so listeners do not see a
        // half-cleared state.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.setupData(), std::nullopt);

        // Started but not awaited, so the sign-out comes between the request and its answer.
        // settle() then lets the answer arrive before the checks.
        auto late = watchTask(provider.setupTwoFactor(m_accountant, ""));
        provider.clearForSignOut();
        settle(late);
        QCOMPARE(provider.setupData(), std::nullopt);
        QVERIFY(!provider.isSettingUp());
    }

    // An answer to the previous user's request, landing while the next user's runs, leaves
    // the next user's flag, data and error alone.
    void lateAnswerOfThePreviousUserIsDropped()
    {
        // One entry for each set-up request, in the order they were made. The test decides when
        // each is answered, which the real service could not guarantee.
        QList<AsyncCompletion<Reply<TwoFactorSetup>>> answers;
        TwoFactorProvider::Sources sources;
        // Replaces the network call. The completion is copied out of the list before waiting,
        // because the second request makes the list grow and a reference into it could become
        // invalid. The copies share one result, so a value set on the list entry reaches the
        // waiting request.
        sources.setup = [&answers](QString, QString) -> QCoro::Task<Reply<TwoFactorSetup>> {
            answers.emplaceBack();
            const auto answer = answers.last();
            co_return co_await answer;
        };
        TwoFactorProvider provider(sources);
        auto first = watchTask(provider.setupTwoFactor("u-1", ""));
        provider.clearForSignOut();
        // Signing out lowers the flag at once, though the first request is still unanswered. The
        // next user can therefore start a set-up without waiting for it.
        QVERIFY(!provider.isSettingUp());
        auto second = watchTask(provider.setupTwoFactor("u-2", ""));
        QVERIFY(provider.isSettingUp());

        // The old request is answered with a refusal that has a message. If it were taken for the
        // current one, "first user" would appear as the error and the flag would drop.
        answers[0].setValue(Reply<TwoFactorSetup>::refused(QStringLiteral("first user")));
        settle(first);
        // The caller of the dropped request still gets an answer, and it is false, while the
        // holder shows no error for it.
        QVERIFY(!first->get());
        QVERIFY(provider.isSettingUp());
        QCOMPARE(provider.setupError(), std::nullopt);

        // Now the current request is answered. Its data is kept, which shows that the sign-out
        // blocked only what had been started before it.
        answers[1].setValue(Reply<TwoFactorSetup>::agreed(TwoFactorSetup{"KEY2", "QUJD"}));
        settle(second);
        QVERIFY(second->get());
        QVERIFY(!provider.isSettingUp());
        QCOMPARE(provider.setupData(), std::optional(TwoFactorSetup{"KEY2", "QUJD"}));
    }

    // A kind of user without a request (the accountant has no status request) fails it with
    // the fixed text instead of crashing.
    void missingRequestFailsWithItsText()
    {
        // Built with the default requests, unlike the test above that passes its own.
        TwoFactorProvider provider;
        QVERIFY(!awaitTask(provider.load2FAStatus()));
        QCOMPARE(provider.statusError(), std::optional(TwoFactorProvider::kStatusFailed));
        QVERIFY(!provider.isStatusLoading());
        // A sign-in check has no request here either. Its error goes to the same field as a failed
        // set-up code but with its own text.
        QVERIFY(!awaitTask(provider.verifyTwoFactorLogin("u-1", "123456", "t")));
        QCOMPARE(provider.verificationError(),
                 std::optional(TwoFactorProvider::kLoginVerifyFailed));
        QVERIFY(!provider.isVerifying());
    }
};

// Supplies a main with a QCoreApplication, whose event loop the network requests need. No display
// is required, as QImage can decode a picture without a GUI application.
QTEST_GUILESS_MAIN(tst_TwoFactorProvider)
#include "tst_two_factor_provider.moc"
