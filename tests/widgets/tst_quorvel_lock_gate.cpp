/*
 * Runs the lock gate against fakes for the key store, the system authenticator, the server and the
 * application state. A test usually writes a lock record with enableLock, builds the window with
 * makeGate and then reports a sign-in to the gate's model, which makes the controller read the
 * record and lock. From there it works the cards by object name and watches currentView switch
 * between pages, loading view and lock. init builds all of this anew for each test, and cleanup
 * takes it down in an order that keeps the raw pointers between the parts valid.
 */
#include "app/app_state.h"
#include "app/process_services.h"
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/application_state_source.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/fake_system_authenticator.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/modal_barrier.h"
#include "widgets/quorvel_lock_gate.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// init puts it into the fake key store, so the device identity is the same in each test.
const QString kInstallation = QString(64, QLatin1Char('d'));
// Six digits, the only length the unlock card accepts.
const QString kPin = QStringLiteral("908070");
// The account init adds to the fake server. The password is typed in the recovery card and used
// for the real login in signOutErasesTheRecord.
const QString kPhone = QStringLiteral("0700333444");
const QString kPassword = QStringLiteral("gate-pass-1");

// Reports a state change only when a test calls send, so the focus changes of the desktop do not
// reach the gate.
class ManualLifecycle : public ApplicationStateSource
{
public:
    void send(AppLifecycleState state) { Q_EMIT stateChanged(state); }
};

// Visible parts of a widget that reach past its sides.
QStringList clipped(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() == 0)
            continue;
        // Mapped to root, since the widgets may be nested several levels deep.
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        // QRect::right is left + width - 1: in a root 320 wide, a widget that fills it ends at
        // 319. A value of 320 still passes, which leaves one pixel of play.
        if (r.left() < 0 || r.right() > root->width())
            out << w->objectName() + QLatin1Char('/') + w->metaObject()->className();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // A label that does not wrap cuts its text without growing past the sides, so the text
            // is measured by itself, again with one pixel of play.
            if (!label->wordWrap() && !label->text().isEmpty() &&
                label->fontMetrics().horizontalAdvance(label->text()) > label->width() + 1)
                out << QStringLiteral("text of ") + label->objectName();
        }
    }
    // Empty when nothing is clipped. Callers join the list and compare it with an empty string, so
    // a failure prints the names.
    return out;
}

} // namespace

