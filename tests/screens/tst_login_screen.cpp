/*
 * Drives the sign-in form with synthetic clicks and key presses, then checks where it leads, what
 * it says and what reaches the service. The per-test setup puts temporary preferences, fake key
 * storage, a fake API host and an automatic dialog answerer in place; the test then opens the
 * screen itself, on top of those. Accounts and scripted replies go into the fake service before
 * the form is submitted. Navigation is read from a signal spy, dialogs from a list of recorded
 * texts, and messages from the widgets. Teardown order matters, since the screen points to its
 * providers and some parts are reached through global instances.
 */
#include "config/app_config.h"
#include "l10n/app_localizations.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/login_screen.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/sync_v2_high_assurance.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fits the phone rules as it stands, ten digits starting with 07, so the field's filter leaves it
// unchanged.
const QString kPhone = QStringLiteral("0799123456");
const QString kPassword = QStringLiteral("s3cret-pass");

} // namespace

// The sign-in screen against the in-memory service, through the real sign-in state holder.
class tst_LoginScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<PermissionProvider> m_permissions;
    std::unique_ptr<LoginScreen> m_screen;
    // Keeps the replaceRequested signals of the current screen: argument 0 is the route, argument
    // 1 a map of values for the next page.
    std::unique_ptr<QSignalSpy> m_replaced;
    // One entry per dialog the answerer has closed, its label texts joined with '|'.
    QStringList m_dialogs;

    // Called by each test rather than by init, so that a test can choose the language and put
    // accounts or a fake clock in place first.
    void makeScreen(const QLocale &locale = QLocale(QLocale::English))
    {
        m_auth = std::make_unique<AuthProvider>();
        // The provider finishes its own start before the screen gets it, so that no test begins
        // while the sign-in state is still being settled.
        awaitTask(m_auth->whenInitialized());
        m_permissions = std::make_unique<PermissionProvider>();
        // The screen gets plain pointers, so both providers have to outlive it. Call makeScreen
        // once per test: a second call would replace the providers while the old screen still
        // points to them.
        m_screen = std::make_unique<LoginScreen>(m_auth.get(), m_permissions.get());
        m_screen->setLocale(locale);
        // Setting a widget's locale does not turn its layout, so the right-to-left direction of
        // Dari and Pashto is passed on separately.
        m_screen->setLayoutDirection(locale.textDirection());
        m_screen->resize(420, 760);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        // Attached last, so the counts in the tests begin after the window is up.
        m_replaced = std::make_unique<QSignalSpy>(m_screen.get(), &LoginScreen::replaceRequested);
    }
    QLineEdit *field(const char *name) { return m_screen->findChild<QLineEdit *>(name); }
    QPushButton *button(const char *name) { return m_screen->findChild<QPushButton *>(name); }
    // Types the identifier key by key, so the field's filter runs as it does for a user, while the
    // password is set in one go.
    void fill(const QString &id, const QString &password)
    {
        // Typing adds to what is there. In client mode a second 1234567890 after the first would
        // be cut at twelve digits and leave 123456789012.
        field("loginIdentifierField")->clear();
        QTest::keyClicks(field("loginIdentifierField"), id);
        field("loginPasswordField")->setText(password);
    }
    // Presses the button and waits for the screen to settle (answer handled, frame passed).
    void pressSignIn()
    {
        QTest::mouseClick(button("loginSignInButton"), Qt::LeftButton);
        // Ends at the first moment the screen is not busy, so it counts on the click making the
        // screen busy before it returns; otherwise the wait would pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isBusy(), 10000);
        // Lets events still queued when the busy state ends run before the test looks at the
        // screen.
        QTest::qWait(20);
    }
    // Gives an empty string for a label that is missing or hidden, which is why an empty expected
    // text in the form tests means that no error is showing.
    QString visibleError(const char *name)
    {
        auto *label = m_screen->findChild<QLabel *>(name);
        return label && label->isVisible() ? label->text() : QString();
    }
    // Searched from the top-level window down. Null means that no bar is there, which tests check
    // as well as its presence.
    QWidget *messageBar() { return m_screen->window()->findChild<QWidget *>("appMessageBar"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps standard paths in Qt's test locations, away from the settings and data of the
        // person running the tests.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        // Whatever follows the default locale would otherwise depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        // These objects are process-wide, so what one test left in them would carry over into the
        // next.
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        SyncV2HighAssuranceSession::instance().clear();
        m_service = std::make_unique<FakeService>();
        // Points API calls at the fake service, and does so before makeScreen creates anything
        // that could send a request.
        m_service->useAsApiHost();
        m_dialogs.clear();
        // Accepts a dialog in place of a user, so the test does not stand waiting for someone to
        // close it, and notes what it said.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            QStringList texts;
            for (auto *label : dialog->findChildren<QLabel *>())
                texts.append(label->text());
            m_dialogs.append(texts.join('|'));
            return QDialog::Accepted;
        });
    }
    void cleanup()
    {
        // Dropped first, so that a dialog during teardown no longer writes to m_dialogs.
        setDialogAnswerer({});
        // From here on users go before what they use: the spy and the screen, then the providers,
        // then the service.
        m_replaced.reset();
        m_screen.reset();
        m_permissions.reset();
        m_auth.reset();
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // Cleared before m_prefs is destroyed, so the global pointer is not left on a deleted
        // store.
        PreferenceStore::setInstance(nullptr);
        Clock::setInstance(nullptr);
        m_prefs.reset();
    }

    // An accountant's sign-in leads by the profile's status, or to the second factor.
    void accountantSignInRoutes_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("twoFactor");
        QTest::addColumn<QString>("route");
        QTest::newRow("active") << "active" << false << "/dashboard";
        QTest::newRow("pending") << "pending" << false << "/pending-approval";
        QTest::newRow("suspended") << "suspended" << false << "/pending-approval";
        // The active status alone would lead to /dashboard; the second factor takes precedence
        // over it.
        QTest::newRow("two-factor") << "active" << true << "/accountant-two-factor-verification";
    }
    void accountantSignInRoutes()
    {
        QFETCH(QString, status);
        QFETCH(bool, twoFactor);
        QFETCH(QString, route);
        const QString id = m_service->addAccountant(kPhone, kPassword, {{"status", status}});
        if (twoFactor)
            m_service->setTwoFactorCode(id, "123456");
        makeScreen();
        fill(kPhone, kPassword);
        pressSignIn();
        QCOMPARE(m_replaced->size(), 1);
        QCOMPARE(m_replaced->at(0).at(0).toString(), route);
        // The second-factor page needs the user id and a token to continue with. The sign-in is
        // not complete at that point, so the provider must still report nobody as logged in. The
        // other routes get an empty map.
        const QVariantMap arguments = m_replaced->at(0).at(1).toMap();
        if (twoFactor) {
            QCOMPARE(arguments.value("userId").toString(), id);
            QVERIFY(!arguments.value("twoFAToken").toString().isEmpty());
            QVERIFY(!m_auth->isLoggedIn());
        } else {
            QVERIFY(m_auth->isLoggedIn());
            QVERIFY(arguments.isEmpty());
        }
    }

    // The service refuses in English ("Invalid phone number or password", code
    // INVALID_CREDENTIALS); the bar says it in the screen's language.
    void wrongPasswordShowsBarAndStays_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("accountant, English")
            << false << "en" << "The phone number or password is incorrect.";
        QTest::newRow("accountant, Dari") << false << "fa_AF" << "شماره تلفن یا رمز عبور اشتباه است.";
        QTest::newRow("client, Pashto") << true << "ps_AF" << "د تلیفون شمېره یا پټنوم ناسم دی.";
    }
    void wrongPasswordShowsBarAndStays()
    {
        QFETCH(bool, client);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QString accountant = m_service->addAccountant(kPhone, kPassword, {{"status", "active"}});
        // A client username here is VM00 plus ten digits, and the client form takes just the
        // digits, so 1234567890 typed below stands for VM001234567890.
        m_service->addClient("VM001234567890", kPassword, accountant);
        makeScreen(QLocale(locale));
        if (client)
            QTest::mouseClick(button("loginModeClient"), Qt::LeftButton);
        fill(client ? QStringLiteral("1234567890") : kPhone, "wrong-one");
        pressSignIn();
        QCOMPARE(m_replaced->size(), 0);
        QVERIFY(messageBar());
        QCOMPARE(AppMessage::shownText(m_screen.get()), text);
        // A refusal leaves the form ready for another try: the button works again and the typed
        // password is still there.
        QVERIFY(button("loginSignInButton")->isEnabled());
        QCOMPARE(field("loginPasswordField")->text(), QStringLiteral("wrong-one"));
    }

    // A device code explains itself in a dialog rather than a bar.
    void deviceCodeOpensDialog()
    {
        // A scripted reply takes the place of the login handling, so the test needs no account.
        m_service->on("POST", "/api/auth/accountant/login",
                      FakeReply::json(QVariantMap{{"success", false},
                                                  {"message", "Too many devices"},
                                                  {"code", "DEVICE_LIMIT_REACHED"}},
                                      403));
        makeScreen();
        fill(kPhone, kPassword);
        pressSignIn();
        // Retried, as the dialog may open only after the busy state has ended. The bar is checked
        // after it, once the screen has made its choice.
        QTRY_COMPARE(m_dialogs.size(), 1);
        QVERIFY(!messageBar());
        QCOMPARE(m_replaced->size(), 0);
    }

    // Rows give what is typed and the error expected under each field, with an empty text for
    // none. Eleven client digits fail because they fall between the two accepted lengths, ten and
    // twelve.
    void formRejectsBeforeSending_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("idError");
        QTest::addColumn<QString>("passwordError");
        const AppLocalizations en = *AppLocalizations::lookup("en");
        QTest::newRow("empty") << false << "" << "" << en.phoneRequired() << en.passwordRequired();
        QTest::newRow("08 prefix") << false << "0899123456" << "x" << en.phoneFormatError()
                                   << "";
        QTest::newRow("client 11 digits") << true << "12345678901" << "x"
                                          << "Enter 10 or 12 digits after VM00." << "";
        QTest::newRow("client empty") << true << "" << "x" << "Enter the client username."
                                      << "";
    }
    void formRejectsBeforeSending()
    {
        QFETCH(bool, client);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, idError);
        QFETCH(QString, passwordError);
        makeScreen();
        if (client)
            QTest::mouseClick(button("loginModeClient"), Qt::LeftButton);
        // Drops what opening the screen may have sent, so the empty list checked below speaks for
        // the click alone.
        m_service->clearRequests();
        fill(typed, password);
        QTest::mouseClick(button("loginSignInButton"), Qt::LeftButton);
        // Nothing is expected to be sent, so there is no condition to wait for; the pause gives a
        // request that should not exist time to show up.
        QTest::qWait(50);
        QCOMPARE(visibleError("loginIdentifierError"), idError);
        QCOMPARE(visibleError("loginPasswordError"), passwordError);
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(m_replaced->size(), 0);
    }

    // The input holds twelve digits around a dash: 0799 in Persian digits, then 12345678. Ten are
    // kept, so the last 7 and 8 are refused.
    void phoneFieldFiltersTyping()
    {
        makeScreen();
        // Typed key by key, as a Persian keyboard sends them.
        for (const QChar c : QStringLiteral("۰۷۹۹-12345678"))
            QTest::sendKeyEvent(QTest::Click, field("loginIdentifierField"), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        // Persian digits become ASCII, the dash goes, and no eleventh digit follows "07".
        QCOMPARE(field("loginIdentifierField")->text(), QStringLiteral("0799123456"));
    }

    // An identifier typed for one mode would not fit the rules of the other, so it goes in both
    // directions of the switch, while the password stays.
    void modeSwitchClearsIdentifierKeepsPassword()
    {
        makeScreen();
        fill(kPhone, kPassword);
        QTest::mouseClick(button("loginModeClient"), Qt::LeftButton);
        QCOMPARE(m_screen->mode(), LoginScreen::Mode::client);
        QVERIFY(field("loginIdentifierField")->text().isEmpty());
        QCOMPARE(field("loginPasswordField")->text(), kPassword);
        QVERIFY(m_screen->findChild<QLabel *>("loginClientPrefix")->isVisible());
        QVERIFY(!button("loginRegisterLink")->isVisible());
        // Letters are dropped and the digits cut at twelve: of the fifteen digits typed, the last
        // 3, 4 and 5 are lost.
        QTest::keyClicks(field("loginIdentifierField"), QStringLiteral("12ab3456789012345"));
        QCOMPARE(field("loginIdentifierField")->text(), QStringLiteral("123456789012"));
        QTest::mouseClick(button("loginModeAccountant"), Qt::LeftButton);
        QVERIFY(field("loginIdentifierField")->text().isEmpty());
        QVERIFY(button("loginRegisterLink")->isVisible());
    }

    // A refused attempt and then a good one on the same screen, which shows that a failure leaves
    // nothing behind that blocks the next try.
    void clientSignIn()
    {
        const QString accountant = m_service->addAccountant(kPhone, kPassword);
        m_service->addClient("VM001234567890", kPassword, accountant);
        makeScreen();
        QTest::mouseClick(button("loginModeClient"), Qt::LeftButton);
        fill("1234567890", "bad");
        pressSignIn();
        QCOMPARE(m_replaced->size(), 0);
        QVERIFY(messageBar());
        fill("1234567890", kPassword);
        pressSignIn();
        QCOMPARE(m_replaced->size(), 1);
        QCOMPARE(m_replaced->at(0).at(0).toString(), QStringLiteral("/client-dashboard"));
        // The refused attempt is recorded too, so the accepted one is the last. The screen has put
        // VM00 before the ten typed digits.
        QCOMPARE(m_service->requestsTo("/api/auth/client/login").last().jsonObject().value("username").toString(),
                 QStringLiteral("VM001234567890"));
    }

    void registerLinkOpensRegistration()
    {
        makeScreen();
        // Registration is announced through openRequested, which makeScreen does not watch, so the
        // test attaches its own spy.
        QSignalSpy opened(m_screen.get(), &LoginScreen::openRequested);
        QTest::mouseClick(button("loginRegisterLink"), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("/register"));
    }

    // Quick taps on the background reveal the administrator chip for 10 seconds; slow ones
    // never do.
    void hiddenAdminEntry()
    {
        FakeClock clock;
        // Set before makeScreen, so that the screen runs on the fake clock from the start.
        Clock::setInstance(&clock);
        makeScreen();
        auto tapBackground = [this] {
            // The taps land on the app name, so the screen has to take clicks on that label as
            // taps on its background.
            QTest::mouseClick(m_screen->findChild<QLabel *>("loginAppName"), Qt::LeftButton);
        };
        for (int i = 0; i < 12; ++i) {
            tapBackground();
            // One millisecond over the allowed gap, so the count does not build up and twelve taps
            // reveal nothing.
            clock.advance(LoginScreen::kAdminTapGapMs + 1);
        }
        QVERIFY(!m_screen->isAdminChipShown());
        // Runs kAdminTapThreshold + 1 times and checks before each tap, so the chip must still be
        // hidden after kAdminTapThreshold taps and appear with the next one. The 300 ms steps have
        // to stay within kAdminTapGapMs.
        for (int i = 0; i <= LoginScreen::kAdminTapThreshold; ++i) {
            QVERIFY(!m_screen->isAdminChipShown());
            tapBackground();
            clock.advance(300);
        }
        QVERIFY(m_screen->isAdminChipShown());
        auto *chip = button("loginAdminChip");
        QVERIFY(chip->geometry().left() < m_screen->width() / 2);
        QVERIFY(chip->geometry().bottom() > m_screen->height() / 2);
        // The revealing tap was already 300 ms ago, so this step takes the chip past the end of
        // its time.
        clock.advance(LoginScreen::kAdminChipMs);
        QVERIFY(!m_screen->isAdminChipShown());
        // The clock stands still here: the taps fall on one fake instant, which counts as quick,
        // and the chip is up again for the click.
        for (int i = 0; i <= LoginScreen::kAdminTapThreshold; ++i)
            tapBackground();
        QTest::mouseClick(button("loginAdminChip"), Qt::LeftButton);
        QTRY_COMPARE(m_replaced->size(), 1);
        QCOMPARE(m_replaced->at(0).at(0).toString(), QStringLiteral("/admin-login"));
        // The clock is a local of this test while the screen lives on until cleanup, so the global
        // pointer has to let go of it here.
        Clock::setInstance(nullptr);
    }

    // The rows cover both layout directions, Dari also on a narrow page; the Pashto row is taken
    // in client mode.
    void screenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::newRow("en") << "en" << 420;
        QTest::newRow("fa") << "fa_AF" << 420;
        QTest::newRow("fa-320") << "fa_AF" << 320;
        QTest::newRow("ps-client") << "ps_AF" << 420;
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        makeScreen(QLocale(locale));
        if (locale.startsWith("ps"))
            QTest::mouseClick(button("loginModeClient"), Qt::LeftButton);
        m_screen->resize(width, 760);
        // Submitting the empty form brings up error lines, so the width check and the picture
        // include them.
        QTest::mouseClick(button("loginSignInButton"), Qt::LeftButton);
        QTest::qWait(50);
        const bool rtl = !locale.startsWith("en");
        auto *accountant = button("loginModeAccountant");
        auto *client = button("loginModeClient");
        // The accountant button comes first in reading order: left of the client button in
        // English, right of it in Dari and Pashto. Both are mapped to the screen because a
        // widget's own x is relative to its parent.
        QCOMPARE(accountant->mapTo(m_screen.get(), QPoint()).x() >
                     client->mapTo(m_screen.get(), QPoint()).x(),
                 rtl);
        // Nothing wider than the page.
        for (auto *w : m_screen->findChildren<QWidget *>())
            if (w->isVisible() && w != m_screen.get())
                QVERIFY2(w->mapTo(m_screen.get(), QPoint(w->width(), 0)).x() <= width + 1,
                         qPrintable(w->objectName()));
        // The data tag keeps the two Dari widths apart, as in login_fa-320_320.
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_screen.get(),
                                                   QStringLiteral("login_%1_%2")
                                                       .arg(QTest::currentDataTag())
                                                       .arg(width))
                     .isEmpty());
    }
};

QTEST_MAIN(tst_LoginScreen)
#include "tst_login_screen.moc"
