/*
 * Runs the application root, MyApp, and checks its route table, its home page, its window frame
 * and the lifetime of its state holders. Most tests prepare what an earlier run would have stored,
 * construct MyApp, wait for the asynchronous restore and then look at the navigator's pages. The
 * key store, connectivity source and preferences are process-wide, so init() installs fresh ones
 * before a root exists and cleanup() takes them out again. Tests that need a server use a local
 * fake service, and others point the API at a closed local port.
 */
#include "app/app_entry_screen.h"
#include "app/app_navigator.h"
#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "config/app_config.h"
#include "providers/two_factor_provider.h"
#include "screens/login_screen.h"
#include "screens/register_screen.h"
#include "screens/two_factor_setup_screen.h"
#include "screens/two_factor_verification_screen.h"
#include "widgets/placeholder_screen.h"
#include <QSignalSpy>
#include "app/process_services.h"
#include "l10n/app_localizations.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/connectivity_provider.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "screens/accountant_settings_screen.h"
#include "security/secure_store.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "widgets/app_button.h"
#include "widgets/windows_text_selection_scope.h"

#include <QLabel>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The page a placeholder stands for, or the class of a screen that is built.
QString placeholderName(QWidget *page)
{
    // A built screen answers its class name, a placeholder the name of the page it stands for.
    auto *placeholder = qobject_cast<PlaceholderScreen *>(page);
    // A null page gives an empty string, so a route that opened nothing fails the comparison
    // instead of crashing the test.
    return placeholder ? placeholder->pageName()
                       : (page ? QString::fromLatin1(page->metaObject()->className()) : QString());
}

} // namespace

