/*
 * Fills in a RegisterScreen key by key, presses its button and checks what leaves for the
 * FakeService and what comes back as route, bar or field message. init() puts fresh fakes behind
 * the app's global instances, makeScreen() then builds the providers, the screen and its signal
 * spies, and cleanup() tears them down starting from the spies and the screen. A test that needs
 * another answer or an existing account changes m_service before the form is sent. Widgets are
 * looked up by object name, so those names are shared between the screen and these tests.
 */
#include "config/app_config.h"
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/register_screen.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/fake_url_launcher.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/sync_v2_high_assurance.h"
#include "widgets/app_bar.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The application form against the test service, through the real sign-in state holder.
class tst_RegisterScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies on a file in m_dir and is installed as the global PreferenceStore, so cleanup() clears
    // the global pointer before it destroys the store.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    // Handed to the screen as a raw pointer, like m_permissions, so both have to outlive m_screen.
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<PermissionProvider> m_permissions;
    std::unique_ptr<RegisterScreen> m_screen;
    // Created at the end of makeScreen(), so signals sent before that point are not counted.
    std::unique_ptr<QSignalSpy> m_replaced;
    std::unique_ptr<QSignalSpy> m_back;
    // UrlLauncher holds a pointer to this member between init() and cleanup(); init() assigns a
    // new value in place and so keeps the address.
    FakeUrlLauncher m_launcher;

    // Call it once init() has installed the fakes, because the providers built here pick up
    // whatever global instances are set at that time.
    void makeScreen(const QLocale &locale = QLocale(QLocale::English), int width = 420)
    {
        m_auth = std::make_unique<AuthProvider>();
        // The provider starts with an asynchronous task; waiting for it keeps its late results out
        // of the middle of a test.
        awaitTask(m_auth->whenInitialized());
        m_permissions = std::make_unique<PermissionProvider>();
        m_screen = std::make_unique<RegisterScreen>(m_auth.get(), m_permissions.get());
        // QWidget::setLocale() does not turn the layout round, so the direction is set separately,
        // and both come before show() to have the first layout in the tested language.
        m_screen->setLocale(locale);
        m_screen->setLayoutDirection(locale.textDirection());
        m_screen->resize(width, 900);
        m_screen->show();
        // visibleError() relies on isVisible() and the clicks need a window on screen, so nothing
        // goes on before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        m_replaced = std::make_unique<QSignalSpy>(m_screen.get(), &RegisterScreen::replaceRequested);
        m_back = std::make_unique<QSignalSpy>(m_screen.get(), &RegisterScreen::backRequested);
    }
    // Gives null for an unknown name, and the callers use the result unchecked: a renamed field
    // ends the run with a crash, not with a failed comparison.
    QLineEdit *field(const char *name) { return m_screen->findChild<QLineEdit *>(name); }
    QAbstractButton *button(const char *name) { return m_screen->findChild<QAbstractButton *>(name); }
    QComboBox *province() { return m_screen->findChild<QComboBox *>("registerProvinceField"); }
    // Key by key, as a keyboard of any script sends them.
    void typeText(QWidget *widget, const QString &text)
    {
        // The letter travels in the event's text and the key code stays unknown, because
        // QTest::keyClicks() derives key codes from Latin characters. One QChar is one character
        // here, as the Persian and Dari texts used need no surrogate pairs.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Types every field as a person would; the phone in Persian digits.
    void fillAll(const QString &password = "secret1", const QString &repeat = "secret1",
                 bool chooseProvince = true)
    {
        // Typing inserts into what a field already holds, so a second call on the same screen
        // would double the texts. Tests that change a value afterwards use setText(), which
        // replaces it.
        typeText(field("registerFullNameField"), QStringLiteral("احمد کریمی"));
        typeText(field("registerFatherNameField"), QStringLiteral("کریم"));
        typeText(field("registerNationalIdField"), "1400-0101");
        typeText(field("registerShopNameField"), QStringLiteral("صرافی امید"));
        typeText(m_screen->findChild<QPlainTextEdit *>("registerAddressField"),
                 QStringLiteral("کابل، شهر نو"));
        // Goes over the wire as 0799123456, the same number that
        // refusalShowsServiceMessageAndKeepsForm() registers beforehand to provoke the clash.
        typeText(field("registerPhoneField"), QStringLiteral("۰۷۹۹۱۲۳۴۵۶"));
        QTest::keyClicks(field("registerPasswordField"), password);
        QTest::keyClicks(field("registerRepeatPasswordField"), repeat);
        // With false the box stays at index -1, the state in which the province check refuses the
        // form.
        if (chooseProvince)
            province()->setCurrentIndex(27); // وردک
    }
    void pressRegister()
    {
        // When a check on the form fails no request starts, isBusy() is already false and the wait
        // ends at once; otherwise it lasts until the answer has been handled, ten seconds at most.
        QTest::mouseClick(button("registerSubmitButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isBusy(), 10000);
        // Lets queued events run before the test looks for bars and labels.
        QTest::qWait(20);
    }
    // The newest bar (a replaced one may still be on its way out).
    AppMessageBar *bar()
    {
        // Searches from the window, since a bar need not be a child of the form. Siblings come
        // back in the order of their parent's child list, which puts the one added last at the
        // end.
        const auto bars = m_screen->window()->findChildren<AppMessageBar *>("appMessageBar");
        return bars.isEmpty() ? nullptr : bars.last();
    }
    // Without a bar the text is empty, so a comparison with the expected message fails in the
    // normal way and no null pointer is used.
    QString barText() { return bar() ? bar()->text() : QString(); }
    // A missing label, a hidden one and one with no text all give an empty string, so a check with
    // isEmpty() says only that the user sees no message.
    QString visibleError(const char *name)
    {
        auto *label = m_screen->findChild<QLabel *>(name);
        return label && label->isVisible() ? label->text() : QString();
    }
    // Looked up anew at each call, so the expected texts follow the language the screen has at
    // that moment.
    CoreLocalizations core() { return AppLocalizations::of(m_screen.get()).core(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard paths to test locations, which keeps the run away from the user's own
        // settings.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init()
    {
        // Qt Test calls init() and cleanup() around each data row too, so rows do not share
        // preferences, accounts or recorded requests.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        // These three are process-wide and would carry a device identity, a token or a session
        // from one test into the next.
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        SyncV2HighAssuranceSession::instance().clear();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        // Empties the list of opened addresses and undoes the raise mode that linksAndWayBack()
        // leaves behind.
        m_launcher = FakeUrlLauncher();
        UrlLauncher::setInstance(&m_launcher);
    }
    void cleanup()
    {
        UrlLauncher::setInstance(nullptr);
        // The order matters: the spies watch the screen, the screen holds raw pointers to both
        // providers, and the service goes after the objects that may still be talking to it.
        m_back.reset();
        m_replaced.reset();
        m_screen.reset();
        m_permissions.reset();
        m_auth.reset();
        m_service.reset();
        // A dark row of screenshots() changes the theme for the whole application, so it is put
        // back here, where it also happens after a failed check.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        // Comes after the global pointer is cleared. m_dir stays until the next init() replaces
        // it, so its directory is removed when the store on its file is already gone.
        m_prefs.reset();
    }

    // The form goes out as the eight texts in the form's order, the phone in ASCII digits,
    // and the new accountant lands by the status the service gives.
    void registersAndRoutesByStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("kind"); // -1: no bar
        QTest::newRow("pending") << "pending" << "/pending-approval" << int(AppMessageKind::warning);
        // Blanks and a capital letter must make no difference: this row expects the same route and
        // bar as the plain "pending".
        QTest::newRow("pending, loosely written")
            << " Pending " << "/pending-approval" << int(AppMessageKind::warning);
        QTest::newRow("active") << "active" << "/dashboard" << int(AppMessageKind::success);
        // A status that is neither pending nor active also leads to the approval page, but without
        // a bar.
        QTest::newRow("other") << "suspended" << "/pending-approval" << -1;
    }
    void registersAndRoutesByStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, route);
        QFETCH(int, kind);
        // Compares the exact text, so the row " Pending " takes the override as well.
        if (status != "pending") {
            // The built-in service always answers "pending": let it register, then restate.
            m_service->on("POST", "/api/auth/accountant/register",
                          [this, status](const RecordedRequest &r, const QStringList &) {
                              const QVariantMap body = r.jsonObject();
                              // Creates a real account in the fake from the posted phone and
                              // password, so the token and the record in the reply belong to an
                              // account the service knows.
                              const QString id = m_service->addAccountant(
                                  body.value("phone_number").toString(),
                                  body.value("password").toString(), {{"status", status}});
                              return FakeReply::json(QVariantMap{
                                  {"success", true},
                                  {"data", QVariantMap{{"token", m_service->issueToken(id)},
                                                       {"accountant",
                                                        m_service->account(id)->record}}}});
                          });
        }
        makeScreen();
        fillAll();
        pressRegister();
        const auto sent = m_service->requestsTo("/api/auth/accountant/register");
        QCOMPARE(sent.size(), 1);
        // Keys in the form's order, as written on the wire.
        const QByteArray body = sent.first().body;
        // Starts at -1, the value indexOf() gives for a missing key, so a first key that is absent
        // fails too: -1 > -1 is false. Later keys must each be found further on than the one
        // before.
        int last = -1;
        for (const QString &key : RegistrationForm::requestKeys()) {
            // The quotes and the colon keep a value with the same word from matching; they also
            // require JSON written without a blank before the colon.
            const int at = body.indexOf('"' + key.toUtf8() + "\":");
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        const QVariantMap json = sent.first().jsonObject();
        // QVariantMap sorts its keys, which is why the order was checked on the raw bytes. The
        // count shows that no further key is sent.
        QCOMPARE(json.size(), 8);
        QCOMPARE(json.value("phone_number").toString(), QStringLiteral("0799123456"));
        QCOMPARE(json.value("province").toString(), QStringLiteral("وردک"));
        QCOMPARE(json.value("national_id").toString(), QStringLiteral("1400-0101"));
        QCOMPARE(json.value("address").toString(), QStringLiteral("کابل، شهر نو"));

        QVERIFY(m_auth->isLoggedIn());
        // The sign-in state is already set, while the request to change the page may follow a
        // little later, hence the wait.
        QTRY_COMPARE(m_replaced->size(), 1);
        QCOMPARE(m_replaced->at(0).at(0).toString(), route);
        if (kind < 0) {
            QVERIFY(!bar());
        } else {
            QVERIFY(bar());
            QCOMPARE(int(bar()->kind()), kind);
            QCOMPARE(barText(), kind == int(AppMessageKind::warning)
                                    ? core().registrationPendingApproval()
                                    : core().registrationSucceeded());
            // A switch to Dari while the bar is up says it in Dari at once.
            const QLocale dari(QLocale::Persian, QLocale::Afghanistan);
            m_screen->setLocale(dari);
            // Taken from the locale itself and not from the screen, so a screen that stayed in
            // English would not pass against its own text.
            const CoreLocalizations fa = AppLocalizations::forLocale(dari).core();
            QCOMPARE(barText(), kind == int(AppMessageKind::warning)
                                    ? fa.registrationPendingApproval()
                                    : fa.registrationSucceeded());
        }
    }

    // Nothing is sent while a check fails: field messages first, then the repetition, then
    // the province (whose red line shows from the start).
    void rejectsBeforeSending()
    {
        makeScreen();
        const QString provinceLine = core().provinceRequired();
        QCOMPARE(visibleError("registerProvinceError"), provinceLine);
        pressRegister();
        const AppLocalizations l10n = AppLocalizations::of(m_screen.get());
        QCOMPARE(visibleError("registerFullNameFieldError"), l10n.fullNameRequired());
        QCOMPARE(visibleError("registerPhoneFieldError"), l10n.phoneRequired());
        QCOMPARE(visibleError("registerRepeatPasswordFieldError"), core().repeatPasswordRequired());
        QVERIFY(!bar());

        // Five characters, one short of the minimum of six. The repetition matches and the
        // province is still open, so the missing bar shows that a field error ends the checks
        // before the province is reached.
        fillAll("12345", "12345", false);
        pressRegister();
        QCOMPARE(visibleError("registerPasswordFieldError"), l10n.passwordMinimumSix());
        QVERIFY(visibleError("registerFullNameFieldError").isEmpty());
        QVERIFY(!bar());

        // Passwords differ and the province is missing too; the bar must name the passwords, which
        // proves the order of the two checks.
        field("registerPasswordField")->setText("secret1");
        field("registerRepeatPasswordField")->setText("secret2");
        pressRegister();
        QCOMPARE(barText(), core().passwordMismatch());

        // Now the province is the one thing missing, and the bar repeats the text of the red line.
        field("registerRepeatPasswordField")->setText("secret1");
        pressRegister();
        QCOMPARE(barText(), core().provinceRequired());
        QCOMPARE(visibleError("registerProvinceError"), provinceLine);
        QVERIFY(m_service->requestsTo("/api/auth/accountant/register").isEmpty());

        // Index 0 is a real province, unlike -1, and the red line must go on the choice itself
        // without another press.
        province()->setCurrentIndex(0);
        QVERIFY(visibleError("registerProvinceError").isEmpty());
    }

    void refusalShowsServiceMessageAndKeepsForm()
    {
        // The built-in handler refuses a phone number it already has, so no override is needed for
        // the refusal.
        m_service->addAccountant("0799123456", "other");
        makeScreen();
        fillAll();
        pressRegister();
        QCOMPARE(barText(), QStringLiteral("Phone number already registered"));
        QCOMPARE(m_replaced->size(), 0);
        // The user must be able to correct the number and send again without retyping the rest.
        QVERIFY(button("registerSubmitButton")->isEnabled());
        QCOMPARE(field("registerShopNameField")->text(), QStringLiteral("صرافی امید"));
    }

    // Closing the screen while the request runs: no message, no navigation, no crash.
    void leavingDuringRequestIsQuiet()
    {
        m_service->on("POST", "/api/auth/accountant/register", FakeReply::stalled());
        makeScreen();
        fillAll();
        // Not pressRegister(), which would wait ten seconds for a request that never ends.
        QTest::mouseClick(button("registerSubmitButton"), Qt::LeftButton);
        // Makes sure that the request has reached the service, so the screen really is destroyed
        // with one in flight.
        QTRY_COMPARE(m_service->stalledCount(), 1);
        QVERIFY(m_screen->isBusy());
        QVERIFY(!button("registerSubmitButton")->isEnabled());
        QVERIFY(m_screen->findChild<QWidget *>("registerBusyIndicator")->isVisible());
        m_replaced.reset();
        m_back.reset();
        // Only the screen goes; m_auth lives on, so the running request still has its provider
        // when it ends.
        m_screen.reset();
        QTest::qWait(50);
        QVERIFY(!qApp->findChild<AppMessageBar *>());
    }

    void linksAndWayBack()
    {
        makeScreen();
        auto *agreement = m_screen->findChild<QLabel *>("registerAgreement");
        QVERIFY(agreement->text().contains(core().termsAndConditions()));
        QVERIFY(agreement->text().contains(core().privacyPolicy()));
        // Emits the label's signal directly, as clicking a link inside rich text would depend on
        // fonts and wrapping. Both links open the same page.
        Q_EMIT agreement->linkActivated("terms");
        Q_EMIT agreement->linkActivated("privacy");
        QCOMPARE(m_launcher.opened,
                 (QList<QUrl>{RegisterScreen::privacyPolicyUrl(), RegisterScreen::privacyPolicyUrl()}));
        m_launcher.mode = FakeUrlLauncher::Mode::raise;
        Q_EMIT agreement->linkActivated("privacy"); // a failure is not shown
        QVERIFY(!bar());

        // The arrow in the title bar and the sign-in link share one signal, so the two clicks
        // count as two.
        QTest::mouseClick(button("registerBackButton"), Qt::LeftButton);
        QTest::mouseClick(button("registerSignInLink"), Qt::LeftButton);
        QCOMPARE(m_back->size(), 2);
        // Covers the whole test: neither building the page nor its links may contact the service.
        QVERIFY(m_service->requests().isEmpty());
    }

    // The menu lists the provinces in the active language; the Dari name is what is kept.
    void provinceMenuNamesByLanguage()
    {
        makeScreen(QLocale("ps_AF"));
        QCOMPARE(province()->count(), 34);
        QCOMPARE(province()->currentIndex(), -1);
        // The two spellings differ in their first letter, so a mix-up of stored name and shown
        // name would be noticed.
        QCOMPARE(province()->itemData(1).toString(), QStringLiteral("قندهار"));
        QCOMPARE(province()->itemText(1), QStringLiteral("کندهار"));
        QCOMPARE(province()->view()->sizeHintForRow(0), 56);
        province()->setCurrentIndex(1);
        QCOMPARE(m_screen->form().province, std::optional<QString>(QStringLiteral("قندهار")));
        // The entries are renamed in place: the choice must survive the change of language, and
        // with it the stored name.
        m_screen->setLocale(QLocale(QLocale::English));
        QCOMPARE(province()->itemText(1), QStringLiteral("Kandahar"));
        QCOMPARE(province()->currentIndex(), 1);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en-900") << "en" << 900 << false;
        QTest::newRow("en-320") << "en" << 320 << false;
        QTest::newRow("fa-320") << "fa_AF" << 320 << false;
        QTest::newRow("fa-900-dark") << "fa_AF" << 900 << true;
        QTest::newRow("ps-360") << "ps_AF" << 360 << false;
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        if (dark)
            AppThemeApplier::apply(ThemeProvider::darkTheme());
        makeScreen(QLocale(locale), width);
        pressRegister(); // shows the field messages too
        // Checks that nothing sticks out sideways, with one pixel of tolerance: at width 320 the
        // edges may lie between -1 and 321. Height is left out because the form scrolls.
        for (auto *w : m_screen->findChildren<QWidget *>())
            if (w->isVisible() && w != m_screen.get() && !w->inherits("QScrollBar"))
                QVERIFY2(w->mapTo(m_screen.get(), QPoint(w->width(), 0)).x() <= width + 1 &&
                             w->mapTo(m_screen.get(), QPoint(0, 0)).x() >= -1,
                         qPrintable(w->objectName()));
        const bool rtl = locale != "en";
        auto *back = button("registerBackButton");
        // Start side of the title bar: left of the middle in English, right of it in the two
        // right-to-left languages.
        QCOMPARE(back->mapTo(m_screen.get(), QPoint()).x() > width / 2, rtl);
        // The shared bar, on the primary colour in either theme.
        auto *bar = qobject_cast<AppBar *>(m_screen->findChild<QWidget *>("registerTitleBar"));
        QVERIFY(bar);
        const QImage barImage = bar->grab().toImage();
        // The grabbed image may have more pixels than the widget on a scaled display, so the
        // sample point is taken from the image's own width.
        QCOMPARE(barImage.pixelColor(barImage.width() / 4, 4).rgb(),
                 AppThemeApplier::current().scheme.primary.rgb());
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_screen.get(), QStringLiteral("register_%1").arg(QTest::currentDataTag()))
                     .isEmpty());
        // The lower half: province, register button, agreement and the way back.
        auto *scroll = m_screen->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_screen.get(),
                     QStringLiteral("register_%1_bottom").arg(QTest::currentDataTag()))
                     .isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(tst_RegisterScreen)
#include "tst_register_screen.moc"
