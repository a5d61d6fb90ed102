/*
 * Drives AdminProvider and TwoFactorProvider against a test service and compares what the
 * providers hold, what the key store and preferences hold, and what the service recorded. init()
 * starts the service, adds one administrator and builds both providers; tests then sign in
 * directly or through a two-step challenge. The two providers meet in the stores: a two-step check
 * writes the token and record there, and syncTokenFromStorage() brings them into AdminProvider.
 * Replies set with on() take the place of the service's own answer, so they must be set before the
 * call they are meant for.
 */
#include "support/json_key_order.h"
#include "admin/providers/admin_provider.h"
#include "config/app_config.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/services/admin_token_store.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "platform/clock.h"
#include "support/admin_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/totp.h"
#include "utils/json_codec.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace admin;

// Lets QTest carry a FakeReply through its data columns, which store values as QVariant.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");
} // namespace

// The administrator's session, accountants and two-step holders against the test service.
class tst_AdminProvider : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    // Is given a plain pointer to the holder above, so it must go first; members are destroyed in
    // reverse order of declaration, and cleanup() keeps to the same order.
    std::unique_ptr<AdminProvider> m_admin;
    QString m_adminId;

    // Reads the fake key store directly, past the provider; an absent entry gives an empty string.
    QString storedToken() const { return m_keys->entries.value(AdminTokenStore::kSecureKey); }
    // Adds accountants with numbered phones and names: i = 7 gives the phone 0700000007 and the
    // name "Acc 7". The paging and search tests rely on this numbering.
    void addAccountants(int count)
    {
        for (int i = 0; i < count; ++i)
            m_service->addAccountant(QStringLiteral("07000000%1").arg(i, 2, 10, QChar('0')), "pw",
                                     {{"full_name", QStringLiteral("Acc %1").arg(i)}});
    }
    // Signs in through the holder; the session is the service's real one.
    void signIn()
    {
        const LoginResult r = awaitTask(m_admin->login(kUser, kPassword));
        QVERIFY(r.success && !r.requires2FA);
    }
    // A two-step challenge of the test service for an administrator with a key.
    LoginResult challenge(const QString &secret)
    {
        // Two-step sign-in has to be on before the password is sent; the login then returns a user
        // id and a token for the code check instead of a session. 33334444 is the backup code a
        // later test spends.
        m_service->enableTwoFactor(m_adminId, secret, {"11112222", "33334444"});
        return awaitTask(m_admin->login(kUser, kPassword));
    }

