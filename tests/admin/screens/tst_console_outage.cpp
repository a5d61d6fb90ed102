/*
 * Runs single admin screens directly on their providers, without the application around them,
 * while the host that requests go to is switched between a closed port and the test service. Tests
 * name a page by a short key, which open(), refresh() and isLoading() translate into the screen,
 * its way to ask again and the provider flag that says it is busy; a new page has to be considered
 * in all three. The providers belong to the fixture and are logged in by init(), while a screen
 * belongs to the test that opened it and is gone before cleanup() releases the providers it points
 * to.
 */
#include "admin/models/console_failure_text.h"
#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/accountant_management_screen.h"
#include "admin/screens/audit_logs_screen.h"
#include "admin/screens/backup_management_screen.h"
#include "admin/screens/client_management_screen.h"
#include "admin/screens/ip_whitelist_screen.h"
#include "admin/screens/notifications_center_screen.h"
#include "admin/screens/security_dashboard_screen.h"
#include "admin/screens/security_events_screen.h"
#include "admin/screens/session_management_screen.h"
#include "admin/screens/system_health_screen.h"
#include "admin/screens/system_settings_screen.h"
#include "admin/widgets/management_ui.h"
#include "platform/backup_file_picker.h"
#include "config/app_config.h"
#include "support/admin_fixture.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "utils/owned_task.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/load_error_view.h"

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>

using namespace admin;

