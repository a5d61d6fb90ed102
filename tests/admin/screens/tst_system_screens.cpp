// The console's system pages in the running application against the test service: the
// health page with its automatic refresh, the settings page and the backup page.
#include "admin/models/system_display.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/screens/system_health_screen.h"
#include "admin/widgets/admin_message.h"
#include "admin/widgets/health_metric_card.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "services/api_service.h"
#include "services/workspace_sync_coordinator.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace admin;

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(name);
    if (!label)
        return QString("<none>");
    if (auto *elided = dynamic_cast<const securityui::ElidedLabel *>(label))
        return elided->fullText();
    return label->text();
}
} // namespace

class tst_SystemScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeService> m_service;
    FakeConnectivitySource m_connectivity;

    std::unique_ptr<MyApp> startApp(const QString &language = "english", int width = 420)
    {
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        auto app = std::make_unique<MyApp>();
        app->resize(width, 800);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get()))
            return nullptr;
        auto *admin = app->state().holder<AdminProvider>();
        if (!awaitTask(admin->login(kUser, kPassword)).success)
            return nullptr;
        m_service->clearRequests();
        return app;
    }
    template <typename Screen> Screen *open(MyApp &app, const QString &path)
    {
        app.navigator()->pushNamed(path);
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        if (!gate || !QTest::qWaitFor([gate] { return gate->isSettled(); }))
            return nullptr;
        return qobject_cast<Screen *>(gate->page());
    }
    SystemProvider *holder(MyApp &app) { return app.state().holder<SystemProvider>(); }
    void click(QWidget *root, const char *name)
    {
        auto *button = root->findChild<QAbstractButton *>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QStringList healthPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &r : m_service->requests()) {
            if (r.path.startsWith("/api/admin/health"))
                paths << r.path.mid(QString("/api/admin").size());
        }
        return paths;
    }
    static int currentBody(QWidget *screen, const char *page)
    {
        auto *scroll = screen->findChild<QWidget *>(page);
        auto *stack = qobject_cast<QStackedLayout *>(scroll->parentWidget()->layout());
        return stack->currentIndex();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        ApiService::resetForTesting();
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(&m_connectivity);
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_service->addAdmin(kUser, kPassword, "Root Admin");
    }

    void cleanup()
    {
        setDialogAnswerer({});
        Clock::setInstance(nullptr);
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        m_service.reset();
        WorkspaceSyncCoordinator::resetForTesting();
        LocalFirstRepository::setConnectivitySource(nullptr);
        LocalFirstRepository::resetForTesting();
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // --- Health -------------------------------------------------------------------------------

    void healthWaitsForEachLoadInTurn()
    {
        auto app = startApp();
        m_service->on("GET", "/api/admin/health", FakeReply::stalled());
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QVERIFY(screen);
        QTest::qWait(200);
        QCOMPARE(healthPaths(), QStringList{"/health"});
        QVERIFY(!screen->isLoaded());
        QVERIFY(screen->findChild<QWidget *>("loadingView")->isVisible());
    }

    void healthPagesShowTheRecords()
    {
        auto app = startApp();
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        QCOMPARE(healthPaths(), (QStringList{"/health", "/health/info", "/health/database"}));
        QTRY_COMPARE(labelText(screen, "serverStatusText"), QString("آنلاین"));
        QCOMPARE(screen->findChild<QLabel *>("serverStatusText")->property("statusColor").value<QColor>(),
                 QColor(0xFF10B981));
        QCOMPARE(labelText(screen, "responseTimeValue"), QString("84.5 ms"));
        // The first three in the grid, every one in the list.
        auto *grid = screen->findChild<QWidget *>("metricGrid");
        QCOMPARE(grid->findChildren<HealthMetricCard *>("healthMetricCard").size(), 3);
        QCOMPARE(screen->findChildren<HealthMetricCard *>("healthMetricRow").size(), 7);
        screen->tabs()->setCurrentIndex(1);
        QCOMPARE(labelText(screen, "uptimeValue"), QString("1 روز و 0 ساعت"));
        QCOMPARE(labelText(screen, "totalMemoryValue"), QString("8.0 GB"));
        QCOMPARE(labelText(screen, "cpusValue"), QString("4 هسته"));
        screen->tabs()->setCurrentIndex(2);
        QCOMPARE(labelText(screen, "connectionRatioValue"), QString("3.0%"));
        QCOMPARE(labelText(screen, "cacheRatioValue"), QString("99.2%"));
        QCOMPARE(labelText(screen, "committedValue"), QString("10.4K"));
        QCOMPARE(labelText(screen, "successRatioValue"), QString("99.9%"));
        QCOMPARE(labelText(screen, "databaseSizeValue"), QString("50.0 MB"));
    }

    void neverLoadedTabsShowTheirTexts()
    {
        auto app = startApp();
        for (const QString &path : {"/api/admin/health", "/api/admin/health/info", "/api/admin/health/database"})
            m_service->on("GET", path, FakeReply::json(QVariantMap{{"success", false}}, 500));
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        QCOMPARE(currentBody(screen, "livePage"), 0);
        QCOMPARE(currentBody(screen, "infoPage"), 0);
        QCOMPARE(currentBody(screen, "databasePage"), 0);
        QCOMPARE(labelText(screen->findChild<QWidget *>("livePageUnavailable"), "unavailableText"),
                 QString("اطلاعات وضعیت سیستم در دسترس نیست"));
        QCOMPARE(labelText(screen->findChild<QWidget *>("infoPageUnavailable"), "unavailableText"),
                 QString("اطلاعات سیستم در دسترس نیست"));
        QCOMPARE(labelText(screen->findChild<QWidget *>("databasePageUnavailable"), "unavailableText"),
                 QString("متریک‌های دیتابیس در دسترس نیست"));
        // A later success fills the page; a failure after it keeps the last values.
        m_service->on("GET", "/api/admin/health/info", FakeReply::json(QVariantMap{
            {"success", true}, {"data", QVariantMap{{"info", QVariantMap{
                {"platform", "linux"}, {"arch", "x64"}, {"release", "6"}, {"hostname", "h"},
                {"uptime", 59}, {"total_memory", 1023}, {"free_memory", 1024}, {"cpus", 2},
                {"node_version", "v20"}, {"postgres_version", "15"}, {"app_version", "1"}}}}}}));
        awaitTask(screen->refresh());
        QTRY_COMPARE(currentBody(screen, "infoPage"), 1);
        QCOMPARE(labelText(screen, "uptimeValue"), QString("0 دقیقه"));
        m_service->on("GET", "/api/admin/health/info", FakeReply::json(QVariantMap{{"success", false}}, 500));
        awaitTask(screen->refresh());
        QTest::qWait(50);
        QCOMPARE(currentBody(screen, "infoPage"), 1);
        QCOMPARE(labelText(screen, "freeMemoryValue"), QString("1.0 KB"));
    }

    void automaticRefreshEveryThirtySeconds()
    {
        auto app = startApp();
        FakeClock clock;
        Clock::setInstance(&clock);
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        const auto refreshes = [this] { return m_service->requestsTo("/api/admin/health").size(); };
        QCOMPARE(refreshes(), 1);
        clock.advance(SystemHealthScreen::kAutoRefreshMs - 1);
        QTest::qWait(20);
        QCOMPARE(refreshes(), 1);
        clock.advance(1);
        QTRY_COMPARE(healthPaths().size(), 6); // all three loads again
        QCOMPARE(refreshes(), 2);
        // The manual refresh leaves the timer alone: the next tick still comes on time.
        clock.advance(10000);
        click(screen, "refreshButton");
        QTRY_COMPARE(refreshes(), 3);
        clock.advance(SystemHealthScreen::kAutoRefreshMs - 10000);
        QTRY_COMPARE(refreshes(), 4);
        // Off: nothing more, whatever the time.
        click(screen, "autoRefreshButton");
        QVERIFY(!screen->isAutoRefreshOn());
        QVERIFY(!screen->hasPendingRefresh());
        QCOMPARE(screen->findChild<QPushButton *>("autoRefreshButton")->toolTip(), QString("شروع بروزرسانی خودکار"));
        clock.advance(5 * SystemHealthScreen::kAutoRefreshMs);
        QTest::qWait(20);
        QCOMPARE(refreshes(), 4);
        // On again: the first one 30 s later; off and on within that keeps one timer.
        click(screen, "autoRefreshButton");
        clock.advance(5000);
        click(screen, "autoRefreshButton");
        click(screen, "autoRefreshButton");
        QCOMPARE(screen->findChild<QPushButton *>("autoRefreshButton")->toolTip(), QString("توقف بروزرسانی خودکار"));
        QCOMPARE(clock.pendingCount(), 1);
        clock.advance(SystemHealthScreen::kAutoRefreshMs - 1);
        QTest::qWait(20);
        QCOMPARE(refreshes(), 4);
        clock.advance(1);
        QTRY_COMPARE(refreshes(), 5);
        // Closing cancels it.
        app->navigator()->pop();
        QTRY_COMPARE(clock.pendingCount(), 0);
    }

    void gridColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The tab's side margins are 16 each: 400 for the grid at 432.
        QTest::newRow("400 available") << 432 << 2;
        QTest::newRow("399 available") << 431 << 1;
    }
    void gridColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        auto app = startApp("english", width);
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        QTRY_COMPARE(screen->gridColumns(), columns);
        auto *grid = qobject_cast<QGridLayout *>(screen->findChild<QWidget *>("metricGrid")->layout());
        QCOMPARE(grid->columnCount(), columns);
    }

    void metricDetailsKeepTheirValues()
    {
        auto app = startApp();
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        QPointer<QDialog> shown;
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            shown = dialog;
            return std::nullopt;
        });
        HealthMetricCard *connections = nullptr;
        for (auto *row : screen->findChildren<HealthMetricCard *>("healthMetricRow")) {
            if (row->metric().name == "Database Connections")
                connections = row;
        }
        QVERIFY(connections);
        QTest::mouseClick(connections, Qt::LeftButton, {}, connections->rect().center());
        QTRY_VERIFY(shown);
        QCOMPARE(labelText(shown, "metricDetailsTitle"), QString("اتصالات پایگاه داده"));
        QCOMPARE(labelText(shown, "metricDetailsValue"), QString("مقدار: ") + connections->metric().formattedValue());
        QCOMPARE(labelText(shown, "metricDetailsStatus"), QString("وضعیت: عادی"));
        QCOMPARE(labelText(shown, "metricDetailsTime"), QString("آخرین بروزرسانی: همین الان"));
        // CPU figures change on the next read; the open dialog keeps what it showed.
        HealthMetricCard *cpu = screen->findChild<QWidget *>("metricGrid")->findChild<HealthMetricCard *>("healthMetricCard");
        const QString before = cpu->metric().formattedValue();
        QTest::mouseClick(shown->findChild<QPushButton *>("metricDetailsClose"), Qt::LeftButton);
        QTRY_VERIFY(!shown || !shown->isVisible());
        QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->rect().center());
        QTRY_VERIFY(shown && shown->isVisible());
        awaitTask(screen->refresh());
        QTRY_VERIFY(screen->findChild<QWidget *>("metricGrid")->findChild<HealthMetricCard *>("healthMetricCard")->metric().formattedValue() != before);
        QCOMPARE(labelText(shown, "metricDetailsValue"), QString("مقدار: ") + before);
        shown->reject();
    }
};

QTEST_MAIN(tst_SystemScreens)
#include "tst_system_screens.moc"