private Q_SLOTS:
    // Points QStandardPaths at its test locations before a test looks up a path, so a run stays
    // out of the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The service comes first, since the account is added to it and AdminProvider starts
        // restoring a stored session as soon as it is built.
        startService();
        m_adminId = m_service->addAdmin(kUser, kPassword, "Root Admin", "root@example.com");
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
    }

    void cleanup()
    {
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
    }

    // --- Session ----------------------------------------------------------------------------

    void directSignInStoresTheSessionAndSurvivesARestart()
    {
        const LoginResult r = awaitTask(m_admin->login(kUser, kPassword));
        QVERIFY(r.success && !r.requires2FA);
        QCOMPARE(r.message, QString("ورود موفقیت آمیز"));
        QVERIFY(AdminTokenStore::isUsable(storedToken()));
        QCOMPARE(*m_admin->token(), storedToken());
        const QVariantMap stored =
            JsonCodec::decodeObject(m_prefs->string("admin_data").toUtf8());
        QCOMPARE(stored.value("username").toString(), kUser);
        // The stored text is read into a QVariantMap, which sorts its keys, so this list is
        // alphabetical and says nothing of the order in the text.
        QCOMPARE(stored.keys(), (QStringList{"email", "full_name", "id", "two_factor_enabled",
                                             "username"}));
        // The summary leaves the token out.
        QVERIFY(!m_admin->toJson().contains("token"));
        QCOMPARE(m_admin->toJson().keys(),
                 (QStringList{"admin", "has_dashboard_stats", "accountants_count", "is_loading"}));
        QCOMPARE(JsonKeyOrder::written(m_admin->toJson()), m_admin->toJson().keys());

        // A second provider on the same stores acts as the next start of the program. Restoring
        // ends after the constructor has returned, so the spy can still be attached in time, and
        // the session is only looked at after restored().
        AdminProvider restarted;
        QSignalSpy restored(&restarted, &AdminProvider::restored);
        QVERIFY(restored.wait());
        QVERIFY(restarted.hasSession());
        QCOMPARE(restarted.admin()->fullName, QString("Root Admin"));
    }

    void refusedSignIns_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no message") << FakeReply::json(QVariantMap{{"success", false}}, 401)
                                    << "خطا در ورود به سیستم";
        QTest::newRow("server's message")
            << FakeReply::json(QVariantMap{{"success", false}, {"message", "Locked"}}, 423)
            << "Locked";
        // success must be a real boolean; the text "true" counts as a refusal, and the reply's own
        // message is shown.
        QTest::newRow("\"true\" as text is no success")
            << FakeReply::json(QVariantMap{{"success", "true"}, {"message", "odd"}}) << "odd";
        // A reply that claims success but cannot be read gives the connection text, here because
        // user_id is a number where text is required. The next row gets there through a missing
        // token.
        QTest::newRow("numeric user id in a two-step hand-off")
            << FakeReply::json(QVariantMap{{"success", true}, {"requires_2fa", true},
                                           {"user_id", 5}, {"user_type", "admin"},
                                           {"two_fa_token", "t"}})
            << "خطای شبکه: لطفا اتصال اینترنت را بررسی کنید";
        QTest::newRow("success without a token")
            << FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{}}})
            << "خطای شبکه: لطفا اتصال اینترنت را بررسی کنید";
    }
    void refusedSignIns()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        // Replaces the service's answer for this path, so each row sends the right password and
        // the outcome rests on the reply alone.
        m_service->on("POST", "/api/admin/auth/login", reply);
        const LoginResult r = awaitTask(m_admin->login(kUser, kPassword));
        QVERIFY(!r.success);
        QCOMPARE(r.message, message);
        QVERIFY(!m_admin->token());
        QVERIFY(m_keys->entries.isEmpty());
        QVERIFY(!m_admin->isLoading());
    }

    void wrongPasswordShowsTheServiceMessage()
    {
        const LoginResult r = awaitTask(m_admin->login(kUser, "nope"));
        QVERIFY(!r.success);
        QCOMPARE(r.message, QString("نام کاربری یا رمز عبور اشتباه است"));
    }

    void connectionFailureNamesIt()
    {
        // Destroying the service leaves nothing to answer at its address, so the request fails
        // without an HTTP reply. Only the prefix of the message is compared, as the rest describes
        // the particular failure.
        m_service.reset();
        const LoginResult r = awaitTask(m_admin->login(kUser, kPassword));
        QVERIFY(r.message.startsWith("Network Error: "));
    }

    // A sign-in whose token the key store refuses says so, holds nothing and leaves no
    // session open on the service: an earlier session of the same administrator stays.
    void refusedTokenEndsItsSession_data()
    {
        QTest::addColumn<bool>("twoStep");
        QTest::newRow("direct") << false;
        QTest::newRow("two-step") << true;
    }
    void refusedTokenEndsItsSession()
    {
        QFETCH(bool, twoStep);
        FakeClock clock(QDateTime::currentDateTimeUtc());
        Clock::setInstance(&clock);
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        // This session belongs to the same administrator and is the one that must survive. The
        // clock moves on afterwards, so the next sign-in does not fall on the same moment.
        const QString earlier = m_service->issueToken(m_adminId);
        clock.advance(60 * 1000);
        const QString secret = Totp::newSecret();
        // The direct case gets an empty result; its optionals are dereferenced only in the
        // two-step branch.
        const LoginResult challenged = twoStep ? challenge(secret) : LoginResult();
        // Set after the challenge, so the failure hits the step that stores the session token: the
        // code check in the two-step case, the login itself in the direct one.
        m_keys->writeFails = true;
        if (twoStep) {
            QVERIFY(!awaitTask(m_twoFactor->verifyTwoFactorLogin(
                *challenged.userId, Totp::codeNow(secret), *challenged.twoFaToken)));
            QCOMPARE(m_twoFactor->verificationError(),
                     std::optional<QString>(AdminTokenStore::kNotKeptMessage));
        } else {
            const LoginResult r = awaitTask(m_admin->login(kUser, kPassword));
            QVERIFY(!r.success);
            QCOMPARE(r.message, AdminTokenStore::kNotKeptMessage);
        }
        QVERIFY(AdminTokenStore::kNotKeptMessage.startsWith("ذخیره\u200Cسازی امن"));
        QVERIFY(!m_admin->token());
        QVERIFY(!m_admin->admin());
        QVERIFY(!m_prefs->contains("admin_data"));
        QStringList live;
        // By now the service had opened a session for the refused sign-in. Exactly that one must
        // be ended: ending all of the administrator's sessions would leave this list empty, ending
        // none would leave two entries.
        for (const FakeSession &s : m_service->sessions(m_adminId)) {
            if (s.active)
                live.append(s.token);
        }
        QCOMPARE(live, QStringList{earlier});
    }

    void twoStepHandOffStoresNothing()
    {
        const LoginResult r = challenge(Totp::newSecret());
        // success and requires2FA together mean the password was right but no session exists yet.
        // The token in the result is for the code check and is put in neither store.
        QVERIFY(r.success && r.requires2FA);
        QCOMPARE(*r.userId, m_adminId);
        QVERIFY(r.twoFaToken && !r.twoFaToken->isEmpty());
        QVERIFY(m_keys->entries.isEmpty());
        QVERIFY(!m_prefs->contains("admin_data"));
        QVERIFY(!m_admin->token());
    }

    void syncTakesOnlyUsableTokens_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("taken");
        // The two characters "a." plus 48 make 50, the shortest length taken; with 47 the total is
        // 49 and falls short. Length alone is not enough: 60 characters without a dot are left.
        QTest::newRow("50 with a dot") << "a." + QString(48, 'x') << true;
        QTest::newRow("51 with a dot") << "a." + QString(49, 'x') << true;
        QTest::newRow("49 with a dot") << "a." + QString(47, 'x') << false;
        QTest::newRow("60 without a dot") << QString(60, 'x') << false;
    }
    void syncTakesOnlyUsableTokens()
    {
        QFETCH(QString, stored);
        QFETCH(bool, taken);
        m_keys->entries.insert(AdminTokenStore::kSecureKey, stored);
        // The record is readable in every row, so when it is not taken the token is the reason: a
        // record is not taken up without a usable token.
        m_prefs->setValue("admin_data",
                          QString::fromUtf8(Admin{"a9", "u", "F", {}, {}}.toJsonText()));
        awaitTask(m_admin->syncTokenFromStorage());
        QCOMPARE(m_admin->token().has_value(), taken);
        QCOMPARE(m_admin->admin().has_value(), taken);
    }

    void signOutLeavesNothingBehind()
    {
        signIn();
        m_prefs->setValue(AdminTokenStore::kLegacyPreference, "old");
        // Turned on after signing in, so the login above needed no second step. The new backup
        // codes give the other holder something that logout() must clear.
        m_service->enableTwoFactor(m_adminId, Totp::newSecret(), {"1"});
        QVERIFY(awaitTask(m_twoFactor->regenerateBackupCodes(m_adminId)));
        QVERIFY(awaitTask(m_admin->loadDashboardStats()));
        awaitTask(m_admin->logout());
        QVERIFY(!m_admin->token() && !m_admin->admin() && !m_admin->dashboardStats());
        QVERIFY(m_keys->entries.isEmpty());
        QVERIFY(!m_prefs->contains("admin_data"));
        QVERIFY(!m_prefs->contains(AdminTokenStore::kLegacyPreference));
        QVERIFY(!m_twoFactor->backupCodes());
    }

    // Signing out ends the session on the service too; without the service the local
    // sign-out still happens, and a refused token (the service ended it) is only forgotten.
    void signOutEndsTheServiceSession_data()
    {
        QTest::addColumn<bool>("serviceUp");
        QTest::addColumn<bool>("localOnly");
        QTest::newRow("service answers") << true << false;
        QTest::newRow("service gone") << false << false;
        QTest::newRow("refused token, local only") << true << true;
    }
    void signOutEndsTheServiceSession()
    {
        QFETCH(bool, serviceUp);
        QFETCH(bool, localOnly);
        signIn();
        // Copied first, because logout() clears the provider's token and the service is asked
        // about it afterwards.
        const QString token = *m_admin->token();
        QVERIFY(m_service->isTokenActive(token));
        // Only the address changes; the service object keeps running, so its sessions can still be
        // read to show that it was not told.
        if (!serviceUp)
            AppConfig::setApiHostForTesting(
                QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        awaitTask(m_admin->logout(localOnly ? AdminProvider::SignOut::localOnly
                                            : AdminProvider::SignOut::alsoOnService));
        QVERIFY(!m_admin->token());
        QVERIFY(m_keys->entries.isEmpty());
        const QList<RecordedRequest> asked = m_service->requestsTo("/api/admin/auth/logout");
        m_service->useAsApiHost();
        // One request in the ordinary case. With localOnly none is sent, and with the closed port
        // none arrives, so in both the session stays active.
        QCOMPARE(asked.size(), serviceUp && !localOnly ? 1 : 0);
        QCOMPARE(m_service->isTokenActive(token), !serviceUp || localOnly);
        if (serviceUp && !localOnly)
            QCOMPARE(asked.first().bearerToken(), token);
    }

    // --- Accountants ---------------------------------------------------------------------------

    void pagesReplaceThenAppend()
    {
        addAccountants(12);
        signIn();
        QVERIFY(awaitTask(m_admin->loadAccountants(1, "")));
        // Twelve accountants at ten to a page: page 1 gives 10 and page 2 adds the last 2. The
        // search then asks for page 1 again, which replaces all 12 with its single match.
        QCOMPARE(m_admin->accountants().size(), 10);
        QVERIFY(awaitTask(m_admin->loadAccountants(2, "")));
        QCOMPARE(m_admin->accountants().size(), 12);
        QVERIFY(awaitTask(m_admin->loadAccountants(1, "Acc 11")));
        QCOMPARE(m_admin->accountants().size(), 1);
        QCOMPARE(m_service->lastRequest().query.queryItemValue("search", QUrl::FullyDecoded),
                 QString("Acc 11"));
    }

    void aLoadUnderWaySendsNothingMore()
    {
        signIn();
        m_service->clearRequests();
        // Starts the load without waiting. The second call finds it under way and returns false
        // without disturbing it, and settle() then lets the first finish.
        auto first = watchTask(m_admin->loadAccountants(1, ""));
        QVERIFY(!awaitTask(m_admin->loadAccountants(1, "")));
        settle(first);
        QVERIFY(first->get());
        QCOMPARE(m_service->requestsTo("/api/admin/accountants").size(), 1);
    }

    void unreadableAccountantKeepsTheList()
    {
        addAccountants(2);
        signIn();
        QVERIFY(awaitTask(m_admin->loadAccountants(1, "")));
        // An entry with only a numeric id cannot become an Accountant, so the load fails though
        // the reply says success. The list may be replaced only once each entry has been read, or
        // the two already held would be lost.
        m_service->on("GET", "/api/admin/accountants",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"accountants", QVariantList{QVariantMap{{"id", 1}}}}}}}));
        QVERIFY(!awaitTask(m_admin->loadAccountants(1, "")));
        QCOMPARE(*m_admin->error(), QString("خطا در ارتباط با سرور"));
        QCOMPARE(m_admin->accountants().size(), 2);
    }

    void everyAccountantForTheFilter()
    {
        addAccountants(23);
        signIn();
        const QList<Accountant> all = awaitTask(m_admin->getAllAccountants());
        QCOMPARE(all.size(), 23);
        // 23 accountants at ten to a page take three requests: 10, 10 and 3.
        QCOMPARE(m_service->requestsTo("/api/admin/accountants").size(), 3);
        m_service->on("GET", "/api/admin/accountants",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        // Unlike the loads that return false and set error(), getAllAccountants() reports a
        // refusal by throwing. The exception is caught by hand so that its text can be compared.
        try {
            awaitTask(m_admin->getAllAccountants());
            QFAIL("a refusal must throw");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Failed to load accountants"));
        }
    }

    void statusChangeTouchesOnlyItsAccountant()
    {
        addAccountants(3);
        signIn();
        QVERIFY(awaitTask(m_admin->loadAccountants(1, "")));
        const QString target = m_admin->accountants().at(1).id;
        QVERIFY(awaitTask(m_admin->updateAccountantStatus(target, "suspended")));
        QCOMPARE(m_admin->accountants().at(1).status, QString("suspended"));
        QCOMPARE(m_admin->accountants().at(0).status, QString("active"));
        QCOMPARE(m_admin->accountants().at(1).accessLevel, QString("full"));
        // One the list does not hold: true, the list unchanged.
        const QString outside = m_service->addAccountant("0711111111", "pw");
        // Added after the list was loaded, so the service knows this accountant and the list does
        // not.
        QVERIFY(awaitTask(m_admin->updateAccountantAccessLevel(outside, "view_only")));
        QCOMPARE(m_admin->accountants().size(), 3);
        // A refused value keeps the list and says why.
        QVERIFY(!awaitTask(m_admin->updateAccountantStatus(target, "bogus")));
        QCOMPARE(*m_admin->error(), QString("مقدار نامعتبر است"));
    }

    // A list asked for by status or access level keeps only what still matches after a
    // change, and the counters by status follow; an unfiltered list keeps everyone.
    void changesFollowTheListFilterAndCounters_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("statusChange");
        QTest::addColumn<int>("left");
        // Two pending accountants, one made active: it no longer matches the filter and leaves, so
        // one stays.
        QTest::newRow("pending list, approved") << "pending" << "" << true << 1;
        QTest::newRow("any status, approved") << "" << "" << true << 2;
        QTest::newRow("full access list, restricted") << "" << "full" << false << 1;
        // An access change has no effect on a status filter, so both stay.
        QTest::newRow("pending list, access changed") << "pending" << "" << false << 2;
    }
    void changesFollowTheListFilterAndCounters()
    {
        QFETCH(QString, status);
        QFETCH(QString, access);
        QFETCH(bool, statusChange);
        QFETCH(int, left);
        for (const char *phone : {"0700000101", "0700000102"})
            m_service->addAccountant(phone, "pw", {{"status", "pending"}, {"access_level", "full"}});
        signIn();
        QVERIFY(awaitTask(m_admin->loadDashboardStats()));
        QCOMPARE(m_admin->dashboardStats()->pendingAccountants, 2);
        QVERIFY(awaitTask(m_admin->loadAccountants(1, "", status, access)));
        QCOMPARE(m_admin->accountants().size(), 2);
        // A copy and not a reference, because the change may remove this entry from the list.
        const QString target = m_admin->accountants().first().id;
        QVERIFY(awaitTask(statusChange ? m_admin->updateAccountantStatus(target, "active")
                                       : m_admin->updateAccountantAccessLevel(target, "restricted")));
        QCOMPARE(m_admin->accountants().size(), left);
        // Read without loading the counters again, so the provider itself must have taken one from
        // pending: 2 - 1 = 1.
        QCOMPARE(m_admin->dashboardStats()->pendingAccountants, statusChange ? 1 : 2);
    }

    // An accountant the console registers waits; once active it signs in on its own side.
    void registeredAccountantIsPendingUntilActivated()
    {
        signIn();
        QVERIFY(awaitTask(m_admin->registerAccountant(
            {{"full_name", "New"}, {"phone_number", "0722222222"}, {"password", "secret1"}})));
        QVERIFY(awaitTask(m_admin->loadAccountants(1, "New")));
        const Accountant added = m_admin->accountants().first();
        QCOMPARE(added.status, QString("pending"));
        QVERIFY(awaitTask(m_admin->loadDashboardStats()));
        QCOMPARE(m_admin->dashboardStats()->pendingAccountants, 1);
        QVERIFY(awaitTask(m_admin->updateAccountantStatus(added.id, "active")));
        // Looks at the service's own record and not the console's copy, to show that the change
        // arrived there.
        QCOMPARE(m_service->accountantByPhone("0722222222")->record.value("status").toString(),
                 QString("active"));
    }

    void countersWithoutAKeyFail()
    {
        signIn();
        // Only one of the eight counters is sent. A partial set is refused as a whole instead of
        // showing the rest as zero.
        m_service->on("GET", "/api/admin/dashboard/stats",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"stats", QVariantMap{{"total_accountants", 1}}}}}}));
        QVERIFY(!awaitTask(m_admin->loadDashboardStats()));
        QCOMPARE(*m_admin->error(), QString("خطا در دریافت آمار داشبورد"));
    }

    void profileChangesUpdateTheStoredRecord()
    {
        // Has no session, so there is no record to change: the call must do nothing and emit no
        // changed().
        AdminProvider nobody;
        QSignalSpy changed(&nobody, &AdminProvider::changed);
        nobody.updateAdminEmail("x@y");
        QCOMPARE(changed.count(), 0);
        signIn();
        // Changes the held record and its stored copy within the call; nothing is awaited before
        // the stored text is read back.
        m_admin->updateAdminEmail("new@example.com");
        const QVariantMap stored = JsonCodec::decodeObject(m_prefs->string("admin_data").toUtf8());
        QCOMPARE(stored.value("email").toString(), QString("new@example.com"));
    }

    // The record takes a new e-mail or user name only once the service accepted it; a refusal
    // carries the service's reason.
    void ownAccountChanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("e-mail accepted") << "email" << true;
        QTest::newRow("e-mail refused") << "email" << false;
        QTest::newRow("user name accepted") << "username" << true;
        QTest::newRow("user name refused") << "username" << false;
    }
    void ownAccountChanges()
    {
        QFETCH(QString, field);
        QFETCH(bool, accepted);
        signIn();
        const QString path = "/api/admin/auth/update-" + field;
        // Only a refusal is scripted; accepted rows get the service's own answer.
        if (!accepted)
            m_service->on("PUT", path,
                          FakeReply::json(QVariantMap{{"success", false}, {"message", "Taken"}}, 409));
        const QString value = field == "email" ? "new@example.com" : "new.admin";
        const PageOutcome outcome = awaitTask(field == "email" ? m_admin->changeEmail(value)
                                                               : m_admin->changeUsername(value));
        QCOMPARE(m_service->requestsTo(path).size(), 1);
        QCOMPARE(outcome.ok, accepted);
        if (!accepted)
            QCOMPARE(outcome.message.value_or(QString()), QString("Taken"));
        const QString held = field == "email" ? m_admin->admin()->email.value_or(QString())
                                              : m_admin->admin()->username;
        // Both sides are booleans: the record shows the new value exactly when the service
        // accepted it. The stored text is held to the same rule.
        QCOMPARE(held == value, accepted);
        QCOMPARE(m_prefs->string("admin_data").contains(value), accepted);
    }

    // --- Two-step sign-in -----------------------------------------------------------------------

    void twoStepSignInWithCodesAndBackupCodes_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("authenticator code") << false;
        QTest::newRow("backup code") << true;
    }
    void twoStepSignInWithCodesAndBackupCodes()
    {
        QFETCH(bool, backup);
        const QString secret = Totp::newSecret();
        const LoginResult r = challenge(secret);
        // Another administrator's token in store does not go with the check.
        m_keys->entries.insert(AdminTokenStore::kSecureKey, "other." + QString(60, 'o'));
        const QString code = backup ? QString("33334444") : Totp::codeNow(secret);
        QVERIFY(awaitTask(m_twoFactor->verifyTwoFactorLogin(*r.userId, code, *r.twoFaToken)));
        // The token inserted above has a usable form, 66 characters with a dot, so it could be
        // sent if the check took its bearer from the store. The challenge's token has to go
        // instead.
        QCOMPARE(m_service->lastRequest().bearerToken(), *r.twoFaToken);
        QVERIFY(AdminTokenStore::isUsable(storedToken()));
        QVERIFY(storedToken() != "other." + QString(60, 'o'));
        // The record is kept as read, not as the service sent it.
        const QVariantMap stored = JsonCodec::decodeObject(m_prefs->string("admin_data").toUtf8());
        QCOMPARE(stored.keys(), (QStringList{"email", "full_name", "id", "two_factor_enabled",
                                             "username"}));
        // The check ran in the other holder, which wrote to the stores. This call is what brings
        // the new session into m_admin.
        awaitTask(m_admin->syncTokenFromStorage());
        QVERIFY(m_admin->hasSession());
        QCOMPARE(m_admin->admin()->id, m_adminId);
        if (backup)
            QVERIFY(!m_service->account(m_adminId)->backupCodes.contains("33334444"));
    }

    void twoStepRefusals_data()
    {
        QTest::addColumn<FakeReply>("reply"); // status 0: the service's own answer
        QTest::addColumn<QString>("error");
        // Status 0 is not a reply to send; the test reads it as a sign to leave the service's own
        // answer in place.
        QTest::newRow("wrong code") << FakeReply{0, {}} << "کد تأیید نامعتبر است";
        QTest::newRow("refusal without message")
            << FakeReply::json(QVariantMap{{"success", false}}, 400) << "کد تأیید نامعتبر است";
        // A success that lacks a token cannot be completed and gets the general error, unlike a
        // refusal, which gets the text for a wrong code.
        QTest::newRow("success without a token")
            << FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{{"admin", 1}}}})
            << "خطا در تأیید ورود با احراز هویت دو مرحله\u200Cای";
        QTest::newRow("not JSON") << FakeReply::raw("<html/>", 500)
                                  << "خطا در تأیید ورود با احراز هویت دو مرحله\u200Cای";
    }
    void twoStepRefusals()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        const LoginResult r = challenge(Totp::newSecret());
        if (reply.status != 0)
            m_service->on("POST", "/api/admin/auth/verify-2fa", reply);
        QVERIFY(!awaitTask(m_twoFactor->verifyTwoFactorLogin(*r.userId, "000000", *r.twoFaToken)));
        QCOMPARE(m_twoFactor->verificationError(), std::optional<QString>(error));
        // A failed check may not leave half a session behind, neither a token nor a record.
        QVERIFY(m_keys->entries.isEmpty());
        QVERIFY(!m_prefs->contains("admin_data"));
    }

    void setupIsBoundToTheBearer()
    {
        signIn();
        // The session belongs to m_adminId, so naming another id is refused even though the user
        // name is that of the signed-in administrator.
        QVERIFY(!awaitTask(m_twoFactor->setupTwoFactor("someone-else", kUser)));
        QCOMPARE(m_twoFactor->setupError(), std::optional<QString>("دسترسی غیرمجاز"));
        QVERIFY(awaitTask(m_twoFactor->setupTwoFactor(m_adminId, kUser)));
        // The confirming code is computed from this secret, so setup has to succeed before it can
        // be verified; the ten backup codes are checked once that is done.
        const QString secret = m_twoFactor->setupData()->secret;
        const auto result =
            awaitTask(m_twoFactor->verifyTwoFactorSetup(m_adminId, Totp::codeNow(secret)));
        QVERIFY(result.success);
        QCOMPARE(m_twoFactor->backupCodes()->size(), 10);
        // Loaded once here; the last check reads the status again without another load, so
        // disabling has to update it in the holder.
        QVERIFY(awaitTask(m_twoFactor->load2FAStatus()));
        QVERIFY(m_twoFactor->twoFactorStatus()->twoFactorEnabled);
        QVERIFY(awaitTask(m_twoFactor->disableTwoFactor(m_adminId)));
        QVERIFY(!m_twoFactor->twoFactorStatus()->twoFactorEnabled);
    }
};

QTEST_MAIN(tst_AdminProvider)
#include "tst_admin_provider.moc"
