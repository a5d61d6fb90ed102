/*
 * Drives the real application window against the test service and checks both ends: the route and
 * page on show, and the requests the service recorded. init() starts the service with one
 * administrator; a test then builds a MyApp through startApp(), opens a page by its route and
 * works on widgets found by object name. challenge() carries that path one step further, switching
 * on two-step verification for the account before signing in, so the second-step tests begin at
 * the verification page. Replies arrive through the event loop, so results that depend on the
 * service are awaited, while a page's own immediate reactions are checked directly after the
 * press.
 */
#include "admin/models/security_models.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/admin_login_screen.h"
#include "admin/screens/session_management_screen.h"
#include "admin/services/admin_api_service.h"
#include "admin/services/admin_session_events.h"
#include "admin/services/admin_token_store.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "config/app_config.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/locale_provider.h"
#include "repositories/local_first_repository.h"
#include "screens/two_factor_verification_screen.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/totp.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");
} // namespace

// The admin console's way in, through the running application against the test service:
// the login, the two-step verification and the session gate of the admin pages.
class tst_AdminSignIn : public AdminFixture
{
    Q_OBJECT

    QString m_adminId;

    // Hands the window to the caller. Letting the pointer go ends that run of the application
    // while the preferences and the service stay up until cleanup(), which is what the restart
    // test builds on.
    std::unique_ptr<MyApp> startApp(const QString &language = "english", int width = 420)
    {
        // Written before MyApp is constructed, so the locale is already in the store when the
        // application first looks for it.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        auto app = std::make_unique<MyApp>();
        app->resize(width, 800);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get()))
            return nullptr;
        return app;
    }
    // Reads the current page straight after the push, without waiting, so the route has to put its
    // page on top within the call. A page of another type gives null.
    admin::AdminLoginScreen *openLogin(MyApp &app)
    {
        app.navigator()->pushNamed("/admin-login");
        return qobject_cast<admin::AdminLoginScreen *>(app.navigator()->currentPage());
    }
    // setText() replaces the whole content and does not emit textEdited(), unlike real typing.
    // Tests about reactions to keystrokes use typeInto() instead.
    void fill(QWidget *screen, const QString &user, const QString &password)
    {
        screen->findChild<QLineEdit *>("adminUsernameField")->setText(user);
        screen->findChild<QLineEdit *>("adminPasswordField")->setText(password);
    }
    // Sends a mouse press and release to the middle of the button instead of calling click(), so
    // the widget's own mouse handling takes part.
    void press(QWidget *screen, const char *name)
    {
        auto *button = screen->findChild<QPushButton *>(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The dashboard route shows, its gate let in, and nothing lies below it.
    bool atDashboard(MyApp &app)
    {
        // The route name alone does not prove admission, because a gate can stand on that route
        // without having let anyone in. The gate must also hold a page.
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        return app.navigator()->currentRoute() == "/admin-dashboard" && gate && gate->page();
    }
    // One key event per character, as from a keyboard, so handlers that follow the typing run
    // after each one. toLatin1() turns characters outside Latin-1 into a null, so the text has to
    // stay within that set.
    void typeInto(QLineEdit *field, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(field, c.toLatin1());
    }
    // Leaves the application on the verification page of a correct first step, or returns null if
    // that page does not appear in time. The caller supplies the secret so that it can compute
    // matching codes; the two backup codes are fixed here, and the second is the one the backup
    // test types.
    TwoFactorVerificationScreen *challenge(MyApp &app, const QString &secret)
    {
        m_service->enableTwoFactor(m_adminId, secret, {"11112222", "33334444"});
        auto *login = openLogin(app);
        fill(login, kUser, kPassword);
        press(login, "adminLoginButton");
        TwoFactorVerificationScreen *screen = nullptr;
        // The verification page replaces the login once the service has answered, so the current
        // page is read afresh at each poll.
        const bool opened = QTest::qWaitFor([&] {
            screen = qobject_cast<TwoFactorVerificationScreen *>(
                app.navigator()->currentPage());
            return screen != nullptr;
        });
        return opened ? screen : nullptr;
    }

    // The two parts of a session record needed here: the administrator's name finds the row, and
    // its id is what terminateSession() takes.
    struct QAdminSessionRow
    {
        QString id;
        QString name;
    };
    // Asks the service directly with the given token, past the application's own providers, so the
    // list can be read as an administrator who is not signed in here. A refused or malformed reply
    // yields an empty list, because the missing values convert to empty maps and lists.
    QList<QAdminSessionRow> sessionsSeenBy(const QString &bearer)
    {
        const QVariantMap reply = awaitTask(admin::AdminApiService::getActiveSessions(bearer)).toMap();
        QList<QAdminSessionRow> out;
        for (const QVariant &v : reply.value("data").toMap().value("sessions").toList())
            out.append({v.toMap().value("id").toString(), v.toMap().value("admin_name").toString()});
        return out;
    }
    // Two things happen in turn after the push: the gate lets the page in, and the page loads its
    // sessions. The poll starts from the gate each time, so a gate replaced by the login leaves
    // the result null.
    admin::SessionManagementScreen *openSessions(MyApp &app)
    {
        app.navigator()->pushNamed("/admin/session-management");
        admin::SessionManagementScreen *screen = nullptr;
        QTest::qWaitFor([&] {
            auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
            screen = gate ? qobject_cast<admin::SessionManagementScreen *>(gate->page()) : nullptr;
            return screen && screen->isLoaded();
        });
        // The wait's own result is not kept, so the condition is asked again here to tell a loaded
        // page from a timeout.
        return screen && screen->isLoaded() ? screen : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the standard locations at Qt's test directories, so a run does not touch the
        // user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        startService(Scope::application);
        // The id is kept because enableTwoFactor() in challenge() addresses the account by it, not
        // by its user name.
        m_adminId = m_service->addAdmin(kUser, kPassword, "Root Admin");
    }

    void cleanup()
    {
        // An answerer may hold a reference to a local of the test that set it, as in
        // endingOwnSessionWarnsAndSignsOut(). A test that fails half-way never reaches its own
        // reset, so it is dropped here before another test can open a dialog.
        setDialogAnswerer({});
        stopService();
    }

    void adminPagesWithoutASessionShowTheLogin()
    {
        auto app = startApp();
        app->navigator()->pushNamed("/admin-dashboard");
        // The dashboard's route is pushed first and the gate swaps it afterwards, hence the
        // retrying compare. With the home route below, a replaced page gives a depth of 2; a login
        // stacked above the dashboard would give 3.
        QTRY_COMPARE(app->navigator()->currentRoute(), QString("/admin-login"));
        QVERIFY(qobject_cast<admin::AdminLoginScreen *>(app->navigator()->currentPage()));
        QCOMPARE(app->navigator()->depth(), 2); // the login took the dashboard's place
    }

    void plainSignInReachesTheDashboardAndSurvivesARestart()
    {
        {
            // The block ends the first application before the second one starts, so whatever lets
            // the second in must have been stored outside the window.
            auto app = startApp();
            auto *login = openLogin(*app);
            fill(login, kUser, kPassword);
            press(login, "adminLoginButton");
            QTRY_VERIFY(atDashboard(*app));
            QCOMPARE(app->navigator()->depth(), 2);
        }
        auto again = startApp();
        again->navigator()->pushNamed("/admin-dashboard");
        // Waits for the gate's decision and not for the dashboard itself, so a refusal shows up at
        // the next check at once instead of as a timeout.
        QTRY_VERIFY(again->findChild<AdminSessionGate *>()->isSettled());
        QVERIFY(atDashboard(*again));
    }

    void emptyFieldsAreNamedAndNothingIsSent()
    {
        auto app = startApp();
        auto *login = openLogin(*app);
        press(login, "adminLoginButton");
        QVERIFY(login->findChild<QLabel *>("adminUsernameError")->isVisible());
        QCOMPARE(login->findChild<QLabel *>("adminPasswordError")->text(),
                 QString("لطفا رمز عبور را وارد کنید"));
        QVERIFY(login->findChild<QLabel *>("adminPasswordError")->isVisible());
        // Leaves the event loop time to deliver a request that should not exist; without the pause
        // the list could be empty merely because nothing had been sent yet.
        QTest::qWait(50);
        QVERIFY(m_service->requests().isEmpty());
        // Each "please enter" goes as its field is filled, not at the next press.
        typeInto(login->findChild<QLineEdit *>("adminUsernameField"), "a");
        // The two messages are independent: typing a user name clears its own and leaves the
        // password's standing until that field gets text.
        QVERIFY(!login->findChild<QLabel *>("adminUsernameError")->isVisible());
        QVERIFY(login->findChild<QLabel *>("adminPasswordError")->isVisible());
        typeInto(login->findChild<QLineEdit *>("adminPasswordField"), "b");
        QVERIFY(!login->findChild<QLabel *>("adminPasswordError")->isVisible());
    }

    // The second press falls while the first login is still running, so it must not start another.
    // The leading blanks also make the service refuse the name, which keeps the login page open
    // for the checks on the message and the fields.
    void twoQuickPressesSendOneRequest()
    {
        auto app = startApp();
        auto *login = openLogin(*app);
        fill(login, "  " + kUser, kPassword); // blanks pass the check and go as typed
        press(login, "adminLoginButton");
        press(login, "adminLoginButton");
        QTRY_VERIFY(!login->isLoading());
        QCOMPARE(m_service->requestsTo("/api/admin/auth/login").size(), 1);
        QCOMPARE(m_service->lastRequest().jsonObject().value("username").toString(), "  " + kUser);
        // Refused: the message shows and the fields keep their texts.
        QTRY_COMPARE(AppMessage::shownText(login), QString("نام کاربری یا رمز عبور اشتباه است"));
        QCOMPARE(login->findChild<QLineEdit *>("adminPasswordField")->text(), kPassword);
    }

    // Enter in the password field sends the form like the button, the keypad's Enter too.
    void enterInThePasswordSignsIn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // Keyboards report the keypad's Enter as a different key and with the keypad modifier, so
        // a handler that looks for Key_Return alone would miss this row.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterInThePasswordSignsIn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto app = startApp();
        auto *login = openLogin(*app);
        fill(login, kUser, kPassword);
        auto *password = login->findChild<QLineEdit *>("adminPasswordField");
        QTest::keyClick(password, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(atDashboard(*app));
        // Exactly one request: Enter must not submit through the field and through the button as
        // well.
        QCOMPARE(m_service->requestsTo("/api/admin/auth/login").size(), 1);
    }

    // A session that ends on the service while a console page is open (another administrator
    // ended it): the next refused request signs out here and shows the sign-in with a notice.
    void endedSessionLeadsToTheSignIn()
    {
        // Dari matters to the check near the end: the interface's own messages then contain no
        // Latin letters, so any that appear must come from the service's English text.
        auto app = startApp("dari");
        auto *holder = app->state().holder<admin::AdminProvider>();
        // Signs in through the provider, without the form, so no login page lies in the stack
        // beforehand and the one found later was put there by the ended session.
        QVERIFY(awaitTask(holder->login(kUser, kPassword)).success);
        auto *screen = openSessions(*app);
        QVERIFY(screen);
        const QString other = m_service->addAdmin("other.admin", "other-pass", "Other Admin");
        // A second administrator with a token of its own plays the other person. The application's
        // sign-in stays untouched, since this token is passed along explicitly and never given to
        // the provider.
        const QString otherToken = m_service->issueAdminToken(other);
        QString mine;
        for (const QAdminSessionRow &s : sessionsSeenBy(otherToken))
            if (s.name == "Root Admin")
                mine = s.id;
        QVERIFY(!mine.isEmpty());
        QVERIFY(awaitTask(admin::AdminApiService::terminateSession(mine, otherToken))
                    .toMap()
                    .value("success")
                    .toBool());
        // The refresh sends the token of the session just ended, which makes it the refused
        // request that triggers the sign-out.
        awaitTask(screen->refreshData());
        // The entire stack is compared: neither the home route nor the session page may remain
        // under the login, or going back would lead into the console.
        QTRY_COMPARE(app->navigator()->routeNames(), QStringList({"/admin-login"}));
        auto *login = qobject_cast<admin::AdminLoginScreen *>(app->navigator()->currentPage());
        QVERIFY(login);
        QCOMPARE(login->notice(), admin::AdminSessionEvents::kExpiredNotice);
        QVERIFY(login->findChild<QLabel *>("adminLoginNotice")->isVisible());
        // The refused request's page says nothing in the service's words ("Unauthorized").
        QCoreApplication::processEvents();
        // Messages wait in a queue, so the queued ones are examined together with the one on show;
        // a stray text further back would otherwise go unseen.
        const QStringList bars = AppMessage::queuedTexts(login) << AppMessage::shownText(login);
        for (const QString &bar : bars)
            QVERIFY2(!bar.contains(QRegularExpression("[A-Za-z]")), qPrintable(bar));
        QVERIFY(!holder->hasSession());
        // Signing out also has to empty the secure storage, or the next start could pick the dead
        // session up again.
        QVERIFY(m_keys->entries.isEmpty());
    }

    // Ending the session this console runs on is said first; then the sign-in shows.
    void endingOwnSessionWarnsAndSignsOut()
    {
        auto app = startApp("dari");
        auto *holder = app->state().holder<admin::AdminProvider>();
        QVERIFY(awaitTask(holder->login(kUser, kPassword)).success);
        auto *screen = openSessions(*app);
        QVERIFY(screen);
        QString own;
        // The list was filled when the session page loaded, so openSessions() has to come before
        // this search.
        for (const admin::AdminSession &s : app->state().holder<admin::SecurityProvider>()->activeSessions())
            if (s.isCurrent)
                own = s.id;
        QVERIFY(!own.isEmpty());
        QString asked;
        // Stands in for the user: it notes the question the dialog asks and then declines. The
        // text is copied because the dialog's label cannot be relied on once the dialog has
        // closed.
        setDialogAnswerer([&asked](QDialog *dialog) -> std::optional<int> {
            if (auto *text = dialog->findChild<QLabel *>("confirmText"))
                asked = text->text();
            return QDialog::Rejected;
        });
        awaitTask(screen->terminateSession(own));
        QVERIFY(asked.contains("سشن فعلی شماست"));
        QVERIFY(holder->hasSession()); // declined: nothing ended
        // The same call again, now accepted, so the difference in outcome rests on the answer
        // alone.
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        awaitTask(screen->terminateSession(own));
        setDialogAnswerer({});
        QTRY_COMPARE(app->navigator()->routeNames(), QStringList({"/admin-login"}));
        auto *login = qobject_cast<admin::AdminLoginScreen *>(app->navigator()->currentPage());
        QVERIFY(login);
        QCOMPARE(login->notice(), admin::AdminSessionEvents::kOwnSessionEndedNotice);
        QVERIFY(!holder->hasSession());
    }

    void backLeavesForTheHomeRoute()
    {
        auto app = startApp();
        app->navigator()->pushNamed("/login");
        auto *login = openLogin(*app);
        press(login, "adminBackToApp");
        // Leaving replaces the admin login with a home route on top. A plain step back would have
        // left "/" and "/login", which is why "/login" is pushed underneath first.
        QCOMPARE(app->navigator()->routeNames(), QStringList({"/", "/login", "/"}));
    }

    void twoStepSignInBySixTypedDigits()
    {
        auto app = startApp();
        const QString secret = Totp::newSecret();
        auto *screen = challenge(*app, secret);
        QVERIFY(screen);
        // Home plus the verification page makes 2; a verification page stacked above the login
        // would make 3.
        QCOMPARE(app->navigator()->routeNames().size(), 2); // the login's place
        // No button is pressed: the sixth digit itself sends the code. The code is computed right
        // before typing because it is valid for a short time only.
        typeInto(screen->findChild<QLineEdit *>("adminTwoFactorCodeField"), Totp::codeNow(secret));
        QTRY_VERIFY(atDashboard(*app));
        // After the second step the dashboard stands alone, whereas the plain sign-in keeps the
        // home route below it and ends at a depth of 2.
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(app->state().holder<admin::AdminProvider>()->hasSession());
    }

    void twoStepSignInByBackupCode()
    {
        auto app = startApp();
        auto *screen = challenge(*app, Totp::newSecret());
        QVERIFY(screen);
        press(screen, "adminTwoFactorUseBackup");
        auto *backup = screen->findChild<QLineEdit *>("adminTwoFactorBackupField");
        typeInto(backup, "33334444");
        // The six code boxes stay empty while the backup code is typed in its own field.
        QCOMPARE(screen->findChild<QLineEdit *>("adminTwoFactorCodeField")->text(), QString());
        // Eight typed characters send nothing by themselves; unlike the six-digit field, the
        // backup field waits for Enter or the button.
        QVERIFY(m_service->requestsTo("/api/admin/auth/verify-2fa").isEmpty());
        QTest::keyClick(backup, Qt::Key_Enter, Qt::KeypadModifier); // Enter sends the code
        QTRY_VERIFY(atDashboard(*app));
        // Read the verification itself: the console home's own requests may already follow it.
        const QList<RecordedRequest> verifications =
            m_service->requestsTo("/api/admin/auth/verify-2fa");
        QCOMPARE(verifications.size(), 1);
        QCOMPARE(verifications.first().jsonObject().value("token").toString(), QString("33334444"));
    }

    void twoStepPageLeadsBackToTheSignIn()
    {
        auto app = startApp();
        auto *screen = challenge(*app, Totp::newSecret());
        QVERIFY(screen);
        press(screen, "adminTwoFactorBackToLogin");
        // Going back rebuilds the stack with the login alone, so the home route that was below the
        // verification page is gone too.
        QTRY_COMPARE(app->navigator()->routeNames(), QStringList({"/admin-login"}));
        QVERIFY(!app->state().holder<admin::AdminProvider>()->hasSession());
    }

    void wrongCodeEmptiesTheField()
    {
        auto app = startApp();
        auto *screen = challenge(*app, Totp::newSecret());
        QVERIFY(screen);
        auto *field = screen->findChild<QLineEdit *>("adminTwoFactorCodeField");
        press(screen, "adminTwoFactorVerifyButton"); // nothing typed: a message, no request
        QCOMPARE(AppMessage::shownText(screen), QString("لطفاً کد تأیید را وارد کنید"));
        // Five zeros and a blank reach the six characters that trigger sending, yet trim to
        // "00000". Being one digit short, that can never equal the real code, whereas a made-up
        // six-digit value could match by chance.
        typeInto(field, "00000");
        QTest::keyClick(field, ' '); // six characters, blank at the end: sent trimmed
        // Both conditions are needed: the field still holds its text while the request runs, and
        // it is emptied when the refusal arrives.
        QTRY_VERIFY(!screen->isSubmitting() && field->text().isEmpty());
        QCOMPARE(screen->findChild<QLabel *>("adminTwoFactorErrorText")->text(),
                 QString("کد تأیید نامعتبر است"));
        QVERIFY(screen->findChild<QWidget *>("adminTwoFactorErrorBox")->isVisible());
        QCOMPARE(m_service->lastRequest().jsonObject().value("token").toString(),
                 QString("00000"));
        QCOMPARE(app->navigator()->currentPage(), screen);
    }

    // The dots of a long password stop before the show/hide eye at the field's end side, in
    // either direction: the end of the text (the cursor after End) and its start (after Home)
    // both stay clear of the eye.
    void passwordTextStaysClearOfTheEye_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("english") << "english" << Qt::LeftToRight;
        QTest::newRow("dari") << "dari" << Qt::RightToLeft;
    }
    void passwordTextStaysClearOfTheEye()
    {
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, direction);
        auto app = startApp(language, 420);
        // The layout direction follows the language, so the login is opened after the locale has
        // loaded.
        QTRY_VERIFY(app->state().holder<LocaleProvider>()->isLoaded());
        auto *login = openLogin(*app);
        auto *field = login->findChild<QLineEdit *>("adminPasswordField");
        auto *eye = login->findChild<QPushButton *>("adminPasswordToggle");
        QTRY_COMPARE(field->layoutDirection(), direction);
        QTest::qWait(50);
        // geometry() is relative to the eye's parent. Comparing it with the field's width and
        // cursor therefore rests on the eye being a direct child of the field.
        const QRect eyeRect = eye->geometry();
        // The eye stands at the end side.
        if (direction == Qt::LeftToRight)
            QVERIFY(eyeRect.center().x() > field->width() / 2);
        else
            QVERIFY(eyeRect.center().x() < field->width() / 2);
        field->setFocus();
        // Eighty characters are far wider than a field in a 420 pixel window, so the text has to
        // scroll and its ends meet the field's margins.
        field->setText(QString(80, QLatin1Char('x')));
        // The hidden pass comes first because that is how the field starts; the press in the
        // second pass then switches it to plain text.
        for (const bool hidden : {true, false}) {
            if (!hidden)
                press(login, "adminPasswordToggle");
            QCOMPARE(field->echoMode(), hidden ? QLineEdit::Password : QLineEdit::Normal);
            for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
                QTest::keyClick(field, key);
                field->repaint(); // the line scrolls to its cursor when it paints
                const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                QVERIFY2(!cursor.intersects(eyeRect),
                         qPrintable(QStringLiteral("cursor %1..%2, eye %3..%4")
                                        .arg(cursor.left()).arg(cursor.right())
                                        .arg(eyeRect.left()).arg(eyeRect.right())));
            }
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dari-narrow") << "dari" << 340 << false;
        QTest::newRow("english-wide") << "english" << 1100 << false;
        QTest::newRow("dari-wide-dark") << "dari" << 1100 << true;
        QTest::newRow("english-narrow-dark") << "english" << 340 << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The tests use 2 for dark and 1 for light, and store the value before the application
        // starts so that the first paint has the right theme.
        m_prefs->setValue("theme_preference", dark ? 2 : 1);
        auto app = startApp(language, width);
        QTRY_VERIFY(app->state().holder<LocaleProvider>()->isLoaded());
        auto *login = openLogin(*app);
        // Pressed with empty fields on purpose, so that the picture includes both error texts,
        // when the form is at its tallest.
        press(login, "adminLoginButton");
        QTest::qWait(100);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "admin_login-" + tag).isEmpty());
        // Nothing of the form may stick out of the window.
        auto *button = login->findChild<QPushButton *>("adminLoginButton");
        // Maps the button's right edge into window coordinates, so the offsets of the containers
        // in between are counted. At a width of 340 it may reach x = 340 and no further.
        QVERIFY(button->mapTo(app.get(), QPoint(button->width(), 0)).x() <= app->width());
        auto *screen = challenge(*app, Totp::newSecret());
        QVERIFY(screen);
        press(screen, "adminTwoFactorUseBackup");
        QTest::qWait(100);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "admin_verify-" + tag).isEmpty());
    }
};

QTEST_MAIN(tst_AdminSignIn)
#include "tst_admin_sign_in.moc"