// Console pages against a service that stops answering and comes back: the page says the
// service did not answer (the error view with its retry), never that nothing was found, marks
// the figures it still shows as stale, and is whole again once a retry gets an answer. Their
// floating buttons, which float over the page, stay under a question's dimming.
class tst_ConsoleOutage : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    // Declared after m_twoFactor, whose raw pointer it is given: members are destroyed in reverse
    // order, so that pointer stays valid for as long as this object lives.
    std::unique_ptr<AdminProvider> m_admin;
    std::unique_ptr<NotificationProvider> m_notices;
    std::unique_ptr<SecurityProvider> m_security;
    std::unique_ptr<SystemProvider> m_system;
    std::unique_ptr<AdminClientProvider> m_clients;

    // Only the configured address changes. The FakeService object keeps running with its accounts,
    // so answerAgain() can end the outage without setting anything up or logging in again.
    void stopAnswering()
    {
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
    }
    void answerAgain() { m_service->useAsApiHost(); }

    // Builds and shows the screen for a key and hands it to the caller. The key must be one of
    // those listed, since otherwise there is no screen to resize. The first load may still be
    // running on return, so callers wait for content or for isLoading() to turn false.
    std::unique_ptr<QWidget> open(const QString &page)
    {
        std::unique_ptr<QWidget> screen;
        if (page == "accountants")
            screen = std::make_unique<AccountantManagementScreen>(m_admin.get());
        else if (page == "notices")
            screen = std::make_unique<NotificationsCenterScreen>(m_notices.get());
        else if (page == "security")
            screen = std::make_unique<SecurityDashboardScreen>(m_security.get());
        else if (page == "events")
            screen = std::make_unique<SecurityEventsScreen>(m_security.get());
        else if (page == "ip")
            screen = std::make_unique<IpWhitelistScreen>(m_security.get());
        else if (page == "sessions")
            screen = std::make_unique<SessionManagementScreen>(m_security.get());
        else if (page == "audit")
            screen = std::make_unique<AuditLogsScreen>(m_security.get());
        else if (page == "settings")
            screen = std::make_unique<SystemSettingsScreen>(m_system.get());
        else if (page == "backups")
            screen = std::make_unique<BackupManagementScreen>(m_system.get(), nullptr);
        else if (page == "health")
            screen = std::make_unique<SystemHealthScreen>(m_system.get());
        else if (page == "clients")
            screen = std::make_unique<ClientManagementScreen>(m_clients.get(), m_admin.get());
        screen->resize(420, 900);
        screen->show();
        // A null result reports the failure, and callers check it with QVERIFY. The macro cannot
        // be used here, because it leaves the function with a plain return and this one returns a
        // value.
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen;
    }
    // The page asks the service again, as its refresh does; a page without a refresh of its own
    // is opened again (the holders still hold the earlier answer).
    std::unique_ptr<QWidget> refresh(const QString &page, std::unique_ptr<QWidget> screen)
    {
        // Takes the screen over and gives one back, which may be a different object, so callers
        // must go on with the returned pointer. The casts rely on the key being the one the screen
        // was opened with.
        if (page == "accountants") {
            static_cast<AccountantManagementScreen *>(screen.get())->reload();
        } else if (page == "notices") {
            OwnedTask::start(screen.get(),
                             static_cast<NotificationsCenterScreen *>(screen.get())->refreshCurrentTab(),
                             "refresh");
        } else if (page == "settings") {
            // The new screen is built and shown before the assignment deletes the old one, so both
            // exist for a moment. open() can return null here, which is why the result is checked
            // again after a refresh.
            screen = open(page);
        } else {
            // Pages without a branch of their own must have a child named refreshButton, since the
            // click needs a widget to go to.
            QTest::mouseClick(screen->findChild<QWidget *>("refreshButton"), Qt::LeftButton);
        }
        return screen;
    }
    bool isLoading(const QString &page, QWidget *screen) const
    {
        if (page == "accountants")
            return static_cast<AccountantManagementScreen *>(screen)->isLoading();
        if (page == "notices")
            return m_notices->isLoading();
        if (page == "clients")
            return m_clients->isLoading();
        if (page == "settings")
            return m_system->isSettingsLoading();
        if (page == "backups")
            return m_system->isBackupLoading();
        if (page == "health")
            return m_system->isHealthLoading();
        // The remaining pages share m_security, so any of its loads counts as busy. That is wider
        // than a single page needs, but it means nothing is left running in the provider when this
        // turns false.
        return m_security->isStatsLoading() || m_security->isSecurityEventsLoading() ||
               m_security->isIpWhitelistLoading() || m_security->isSessionsLoading() ||
               m_security->isAuditLogsLoading();
    }
    // A view that does not exist counts as not shown, and so does one inside a hidden parent. A
    // mistyped name therefore satisfies the negative checks and is caught only where the view is
    // expected to be visible.
    static bool showsError(QWidget *screen, const QString &errorView)
    {
        auto *view = screen->findChild<LoadErrorView *>(errorView);
        return view && view->isVisible();
    }
    static bool shows(QWidget *screen, const QString &name)
    {
        auto *w = screen->findChild<QWidget *>(name);
        return w && w->isVisible();
    }
    // Every figure label marked stale, or none.
    static int staleFigures(QWidget *screen, const QString &figure)
    {
        int stale = 0;
        // Adds 1 for each label whose "stale" property is true; a label without the property adds
        // 0. Three figures with two of them marked give 2.
        for (QLabel *label : screen->findChildren<QLabel *>(figure))
            stale += label->property("stale").toBool();
        return stale;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        startService();
        m_service->addAdmin("root.admin", "admin-pass", "Root Admin", "root@example.com");
        // An active account gives the accountants page a real list to show, which its row in the
        // outage table expects as content.
        m_service->addAccountant("0700000001", "pw",
                                 {{"full_name", "Accountant 1"}, {"status", "active"},
                                  {"access_level", "full"}});
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        // The login comes before the other providers are made. If it fails, QVERIFY leaves init()
        // here and those providers stay null, a state cleanup() has to cope with.
        QVERIFY(awaitTask(m_admin->login("root.admin", "admin-pass")).success);
        m_notices = std::make_unique<NotificationProvider>();
        m_security = std::make_unique<SecurityProvider>();
        m_system = std::make_unique<SystemProvider>();
        m_clients = std::make_unique<AdminClientProvider>();
        // One waiting registration: the system tab has a notice to show.
        m_service->addAccountant("0700000002", "pw", {{"full_name", "Accountant 2"}, {"status", "pending"}});
    }

    void cleanup()
    {
        setDialogAnswerer({});
        m_notices.reset();
        m_security.reset();
        // Null when init() stopped at the login. Otherwise dispose() has to run while the object
        // still exists, so it comes before the reset.
        if (m_system)
            m_system->dispose();
        m_system.reset();
        m_clients.reset();
        // Released before m_twoFactor, which it was given as a raw pointer. The service is stopped
        // last, when no provider is left to use it.
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
    }

    void stoppedServiceIsNotAnEmptyAnswer_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("content");   // what an answer shows (a list, or its empty view)
        QTest::addColumn<QString>("empty");     // what an empty answer shows
        QTest::addColumn<QString>("errorView");
        QTest::addColumn<QString>("figure");    // the labels of the page's figures; empty: none
        QTest::newRow("accountants") << "accountants" << "accountantsList" << "accountantsEmpty"
                                     << "accountantsLoadError" << "accountantsCounterValue";
        QTest::newRow("notification centre") << "notices" << "noticeList" << "systemEmpty"
                                             << "noticesLoadError" << "tileValue";
        // Content and empty view are the same here, as init() adds no clients: the empty view is
        // the right answer while the service responds, and must disappear once it does not. The
        // rows for security events and allowed addresses work the same way.
        QTest::newRow("clients") << "clients" << "emptyView" << "emptyView" << "clientsLoadError"
                                 << "tileValue";
        QTest::newRow("security dashboard") << "security" << "recentEventsPanel" << "noEventsBox"
                                            << "securityLoadError" << "statValue";
        QTest::newRow("security events") << "events" << "emptyView" << "emptyView"
                                         << "eventsLoadError" << "";
        QTest::newRow("allowed addresses") << "ip" << "emptyView" << "emptyView" << "ipLoadError" << "";
        QTest::newRow("sessions") << "sessions" << "activeSessionList" << "noActiveSessions"
                                  << "activeSessionsLoadError" << "";
        QTest::newRow("audit log") << "audit" << "auditList" << "emptyView" << "auditLoadError" << "";
        QTest::newRow("settings") << "settings" << "settingsList" << "settingsEmpty"
                                  << "settingsLoadError" << "";
        QTest::newRow("backups") << "backups" << "backupList" << "emptyState" << "backupsLoadError"
                                 << "statValue";
    }
    // Takes one page through four states: answered, refreshed during the outage, retried during
    // the outage, and retried after it. The screen and its provider carry over from one state to
    // the next, so the order of the steps matters.
    void stoppedServiceIsNotAnEmptyAnswer()
    {
        QFETCH(QString, page);
        QFETCH(QString, content);
        QFETCH(QString, empty);
        QFETCH(QString, errorView);
        QFETCH(QString, figure);
        auto screen = open(page);
        QVERIFY(screen);
        QTRY_VERIFY(shows(screen.get(), content));
        // Visible content alone does not mean that the load is over. Waiting for idle keeps
        // requests of the first load from running into the outage, and leaves the provider with an
        // answer whose figures can become stale.
        QTRY_VERIFY(!isLoading(page, screen.get()));
        QVERIFY(!showsError(screen.get(), errorView));
        QCOMPARE(staleFigures(screen.get(), figure), 0);

        stopAnswering();
        screen = refresh(page, std::move(screen));
        QVERIFY(screen);
        QTRY_VERIFY(showsError(screen.get(), errorView));
        QVERIFY(!shows(screen.get(), empty));
        QVERIFY(!shows(screen.get(), content));
        // Rows that name no figure label skip this check, since their pages have nothing to mark.
        if (!figure.isEmpty())
            QVERIFY(staleFigures(screen.get(), figure) > 0);
        const QString said = screen->findChild<LoadErrorView *>(errorView)->message();
        QVERIFY(!said.isEmpty());
        // One Latin letter is enough to fail: a message in Arabic script passes, while one that
        // carries a word such as "timeout" does not. The message is printed on failure.
        QVERIFY2(!said.contains(QRegularExpression("[A-Za-z]")), qPrintable(said));
        // Nothing of the transport's own words on the page, in a bar either.
        QTest::qWait(50);
        // An absence cannot be waited for, so the short pause before this gives a message bar time
        // to come up; looking at once could pass too early.
        QVERIFY2(!AppMessage::shownText(screen.get()).contains("Error"),
                 qPrintable(AppMessage::shownText(screen.get())));

        // Retried while still down: still the error view.
        QTest::mouseClick(screen->findChild<LoadErrorView *>(errorView)->findChild<QWidget *>("load-error-retry"),
                          Qt::LeftButton);
        // The page hears of the failure after the holder has stopped loading, on the next turn.
        QTRY_VERIFY(!isLoading(page, screen.get()) && showsError(screen.get(), errorView));

        // The address must be back before the click, or the retry would go to the closed port once
        // more.
        answerAgain();
        QTest::mouseClick(screen->findChild<LoadErrorView *>(errorView)->findChild<QWidget *>("load-error-retry"),
                          Qt::LeftButton);
        QTRY_VERIFY(shows(screen.get(), content));
        QVERIFY(!showsError(screen.get(), errorView));
        // Waited for on its own, because the figures may lose their mark on a later turn than the
        // one that brings the list back.
        QTRY_COMPARE(staleFigures(screen.get(), figure), 0);
    }

    // The notification centre's counters, before their first answer, are a placeholder: a 0
    // would read as "no notices".
    void noticeCountersWaitWithAPlaceholder()
    {
        // The stalled replies are registered before the page opens, so that its very first
        // requests meet them and no counter can receive a number.
        m_service->on("GET", "/api/admin/notifications/admin-notifications/stats", FakeReply::stalled());
        m_service->on("GET", "/api/admin/notifications/admin-notifications", FakeReply::stalled());
        m_service->on("GET", "/api/admin/notifications/stats", FakeReply::stalled());
        auto screen = open("notices");
        QVERIFY(screen);
        // Three stalled requests show that the page has asked for everything and has no answer
        // yet. Checking the labels sooner could find the placeholder merely because nothing had
        // been sent.
        QTRY_COMPARE(m_service->stalledCount(), 3);
        QCoreApplication::processEvents();
        const auto values = screen->findChildren<QLabel *>("tileValue");
        QCOMPARE(values.size(), 3);
        // The full text is compared because the label is of an eliding type, whose displayed text
        // can be shortened in a narrow window. The expected character, U+2014, is a long dash.
        for (QLabel *value : values)
            QCOMPARE(qobject_cast<managementui::ElidedLabel *>(value)->fullText(), QString("\u2014"));
    }

    // A page whose bands stay usable while its first list load runs shows that load as a ring
    // in its body, under the bands: neither "nothing found" nor the error view meanwhile.
    void aFirstLoadShowsInTheBody_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("errorView");
        // The band is a widget above the list that must stay usable: the search field here, the
        // tab strip in the next row.
        QTest::newRow("clients") << "clients" << "/api/admin/clients" << "clientSearchField"
                                 << "emptyView" << "clientsLoadError";
        QTest::newRow("notification centre") << "notices" << "/api/admin/notifications/admin-notifications"
                                             << "tabStrip" << "systemEmpty" << "noticesLoadError";
    }
    void aFirstLoadShowsInTheBody()
    {
        QFETCH(QString, page);
        QFETCH(QString, listPath);
        QFETCH(QString, band);
        QFETCH(QString, empty);
        QFETCH(QString, errorView);
        // Only the list request is held back; other requests of the page get their normal answers.
        // The page is thus seen with its list as the one part still open.
        m_service->on("GET", listPath, FakeReply::stalled());
        auto screen = open(page);
        QVERIFY(screen);
        QTRY_VERIFY(m_service->stalledCount() > 0);
        QTRY_VERIFY(shows(screen.get(), "listLoading"));
        QCoreApplication::processEvents();
        // Looked at again after the pending events have run: a ring that appeared for one turn and
        // then gave way to another view would pass the wait above but fail here.
        QVERIFY(shows(screen.get(), "listLoading"));
        QVERIFY(shows(screen.get(), band));
        // Being visible is not enough, since a disabled band would still be drawn while the user
        // could not search or change tabs.
        QVERIFY(screen->findChild<QWidget *>(band)->isEnabled());
        QVERIFY(!shows(screen.get(), empty));
        QVERIFY(!showsError(screen.get(), errorView));
    }

    // A page's floating button floats over the page, never over the dimming of a question
    // open on it, also after the page was resized (which raises the button) and rebuilt.
    void floatingButtonStaysUnderTheDimming_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::newRow("accountants") << "accountants" << "accountantsAdd";
        QTest::newRow("announcements") << "notices" << "addButton";
        QTest::newRow("allowed addresses") << "ip" << "addIpButton";
        QTest::newRow("backups") << "backups" << "createBackupButton";
    }
    // Opens a dialog over an idle page, resizes the page so that the button is raised, and then
    // compares the stacking order of the button and the dimming layer.
    void floatingButtonStaysUnderTheDimming()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        auto screen = open(page);
        QVERIFY(screen);
        // The button is looked up only after loading has ended, so the pointer is not taken from a
        // page that is still changing with its answers.
        QTRY_VERIFY(!isLoading(page, screen.get()));
        auto *floating = screen->findChild<QWidget *>(button);
        QVERIFY(floating);
        auto *question = new QDialog(screen.get());
        auto shown = presentDialog(question);
        QWidget *barrier = nullptr;
        // The barrier may appear only after control returns to the event loop, so the search is
        // repeated until it is found. The assignment inside the condition keeps the pointer for
        // the comparison below.
        QTRY_VERIFY((barrier = screen->findChild<QWidget *>("modalBarrier")) != nullptr);
        screen->resize(460, 860);
        QCoreApplication::processEvents();
        const QObjectList order = screen->children();
        // Qt keeps sibling widgets in stacking order and raise() moves one to the end, so the
        // higher index lies on top: a button at 3 and a barrier at 5 pass. This has meaning only
        // when both are direct children of the screen, because indexOf() gives -1 for anything
        // else.
        QVERIFY(order.indexOf(barrier) > order.indexOf(floating));
        // Rejecting the dialog lets its task finish, and the task is awaited before the dialog is
        // deleted, so nothing is still waiting on a destroyed object. The explicit delete also
        // takes the dialog out of the screen's children, so the screen does not delete it again.
        question->reject();
        awaitTask(std::move(shown));
        delete question;
    }
};

QTEST_MAIN(tst_ConsoleOutage)
#include "tst_console_outage.moc"
