/*
 * Drives the lock settings screen against a real controller and service, with fakes for secure
 * storage and system authentication. Each case gets fresh stores from init(), builds its window
 * with makeScreen() and then starts actions on the screen. Dialogs opened by those actions are
 * filled in by an installed answerer, which types what m_input holds and records whether the
 * dialog refused it. Results are checked both in the visible widgets and by loading the state
 * through the service. The screen depends on the controller, so cleanup() takes things down from
 * the window inwards.
 */
#include "l10n/app_localizations.h"
#include "local/device_identity_service.h"
#include "platform/preference_store.h"
#include "screens/quorvel_lock_settings_screen.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_system_authenticator.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// init() stores this as the device identity, so each case starts from the same known installation.
const QString kInstallation = QString(64, QLatin1Char('e'));
const QString kAccountant = QStringLiteral("51");
// Six digits, as the dialog demands, and different from the 000000 that cases use as a wrong PIN.
const QString kPin = QStringLiteral("314159");

// Text for the three PIN fields. A field that an action does not need stays empty, such as the
// current PIN when the lock is first enabled.
struct DialogInput
{
    QString current;
    QString fresh;
    QString repeated;
};

} // namespace

// The lock settings screen: loading, switching the lock on and off through its dialogs, the
// PIN rule of the dialog, the options of an enabled lock, and its look in English and Dari.
class tst_QuorvelLockSettingsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Registered as the global instance while a case runs, so that registration must be cleared
    // before this is destroyed.
    std::unique_ptr<PreferenceStore> m_prefs;
    // Shared with the installed fake backend, so a case can seed entries and count writes from
    // outside.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    // Reaches the fake authenticator after its ownership has passed to the service.
    std::shared_ptr<FakeSystemAuthenticator::Control> m_auth;
    std::unique_ptr<QuorvelLockController> m_controller;
    // Must go before the controller, because the screen inside it was given a bare pointer to that
    // controller.
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout, so it is valid only while that window exists.
    QuorvelLockSettingsScreen *m_screen = nullptr;
    // What the next dialog gets typed in, and whether it stayed open after "Save".
    std::optional<DialogInput> m_input;
    // Written by the dialog answerer and reset in init(). It describes the latest dialog that was
    // filled in.
    bool m_stayedOpen = false;
    QString m_dialogError;

    void makeScreen(int width = 420, const QString &language = QStringLiteral("en"))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 760);
        m_window->setLocale(QLocale(language));
        if (language != QLatin1String("en"))
            m_window->setLayoutDirection(Qt::RightToLeft);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The controller is initialised before the screen is built, so a lock enabled earlier
        // through the service is already known. looks() depends on this order.
        awaitTask(m_controller->initializeFor(kAccountant));
        m_screen = new QuorvelLockSettingsScreen(nullptr, m_controller.get());
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Loading finishes asynchronously, so a case may look for the page's widgets only after
        // this.
        QTRY_VERIFY(!m_screen->isLoading());
    }
    // The one shown: a rebuilt page leaves its old widgets behind until they are deleted.
    template <typename T = QWidget> T *find(const QString &name)
    {
        for (T *w : m_window->findChildren<T *>(name)) {
            if (w->isVisible())
                return w;
        }
        // Null means that nothing visible has this name; the cases use that to check that the
        // options card is absent.
        return nullptr;
    }
    // The bar shown now (a replaced one may linger until its deletion).
    QString barText()
    {
        // Stays empty when no bar is visible, which lets QTRY_COMPARE keep polling until the
        // message appears.
        QString text;
        for (auto *bar : m_window->findChildren<AppMessageBar *>()) {
            if (bar->isVisible())
                text = bar->text();
        }
        return text;
    }
    // There is no current PIN yet, so that field is left empty. m_input keeps its value
    // afterwards, so a case that opens another dialog sets it again first.
    void enableThroughTheScreen(const QString &pin = kPin)
    {
        m_input = DialogInput{{}, pin, pin};
        awaitTask(m_screen->enableLock());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points the standard paths away from the user's real settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        // A new directory for each case keeps preferences from carrying over.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        // The identity is in the fake store before the identity service is reset and before the
        // controller is built.
        m_keys->entries.insert(QStringLiteral("offline_device_identity_v1"), kInstallation);
        DeviceIdentityService::resetForTesting();
        auto authenticator = std::make_unique<FakeSystemAuthenticator>();
        // The control is taken now because the authenticator itself is moved into the service
        // below.
        m_auth = authenticator->control();
        // Off by default. systemAuthenticationWhereOffered() turns it on through the same control
        // before building its screen.
        m_auth->supported = false;
        m_controller = std::make_unique<QuorvelLockController>(
            std::make_unique<QuorvelLockService>(std::move(authenticator)));
        m_input.reset();
        m_stayedOpen = false;
        m_dialogError.clear();
        // Dialogs are filled and saved as a user would; one that stays open is cancelled.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            // With no input prepared, a dialog is simply cancelled.
            if (!m_input)
                return QDialog::Rejected;
            // Missing fields are skipped, so one answerer serves the enable, change and disable
            // dialogs.
            auto set = [dialog](const char *name, const QString &text) {
                if (auto *edit = dialog->findChild<QLineEdit *>(name))
                    edit->setText(text);
            };
            set("current-pin", m_input->current);
            set("new-pin", m_input->fresh);
            set("repeat-pin", m_input->repeated);
            auto *save = dialog->findChild<QPushButton *>("pin-dialog-save");
            if (!save)
                save = dialog->findChild<QPushButton *>("disable-dialog-confirm");
            save->click();
            // The click runs the dialog's own checks at once. A dialog that refuses the input has
            // not been accepted by the time click() returns.
            m_stayedOpen = dialog->result() != QDialog::Accepted;
            auto *error = dialog->findChild<QLabel *>("pin-dialog-error");
            // isHidden() asks about the label's own state, so the answer holds even if the dialog
            // around it is not on screen.
            m_dialogError = error && !error->isHidden() ? error->text() : QString();
            return m_stayedOpen ? QDialog::Rejected : QDialog::Accepted;
        });
    }

    void cleanup()
    {
        // The order matters: the answerer captures this object, the screen points to the
        // controller, and the global preference pointer must be cleared before its store is
        // deleted.
        setDialogAnswerer({});
        m_window.reset();
        m_controller.reset();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
        // looks() may have applied the dark theme, which is application-wide.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void offShowsOnlyTheSwitch()
    {
        makeScreen();
        QVERIFY(find("lock-enable-card")->isVisible());
        QVERIFY(!find<QAbstractButton>("lock-enabled-switch")->isChecked());
        QVERIFY(!find("lock-options-card"));
        QCOMPARE(find<QLabel>("lockSettingsTitle")->text(), QStringLiteral("Accountant app lock"));
    }

    void enablingWritesTheDefaults()
    {
        makeScreen();
        // Enabling with other values and then clearing gives the defaults something to prove:
        // system authentication on and 900 seconds must not come back when the screen enables the
        // lock.
        awaitTask(m_controller->service().enable(kAccountant, true, "000000", 900));
        awaitTask(m_controller->service().clear(kAccountant));
        enableThroughTheScreen();
        QVERIFY(!m_stayedOpen);
        // Loaded through the service, so this checks what was stored rather than what the screen
        // displays.
        const QuorvelLockState state = awaitTask(m_controller->service().load(kAccountant));
        QVERIFY(state.enabled);
        QVERIFY(!state.biometricEnabled);
        QCOMPARE(state.timeoutSeconds, 60);
        QTRY_COMPARE(barText(), QStringLiteral("App lock enabled successfully."));
        QVERIFY(!m_screen->isSaving());
        QTRY_VERIFY(find("lock-options-card"));
        QVERIFY(find<QAbstractButton>("lock-enabled-switch")->isChecked());
        QVERIFY(!m_controller->isLocked()); // switching it on does not lock at once
    }

    void theDialogKeepsBadPins_data()
    {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("message");
        const QString sixDigits = QStringLiteral("The PIN must be exactly 6 digits.");
        const QString mismatch =
            QStringLiteral("The new PIN must contain 6 digits and match its confirmation.");
        QTest::newRow("five digits") << "12345"
                                     << "12345" << sixDigits;
        QTest::newRow("a letter") << "12345a"
                                  << "12345a" << sixDigits;
        QTest::newRow("different") << "123456"
                                   << "123457" << mismatch;
        // Persian digits are counted like Latin ones, so five of them get the length message.
        QTest::newRow("five persian digits") << "۱۲۳۴۵"
                                             << "۱۲۳۴۵" << sixDigits;
        // The first field reads as 123456 and the second as 123457. Both have six digits, so the
        // mismatch message is expected and not the length one.
        QTest::newRow("persian, repeated as another latin PIN") << "۱۲۳۴۵۶"
                                                                << "123457" << mismatch;
    }
    // The dialog stays open with nothing written, and says why beside the fields.
    void theDialogKeepsBadPins()
    {
        QFETCH(QString, fresh);
        QFETCH(QString, repeated);
        QFETCH(QString, message);
        makeScreen();
        // Counted once the screen has loaded, so writes made during setup do not blur the
        // comparison.
        const int writes = m_keys->writes;
        m_input = DialogInput{{}, fresh, repeated};
        awaitTask(m_screen->enableLock());
        QVERIFY(m_stayedOpen);
        QCOMPARE(m_keys->writes, writes);
        QCOMPARE(m_dialogError, message);
    }

    void disablingNeedsTheRightPin()
    {
        makeScreen();
        enableThroughTheScreen();
        // Only the current PIN matters for disabling. It has six digits but is wrong, so the
        // refusal comes from comparing it with the stored PIN.
        m_input = DialogInput{"000000", {}, {}};
        awaitTask(m_screen->disableLock());
        QTRY_COMPARE(barText(), QStringLiteral("رمز فعلی نادرست است."));
        QVERIFY(m_controller->state().enabled);
        QCOMPARE(m_controller->state().failedAttempts, 0); // the screen's state is not reloaded
        // The one wrong attempt has been counted in the stored state.
        QCOMPARE(awaitTask(m_controller->service().load(kAccountant)).failedAttempts, 1);
        m_input = DialogInput{kPin, {}, {}};
        awaitTask(m_screen->disableLock());
        QTRY_COMPARE(barText(), QStringLiteral("App lock disabled successfully."));
        QVERIFY(!m_controller->state().enabled);
        QTRY_VERIFY(!find("lock-options-card"));
    }

    void changingThePin()
    {
        makeScreen();
        enableThroughTheScreen();
        m_input = DialogInput{kPin, "777777", "777777"};
        awaitTask(m_screen->changePin());
        QVERIFY(awaitTask(m_controller->service().verifyPin(kAccountant, "777777")));
        // The new PIN and its repeat are valid here, so the wrong current PIN is the sole reason
        // for the refusal.
        m_input = DialogInput{"000000", "888888", "888888"};
        awaitTask(m_screen->changePin());
        QTRY_COMPARE(barText(), QStringLiteral("رمز فعلی نادرست است."));
    }

    // The page closed while one of its PIN dialogs is open: the dialog goes with it, the
    // action ends without touching either, and nothing is written.
    void closingThePageUnderItsDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("enable") << "enable";
        QTest::newRow("disable") << "disable";
        QTest::newRow("change PIN") << "change";
    }
    void closingThePageUnderItsDialog()
    {
        QFETCH(QString, action);
        makeScreen();
        // Disabling and changing need a lock that is already on. The same flag is the expected
        // stored state at the end, since an interrupted action changes nothing.
        const bool enabled = action != QLatin1String("enable");
        if (enabled)
            enableThroughTheScreen();
        // Gives work left over from the setup time to finish before the writes are counted.
        QTest::qWait(10);
        const int writes = m_keys->writes;
        setDialogAnswerer({}); // the dialog shows and waits for a user
        // The action is watched, not awaited: it cannot finish while its dialog waits for a user.
        auto running = watchTask(action == QLatin1String("enable")    ? m_screen->enableLock()
                                 : action == QLatin1String("disable") ? m_screen->disableLock()
                                                                      : m_screen->changePin());
        // A QPointer turns null when its object is destroyed, which is how the check after the
        // window's deletion can tell that the dialog went too.
        QPointer<QDialog> dialog;
        // A null name matches any object name, so this finds whichever dialog the action opened.
        QTRY_VERIFY((dialog = find<QDialog>(QString())));
        m_window.reset();
        QVERIFY(!dialog);
        // The action resumes with its page gone and must still end without an error.
        settle(running);
        QVERIFY(!running->error);
        // Leaves time for a late write to show up before the count is compared.
        QTest::qWait(10);
        QCOMPARE(m_keys->writes, writes);
        QCOMPARE(awaitTask(m_controller->service().load(kAccountant)).enabled, enabled);
    }

    void optionsOfAnEnabledLock()
    {
        makeScreen();
        enableThroughTheScreen();
        QTRY_VERIFY(find("lock-biometric-switch"));
        // No system authentication here: the switch cannot change and says why.
        QVERIFY(!find<QAbstractButton>("lock-biometric-switch")->isEnabled());
        QCOMPARE(find("lock-biometric-row")->findChild<QLabel *>("lockRowSubtitle")->text(),
                 QStringLiteral("Not available on this device"));

        auto *choices = find<QComboBox>("lock-timeout");
        QCOMPARE(choices->count(), 4);
        QCOMPARE(choices->itemText(0), QStringLiteral("Immediately"));
        QCOMPARE(choices->itemText(1), QStringLiteral("1 minutes"));
        // The enabled lock starts at 60 seconds, the entry shown as one minute.
        QCOMPARE(choices->currentData().toInt(), 60);
        awaitTask(m_screen->setTimeout(300));
        QCOMPARE(awaitTask(m_controller->service().load(kAccountant)).timeoutSeconds, 300);
        // The box is looked up again because saving may rebuild the page, and the earlier pointer
        // would then refer to an old widget.
        QTRY_COMPARE(find<QComboBox>("lock-timeout")->currentData().toInt(), 300);

        QTest::mouseClick(find<QAbstractButton>("lock-forgot-pin"), Qt::LeftButton);
        QVERIFY(m_controller->showsLock());
    }

    void systemAuthenticationWhereOffered()
    {
        // Set before the screen is built, so that the page offers the switch from the start.
        m_auth->supported = true;
        makeScreen();
        QVERIFY(m_screen->systemAuthenticationAvailable());
        enableThroughTheScreen();
        QTRY_VERIFY(find("lock-biometric-switch"));
        QTest::mouseClick(find<QAbstractButton>("lock-biometric-switch"), Qt::LeftButton);
        QTRY_VERIFY(m_controller->state().biometricEnabled);
        // Changing the system authentication option must leave the timeout at its default.
        QCOMPARE(awaitTask(m_controller->service().load(kAccountant)).timeoutSeconds, 60);
    }

    void looks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Two languages, two widths and two themes give eight rows, with names such as
        // fa-320-dark.
        for (const char *language : {"en", "fa"})
            for (const int width : {320, 900})
                for (const bool dark : {false, true})
                    QTest::addRow("%s-%d-%s", language, width, dark ? "dark" : "light")
                        << QString::fromLatin1(language) << width << dark;
    }
    void looks()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        // The lock is enabled directly through the service, so the page opens with all its options
        // showing and no dialog is needed.
        awaitTask(m_controller->service().enable(kAccountant, false, kPin, 300));
        makeScreen(width, language);
        QTRY_VERIFY(find("lock-options-card"));
        QTest::qWait(50);
        for (QWidget *w : m_screen->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->width() == 0)
                continue;
            // QRect::right() is left plus width minus one, so a widget flush with the right edge
            // of a 320 wide screen ends at 319. Hidden and zero-width widgets were skipped because
            // they take no room on the page.
            const QRect r(w->mapTo(m_screen, QPoint(0, 0)), w->size());
            QVERIFY2(r.left() >= 0 && r.right() <= m_screen->width(),
                     qPrintable(w->objectName() + " " + w->metaObject()->className()));
        }
        if (language == QLatin1String("fa")) {
            QCOMPARE(find<QLabel>("lockSettingsTitle")->text(), QStringLiteral("قفل برنامه صراف"));
            // The switch's knob sits at the end side in right-to-left too.
            QVERIFY(find<QAbstractButton>("lock-enabled-switch")->mapTo(m_screen, QPoint()).x() <
                    width / 2);
        }
        // Language, width and theme are all in the tag, so each row has a screenshot name of its
        // own.
        const QString tag = QStringLiteral("quorvel-lock-settings-%1-%2-%3")
                                .arg(language)
                                .arg(width)
                                .arg(dark ? "dark" : "light");
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), tag).isEmpty());
    }
};

QTEST_MAIN(tst_QuorvelLockSettingsScreen)
#include "tst_quorvel_lock_settings_screen.moc"