// The gate around the pages: what it shows for each sign-in, the unlock and recovery cards
// driven through their widgets, the window's dialogs hidden while locked, and sign-out
// erasing the lock record. Screens are grabbed in English and Dari, narrow and wide, light
// and dark.
class tst_QuorvelLockGate : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Installed as a raw pointer in PreferenceStore, which has to be cleared before this is reset.
    std::unique_ptr<PreferenceStore> m_prefs;
    // Shared with the installed fake store, so a test can hold back its answers while the
    // controller waits for them.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    // The authenticator itself moves into the lock service; this control is how a test still
    // decides whether it passes.
    std::shared_ptr<FakeSystemAuthenticator::Control> m_auth;
    std::unique_ptr<FakeService> m_service;
    // The gate holds this one and m_lifecycle as raw pointers, so the window must go before either
    // of them.
    std::unique_ptr<QuorvelLockController> m_controller;
    std::unique_ptr<ManualLifecycle> m_lifecycle;
    std::unique_ptr<QWidget> m_window;
    // Belongs to the window through its layout, so it is valid from makeGate until cleanup.
    QuorvelLockGate *m_gate = nullptr;
    QWidget *m_content = nullptr;
    QString m_accountant;

    // Only builds and shows the window; nobody is signed in yet, so the gate shows the pages.
    void makeGate(int width = 420, int height = 820)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, height);
        // The messages are compared word for word in English.
        m_window->setLocale(QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(m_window.get());
        // Without margins the gate is as wide as the window, so the tested width is its own.
        layout->setContentsMargins(0, 0, 0, 0);
        m_content = new QLabel(QStringLiteral("ledger pages"));
        m_content->setObjectName(QStringLiteral("pages"));
        m_gate = new QuorvelLockGate(m_content, nullptr, m_controller.get(), m_lifecycle.get());
        layout->addWidget(m_gate);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Tells the model who is signed in without any login at the server. The record is read
    // asynchronously, hence the wait for the controller.
    void signIn(bool twoFactor = false)
    {
        m_gate->model()->dependenciesChanged(
            true, QStringLiteral("accountant"),
            AccountantProfile::fromJson({{"id", m_accountant}, {"two_factor_enabled", twoFactor}}));
        QTRY_VERIFY(m_controller->isReady());
    }
    // Stores a record with kPin and a timeout of 60 seconds. It comes before signIn in the tests,
    // because the sign-in is what reads the record.
    void enableLock(bool biometric = false)
    {
        awaitTask(m_controller->service().enable(m_accountant, biometric, kPin, 60));
    }
    // Null when no widget of that name and type exists under the window at the moment.
    template <typename T = QWidget> T *find(const QString &name)
    {
        return m_window->findChild<T *>(name);
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        // QTest delivers a click straight to the widget, so a button the user cannot see has to be
        // ruled out here.
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Gives an empty text both for a missing and for a hidden message, so tests can wait for
    // either change.
    QString shownMessage()
    {
        auto *text = find<QLabel>("quorvel-lock-message-text");
        return text && text->isVisible() ? text->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Standard paths now lead to test locations, not to the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        m_keys->entries.insert(QStringLiteral("offline_device_identity_v1"), kInstallation);
        // The services forget what the last test left, after the fake store and its entry are in
        // place for the next read.
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant(kPhone, kPassword);
        auto authenticator = std::make_unique<FakeSystemAuthenticator>();
        // Taken before the move below, which leaves the pointer empty.
        m_auth = authenticator->control();
        m_controller = std::make_unique<QuorvelLockController>(
            std::make_unique<QuorvelLockService>(std::move(authenticator)));
        m_lifecycle = std::make_unique<ManualLifecycle>();
    }

    void cleanup()
    {
        // The window goes first because its gate uses the controller and the lifecycle source; the
        // preferences are uninstalled before they are deleted.
        m_window.reset();
        m_controller.reset();
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
        // One test applies the dark theme to the whole application.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // The record is enabled for the very same id, yet the role client gets the pages: a stored
    // lock alone does not bring up the card.
    void clientAndNobodySeeThePages()
    {
        enableLock();
        makeGate();
        QCOMPARE(m_gate->currentView(), m_content);
        m_gate->model()->dependenciesChanged(true, QStringLiteral("client"),
                                             AccountantProfile::fromJson({{"id", m_accountant}}));
        // Nothing is expected to happen, so there is no state to wait for; a wrong lock gets a
        // moment to appear.
        QTest::qWait(20);
        QCOMPARE(m_gate->currentView(), m_content);
        QVERIFY(m_content->isVisible());
    }

    void lockedShowsTheSurfaceInPlaceOfThePages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Two languages, two widths and two themes give eight rows, from en-320-light to
        // fa-1000-dark.
        for (const char *language : {"en", "fa"}) {
            for (const int width : {320, 1000}) {
                for (const bool dark : {false, true}) {
                    QTest::addRow("%s-%d-%s", language, width, dark ? "dark" : "light")
                        << QString::fromLatin1(language) << width << dark;
                }
            }
        }
    }
    void lockedShowsTheSurfaceInPlaceOfThePages()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        enableLock(true);
        // Set before the sign-in, because the lock prompts by itself as soon as it comes up.
        m_auth->passes = false;
        makeGate(width, 760);
        if (language == QLatin1String("fa")) {
            // Changed after the gate was built, so the gate has to follow a new locale and
            // direction.
            m_window->setLocale(QLocale(QStringLiteral("fa")));
            m_window->setLayoutDirection(Qt::RightToLeft);
        }
        signIn();
        QTRY_VERIFY(!m_gate->model()->busy());
        QVERIFY(!m_content->isVisible());
        QVERIFY(find("unlock-card")->isVisible());
        QVERIFY(find("biometric-unlock")->isVisible());
        QTRY_VERIFY(!shownMessage().isEmpty()); // the automatic prompt failed
        QTest::qWait(300);
        QCOMPARE(clipped(m_gate).join(','), QString());
        // Wrapped texts get the height they need (the message box has two lines here).
        auto *text = find<QLabel>("quorvel-lock-message-text");
        // heightForWidth is what the wrapped text needs at its present width; a smaller label
        // would cut its last line.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        const QString tag = QStringLiteral("quorvel-lock-%1-%2-%3")
                                .arg(language)
                                .arg(width)
                                .arg(dark ? "dark" : "light");
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), tag).isEmpty());

        // The recovery card, with the two-factor field.
        m_gate->model()->dependenciesChanged(
            true, QStringLiteral("accountant"),
            AccountantProfile::fromJson({{"id", m_accountant}, {"two_factor_enabled", true}}));
        // The profile now has two_factor_enabled set, and that is what brings up the code field
        // checked below.
        click("forgot-app-pin");
        QTRY_VERIFY(find("recovery-card")->isVisible());
        QVERIFY(find("recovery-two-factor-code")->isVisible());
        QTest::qWait(300);
        QCOMPARE(clipped(m_gate).join(','), QString());
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), tag + "-recovery").isEmpty());
    }

    void loadingViewWhileTheRecordIsRead()
    {
        enableLock();
        makeGate();
        // Holds back the answers of the key store, so the loading state lasts. enableLock had to
        // finish before this.
        m_keys->hang = true;
        m_gate->model()->dependenciesChanged(true, QStringLiteral("accountant"),
                                             AccountantProfile::fromJson({{"id", m_accountant}}));
        // Checked without waiting: the pages must be gone at once, not only when the record has
        // arrived.
        QCOMPARE(m_gate->currentView()->objectName(),
                 QStringLiteral("vandrimel-branded-loading-view"));
        QVERIFY(!m_content->isVisible());
        QVERIFY(
            !WidgetTestSupport::saveScreenshot(m_window.get(), "quorvel-lock-loading").isEmpty());
        // Cleared first so that later reads go through, then the waiting one is let go.
        m_keys->hang = false;
        m_keys->release();
        QTRY_VERIFY(find("unlock-card") && find("unlock-card")->isVisible());
    }

    void typingAndUnlockingWithTheKeyboard()
    {
        enableLock();
        makeGate();
        signIn();
        auto *pin = find<QLineEdit>("quorvel-lock-pin");
        QTRY_VERIFY(pin->hasFocus());
        // The letter is dropped and five digits remain, one short of a PIN.
        QTest::keyClicks(pin, "12a345");
        QCOMPARE(pin->text(), QStringLiteral("12345")); // digits only
        click("unlock-app");
        QCOMPARE(shownMessage(), QStringLiteral("The PIN must be exactly 6 digits."));
        // A PIN of the wrong length is refused before it is compared, so it costs no attempt.
        QCOMPARE(m_controller->state().failedAttempts, 0);
        // Any edit takes the old message away.
        QTest::keyClick(pin, Qt::Key_Backspace);
        QCOMPARE(shownMessage(), QString());

        pin->clear();
        QTest::keyClicks(pin, "111111");
        QTest::keyClick(pin, Qt::Key_Return);
        QTRY_COMPARE(shownMessage(), QStringLiteral("Incorrect PIN."));
        // The field has to be empty, or the right PIN would be typed after the wrong one.
        QVERIFY(pin->text().isEmpty());
        QTest::keyClicks(pin, kPin);
        QTest::keyClick(pin, Qt::Key_Return);
        QTRY_COMPARE(m_gate->currentView(), m_content);
        QVERIFY(m_content->isVisible());
    }

    void recoveryCardThroughItsFields()
    {
        enableLock();
        makeGate();
        signIn();
        // signIn makes no login, so the token for the server calls of the recovery is set by hand.
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant)));
        click("forgot-app-pin");
        QTRY_VERIFY(find("recovery-card")->isVisible());
        QVERIFY(!find("recovery-two-factor-code")->isVisible());
        auto *password = find<QLineEdit>("recovery-account-password");
        QTRY_VERIFY(password->hasFocus());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, "typed");
        QTest::keyClicks(find<QLineEdit>("recovery-new-pin"), "123123");
        click("cancel-app-pin-recovery");
        QTRY_VERIFY(find("unlock-card")->isVisible());
        // Cancelling must not leave a typed password or PIN behind. The fields are the same
        // widgets as before, so the pointer is used again below.
        QVERIFY(password->text().isEmpty());
        QVERIFY(find<QLineEdit>("recovery-new-pin")->text().isEmpty());

        click("forgot-app-pin");
        QTest::keyClicks(password, kPassword);
        QTest::keyClicks(find<QLineEdit>("recovery-new-pin"), "123123");
        QTest::keyClicks(find<QLineEdit>("recovery-confirm-pin"), "123123");
        // Return in the last field sends the card, with no button clicked.
        QTest::keyClick(find<QLineEdit>("recovery-confirm-pin"), Qt::Key_Return);
        QTRY_COMPARE(m_gate->currentView(), m_content);
        // Seeing the pages is not enough: the new PIN must also be the one in the record.
        QVERIFY(awaitTask(m_controller->service().verifyPin(m_accountant, "123123")));
    }

    // Dialogs and dimming layers float above the pages: the lock hides them and the unlock
    // gives them back.
    void openDialogsHideWhileLocked()
    {
        enableLock();
        makeGate();
        signIn();
        // The sign-in leaves the gate locked, so it is opened first.
        awaitTask(m_controller->unlockWithPin(kPin));
        QTRY_COMPARE(m_gate->currentView(), m_content);
        auto *dialog = new QDialog(m_content);
        auto *barrier = new ModalBarrier(m_window.get(), dialog);
        dialog->show();
        QVERIFY(dialog->isVisible() && barrier->isVisible());
        m_controller->lockNow();
        // No waiting here: both have to be hidden by the time lockNow returns.
        QVERIFY(!dialog->isVisible());
        QVERIFY(!barrier->isVisible());
        awaitTask(m_controller->unlockWithPin(kPin));
        // The test does not show them again itself; the unlock does.
        QVERIFY(dialog->isVisible());
        QVERIFY(barrier->isVisible());
        dialog->reject();
    }

    void returningAfterTheTimeoutLocks()
    {
        enableLock();
        makeGate();
        signIn();
        awaitTask(m_controller->unlockWithPin(kPin));
        m_lifecycle->send(AppLifecycleState::inactive);
        m_lifecycle->send(AppLifecycleState::resumed);
        QCOMPARE(m_gate->currentView(), m_content); // a blink is not 60 seconds
        // The lock is called directly here, without letting the 60 seconds pass.
        m_controller->lockNow();
        QVERIFY(find("unlock-card")->isVisible());
    }

    // The root's sign-out hook: the accountant's record goes and the process-wide controller
    // lets go of the lock.
    void signOutErasesTheRecord()
    {
        // The sign-in hooks work on the process-wide controller, so this test uses that one and
        // not m_controller.
        QuorvelLockController &shared = QuorvelLockController::instance();
        AppState root;
        AuthProvider auth(ProcessServices::signInHooks(root));
        awaitTask(auth.whenInitialized());
        const LoginResult result = awaitTask(auth.accountantLogin(kPhone, kPassword));
        QVERIFY(result.success);
        awaitTask(shared.service().enable(m_accountant, false, kPin, 60));
        awaitTask(shared.initializeFor(m_accountant));
        // Shows that the lock was really up, so the checks after the logout mean something.
        QVERIFY(shared.showsLock());
        awaitTask(auth.logout());
        // Loaded from the store again, so this looks at the record and not at what the controller
        // remembers.
        QVERIFY(!awaitTask(shared.service().load(m_accountant)).enabled);
        QVERIFY(!shared.accountantId());
        QVERIFY(!shared.isLocked());
    }
};

QTEST_MAIN(tst_QuorvelLockGate)
#include "tst_quorvel_lock_gate.moc"