// The root against an in-memory key store and a fresh preference file per test.
class tst_MyApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Reads and writes prefs.ini inside m_dir, and is reached by the application through
    // PreferenceStore's global instance.
    std::unique_ptr<PreferenceStore> m_prefs;
    // Steers the fake key store from a test: `hang` holds back its answers until release() is
    // called, and `unavailable` makes it unreadable.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    FakeConnectivitySource m_connectivity;

    // What a previous run left: the token in the key store and the preferences.
    void storeSignIn(const QString &token, const QString &userType, const QString &profileJson)
    {
        // An empty argument leaves that part of the sign-in out, which is how the incomplete cases
        // of homeFollowsStoredSignIn are made. Call this before constructing MyApp, which restores
        // from these stores.
        if (!token.isEmpty()) {
            awaitTask(ApiService::setToken(token));
            ApiService::resetForTesting(); // the next run reads it from the store
        }
        if (!userType.isEmpty())
            m_prefs->setValue("userType", userType);
        // The profile is stored under the user type itself, so a "client" sign-in has its JSON
        // under the key "client".
        if (!profileJson.isEmpty())
            m_prefs->setValue(userType, profileJson);
    }

    // Waits until the stored sign-in has been read. Before that the home page shows its loading
    // view, so a check of where it landed would come too early.
    void settleHome(MyApp &app)
    {
        QTRY_VERIFY(app.state().holder<AuthProvider>()->isInitialized());
    }

    // The home is the bottom entry of the navigator's stack and stays at index 0 while pages are
    // pushed above it. The result is null if another kind of page is there, for instance after
    // everything was replaced.
    AppEntryScreen *home(MyApp &app)
    {
        return qobject_cast<AppEntryScreen *>(app.navigator()->pageAt(0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    // Order matters: the directory holds the preference file, and the store must be the global
    // instance before anything looks up a preference.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        // Window titles and placeholder texts are compared in English; a test that wants another
        // language overwrites this before it makes its root.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, "english");
        m_keys = FakeSecureStorageBackend::install();
        ApiService::resetForTesting();
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(&m_connectivity);
    }

    void cleanup()
    {
        WorkspaceSyncCoordinator::resetForTesting(); // every root disposes it
        LocalFirstRepository::setConnectivitySource(nullptr);
        LocalFirstRepository::resetForTesting();
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // Withdrawn before the store is destroyed on the next line, so the global pointer never
        // outlives it.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // --- Route table ------------------------------------------------------------------------

    void routeTableInOrder()
    {
        // The table needs only an AppState, so it is read here without a window or a navigator.
        AppState state;
        QStringList paths;
        for (const AppRoute &route : appRoutes(state))
            paths << route.path;
        // The order is part of the contract: everyRouteOpensItsPage pushes the routes in this
        // order and finds pages by their position.
        const QStringList expected = {
            "/", "/login", "/dashboard", "/client-dashboard", "/clients", "/add-client",
            "/transactions", "/add-transaction", "/client-reports", "/register",
            "/pending-approval", "/accountant-notifications", "/client-notifications",
            "/notification-preferences", "/accountant-profile", "/accountant-settings",
            "/accountant-backup", "/client-archive", "/quorvel-lock", "/sync-center",
            "/encrypted-client-access", "/encrypted-devices",
            "/accountant-two-factor-verification", "/accountant-two-factor-setup",
            "/admin-login", "/admin-notifications", "/admin-dashboard", "/admin-accountants",
            "/admin-clients", "/admin/system-settings", "/admin/backup-management",
            "/admin/system-health", "/admin/security-dashboard", "/admin/audit-logs",
            "/admin/session-management", "/admin/ip-whitelist", "/admin/security-events",
            "/admin/device-management", "/device-management"};
        // Checks the list above itself, so a route added to or dropped from both sides still has
        // to be acknowledged here.
        QCOMPARE(expected.size(), 39);
        QCOMPARE(paths, expected);
    }

    void twoFactorArguments_data()
    {
        // `given` is what the caller passes to the route and `received` is what the opened screen
        // reports. Missing keys must arrive as empty strings, except userType, which falls back to
        // "accountant"; an extra key must do no harm.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<QVariantMap>("received");
        const QVariantMap none;
        QTest::newRow("verification, no arguments")
            << "/accountant-two-factor-verification" << none
            << QVariantMap{{"userId", ""}, {"twoFAToken", ""}};
        QTest::newRow("verification, both")
            << "/accountant-two-factor-verification"
            << QVariantMap{{"userId", "u-1"}, {"twoFAToken", "challenge"}, {"other", "x"}}
            << QVariantMap{{"userId", "u-1"}, {"twoFAToken", "challenge"}};
        QTest::newRow("setup, no arguments")
            << "/accountant-two-factor-setup" << none
            << QVariantMap{{"userId", ""}, {"userType", "accountant"}, {"userEmail", ""}};
        QTest::newRow("setup, some keys")
            << "/accountant-two-factor-setup"
            << QVariantMap{{"userId", "u-2"}, {"userEmail", "a@b.af"}}
            << QVariantMap{{"userId", "u-2"}, {"userType", "accountant"}, {"userEmail", "a@b.af"}};
        QTest::newRow("setup, all keys")
            << "/accountant-two-factor-setup"
            << QVariantMap{{"userId", "u-3"}, {"userType", "client"}, {"userEmail", "c@d.af"}}
            << QVariantMap{{"userId", "u-3"}, {"userType", "client"}, {"userEmail", "c@d.af"}};
    }

    void twoFactorArguments()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, given);
        QFETCH(QVariantMap, received);
        MyApp app;
        QWidget *page = app.navigator()->pushNamed(path, given);
        // Stays empty when the page is neither of the two screens. Each expected map has keys, so
        // a wrong page fails the comparison too.
        QVariantMap opened;
        if (auto *verification = qobject_cast<TwoFactorVerificationScreen *>(page)) {
            opened = {{"userId", verification->userId()},
                      {"twoFAToken", verification->twoFaToken()}};
        } else if (auto *setup = qobject_cast<TwoFactorSetupScreen *>(page)) {
            opened = {{"userId", setup->userId()},
                      {"userType", setup->userType()},
                      {"userEmail", setup->email()}};
        }
        QCOMPARE(opened, received);
    }

    // The route alone (no account given) sets up the signed-in accountant's two-step sign-in:
    // the service sets it up only for the caller, so an empty id could only be refused.
    void setupRouteAloneIsTheSignedInAccountants()
    {
        FakeService service;
        // Has to come before the root is made, so that the sign-in and the set-up page both talk
        // to the fake service.
        service.useAsApiHost();
        const QString id = service.addAccountant("0799123456", "pw");
        MyApp app;
        auto *auth = app.state().holder<AuthProvider>();
        // Lets the restore of the empty store finish first, so that it can't overlap with the
        // sign-in that follows.
        awaitTask(auth->whenInitialized());
        QVERIFY(awaitTask(auth->accountantLogin("0799123456", "pw")).success);
        auto *setup = qobject_cast<TwoFactorSetupScreen *>(
            app.navigator()->pushNamed("/accountant-two-factor-setup"));
        QVERIFY(setup);
        QCOMPARE(setup->userId(), id);
        // With no address passed to the route, the page shows the phone number the accountant
        // signed in with.
        QCOMPARE(setup->email(), QString("0799123456"));
        // The QR code appears after the fake service has accepted the set-up, which shows that the
        // id the page filled in was usable.
        QTRY_COMPARE_WITH_TIMEOUT(setup->view(), TwoFactorSetupScreen::View::qrCode, 10000);
    }

    // Signing out makes the accountant's two-factor holder forget the key and codes it holds.
    void signOutClearsTwoFactorSecrets()
    {
        // Works on a bare AppState, since the sign-out hook reaches the holders through it and
        // needs no window.
        AppState state;
        const AuthProvider::Hooks hooks = ProcessServices::signInHooks(state);
        QVERIFY(hooks.clearSessionSecrets);
        hooks.clearSessionSecrets(); // no holder yet: none is made for it
        // Looking a holder up creates it, so the hook has to ask whether one exists first.
        // Otherwise signing out would build a two-factor holder just to clear it.
        QVERIFY(!state.has<TwoFactorProvider>());
        FakeService service;
        service.useAsApiHost();
        const QString accountant = service.addAccountant("0799123456", "pw");
        // The token belongs to the same accountant whose id is passed to the set-up below.
        awaitTask(ApiService::setToken(service.issueToken(accountant)));
        TwoFactorProvider *twoFactor = state.holder<TwoFactorProvider>();
        QVERIFY(awaitTask(twoFactor->setupTwoFactor(accountant, "")));
        // Confirms there is something to forget; without this the final check would pass on a
        // holder that was never filled.
        QVERIFY(twoFactor->setupData());
        hooks.clearSessionSecrets();
        QCOMPARE(twoFactor->setupData(), std::nullopt);
    }

    void everyRouteOpensItsPage()
    {
        // Pages that ask the service when they open (two-factor set-up) ask nobody real.
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        // Puts the host back even when a check returns early. Being declared before the root, it
        // runs after the root is destroyed, so pages closing down still see the closed port.
        auto restoreHost = qScopeGuard([] { AppConfig::setApiHostForTesting(QString()); });
        MyApp app;
        // The placeholder texts are compared in the active language, so the stored language must
        // have been loaded first.
        QTRY_VERIFY(app.state().holder<LocaleProvider>()->isLoaded());
        AppNavigator *nav = app.navigator();
        // Pages are pushed and never popped, so the stack grows by one per route and its positions
        // can be checked after the loop.
        for (const AppRoute &route : nav->routes()) {
            QWidget *page = nav->pushNamed(route.path);
            QVERIFY2(page, qPrintable(route.path));
            QCOMPARE(nav->currentRoute(), route.path);
            if (auto *placeholder = qobject_cast<PlaceholderScreen *>(page)) {
                // Says what is missing, in the active language, and which route it is.
                QCOMPARE(placeholder->findChild<QLabel *>("placeholder-title")->text(),
                         QString("Not in this version yet"));
                // U+200E is the left-to-right mark. It keeps the path's slashes in reading order
                // when the surrounding text runs right to left.
                QCOMPARE(placeholder->findChild<QLabel *>("placeholder-route")->text(),
                         QChar(0x200E) + route.path);
            }
        }
        // The home holds position 0, so a route at index n of the table sits at n + 1:
        // "/accountant-settings" has index 15 and is found at 16.
        QVERIFY(qobject_cast<AccountantSettingsScreen *>(nav->pageAt(16)));
        // Position 1 is the pushed "/" route, a second entry screen above the home.
        QVERIFY(qobject_cast<AppEntryScreen *>(nav->pageAt(1)));
        QCOMPARE(nav->depth(), 40); // the home below the 39 pushed
    }

    // How the sign-in pages leave: registration replaces itself, verification leaves no page
    // to go back to, set-up closes with its result, the back arrows pop.
    void signInPagesLeaveAsTheyAsk()
    {
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        auto restoreHost = qScopeGuard([] { AppConfig::setApiHostForTesting(QString()); });
        MyApp app;
        AppNavigator *nav = app.navigator();
        nav->pushNamed("/login");
        auto *registration = qobject_cast<RegisterScreen *>(nav->pushNamed("/register"));
        QVERIFY(registration);
        // The page's signals are emitted directly, so what is tested is how the root answers them,
        // not the buttons behind them.
        Q_EMIT registration->backRequested();
        QCOMPARE(nav->currentRoute(), QString("/login"));
        registration = qobject_cast<RegisterScreen *>(nav->pushNamed("/register"));
        const int depth = nav->depth();
        Q_EMIT registration->replaceRequested("/pending-approval", {});
        QCOMPARE(nav->currentRoute(), QString("/pending-approval"));
        // Replacing swaps the top entry. Home, login and registration make a depth of 3, and it is
        // still 3 with the approval page on top.
        QCOMPARE(nav->depth(), depth);

        // The task completes when the page closes, so it is watched rather than awaited here: the
        // signal that closes the page is still to be sent.
        auto setupResult = watchTask(nav->pushNamedForResult("/accountant-two-factor-setup"));
        auto *setup = qobject_cast<TwoFactorSetupScreen *>(nav->currentPage());
        QVERIFY(setup);
        Q_EMIT setup->finished(QVariant(true));
        settle(setupResult);
        QCOMPARE(setupResult->get(), QVariant(true));
        auto noResult = watchTask(nav->pushNamedForResult("/accountant-two-factor-setup"));
        Q_EMIT qobject_cast<TwoFactorSetupScreen *>(nav->currentPage())->backRequested();
        settle(noResult);
        // Going back completes the task too, but with an invalid QVariant, so a caller can tell
        // leaving from a set-up that finished with true.
        QVERIFY(!noResult->get().isValid());

        auto *verification = qobject_cast<TwoFactorVerificationScreen *>(
            nav->pushNamed("/accountant-two-factor-verification"));
        QVERIFY(verification);
        Q_EMIT verification->replaceAllRequested("/dashboard");
        // Even the home entry is gone: the dashboard is the one page left, so there is nothing to
        // go back to from it.
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->currentRoute(), QString("/dashboard"));
    }

    void bothDeviceManagementPathsOpenOnePage()
    {
        MyApp app;
        QWidget *admin = app.navigator()->pushNamed("/admin/device-management");
        QWidget *own = app.navigator()->pushNamed("/device-management");
        // Each path makes a page of its own, so the class names are compared and not the widgets.
        QCOMPARE(placeholderName(admin), QString("DeviceManagementScreen"));
        QCOMPARE(placeholderName(own), placeholderName(admin));
    }

    void placeholderLeadsBack()
    {
        MyApp app;
        app.show();
        // Every route has its screen now; a placeholder page still comes back this way.
        QWidget *page =
            app.navigator()->push(new PlaceholderScreen("/later", "LaterScreen"));
        auto *back = page->findChild<AppButton *>("placeholder-back");
        // The click is a real mouse event at the button's centre, so the button has to be on
        // screen before it is sent.
        QTRY_VERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        QCOMPARE(app.navigator()->routeNames(), QStringList({"/"}));
    }

    void settingsScreenNavigatesThroughTheRoot()
    {
        MyApp app;
        auto *settings = qobject_cast<AccountantSettingsScreen *>(
            app.navigator()->pushNamed("/accountant-settings"));
        QVERIFY(settings);
        // The screen only asks for a route by signal; the root has to have connected that signal
        // to its navigator for the next check to hold.
        Q_EMIT settings->routeRequested("/accountant-profile");
        QCOMPARE(app.navigator()->currentRoute(), QString("/accountant-profile"));
        QCOMPARE(placeholderName(app.navigator()->currentPage()),
                 QString("AccountantProfileScreen"));
    }

    // --- Home route -----------------------------------------------------------------------------

    void homeFollowsStoredSignIn_data()
    {
        // The home is chosen from three stored parts. A token, a known user type and a readable
        // profile together lead to that user's own page, and an incomplete or unusable set falls
        // back to the sign-in page. The status " Pending " has a capital and spaces around it to
        // show that these do not matter.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("page");
        const int signIn = int(AppEntryScreen::Home::signIn);
        QTest::newRow("nothing stored") << "" << "" << "" << signIn << "LoginScreen";
        QTest::newRow("stored client")
            << "tok-c" << "client" << R"({"id":"c1","username":"ahmad"})"
            << int(AppEntryScreen::Home::clientHome) << "ClientDashboardScreen";
        QTest::newRow("stored accountant")
            << "tok-a" << "accountant" << R"({"id":"a1","status":"active"})"
            << int(AppEntryScreen::Home::accountantDashboard) << "AccountantShell";
        // Not active: where the sign-in screen sends such an account, not the dashboard.
        QTest::newRow("stored pending accountant")
            << "tok-a" << "accountant" << R"({"id":"a1","status":" Pending "})"
            << int(AppEntryScreen::Home::pendingApproval) << "PendingApprovalScreen";
        QTest::newRow("token without profile")
            << "tok-a" << "accountant" << "" << signIn << "LoginScreen";
        // Valid JSON but an array, so parsing alone must not be enough to count as a profile.
        QTest::newRow("profile that is no object")
            << "tok-a" << "accountant" << "[1,2]" << signIn << "LoginScreen";
        QTest::newRow("profile without token")
            << "" << "client" << R"({"id":"c1"})" << signIn << "LoginScreen";
        // Token and profile are both present here; the user type alone keeps the account from
        // being restored.
        QTest::newRow("unknown user type")
            << "tok-x" << "admin" << R"({"id":"x"})" << signIn << "LoginScreen";
    }

    void homeFollowsStoredSignIn()
    {
        QFETCH(QString, token);
        QFETCH(QString, userType);
        QFETCH(QString, profile);
        QFETCH(int, expected);
        QFETCH(QString, page);
        // Must come before the root is made, since the root starts restoring from these stores.
        storeSignIn(token, userType, profile);
        MyApp app;
        settleHome(app);
        AppEntryScreen *entry = home(app);
        QVERIFY(entry);
        // The enum travels through the data table as an int, so it is cast back the same way for
        // the comparison.
        QCOMPARE(int(entry->home()), expected);
        QCOMPARE(placeholderName(entry->currentPage()), page);
        // The entry screen swaps its inner page by itself; the navigator still holds the single
        // "/" entry, so no page is left underneath.
        QCOMPARE(app.navigator()->routeNames(), QStringList({"/"}));
    }

    void loadingViewUntilRestored()
    {
        storeSignIn("tok-a", "accountant", R"({"id":"a1","status":"active"})");
        // Set after the sign-in has been stored, because storing the token goes through this same
        // key store.
        m_keys->hang = true; // the key store does not answer yet
        MyApp app;
        AppEntryScreen *entry = home(app);
        QCOMPARE(entry->home(), AppEntryScreen::Home::loading);
        QCOMPARE(entry->currentPage()->objectName(), QString("vandrimel-branded-loading-view"));
        // Runs the event loop for a while, so that anything that might leave the loading view
        // without the key store's answer gets the chance to do so.
        QTest::qWait(50);
        QCOMPARE(entry->home(), AppEntryScreen::Home::loading);

        // Answers the read that was held back, after which the restore goes on and reaches the
        // accountant's dashboard.
        m_keys->release();
        QTRY_COMPARE(entry->home(), AppEntryScreen::Home::accountantDashboard);
    }

    void unreadableKeyStoreLandsOnSignIn()
    {
        storeSignIn("tok-a", "accountant", R"({"id":"a1"})");
        // The token is stored but can't be read. The restore must still come to an end, or
        // settleHome would time out, and the user is asked to sign in.
        m_keys->unavailable = true;
        MyApp app;
        settleHome(app);
        QCOMPARE(home(app)->home(), AppEntryScreen::Home::signIn);
    }

    // --- Frame ----------------------------------------------------------------------------------

    void languageAndThemeChangesKeepThePages()
    {
        MyApp app;
        auto *language = app.state().holder<LocaleProvider>();
        QTRY_VERIFY(language->isLoaded());
        AppNavigator *nav = app.navigator();
        QWidget *clients = nav->push(new PlaceholderScreen("/later", "LaterScreen"));
        QWidget *settings = nav->pushNamed("/accountant-settings");
        // Kept as pointers, so the later comparisons show that the very same widgets survive and
        // were not rebuilt with equal content.
        const QList<QWidget *> pages = {nav->pageAt(0), clients, settings};
        QCOMPARE(app.windowTitle(), QString("Vandri Mel"));
        QCOMPARE(app.layoutDirection(), Qt::LeftToRight);
        // Creating the root may already have built the frame more than once, so the counts below
        // are relative to this value.
        const int builds = app.frameBuilds();

        awaitTask(language->setLanguage(AppLanguage::dari));
        QCOMPARE(app.frameBuilds(), builds + 1);
        QCOMPARE(app.windowTitle(), QString("وندری مل"));
        QCOMPARE(app.layoutDirection(), Qt::RightToLeft);
        // The middle page was given to push() as a widget and has no route name, so it appears as
        // an empty string.
        QCOMPARE(nav->routeNames(), QStringList({"/", "", "/accountant-settings"}));
        QCOMPARE((QList<QWidget *>{nav->pageAt(0), nav->pageAt(1), nav->pageAt(2)}), pages);
        // The pages below follow the language too.
        QTRY_COMPARE(clients->findChild<QLabel *>("placeholder-title")->text(),
                     PlaceholderScreen::notYetText(QLocale("fa_AF")));

        auto *theme = app.state().holder<ThemeProvider>();
        // Asks for the opposite of the current mode, so the theme really changes whichever one the
        // test started in.
        theme->toggleTheme(!theme->isDarkMode());
        // One build for the language and one for the theme, which makes two above the starting
        // count.
        QCOMPARE(app.frameBuilds(), builds + 2);
        QCOMPARE((QList<QWidget *>{nav->pageAt(0), nav->pageAt(1), nav->pageAt(2)}), pages);
        // Ends with dark mode switched off, whichever mode the test began in.
        theme->toggleTheme(false);
    }

    void signInHomeInBothDirections_data()
    {
        QTest::addColumn<QString>("language");
        // Stored as an int because the column's type has to be known to Qt's meta-type system; the
        // test casts the window's direction the same way.
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "english" << int(Qt::LeftToRight) << "Vandri Mel";
        QTest::newRow("fa") << "dari" << int(Qt::RightToLeft) << "وندری مل";
    }

    // The window as a new user first sees it, written to PNG for a person to look at.
    void signInHomeInBothDirections()
    {
        QFETCH(QString, language);
        QFETCH(int, direction);
        QFETCH(QString, title);
        // Replaces the English preference written by init(). It has to happen before the root is
        // made, which loads the language from there.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        MyApp app;
        app.resize(900, 600);
        app.show();
        QTRY_VERIFY(app.state().holder<LocaleProvider>()->isLoaded());
        settleHome(app);
        QCOMPARE(home(app)->home(), AppEntryScreen::Home::signIn);
        QCOMPARE(int(app.layoutDirection()), direction);
        QCOMPARE(app.windowTitle(), title);
        auto *login = qobject_cast<LoginScreen *>(home(app)->currentPage());
        QVERIFY(login);
        // The expected title is looked up for the window's own locale, so one check serves both
        // languages.
        QTRY_COMPARE(login->findChild<QLabel *>("loginTitle")->text(),
                     AppLocalizations::lookup(app.locale())->signInTitle());
        // The row's tag is part of the name, giving my_app_sign_in_en and my_app_sign_in_fa, so
        // one picture does not overwrite the other. An empty result means that nothing was saved.
        QVERIFY(!WidgetTestSupport::saveScreenshot(&app, "my_app_sign_in_" +
                                                   QString(QTest::currentDataTag()))
                     .isEmpty());
    }

    void frameWrapsTheNavigator()
    {
        MyApp app;
        // From the outside in: selection scope, app-lock gate, navigator.
        QWidget *gate = app.navigator()->parentWidget();
        QCOMPARE(gate->objectName(), QString("app-lock-gate"));
        auto *scope = qobject_cast<WindowsTextSelectionScope *>(gate->parentWidget());
        QVERIFY(scope);
        // Ends the walk at the window itself, so no further widget lies between the scope and the
        // root.
        QCOMPARE(scope->parentWidget(), &app);
        QVERIFY(scope->isActive());
    }

    // --- Holders --------------------------------------------------------------------------------

    void holdersAreMadeOnceOnFirstLookUp()
    {
        // Held by pointer so that the test can destroy the root midway and watch its holders go.
        auto app = std::make_unique<MyApp>();
        AppState &state = app->state();
        // The app-lock gate (it follows the sign-in holder), the frame and the home route
        // made these three.
        QCOMPARE(state.madeHolders(),
                 QStringList({"AuthProvider", "ThemeProvider", "LocaleProvider"}));
        QVERIFY(!state.has<ConnectivityProvider>());
        ConnectivityProvider *online = state.holder<ConnectivityProvider>();
        // The first look-up made the holder and this one must return the same object, which is why
        // the count below is 3 + 1 = 4.
        QCOMPARE(state.holder<ConnectivityProvider>(), online);
        QCOMPARE(state.holder<ThemeProvider>(), state.holder<ThemeProvider>());
        QCOMPARE(state.madeHolders().size(), 4);

        // Gone with the root, the last made first.
        QStringList destroyed;
        for (QObject *holder : {static_cast<QObject *>(state.holder<ThemeProvider>()),
                                static_cast<QObject *>(state.holder<LocaleProvider>()),
                                static_cast<QObject *>(state.holder<AuthProvider>()),
                                static_cast<QObject *>(online)}) {
            // The name is read now because destroyed() is emitted from QObject's destructor, when
            // the derived class can no longer be asked for it.
            const QString name = holder->metaObject()->className();
            connect(holder, &QObject::destroyed, this, [&destroyed, name] { destroyed << name; });
        }
        app.reset();
        // The exact reverse of the order of creation: AuthProvider was made first and goes last,
        // so a holder can still rely on those made before it. The order of the loop above plays no
        // part.
        QCOMPARE(destroyed, QStringList({"ConnectivityProvider", "LocaleProvider",
                                         "ThemeProvider", "AuthProvider"}));
    }

    void removingTheRootDisposesTheSyncCoordinator()
    {
        // Starts from a coordinator that is not yet disposed, whatever ran before.
        WorkspaceSyncCoordinator::resetForTesting();
        {
            MyApp app;
            ProcessServices::startSyncCoordinator();
            QVERIFY(WorkspaceSyncCoordinator::instance().isStarted());
            QVERIFY(!WorkspaceSyncCoordinator::instance().isDisposed());
        }
        // The coordinator belongs to the process and not to the root, so it can still be asked
        // after the root is gone. It stays disposed until it is reset, as cleanup() does.
        QVERIFY(WorkspaceSyncCoordinator::instance().isDisposed());
    }

    void theRegistryNamesTwentyThreeHolders()
    {
        const QList<AppState::Slot> registry = AppState::holderSlots();
        QCOMPARE(registry.size(), 23);
        QStringList names;
        for (const auto &entry : registry)
            names << QString::fromLatin1(entry.name);
        QCOMPARE(names.first(), QString("AuthProvider"));
        // Counted from 0, so PermissionProvider is the fourth entry.
        QCOMPARE(names.indexOf("PermissionProvider"), 3); // after the holder it follows
        QCOMPARE(names.last(), QString("SyncV2Provider"));
        // A set drops repeated names, so a size of 23 shows that no holder is registered twice.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 23);
    }
};

QTEST_MAIN(tst_MyApp)
#include "tst_my_app.moc"
