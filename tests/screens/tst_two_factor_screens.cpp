/*
 * Drives the two-factor sign-in and set-up screens with simulated keys and clicks against a
 * FakeService, then checks what the screens show, which requests arrived and what the providers
 * hold. Each test starts from the surroundings that init() builds, and several of these hang on
 * process-wide hooks, so cleanup() has to undo them. Verification tests earn a challenge through a
 * password sign-in, while set-up tests place an issued token directly. Replies arrive through the
 * event loop, so expected results are polled with the QTRY macros, and some checks that nothing
 * was sent wait briefly first.
 */
#include "config/app_config.h"
#include "l10n/app_localizations.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "providers/two_factor_provider.h"
#include "screens/two_factor_setup_screen.h"
#include "screens/two_factor_verification_screen.h"
#include "security/secure_store.h"
#include "support/fake_receipt_desktop_io.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/totp.h"
#include "support/widget_test_support.h"
#include "sync/sync_v2_high_assurance.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/qr_code_display.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {
// init() registers the account with this pair and challengeScreen() signs in with it, so both must
// use the same constants.
const QString kPhone = QStringLiteral("0799123456");
const QString kPassword = QStringLiteral("s3cret-pass");
} // namespace

// The sign-in verification step and the set-up against the test service, which checks real
// time-based codes of the key it issued.
class tst_TwoFactorScreens : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // PreferenceStore::setInstance() gets the bare pointer, so cleanup() unregisters it before
    // freeing the store. Its file lies in m_dir, which is declared earlier and therefore destroyed
    // later.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<PermissionProvider> m_permissions;
    std::unique_ptr<TwoFactorProvider> m_twoFactor;
    // Held by value so that its address stays the same for the whole run; init() blanks it by
    // assignment and registers that address again.
    FakeClipboard m_clipboard;
    // The id the service gave the account, used to issue tokens, switch two-factor on and look the
    // account up.
    QString m_accountant;
    // The key for tests whose account already has two-factor on. Set-up tests read the key the
    // service issued from m_twoFactor->setupData() instead.
    QString m_secret;
    // One entry for each dialog presented, its label texts joined with '|'. An empty list shows
    // that no dialog was opened.
    QStringList m_dialogs;

    // Direction is set apart from the locale because QWidget::setLocale() does not mirror the
    // layout. Both come before show(), so the first layout already has its final form. Only the
    // width varies between tests; the height stays at 820.
    void show(QWidget *screen, const QLocale &locale = QLocale(QLocale::English), int width = 420)
    {
        screen->setLocale(locale);
        screen->setLayoutDirection(locale.textDirection());
        screen->resize(width, 820);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
    }
    // Signs in as far as the service's challenge and answers the verification screen for it.
    std::unique_ptr<TwoFactorVerificationScreen> challengeScreen()
    {
        // The account must have two-factor on before this call. Otherwise the sign-in brings no
        // challenge and the helper answers null, which callers catch with QVERIFY(screen).
        const LoginResult login = awaitTask(m_auth->accountantLogin(kPhone, kPassword));
        if (!login.requires2FA)
            return nullptr;
        // The optionals are read only once requires2FA is known to be set. The screen receives
        // bare provider pointers, so it must be gone before cleanup() releases the providers;
        // callers hold it in a local variable.
        auto screen = std::make_unique<TwoFactorVerificationScreen>(
            *login.userId, *login.twoFaToken, m_auth.get(), m_permissions.get(),
            m_twoFactor.get());
        show(screen.get());
        return screen;
    }
    std::unique_ptr<TwoFactorSetupScreen> setupScreen(const QLocale &locale = QLocale(QLocale::English),
                                                      int width = 420)
    {
        // Callers run signInDirectly() first, as the screen asks for its set-up data by itself
        // once shown.
        auto screen = std::make_unique<TwoFactorSetupScreen>(m_accountant, "accountant", kPhone,
                                                             m_twoFactor.get());
        show(screen.get(), locale, width);
        return screen;
    }
    void signInDirectly()
    {
        // Hands ApiService a token straight from the service, which skips the password and any
        // second step and does not go through m_auth.
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant, "this")));
    }
    void typeInto(QLineEdit *field, const QString &text)
    {
        // One key press per character, so the field's length limit and edit signals act as they do
        // for a person. Text must be Latin-1, because toLatin1() turns other characters into a
        // null.
        for (const QChar c : text)
            QTest::keyClick(field, c.toLatin1());
    }
    // The newest bar (a replaced one may still be on its way out).
    AppMessageBar *bar(QWidget *screen)
    {
        // The search starts at the window because a bar need not be a child of the screen itself.
        // Without a bar the answer is null, so tests that wait for one check the pointer before
        // its text.
        const auto bars = screen->window()->findChildren<AppMessageBar *>("appMessageBar");
        return bars.isEmpty() ? nullptr : bars.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate folders, so the run leaves the user's own
        // files alone. It has to come before code that looks a path up.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init()
    {
        // Stores, device identity and service are in place before the providers are built, so that
        // nothing the providers read comes from the test before.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        // The token and the session below are process-wide and would otherwise carry over from one
        // test to the next.
        ApiService::resetForTesting();
        SyncV2HighAssuranceSession::instance().clear();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        // The status given here is the one sixthDigitSignsInOnce() expects to find in
        // m_permissions after signing in.
        m_accountant = m_service->addAccountant(kPhone, kPassword, {{"status", "active"}});
        m_secret = Totp::newSecret();
        m_auth = std::make_unique<AuthProvider>();
        // Waiting here keeps start-up work of the provider from overlapping with the sign-in a
        // test begins.
        awaitTask(m_auth->whenInitialized());
        m_permissions = std::make_unique<PermissionProvider>();
        m_twoFactor = std::make_unique<TwoFactorProvider>();
        m_clipboard = FakeClipboard();
        Clipboard::setInstance(&m_clipboard);
        m_dialogs.clear();
        // Notes the text of each dialog and accepts it at once, so that a modal dialog cannot hold
        // up the run.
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
        // The hooks go first, then the providers in reverse order of creation, and only then the
        // service they talk to.
        setDialogAnswerer({});
        Clipboard::setInstance(nullptr);
        m_twoFactor.reset();
        m_permissions.reset();
        m_auth.reset();
        m_service.reset();
        // setupScreenshots() may have switched the whole application to dark. Restoring it here
        // works even when a check failed midway, since Qt Test runs cleanup() after a failed test
        // too.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // --- Sign-in verification -------------------------------------------------------------

    // The sixth digit sends the code by itself, once; success signs in and leaves every
    // earlier page for the dashboard.
    void sixthDigitSignsInOnce()
    {
        // Two-factor is switched on before the sign-in, because challengeScreen() needs the
        // password step to end in a challenge.
        m_service->enableTwoFactor(m_accountant, m_secret, {"12345678"});
        auto screen = challengeScreen();
        QVERIFY(screen);
        // A spy records only what is emitted after it is made, so it must exist before the digit
        // that sends the code.
        QSignalSpy leave(screen.get(), &TwoFactorVerificationScreen::replaceAllRequested);
        auto *code = screen->findChild<QLineEdit *>("twoFactorCodeField");
        // Computed once and then split. A second call after the pause could fall into the next
        // time step and give digits of another code.
        const QString right = Totp::codeNow(m_secret);
        typeInto(code, right.left(5));
        // Gives a request sent too early, after only five digits, time to reach the service before
        // the check.
        QTest::qWait(30);
        QVERIFY(m_service->requestsTo("/api/auth/accountant/verify-2fa").isEmpty());
        typeInto(code, right.mid(5) + "9"); // the sixth, then a seventh that cannot go in
        QCOMPARE(code->text(), right);
        QTRY_COMPARE(leave.size(), 1);
        QCOMPARE(leave.at(0).at(0).toString(), QStringLiteral("/dashboard"));
        QCOMPARE(m_service->requestsTo("/api/auth/accountant/verify-2fa").size(), 1);
        QVERIFY(m_auth->isLoggedIn());
        // The status is already loaded when the screen asks to leave, so the next page can rely on
        // it.
        QCOMPARE(m_permissions->status(), std::optional<QString>("active"));
        QVERIFY(screen->isSubmitting()); // stays set: nothing more starts
        QTest::mouseClick(screen->findChild<QPushButton *>("twoFactorVerifyButton"), Qt::LeftButton);
        QTest::qWait(30);
        QCOMPARE(m_service->requestsTo("/api/auth/accountant/verify-2fa").size(), 1);
    }

    // A wrong code empties the field and says why; a blank one sends nothing.
    void wrongAndBlankCodes()
    {
        m_service->enableTwoFactor(m_accountant, m_secret, {});
        auto screen = challengeScreen();
        QVERIFY(screen);
        auto *code = screen->findChild<QLineEdit *>("twoFactorCodeField");
        auto *verify = screen->findChild<QPushButton *>("twoFactorVerifyButton");
        code->setText("   ");
        // setText() does not emit textEdited, so a real key press follows to exercise the typing
        // path with blanks as well.
        QTest::keyClick(code, Qt::Key_Space);
        QTest::mouseClick(verify, Qt::LeftButton);
        // Read without waiting: the blank check answers within the click, before any request.
        QCOMPARE(bar(screen.get())->text(), QStringLiteral("Enter the verification code."));
        QVERIFY(m_service->requestsTo("/api/auth/accountant/verify-2fa").isEmpty());

        // Picks a code sure to differ from the current one: normally 000000, but 111111 if the
        // current code happens to be 000000.
        const QString wrong = Totp::codeNow(m_secret) == "000000" ? "111111" : "000000";
        // Blanks left in the field would take up room, and the six digits would not fit.
        code->clear();
        typeInto(code, wrong);
        QTRY_COMPARE(m_service->requestsTo("/api/auth/accountant/verify-2fa").size(), 1);
        // The request reaches the service before its reply reaches the screen, so the field and
        // sign-in state are read only once the submission has ended.
        QTRY_VERIFY(!screen->isSubmitting());
        QVERIFY(code->text().isEmpty());
        QVERIFY(!m_auth->isLoggedIn());
        // INVALID_2FA_CODE has no explanatory dialog: the catalogue's text for it shows in a
        // bar, not the service's English message.
        QTRY_VERIFY(bar(screen.get()) &&
                    bar(screen.get())->text() ==
                        QStringLiteral("The verification code is not valid."));
        QVERIFY(m_dialogs.isEmpty());
    }

    // A backup code typed in its own box goes with the button, whole; the code field shows it.
    void backupCodeGoesWithTheButton()
    {
        m_service->enableTwoFactor(m_accountant, m_secret, {"87654321"});
        auto screen = challengeScreen();
        QVERIFY(screen);
        QSignalSpy leave(screen.get(), &TwoFactorVerificationScreen::replaceAllRequested);
        QVERIFY(!screen->findChild<QWidget *>("twoFactorBackupCard")->isVisible());
        QTest::mouseClick(screen->findChild<QPushButton *>("twoFactorUseBackupCode"),
                          Qt::LeftButton);
        auto *backup = screen->findChild<QLineEdit *>("twoFactorBackupField");
        QVERIFY(backup->isVisible());
        typeInto(backup, "87654321");
        // While being typed the backup code passes through six characters, 876543, yet it must not
        // set off the automatic sending that six digits in the code field do.
        QTest::qWait(30);
        QVERIFY(m_service->requestsTo("/api/auth/accountant/verify-2fa").isEmpty());
        QCOMPARE(screen->findChild<QLineEdit *>("twoFactorCodeField")->text(),
                 QStringLiteral("87654321"));
        QTest::mouseClick(screen->findChild<QPushButton *>("twoFactorVerifyButton"), Qt::LeftButton);
        QTRY_COMPARE(leave.size(), 1);
        // Checks the body that was sent, which shows that the eight digits were not cut to the six
        // of a time-based code.
        QCOMPARE(m_service->requestsTo("/api/auth/accountant/verify-2fa")
                     .first()
                     .jsonObject()
                     .value("token")
                     .toString(),
                 QStringLiteral("87654321"));
        QVERIFY(m_service->account(m_accountant)->backupCodes.isEmpty()); // spent
    }

    // While a verification runs the button shows the ring and a second press does nothing.
    void busyWhileVerifying()
    {
        m_service->enableTwoFactor(m_accountant, m_secret, {});
        auto screen = challengeScreen();
        QVERIFY(screen);
        // A reply that never comes holds the busy state for as long as the test looks at it. The
        // route also replaces the code check, so any six digits will do.
        m_service->on("POST", "/api/auth/accountant/verify-2fa", FakeReply::stalled());
        auto *verify = screen->findChild<QPushButton *>("twoFactorVerifyButton");
        typeInto(screen->findChild<QLineEdit *>("twoFactorCodeField"), "123456");
        QTRY_COMPARE(m_service->stalledCount(), 1);
        QVERIFY(!verify->isEnabled());
        QVERIFY(screen->findChild<QWidget *>("twoFactorBusyIndicator")->isVisible());
        // Called directly because a disabled button ignores clicks. The task is finished at once,
        // and the stalled count staying at 1 shows that it sent nothing.
        auto again = watchTask(screen->verifyCode());
        QVERIFY(again->done);
        QTest::qWait(30);
        QCOMPARE(m_service->stalledCount(), 1);
    }

    void verificationScreenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        // The widths cover both sides of the 360 px compact limit, and fa_AF and ps_AF bring
        // right-to-left layout.
        QTest::newRow("en-420") << "en" << 420;
        QTest::newRow("fa-320") << "fa_AF" << 320;
        QTest::newRow("ps-900") << "ps_AF" << 900;
    }
    void verificationScreenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        // Built with a made-up id and challenge, without signing in, since this test never sends a
        // code.
        TwoFactorVerificationScreen screen("1", "challenge", m_auth.get(), m_permissions.get(),
                                           m_twoFactor.get());
        show(&screen, QLocale(locale), width);
        // Opens the backup card, which is hidden at first, so that it takes part in the bounds
        // check and the picture.
        QTest::mouseClick(screen.findChild<QPushButton *>("twoFactorUseBackupCode"), Qt::LeftButton);
        QCOMPARE(screen.isCompact(), width < 360);
        const QString hint = screen.findChild<QLineEdit *>("twoFactorCodeField")->placeholderText();
        QCOMPARE(hint, locale == "en" ? QStringLiteral("0 0 0 0 0 0") : QStringLiteral("۰ ۰ ۰ ۰ ۰ ۰"));
        // Each visible widget must lie between the left and right edges with one pixel of
        // tolerance: at width 320 its right edge may reach 321 and its left edge -1. A failure
        // names the widget.
        for (auto *w : screen.findChildren<QWidget *>())
            if (w->isVisible())
                QVERIFY2(w->mapTo(&screen, QPoint(w->width(), 0)).x() <= width + 1 &&
                             w->mapTo(&screen, QPoint(0, 0)).x() >= -1,
                         qPrintable(w->objectName()));
        // An empty result counts as a failed save. The row tag keeps the pictures apart, as in
        // two_factor_verification_fa-320.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     &screen, QStringLiteral("two_factor_verification_%1").arg(QTest::currentDataTag()))
                     .isEmpty());
    }

    // --- Set-up -------------------------------------------------------------------------

    // One set-up request after the first frame; the QR step shows the server's image; a
    // code of the issued key completes set-up; the ten backup codes show numbered.
    void setupEndToEnd()
    {
        signInDirectly();
        // Stalling the first request keeps the loading view up long enough to be checked.
        m_service->on("POST", "/api/auth/two-factor/setup", FakeReply::stalled());
        auto screen = setupScreen();
        QSignalSpy finished(screen.get(), &TwoFactorSetupScreen::finished);
        QTRY_COMPARE(m_service->stalledCount(), 1);
        QCOMPARE(screen->view(), TwoFactorSetupScreen::View::loading);
        // The screen goes before the provider it points to. A new provider then starts without the
        // unanswered request of the old one, and clearing the routes brings back the service's own
        // set-up answer.
        screen.reset();
        m_service->clearRoutes();
        m_twoFactor = std::make_unique<TwoFactorProvider>();

        screen = setupScreen();
        QSignalSpy done(screen.get(), &TwoFactorSetupScreen::finished);
        QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::qrCode);
        // The stalled request of the first screen and the one of the second; clearRoutes() does
        // not empty the request record.
        QCOMPARE(m_service->requestsTo("/api/auth/two-factor/setup").size(), 2);
        auto *display = screen->findChild<QrCodeDisplay *>();
        QVERIFY(display);
        QVERIFY(display->image());
        QCOMPARE(display->imageSide(), 260);
        const QString secret = m_twoFactor->setupData()->secret;
        // The label holds zero-width spaces, which let the long key wrap. They are removed for the
        // comparison, and the clipboard check below shows that the copied key has none.
        QCOMPARE(display->findChild<QLabel *>("qrSecretText")->text().remove(QChar(0x200B)), secret);
        QTest::mouseClick(display->findChild<QPushButton *>("qrCopySecretButton"), Qt::LeftButton);
        QCOMPARE(m_clipboard.text, secret);
        QCOMPARE(bar(screen.get())->text(), QStringLiteral("Secret key copied."));

        QTest::mouseClick(screen->findChild<QPushButton *>("setupContinueButton"), Qt::LeftButton);
        QCOMPARE(screen->view(), TwoFactorSetupScreen::View::verification);
        auto *code = screen->findChild<QLineEdit *>("setupCodeField");
        // Five digits, because a sixth would send the code by itself. The button must refuse them
        // locally, and no request may follow.
        typeInto(code, "12345");
        QTest::mouseClick(screen->findChild<QPushButton *>("setupVerifyButton"), Qt::LeftButton);
        QCOMPARE(bar(screen.get())->text(), QStringLiteral("Enter the 6-digit code."));
        QVERIFY(m_service->requestsTo("/api/auth/two-factor/verify").isEmpty());

        code->clear();
        const QString wrong = Totp::codeNow(secret) == "000000" ? "111111" : "000000";
        // No button press is needed: the sixth digit sends the code here too. The refusal empties
        // the field, so the right code can be typed below without clearing it.
        typeInto(code, wrong);
        QTRY_VERIFY(screen->findChild<QWidget *>("setupVerifyErrorBox")->isVisible());
        QCOMPARE(screen->findChild<QLabel *>("setupVerifyErrorText")->text(),
                 QStringLiteral("The verification code is not valid."));
        QVERIFY(code->text().isEmpty());
        QCOMPARE(screen->view(), TwoFactorSetupScreen::View::verification);

        typeInto(code, Totp::codeNow(secret));
        QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::backupCodes);
        // The wrong code and the right one; the five digits were never sent.
        QCOMPARE(m_service->requestsTo("/api/auth/two-factor/verify").size(), 2);
        // Taken from the service's own account record, so the rows are compared with what it will
        // accept, not with the provider's copy.
        const QStringList codes = m_service->account(m_accountant)->backupCodes;
        QCOMPARE(codes.size(), 10);
        // Numbers, texts and copy buttons are matched by index, which relies on findChildren()
        // listing the rows in the order they were built.
        const auto numbers = screen->findChildren<QLabel *>("setupBackupCodeNumber");
        const auto texts = screen->findChildren<QLabel *>("setupBackupCodeText");
        QCOMPARE(texts.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(numbers.at(i)->text(), QString::number(i + 1));
            QCOMPARE(texts.at(i)->text(), codes.at(i));
        }
        const auto copies = screen->findChildren<QPushButton *>("setupBackupCodeCopy");
        // Index 2 is the row numbered 3.
        QTest::mouseClick(copies.at(2), Qt::LeftButton);
        QCOMPARE(m_clipboard.text, codes.at(2));
        QCOMPARE(bar(screen.get())->text(), QStringLiteral("Backup code copied."));
        QTest::mouseClick(screen->findChild<QPushButton *>("setupFinishButton"), Qt::LeftButton);
        QCOMPARE(done.size(), 1);
        // The signal carries true, telling the receiver that set-up was completed.
        QCOMPARE(done.at(0).at(0), QVariant(true));

        // The account now asks for the second step at sign-in.
        const LoginResult login = awaitTask(m_auth->accountantLogin(kPhone, kPassword));
        QVERIFY(login.requires2FA);
    }

    // A failed set-up shows the error with "Try again", which asks again.
    void setupErrorAndRetry()
    {
        signInDirectly();
        // The reply carries a message but no error code, and the screen is expected to show that
        // message word for word.
        m_service->on("POST", "/api/auth/two-factor/setup",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "Service busy"}},
                                      503));
        auto screen = setupScreen();
        QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::error);
        QCOMPARE(screen->findChild<QLabel *>("setupErrorText")->text(), QStringLiteral("Service busy"));
        // Cleared before the click, so that the retry meets the service's normal answer and not
        // the 503 again.
        m_service->clearRoutes();
        QTest::mouseClick(screen->findChild<QPushButton *>("setupRetryButton"), Qt::LeftButton);
        QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::qrCode);
        QCOMPARE(m_service->requestsTo("/api/auth/two-factor/setup").size(), 2);
    }

    // A confirmation without codes leaves the screen on its verification step.
    void confirmationWithoutCodesStaysOnStepTwo()
    {
        signInDirectly();
        // Only the confirmation is replaced; set-up itself runs normally. The typed 123456
        // therefore need not match the issued key.
        m_service->on("POST", "/api/auth/two-factor/verify",
                      FakeReply::json(QVariantMap{{"success", true}}));
        auto screen = setupScreen();
        QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::qrCode);
        QTest::mouseClick(screen->findChild<QPushButton *>("setupContinueButton"), Qt::LeftButton);
        typeInto(screen->findChild<QLineEdit *>("setupCodeField"), "123456");
        QTRY_COMPARE(m_service->requestsTo("/api/auth/two-factor/verify").size(), 1);
        // The view is the same while the reply is pending, so the check means something only after
        // the verification has ended.
        QTRY_VERIFY(!m_twoFactor->isVerifying());
        QCOMPARE(screen->view(), TwoFactorSetupScreen::View::verification);
    }

    // The QR square follows the window: 176 under 360 px, 260 from 360.
    void qrDisplaySizes_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("decoded");
        const QString png = Totp::qrPngDataUrl("otpauth://totp/x?secret=ABC");
        // The widths 359 and 360 pin the limit from both sides. The second row cuts everything up
        // to and including the first comma, so the display must take Base64 with and without the
        // data URL prefix.
        QTest::newRow("359, data URL") << png << 359 << 176 << true;
        QTest::newRow("360, bare Base64") << png.mid(png.indexOf(',') + 1) << 360 << 260 << true;
        // The two failing rows stop at different stages: '@' is outside the Base64 alphabet, while
        // the last text is valid Base64 that holds no image.
        QTest::newRow("invalid Base64") << "data:image/png;base64,@@notbase64" << 420 << 260 << false;
        QTest::newRow("Base64 of no image") << "aGVsbG8=" << 420 << 260 << false;
    }
    void qrDisplaySizes()
    {
        QFETCH(QString, image);
        QFETCH(int, width);
        QFETCH(int, side);
        QFETCH(bool, decoded);
        // At width 359 the display is given 220 but must end up with a side of 176, so the
        // argument alone does not decide the size.
        QrCodeDisplay display(image, "JBSWY3DPEHPK3PXP", width < 360 ? 220 : 260);
        display.resize(width, 600);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        QCOMPARE(display.imageSide(), side);
        QCOMPARE(display.image().has_value(), decoded);
        auto *picture = display.findChild<QLabel *>("qrCodeImage");
        // Holds for the unreadable rows too: the label keeps its 260 px, so a failed image does
        // not shift the layout.
        QCOMPARE(picture->width(), side);
        // An unreadable image says so in words instead of an empty square.
        QCOMPARE(picture->text().isEmpty(), decoded);
    }

    void copyFailureIsReported()
    {
        // A clipboard the system will not hand over.
        class RefusingClipboard final : public Clipboard
        {
        public:
            // copySecret() has to catch this itself; otherwise the exception would leave the test
            // before the bar is checked.
            void setText(const QString &) override { throw std::runtime_error("clipboard busy"); }
            bool setImageFile(const QString &) override { return false; }
        } refusing;
        Clipboard::setInstance(&refusing);
        QrCodeDisplay display("", "JBSWY3DPEHPK3PXP", 260);
        display.show();
        display.copySecret();
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the hook pointing at a local object that is gone.
        Clipboard::setInstance(&m_clipboard);
        QCOMPARE(bar(&display)->text(), QStringLiteral("Could not copy the key."));
        QCOMPARE(bar(&display)->kind(), AppMessageKind::error);
    }

    void setupScreenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("step"); // 1 QR, 3 codes
        QTest::newRow("en-420-qr") << "en" << 420 << false << 1;
        QTest::newRow("fa-320-qr") << "fa_AF" << 320 << false << 1;
        QTest::newRow("fa-900-dark-qr") << "fa_AF" << 900 << true << 1;
        QTest::newRow("en-900-codes") << "en" << 900 << false << 3;
        QTest::newRow("fa-320-codes") << "fa_AF" << 320 << false << 3;
        QTest::newRow("ps-360-dark-codes") << "ps_AF" << 360 << true << 3;
    }
    void setupScreenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(int, step);
        // Applied before the screen is built, so its widgets start out dark; cleanup() brings the
        // light theme back.
        if (dark)
            AppThemeApplier::apply(ThemeProvider::darkTheme());
        signInDirectly();
        auto screen = setupScreen(QLocale(locale), width);
        QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::qrCode);
        // The codes page is reached only through a verification the service accepts, so these rows
        // need a real code of the issued key. The other rows stop at the QR page.
        if (step == 3) {
            QTest::mouseClick(screen->findChild<QPushButton *>("setupContinueButton"),
                              Qt::LeftButton);
            typeInto(screen->findChild<QLineEdit *>("setupCodeField"),
                     Totp::codeNow(m_twoFactor->setupData()->secret));
            QTRY_COMPARE(screen->view(), TwoFactorSetupScreen::View::backupCodes);
        }
        // Lets pending layout and paint events run before positions are read.
        QTest::qWait(30);
        // Same bounds rule as for the verification screen, but scroll bars are left out.
        for (auto *w : screen->findChildren<QWidget *>())
            if (w->isVisible() && !w->inherits("QScrollBar"))
                QVERIFY2(w->mapTo(screen.get(), QPoint(w->width(), 0)).x() <= width + 1 &&
                             w->mapTo(screen.get(), QPoint(0, 0)).x() >= -1,
                         qPrintable(w->objectName()));
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     screen.get(), QStringLiteral("two_factor_setup_%1").arg(QTest::currentDataTag()))
                     .isEmpty());
    }
};

// Supplies main(). The moc file has to be included below because a class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_MAIN(tst_TwoFactorScreens)
#include "tst_two_factor_screens.moc"
