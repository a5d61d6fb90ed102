#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/accountant_management_screen.h"
#include "admin/screens/notifications_center_screen.h"
#include "config/app_config.h"
#include "support/admin_fixture.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "utils/owned_task.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/load_error_view.h"

#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>

using namespace admin;

// Console pages against a service that stops answering and comes back: the page says the
// service did not answer (the error view with its retry), never that nothing was found, marks
// the figures it still shows as stale, and is whole again once a retry gets an answer.
class tst_ConsoleOutage : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    std::unique_ptr<AdminProvider> m_admin;
    std::unique_ptr<NotificationProvider> m_notices;

    void stopAnswering()
    {
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
    }
    void answerAgain() { m_service->useAsApiHost(); }

    std::unique_ptr<QWidget> open(const QString &page)
    {
        std::unique_ptr<QWidget> screen;
        if (page == "accountants")
            screen = std::make_unique<AccountantManagementScreen>(m_admin.get());
        else
            screen = std::make_unique<NotificationsCenterScreen>(m_notices.get());
        screen->resize(420, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen;
    }
    // The page asks the service again, as its refresh does.
    static void refresh(const QString &page, QWidget *screen)
    {
        if (page == "accountants")
            static_cast<AccountantManagementScreen *>(screen)->reload();
        else
            OwnedTask::start(screen, static_cast<NotificationsCenterScreen *>(screen)->refreshCurrentTab(),
                             "refresh");
    }
    bool isLoading(const QString &page, QWidget *screen) const
    {
        if (page == "accountants")
            return static_cast<AccountantManagementScreen *>(screen)->isLoading();
        return m_notices->isLoading();
    }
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
        m_service->addAccountant("0700000001", "pw",
                                 {{"full_name", "Accountant 1"}, {"status", "active"},
                                  {"access_level", "full"}});
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        QVERIFY(awaitTask(m_admin->login("root.admin", "admin-pass")).success);
        m_notices = std::make_unique<NotificationProvider>();
        // One waiting registration: the system tab has a notice to show.
        m_service->addAccountant("0700000002", "pw", {{"full_name", "Accountant 2"}, {"status", "pending"}});
    }

    void cleanup()
    {
        setDialogAnswerer({});
        m_notices.reset();
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
    }

    void stoppedServiceIsNotAnEmptyAnswer_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("content");   // what an answer shows
        QTest::addColumn<QString>("empty");     // what an empty answer shows
        QTest::addColumn<QString>("errorView");
        QTest::addColumn<QString>("figure");    // the labels of the page's figures
        QTest::newRow("accountants") << "accountants" << "accountantsList" << "accountantsEmpty"
                                     << "accountantsLoadError" << "accountantsCounterValue";
        QTest::newRow("notification centre") << "notices" << "noticeList" << "systemEmpty"
                                             << "noticesLoadError" << "tileValue";
    }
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
        QVERIFY(!showsError(screen.get(), errorView));
        QCOMPARE(staleFigures(screen.get(), figure), 0);

        stopAnswering();
        refresh(page, screen.get());
        QTRY_VERIFY(showsError(screen.get(), errorView));
        QVERIFY(!shows(screen.get(), empty));
        QVERIFY(!shows(screen.get(), content));
        QVERIFY(staleFigures(screen.get(), figure) > 0);
        const QString said = screen->findChild<LoadErrorView *>(errorView)->message();
        QVERIFY(!said.isEmpty());
        QVERIFY2(!said.contains(QRegularExpression("[A-Za-z]")), qPrintable(said));

        // Retried while still down: still the error view.
        QTest::mouseClick(screen->findChild<LoadErrorView *>(errorView)->findChild<QWidget *>("load-error-retry"),
                          Qt::LeftButton);
        QTRY_VERIFY(!isLoading(page, screen.get()));
        QVERIFY(showsError(screen.get(), errorView));

        answerAgain();
        QTest::mouseClick(screen->findChild<LoadErrorView *>(errorView)->findChild<QWidget *>("load-error-retry"),
                          Qt::LeftButton);
        QTRY_VERIFY(shows(screen.get(), content));
        QVERIFY(!showsError(screen.get(), errorView));
        QTRY_COMPARE(staleFigures(screen.get(), figure), 0);
    }
};

QTEST_MAIN(tst_ConsoleOutage)
#include "tst_console_outage.moc"
