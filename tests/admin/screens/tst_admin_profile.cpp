/*
 * Qt Test suite that drives the administrator's profile screen and the two-factor set-up screen as
 * a user would, against a fake HTTP service running in the test. Before a test, init() starts the
 * service, signs one administrator in and builds the two providers the screens share; cleanup()
 * takes this down in reverse. Tests then open the profile in a navigator, or build the set-up
 * screen on its own, and click widgets or await a page's task. Dialogs are answered by a callback
 * installed beforehand, so the answerer has to be set before the action that opens the dialog.
 * Results are checked in three places: the widgets, the messages shown or queued, and the requests
 * the service recorded.
 */
#include "admin/providers/admin_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/admin_profile_screen.h"
#include "app/app_navigator.h"
#include "platform/clipboard.h"
#include "platform/preference_store.h"
#include "providers/theme_provider.h"
#include "screens/two_factor_setup_screen.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/fake_receipt_desktop_io.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/totp.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/qr_code_display.h"
#include "widgets/toggle_switch.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace admin;

namespace {
// Login name of the account created in init(). The set-up request carries this same value in its
// "email" field, which setupEndToEnd() checks.
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// The profile reports outcomes as every console page does: green for what was done, red for a
// refusal; every bar over the page's window is of that kind.
bool allBarsAre(const QWidget *page, AppMessageKind kind)
{
    const auto bars = page->window()->findChildren<AppMessageBar *>("appMessageBar");
    // The emptiness test is needed because all_of is true for an empty range: a page that showed
    // no bar would otherwise pass.
    return !bars.isEmpty() && std::all_of(bars.begin(), bars.end(), [kind](const AppMessageBar *bar) {
        return bar->kind() == kind;
    });
}

// A key store whose deletes fail, as a locked or broken keyring does.
class RemoveFailsBackend final : public SecureStorageBackend
{
public:
    // Probing, reading and writing all succeed, so a sign-in against this store works and the
    // failure appears first when a key is deleted.
    QCoro::Task<bool> probeAvailable() override { co_return true; }
    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        co_return m_entries.contains(key) ? std::optional<QString>(m_entries.value(key))
                                          : std::nullopt;
    }
    QCoro::Task<void> write(const QString &key, const QString &value) override
    {
        m_entries.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(const QString &) override
    {
        throw std::runtime_error("keyring refused the delete");
        // Not reached, but the co_return makes this function a coroutine. The exception is
        // therefore kept in the task and thrown where the task is awaited, as with a real
        // asynchronous failure, and not at the call itself.
        co_return;
    }

private:
    // Belongs to one backend object. The factory in signOutLeavesOnlyOnceTheStoreForgot() builds a
    // new object per call, so such a store starts out empty.
    QMap<QString, QString> m_entries;
};

void click(QWidget *widget)
{
    // QVERIFY returns from this helper alone. A null widget is recorded as a failure, but the
    // calling test goes on to its next line.
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

// The administrator's profile, its two-step tile and the set-up pages against the test
// service.
class tst_AdminProfile : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    // Holds a raw pointer to m_twoFactor, so it is declared after it and is destroyed first;
    // cleanup() resets the two in the same order.
    std::unique_ptr<AdminProvider> m_admin;
    // Id the service gave the account in init(). Tests use it to change the account on the service
    // directly or to build the set-up screen without the profile.
    QString m_adminId;
    FakeClipboard m_clipboard;

    // The profile as the only page of a navigator, so the set-up page can be pushed over it.
    std::unique_ptr<AppNavigator> open(int width = 420, const QLocale &locale = QLocale(QLocale::English))
    {
        // The route builder captures this and lends the page raw pointers to both providers, so
        // the navigator must be gone before cleanup() resets them. Tests ensure that by keeping it
        // in a local unique_ptr.
        auto nav = std::make_unique<AppNavigator>(AppRouteTable{
            {"/", [this](const QVariantMap &) {
                 return static_cast<QWidget *>(
                     new AdminProfileScreen(m_admin.get(), m_twoFactor.get()));
             }}});
        // Locale and direction are set before the push, so the page is already built under them
        // instead of being switched afterwards.
        nav->setLocale(locale);
        nav->setLayoutDirection(locale.textDirection());
        nav->resize(width, 900);
        nav->pushNamed("/");
        nav->show();
        // A window that is not exposed in time gives a null navigator, not a failed check, because
        // a QVERIFY cannot be used in a function that returns a value.
        if (!QTest::qWaitForWindowExposed(nav.get()))
            return nullptr;
        return nav;
    }
    // The profile is the bottom page, so index 0 still finds it while the set-up page lies on top.
    static AdminProfileScreen *profile(AppNavigator *nav)
    {
        return qobject_cast<AdminProfileScreen *>(nav->pageAt(0));
    }
    // Null as long as the page on top is of another type. Tests poll it after clicking the switch,
    // since the push need not have happened when the click returns.
    static TwoFactorSetupScreen *setupPage(AppNavigator *nav)
    {
        return qobject_cast<TwoFactorSetupScreen *>(nav->currentPage());
    }
    // The shown widget of that name (a rebuilt page leaves old ones about to be deleted).
    template <typename T = QWidget> T *find(QWidget *root, const QString &name)
    {
        // Falls back to the first hidden match when none is visible, and to null when the name
        // does not exist at all. So a check for null proves the widget is absent, not merely
        // hidden, while a non-null result does not prove that it is visible.
        T *hidden = nullptr;
        for (T *w : root->findChildren<T *>(name)) {
            if (w->isVisible())
                return w;
            hidden = hidden ? hidden : w;
        }
        return hidden;
    }
    // Answers the next dialog by typing texts into its fields and pressing save. A change that
    // passes the dialog's checks is sent while the dialog stays open: a refusal (kept in
    // *refusal) leaves it open with what was typed, and the answerer then cancels it.
    void answerChangeDialog(const QStringList &texts, QString *error = nullptr,
                            QString *refusal = nullptr, QStringList *kept = nullptr)
    {
        // The texts are copied, but error, refusal and kept are written through later, while the
        // dialog runs. They must point to variables that live until the change task has been
        // awaited.
        setDialogAnswerer([texts, error, refusal, kept](QDialog *dialog) -> std::optional<int> {
            auto *change = qobject_cast<ChangeDialog *>(dialog);
            // Any other kind of dialog is simply accepted.
            if (!change)
                return QDialog::Accepted;
            for (int i = 0; i < texts.size(); ++i)
                change->field(i)->setText(texts.at(i));
            // Three outcomes follow from save(). Accepted means it is done; not accepted and not
            // submitting means the dialog's own check stopped it; submitting means a request is on
            // its way and the reply has to be waited for.
            change->save();
            if (change->result() == QDialog::Accepted)
                return QDialog::Accepted;
            if (!change->isSubmitting()) {
                // Reads the error under the first field alone, which is enough for the one-field
                // user name and e-mail dialogs.
                if (error)
                    *error = change->errorText(0);
                return QDialog::Rejected;
            }
            // The timer is a child of the dialog and the dialog is also the connection's context,
            // so polling ends with the dialog even if it closes between two ticks.
            auto *watch = new QTimer(change);
            QObject::connect(watch, &QTimer::timeout, change, [change, texts, refusal, kept, watch] {
                if (change->isSubmitting() || change->result() == QDialog::Accepted)
                    return;
                // Reached when the request has ended without acceptance, which means a refusal.
                // The timer stops first so that a later tick cannot read or reject the dialog a
                // second time.
                watch->stop();
                if (refusal)
                    *refusal = change->refusalText();
                // The fields are read before reject(), while the dialog still shows what the
                // refusal left in it.
                if (kept) {
                    for (int i = 0; i < texts.size(); ++i)
                        kept->append(change->field(i)->text());
                }
                change->reject();
            });
            watch->start(10);
            // No value means the dialog stays open; the timer closes it later on a refusal, and on
            // success it is accepted without the timer's help.
            return std::nullopt;
        });
    }
    bool statusLoaded()
    {
        // Runs the event loop while it waits, so the page also builds and handles replies
        // meanwhile. It gives false on a timeout, and so cannot be used where the status request
        // is made to fail.
        return QTest::qWaitFor([this] { return m_twoFactor->twoFactorStatus().has_value(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths locations to test directories, so a run does not touch the user's
        // own settings. It comes first, before anything could ask for a path.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    // Runs before each test function and each data row, so no row sees the accounts, requests or
    // tokens of another.
    void init()
    {
        startService();
        // The account has to exist before the sign-in below. It has no second step yet, so a
        // password is enough; tests that need two-factor switch it on at the service afterwards.
        m_adminId = m_service->addAdmin(kUser, kPassword, "Root Admin", "root@example.com");
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        // The member is overwritten in place, so the pointer registered on the next line stays
        // valid while its contents start fresh.
        m_clipboard = FakeClipboard();
        Clipboard::setInstance(&m_clipboard);
    }

    void cleanup()
    {
        // Answerers often capture a test's local variables by reference. Dropping the answerer
        // here keeps a later dialog from calling one whose variables are gone.
        setDialogAnswerer({});
        Clipboard::setInstance(nullptr);
        // The providers go before the service they talk to, and m_admin goes before the
        // m_twoFactor it points to.
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
        // The theme belongs to the whole application, so a dark screenshot row would otherwise
        // colour the tests after it.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // --- Set-up ---------------------------------------------------------------------------

    void setupEndToEnd()
    {
        auto nav = open();
        QVERIFY(statusLoaded());
        auto *page = profile(nav.get());
        QVERIFY(!find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        // Baseline taken after the first load. Finishing the set-up must add exactly one status
        // request to it, whereas leaving by the back arrow adds none in the tests below.
        const int statusLoads = m_service->requestsTo("/api/admin/auth/2fa-status").size();
        click(find(page, "adminTwoFactorSwitch"));
        QTRY_VERIFY(setupPage(nav.get()));
        auto *setup = setupPage(nav.get());
        QTRY_COMPARE(setup->view(), TwoFactorSetupScreen::View::qrCode);
        const auto setupRequest = m_service->requestsTo("/api/admin/auth/setup-2fa").first();
        QCOMPARE(setupRequest.jsonObject().value("email").toString(), kUser);
        auto *qr = setup->findChild<QrCodeDisplay *>();
        QVERIFY(qr && qr->image().has_value());
        // The secret comes from the QR display, as a user's authenticator app would get it, so the
        // code computed from it below also proves that the displayed secret is the one the service
        // expects.
        const QString secret = qr->secret();
        QVERIFY(!secret.isEmpty());
        click(find(setup, "setupContinueButton"));
        QCOMPARE(setup->view(), TwoFactorSetupScreen::View::verification);
        // No button is pressed: a full code in the field starts the check by itself, and the view
        // moves on when the service accepts it.
        find<QLineEdit>(setup, "setupCodeField")->setText(Totp::codeNow(secret));
        QTRY_COMPARE(setup->view(), TwoFactorSetupScreen::View::backupCodes);
        const auto numbers = setup->findChildren<QLabel *>("setupBackupCodeNumber");
        // The rows must match the codes the provider holds and be numbered from 1 to the count:
        // with 8 codes the first label reads "1" and the last "8".
        QCOMPARE(numbers.size(), m_twoFactor->backupCodes()->size());
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.first()->text(), QString("1"));
        QCOMPARE(numbers.last()->text(), QString::number(numbers.size()));
        click(find(setup, "setupFinishButton"));
        QTRY_COMPARE(nav->depth(), 1);
        // The switch is looked up again on every poll because the page may be rebuilt. The first
        // lookup guards against null while the page has none.
        QTRY_VERIFY(find<ToggleSwitch>(page, "adminTwoFactorSwitch") &&
                    find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        QTRY_COMPARE(m_service->requestsTo("/api/admin/auth/2fa-status").size(), statusLoads + 1);
        // The message may be on show or still waiting behind another one, so either place counts.
        QVERIFY(AppMessage::shownText(page) == "احراز هویت دو مرحله\u200Cای با موفقیت فعال شد" ||
                AppMessage::queuedTexts(page).contains(
                    "احراز هویت دو مرحله\u200Cای با موفقیت فعال شد"));
        QVERIFY(find(page, "adminShowBackupCodes"));
    }

    // The tile reads the holder the set-up changed: on as soon as the service confirmed the
    // code, while the codes are still shown and after leaving by the back arrow.
    void tileIsOnOnceTheCodeIsConfirmed()
    {
        auto nav = open();
        QVERIFY(statusLoaded());
        auto *page = profile(nav.get());
        const int statusLoads = m_service->requestsTo("/api/admin/auth/2fa-status").size();
        click(find(page, "adminTwoFactorSwitch"));
        QTRY_VERIFY(setupPage(nav.get()));
        auto *setup = setupPage(nav.get());
        QTRY_COMPARE(setup->view(), TwoFactorSetupScreen::View::qrCode);
        const QString secret = setup->findChild<QrCodeDisplay *>()->secret();
        click(find(setup, "setupContinueButton"));
        find<QLineEdit>(setup, "setupCodeField")->setText(Totp::codeNow(secret));
        QTRY_COMPARE(setup->view(), TwoFactorSetupScreen::View::backupCodes);
        // The set-up page still covers the profile here, so find() may have to return the switch
        // through its fallback for hidden widgets. What matters is the checked state, not
        // visibility.
        QTRY_VERIFY(find<ToggleSwitch>(page, "adminTwoFactorSwitch") &&
                    find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        click(find(setup, "setupBackButton"));
        QTRY_COMPARE(nav->depth(), 1);
        QVERIFY(find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        QCOMPARE(find<QLabel>(page, "adminTwoFactorSubtitle")->text(),
                 QString("فعال - امنیت حساب شما افزایش یافته است"));
        // An unchanged count shows that the tile turned on from the provider's own state and not
        // because the status was fetched again.
        QCOMPARE(m_service->requestsTo("/api/admin/auth/2fa-status").size(), statusLoads);
    }

    void backArrowLeavesWithNothing_data()
    {
        // The two rows leave from the QR view and from the code view; both must end in the same
        // untouched profile.
        QTest::addColumn<bool>("atVerification");
        QTest::newRow("step 1") << false;
        QTest::newRow("step 2") << true;
    }
    void backArrowLeavesWithNothing()
    {
        QFETCH(bool, atVerification);
        auto nav = open();
        QVERIFY(statusLoaded());
        auto *page = profile(nav.get());
        const int statusLoads = m_service->requestsTo("/api/admin/auth/2fa-status").size();
        click(find(page, "adminTwoFactorSwitch"));
        QTRY_VERIFY(setupPage(nav.get()));
        auto *setup = setupPage(nav.get());
        QTRY_COMPARE(setup->view(), TwoFactorSetupScreen::View::qrCode);
        if (atVerification)
            click(find(setup, "setupContinueButton"));
        click(find(setup, "setupBackButton"));
        QTRY_COMPARE(nav->depth(), 1);
        // An absence cannot be polled for. The short wait gives a stray status request or message
        // time to arrive before the checks that there is none.
        QTest::qWait(50);
        QCOMPARE(m_service->requestsTo("/api/admin/auth/2fa-status").size(), statusLoads);
        QVERIFY(AppMessage::shownText(page).isEmpty());
        QVERIFY(!find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
    }

    void codeEdges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        // Six characters are typed but five are left without the blank, so the screen refuses it
        // itself. The next row has six letters, which pass the length check and go to the service,
        // so the screen checks length and leaves the content to the service.
        QTest::newRow("five digits and a blank") << "12345 " << false;
        QTest::newRow("six letters") << "abcdef" << true;
    }
    void codeEdges()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        // Built without a navigator or profile, so nothing but the set-up screen's own behaviour
        // is tested.
        TwoFactorSetupScreen setup(m_adminId, "admin", kUser, m_twoFactor.get());
        setup.setMessageShower(&AppMessage::queueOutcome);
        setup.resize(420, 800);
        setup.show();
        QTRY_COMPARE(setup.view(), TwoFactorSetupScreen::View::qrCode);
        click(find(&setup, "setupContinueButton"));
        find<QLineEdit>(&setup, "setupCodeField")->setText(typed);
        if (sent) {
            // After the service's refusal the error box appears and the field is emptied, ready
            // for another try.
            QTRY_COMPARE(m_service->requestsTo("/api/admin/auth/complete-2fa-setup").size(), 1);
            QTRY_VERIFY(find(&setup, "setupVerifyErrorBox")->isVisible());
            QVERIFY(find<QLineEdit>(&setup, "setupCodeField")->text().isEmpty());
        } else {
            QTRY_COMPARE(AppMessage::shownText(&setup), TwoFactorSetupScreen::kCodeLengthMessage);
            QCOMPARE(m_service->requestsTo("/api/admin/auth/complete-2fa-setup").size(), 0);
        }
        // The button with an empty field says the same and sends nothing.
        find<QLineEdit>(&setup, "setupCodeField")->clear();
        // The baseline is 1 in the row that was sent and 0 in the other, so the check compares
        // with it and not with a fixed number.
        const int before = m_service->requestsTo("/api/admin/auth/complete-2fa-setup").size();
        awaitTask(setup.verifyCode());
        QCOMPARE(m_service->requestsTo("/api/admin/auth/complete-2fa-setup").size(), before);
        QVERIFY(
            AppMessage::queuedTexts(&setup).contains(TwoFactorSetupScreen::kCodeLengthMessage) ||
            AppMessage::shownText(&setup) == TwoFactorSetupScreen::kCodeLengthMessage);
    }

    void retypingDuringACheckWaitsForIt()
    {
        TwoFactorSetupScreen setup(m_adminId, "admin", kUser, m_twoFactor.get());
        setup.setMessageShower(&AppMessage::queueOutcome);
        setup.resize(420, 800);
        setup.show();
        QTRY_COMPARE(setup.view(), TwoFactorSetupScreen::View::qrCode);
        click(find(&setup, "setupContinueButton"));
        // The reply does not come, which holds the check in progress for the rest of the test. It
        // is installed once the QR view is reached, before the code that triggers the request.
        m_service->on("POST", "/api/admin/auth/complete-2fa-setup", FakeReply::stalled());
        auto *field = find<QLineEdit>(&setup, "setupCodeField");
        field->setText("123456");
        QTRY_VERIFY(m_twoFactor->isVerifying());
        QVERIFY(!find<QPushButton>(&setup, "setupVerifyButton")->isEnabled());
        // The check is under way at the service before the retyping (on a busy machine the
        // request may reach it later than the flag is set).
        QTRY_COMPARE(m_service->requestsTo("/api/admin/auth/complete-2fa-setup").size(), 1);
        // Turns 123456 into 123457. The field holds six digits again, which would normally send a
        // check, so this is the moment a second request could slip out.
        field->backspace();
        field->insert("7");
        // Time for an unwanted second request to reach the service; the count must still be 1
        // after it.
        QTest::qWait(100);
        QCOMPARE(m_service->requestsTo("/api/admin/auth/complete-2fa-setup").size(), 1);
    }

    void setupReplyWithoutSecretShowsTheError()
    {
        int calls = 0;
        m_service->on("POST", "/api/admin/auth/setup-2fa", [&calls](const RecordedRequest &, const QStringList &) {
            QVariantMap data{{"qrCode", Totp::qrPngDataUrl("otpauth://totp/x?secret=JBFHX9CSUMMI2IFV")},
                             {"otpauth_url", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV"}};
            // The first reply reports success but lacks the secret, and the second has it. The
            // retry button can therefore be seen to recover, and the final count of 2 shows that
            // it asked the service again.
            if (++calls > 1)
                data.insert("secret", "JBFHX9CSUMMI2IFV");
            return FakeReply::json(QVariantMap{{"success", true}, {"data", data}});
        });
        TwoFactorSetupScreen setup(m_adminId, "admin", kUser, m_twoFactor.get());
        setup.setMessageShower(&AppMessage::queueOutcome);
        setup.resize(420, 800);
        setup.show();
        QTRY_COMPARE(setup.view(), TwoFactorSetupScreen::View::error);
        QCOMPARE(find<QLabel>(&setup, "setupErrorText")->text(),
                 QString("خطا در راه‌اندازی احراز هویت دو مرحله‌ای"));
        click(find(&setup, "setupRetryButton"));
        QTRY_COMPARE(setup.view(), TwoFactorSetupScreen::View::qrCode);
        QCOMPARE(calls, 2);
    }

    void dataUrlQrShowsTheSameImage()
    {
        QVERIFY(awaitTask(m_twoFactor->setupTwoFactor(m_adminId, kUser)));
        const QString dataUrl = m_twoFactor->setupData()->qrCode;
        QVERIFY(dataUrl.contains(','));
        // Keeps what follows the last comma: "data:image/png;base64,AAAA" becomes "AAAA". Base64
        // has no comma in its alphabet, so the cut cannot fall inside the image data.
        const QString bare = dataUrl.mid(dataUrl.lastIndexOf(',') + 1);
        const auto quiet = [](bool, const QString &) {};
        QrCodeDisplay withPrefix(dataUrl, "KEY", 260, nullptr, quiet);
        QrCodeDisplay plain(bare, "KEY", 260, nullptr, quiet);
        QVERIFY(withPrefix.image().has_value());
        // Compares the decoded images, so a prefix that was wrongly decoded as part of the data
        // would show up as a difference.
        QCOMPARE(*withPrefix.image(), *plain.image());
    }

    // --- The two-step tile ------------------------------------------------------------------

    void tileWithoutStatusIsOff()
    {
        // Installed before the page opens, so the first status load already fails and no earlier
        // status is left to fall back on.
        m_service->on("GET", "/api/admin/auth/2fa-status",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // Waits for the end of loading, not for a status, because the status stays empty in this
        // test and statusLoaded() would run into its timeout.
        QTRY_VERIFY(!m_twoFactor->isStatusLoading());
        QVERIFY(!m_twoFactor->twoFactorStatus());
        QVERIFY(!find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        QCOMPARE(find<QLabel>(page, "adminTwoFactorSubtitle")->text(),
                 QString("غیرفعال - برای امنیت بیشتر فعال کنید"));
        // find() would also return a hidden row, so null means the row was not built at all.
        QVERIFY(!find(page, "adminShowBackupCodes"));
    }

    void refusedDisableKeepsTheSwitchOn()
    {
        // Switched on at the service before the profile opens, so that the status the page loads
        // is already on.
        m_service->enableTwoFactor(m_adminId, Totp::newSecret(), {"11112222"});
        // The refusal comes as an ordinary reply with success false and a reason, and the page
        // must show that reason word for word.
        m_service->on("POST", "/api/admin/auth/disable-2fa",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "رمز لازم است"}}));
        auto nav = open();
        QVERIFY(statusLoaded());
        auto *page = profile(nav.get());
        QTRY_VERIFY(find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        // Collects the name of each dialog that opens, so the comparison below proves that exactly
        // one question was asked, and which one.
        QStringList asked;
        setDialogAnswerer([&asked](QDialog *dialog) -> std::optional<int> {
            asked << dialog->objectName();
            return QDialog::Accepted;
        });
        awaitTask(page->disable2FA());
        QCOMPARE(asked, QStringList{"adminDisableTwoFactorDialog"});
        QCOMPARE(m_service->requestsTo("/api/admin/auth/disable-2fa").size(), 1);
        QCOMPARE(AppMessage::shownText(page), QString("رمز لازم است"));
        // A refusal is the console's one failure colour.
        QVERIFY(allBarsAre(page, AppMessageKind::error));
        QVERIFY(find<ToggleSwitch>(page, "adminTwoFactorSwitch")->isChecked());
        // Declining the question sends nothing.
        setDialogAnswerer([](QDialog *) { return std::optional<int>(QDialog::Rejected); });
        awaitTask(page->disable2FA());
        // Still the one request from the first attempt.
        QCOMPARE(m_service->requestsTo("/api/admin/auth/disable-2fa").size(), 1);
    }

    void regenerationWithoutCodesFindsNone()
    {
        m_service->enableTwoFactor(m_adminId, Totp::newSecret(), {"11112222"});
        // Success without any codes in the data. The page reports the success first and then, on
        // trying to show the codes, that there are none; the second message waits in the queue
        // behind the first.
        m_service->on("POST", "/api/admin/auth/regenerate-backup-codes",
                      FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{}}}));
        auto nav = open();
        QVERIFY(statusLoaded());
        auto *page = profile(nav.get());
        setDialogAnswerer([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
        awaitTask(page->regenerateBackupCodes());
        QCOMPARE(AppMessage::shownText(page), QString("کدهای پشتیبان جدید ایجاد شدند"));
        QCOMPARE(AppMessage::queuedTexts(page), QStringList{"کد پشتیبانی موجود نیست"});
    }

    void codesAreForgottenAtSignOut()
    {
        const QString secret = Totp::newSecret();
        m_service->enableTwoFactor(m_adminId, secret, {"11112222"});
        // Puts a set of codes into the provider, so there is something that the sign-out has to
        // forget.
        const auto codes = awaitTask(m_twoFactor->regenerateBackupCodes(m_adminId));
        QVERIFY(codes && !codes->isEmpty());
        {
            // The inner scope destroys the first window before the sign-out, so that a new profile
            // is opened for the second session.
            auto nav = open();
            auto *page = profile(nav.get());
            QTRY_VERIFY(page->isInitialized());
            QStringList shown;
            setDialogAnswerer([&shown](QDialog *dialog) -> std::optional<int> {
                for (auto *label : dialog->findChildren<QLabel *>("backupCodeText"))
                    shown << label->text();
                return QDialog::Accepted;
            });
            awaitTask(page->showBackupCodes());
            QCOMPARE(shown, *codes);
        }
        awaitTask(m_admin->logout());
        // The password alone no longer signs in, since two-factor is on for the account by now.
        // The reply carries the user id and the interim token that the code check needs.
        const LoginResult again = awaitTask(m_admin->login(kUser, kPassword));
        QVERIFY(again.requires2FA);
        QVERIFY(awaitTask(m_twoFactor->verifyTwoFactorLogin(*again.userId, Totp::codeNow(secret),
                                                             *again.twoFaToken)));
        // The code was checked through the two-factor provider, so the admin provider has to pick
        // up the resulting token from storage before it counts as signed in.
        awaitTask(m_admin->syncTokenFromStorage());
        QVERIFY(m_admin->admin());
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // Same account and same service, yet the provider has no codes any more: they did not
        // survive the sign-out.
        awaitTask(page->showBackupCodes());
        QCOMPARE(AppMessage::shownText(page), QString("کد پشتیبانی موجود نیست"));
    }

    // --- Change dialogs ---------------------------------------------------------------------

    void changeDialogChecks_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("user name of two letters and a blank")
            << "username" << " ab" << "نام کاربری باید حداقل ۳ کاراکتر باشد";
        QTest::newRow("empty user name") << "username" << "" << "نام کاربری الزامی است";
        QTest::newRow("e-mail of blanks") << "email" << "   " << "ایمیل الزامی است";
        QTest::newRow("e-mail without an at sign") << "email" << "root.example.com"
                                                   << "فرمت ایمیل نامعتبر است";
        QTest::newRow("e-mail without a domain") << "email" << "bad@" << "فرمت ایمیل نامعتبر است";
        // Together with the row above, this shows that an address needs text on both sides of the
        // at sign.
        QTest::newRow("e-mail without a local part") << "email" << "@bad" << "فرمت ایمیل نامعتبر است";
        QTest::newRow("user name with a blank") << "username" << "root admin"
                                                << "نام کاربری نباید فاصله داشته باشد";
    }
    void changeDialogChecks()
    {
        QFETCH(QString, flow);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        QString shown;
        answerChangeDialog({typed}, &shown);
        if (flow == "username")
            awaitTask(page->changeUsername());
        else
            awaitTask(page->changeEmail());
        QCOMPARE(shown, error);
        // No request on either path proves that the error came from the dialog's own check and not
        // from the service.
        QCOMPARE(m_service->requestsTo("/api/admin/auth/update-username").size(), 0);
        QCOMPARE(m_service->requestsTo("/api/admin/auth/update-email").size(), 0);
    }

    // The service refuses the empty password: its reason shows in the dialog, which keeps
    // what was typed; no bar on the page.
    void emptyPasswordDialogStillSends()
    {
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        QString refusal;
        QStringList kept;
        // The three fields are filled with empty texts. No local check stops them, so the flow
        // takes the path through the service and fills refusal and kept.
        answerChangeDialog({"", "", ""}, nullptr, &refusal, &kept);
        awaitTask(page->changePassword());
        const auto sent = m_service->requestsTo("/api/admin/auth/update-password");
        QCOMPARE(sent.size(), 1);
        const QVariantMap body = sent.first().jsonObject();
        // The size check comes with the loop so that a missing key would be noticed; the loop
        // alone would pass over an empty body.
        QCOMPARE(body.size(), 3);
        for (const QVariant &value : body)
            QCOMPARE(value.toString(), QString());
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(kept, QStringList({"", "", ""}));
        QVERIFY(AppMessage::shownText(page).isEmpty());
    }

    // A refused user name stays in its dialog with the reason under it.
    void refusedUserNameStaysInTheDialog()
    {
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // The name is taken at the service alone, so the dialog cannot know of the clash and the
        // refusal has to come from the reply.
        m_service->addAdmin("other.admin", kPassword, "Other Admin", "other@example.com");
        QString refusal;
        QStringList kept;
        answerChangeDialog({"other.admin"}, nullptr, &refusal, &kept);
        awaitTask(page->changeUsername());
        QCOMPARE(m_service->requestsTo("/api/admin/auth/update-username").size(), 1);
        QCOMPARE(refusal, QString("این نام کاربری قبلاً استفاده شده است"));
        QCOMPARE(kept, QStringList({"other.admin"}));
        QVERIFY(AppMessage::shownText(page).isEmpty());
        // The signed-in record must not take over a name the service refused.
        QCOMPARE(m_admin->admin()->username, kUser);
    }

    // The profile goes (another administrator signed this one out) or its window closes while
    // a change dialog is open with a message over it: the process lives on and no bar is left
    // over, on the window or without one.
    void closingUnderAnOpenChangeDialog_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<bool>("pageFirst");
        // Three dialogs with two ways of closing give six rows.
        for (const char *flow : {"password", "email", "username"}) {
            QTest::addRow("%s dialog, window closed", flow) << QString(flow) << false;
            QTest::addRow("%s dialog, page then window closed", flow) << QString(flow) << true;
        }
    }
    void closingUnderAnOpenChangeDialog()
    {
        QFETCH(QString, flow);
        QFETCH(bool, pageFirst);
        auto nav = open();
        QVERIFY(nav);
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // A QCoro task starts running when it is called, so the dialog opens without an await.
        // Awaiting here would block, since no answerer is set to close it.
        QCoro::Task<void> running = flow == "password" ? page->changePassword()
                                    : flow == "email"  ? page->changeEmail()
                                                       : page->changeUsername();
        QTRY_VERIFY(find<ChangeDialog>(nav.get(), "adminChangeDialog"));
        // The QPointers turn null when their widget is destroyed, which lets the test ask about
        // the dialog and the bar after the window has gone.
        QPointer<ChangeDialog> dialog = find<ChangeDialog>(nav.get(), "adminChangeDialog");
        QTRY_VERIFY(dialog->isVisible());
        AppMessage::queue(page, AppMessageKind::info, QStringLiteral("پیام روی گفتگو"));
        QPointer<AppMessageBar> bar = nav->findChild<AppMessageBar *>("appMessageBar");
        QVERIFY(bar);
        // The message was queued for the page but must sit on the open dialog's window. That makes
        // the bar depend on a dialog that is about to vanish.
        QCOMPARE(bar->window(), dialog.data());
        if (pageFirst) {
            // The page goes while its window stays, so the dialog has to close because of the page
            // and not because of the window.
            nav->pushReplacement(new QWidget);
            QTRY_VERIFY(!dialog);
            QVERIFY(nav->isVisible());
        }
        nav.reset();
        QCoreApplication::processEvents();
        QTRY_VERIFY(!dialog);
        QVERIFY(!bar);
        // Covers every widget of the application, including one without a parent, so a bar that
        // was detached instead of destroyed would be found too.
        const QWidgetList left = QApplication::allWidgets();
        QVERIFY(std::none_of(left.begin(), left.end(), [](QWidget *w) {
            return qobject_cast<AppMessageBar *>(w) != nullptr;
        }));
        // The change task has to come to an end even though its page and dialog are gone; a task
        // left suspended would hang here.
        awaitTask(std::move(running));
    }

    void emailChangeUpdatesHeaderAndRecord()
    {
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // The blanks around the address must be gone in the request, in the header and in the
        // stored record.
        answerChangeDialog({"  new@example.com "});
        awaitTask(page->changeEmail());
        QCOMPARE(m_service->requestsTo("/api/admin/auth/update-email").first().jsonObject()
                     .value("email").toString(),
                 QString("new@example.com"));
        QCOMPARE(AppMessage::shownText(page), QString("ایمیل با موفقیت تغییر یافت"));
        QVERIFY(allBarsAre(page, AppMessageKind::success));
        QTRY_COMPARE(find<QLabel>(page, "adminProfileEmail")->text(), QString("new@example.com"));
        // The stored copy has to follow the change as well, otherwise the old address would come
        // back when the record is read again.
        QVERIFY(PreferenceStore::instance().value(AdminProvider::kAdminDataPreference).toString()
                    .contains("new@example.com"));
    }

    void placeholdersOnlySpeak_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("sessions") << "adminProfileSessions" << "مدیریت سشن\u200Cها به زودی اضافه خواهد شد";
        QTest::newRow("language") << "adminProfileLanguage" << "تغییر زبان به زودی اضافه خواهد شد";
        QTest::newRow("all devices") << "adminProfileLogoutAll"
                                     << "خروج از همه دستگاه\u200Cها به زودی اضافه خواهد شد";
    }
    void placeholdersOnlySpeak()
    {
        QFETCH(QString, row);
        QFETCH(QString, message);
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // Forgets the requests of signing in and loading, so the count of zero below speaks of the
        // click alone.
        m_service->clearRequests();
        click(find(page, row));
        QCOMPARE(AppMessage::shownText(page), message);
        QCOMPARE(nav->depth(), 1);
        QVERIFY(m_admin->token());
        QCOMPARE(m_service->requests().size(), 0);
    }

    // --- Sign-out -------------------------------------------------------------------------------

    // The profile asks the drawer's question first; declined, nothing happens.
    void signOutAsksFirst()
    {
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        // Counts the page's requests to replace the whole navigation. The navigator's own reaction
        // is not what is tested.
        QSignalSpy left(page, &AdminProfileScreen::replaceAllRequested);
        QString asked;
        setDialogAnswerer([&asked](QDialog *dialog) -> std::optional<int> {
            if (auto *text = dialog->findChild<QLabel *>("adminLogoutText"))
                asked = text->text();
            return QDialog::Rejected;
        });
        awaitTask(page->logout());
        QCOMPARE(asked, QString("آیا مطمئن هستید که می‌خواهید از پنل مدیریت خارج شوید؟"));
        // A short wait, so that a late request to leave would still be caught by the zero count.
        QTest::qWait(20);
        QCOMPARE(left.size(), 0);
        QVERIFY(m_admin->token());
        QVERIFY(m_service->requestsTo("/api/admin/auth/logout").isEmpty());
        // Confirmed: the session ends on the service too.
        const QString token = *m_admin->token();
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        awaitTask(page->logout());
        QTRY_COMPARE(left.size(), 1);
        QTRY_COMPARE(m_service->requestsTo("/api/admin/auth/logout").size(), 1);
        QVERIFY(!m_service->isTokenActive(token));
    }

    void signOutLeavesOnlyOnceTheStoreForgot()
    {
        auto nav = open();
        auto *page = profile(nav.get());
        QTRY_VERIFY(page->isInitialized());
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        QSignalSpy left(page, &AdminProfileScreen::replaceAllRequested);
        // The factory is replaced first and the store reset after it, so that the store is built
        // anew on the failing backend. The sign-in below then writes the token there, giving the
        // sign-out something it cannot delete.
        SecureStore::setBackendFactory([] { return std::make_unique<RemoveFailsBackend>(); });
        SecureStore::resetForTesting();
        // Signed in again against the store that cannot delete.
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        awaitTask(page->logout());
        QTest::qWait(20);
        QCOMPARE(left.size(), 0);
        // After the failure the page must leave its signing-out state, or the button would stay
        // disabled and a second try would be impossible.
        QVERIFY(!page->isSigningOut());
        QVERIFY(AppMessage::shownText(page).startsWith("خروج کامل نشد"));
        QTRY_VERIFY(find<QPushButton>(page, "adminProfileLogout") &&
                    find<QPushButton>(page, "adminProfileLogout")->isEnabled());
        // A store that answers: the button shows its progress until the token is gone.
        m_keys = FakeSecureStorageBackend::install();
        // The new store holds no token yet, so another sign-in fills it. The hang is set after
        // that, or the sign-in itself would get stuck.
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        m_keys->hang = true;
        // Watched instead of awaited, because the task cannot finish while the store hangs and the
        // test has to look at the button in the meantime.
        auto leaving = watchTask(page->logout());
        QTRY_VERIFY(page->isSigningOut()); // once the question was answered
        auto *button = find<QPushButton>(page, "adminProfileLogout");
        // The lookup is repeated and stored in button on each poll, since a rebuild may replace
        // the widget that was found a line earlier.
        QTRY_VERIFY((button = find<QPushButton>(page, "adminProfileLogout")) && button->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QString("در حال خروج..."));
        QCOMPARE(left.size(), 0);
        // Lets the pending store operation finish; the page may leave from here on, not before, as
        // the zero count just above shows.
        m_keys->release();
        settle(leaving);
        QTRY_COMPARE(left.size(), 1);
        QCOMPARE(left.first().at(0).toString(), QString("/admin-login"));
        QVERIFY(!m_admin->token());
        // The saved administrator record goes together with the token, so nothing of the session
        // stays on the device.
        QVERIFY(!PreferenceStore::instance().contains(AdminProvider::kAdminDataPreference));
    }

    // --- Looks ------------------------------------------------------------------------------

    void screenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Four rows instead of eight: each locale meets both widths and both themes once, and each
        // width meets both themes. The fa_AF rows also turn the layout right to left.
        QTest::newRow("fa-359-light") << "fa_AF" << 359 << false;
        QTest::newRow("en-359-dark") << "en_US" << 359 << true;
        QTest::newRow("fa-800-dark") << "fa_AF" << 800 << true;
        QTest::newRow("en-800-light") << "en_US" << 800 << false;
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        m_service->enableTwoFactor(m_adminId, Totp::newSecret(), {"11112222"});
        // Becomes part of each file name, so the rows do not overwrite one another's pictures.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        {
            auto nav = open(width, QLocale(locale));
            auto *page = profile(nav.get());
            QVERIFY(statusLoaded());
            QTest::qWait(50);
            QVERIFY(!WidgetTestSupport::saveScreenshot(nav.get(), "admin_profile-" + tag).isEmpty());
            auto *content = find(page, "adminProfileContent");
            // The content may not be wider than the window, or the narrow 359 rows would be cut
            // off at the side.
            QVERIFY(content->width() <= width);
            // A change dialog, grabbed while it shows.
            setDialogAnswerer([tag](QDialog *dialog) -> std::optional<int> {
                // The dialog is the timer's context, so the grab is dropped if the dialog closes
                // early. The delay lets it be drawn first, and reject() then ends it so that the
                // awaited change can finish.
                QTimer::singleShot(50, dialog, [dialog, tag] {
                    WidgetTestSupport::saveScreenshot(dialog, "admin_profile_dialog-" + tag);
                    dialog->reject();
                });
                return std::nullopt;
            });
            awaitTask(page->changeEmail());
            setDialogAnswerer({});
        }
        TwoFactorSetupScreen setup(m_adminId, "admin", kUser, m_twoFactor.get());
        setup.setMessageShower(&AppMessage::queueOutcome);
        setup.setLocale(QLocale(locale));
        setup.setLayoutDirection(QLocale(locale).textDirection());
        setup.resize(width, 900);
        setup.show();
        QTRY_COMPARE(setup.view(), TwoFactorSetupScreen::View::qrCode);
        QTest::qWait(50);
        WidgetTestSupport::saveScreenshot(&setup, "admin_2fa_setup_1-" + tag);
        click(find(&setup, "setupContinueButton"));
        WidgetTestSupport::saveScreenshot(&setup, "admin_2fa_setup_2-" + tag);
        // Takes the secret from the provider, which holds the reply to this screen's own set-up
        // request, so the code fits the secret now in force.
        find<QLineEdit>(&setup, "setupCodeField")
            ->setText(Totp::codeNow(m_twoFactor->setupData()->secret));
        QTRY_COMPARE(setup.view(), TwoFactorSetupScreen::View::backupCodes);
        QTest::qWait(50);
        QVERIFY(!WidgetTestSupport::saveScreenshot(&setup, "admin_2fa_setup_3-" + tag).isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_AdminProfile)
#include "tst_admin_profile.moc"
