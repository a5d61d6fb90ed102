// The console's system pages in the running application against the test service: the
// health page with its automatic refresh, the settings page and the backup page.
#include "admin/models/console_failure_text.h"
#include "admin/models/system_display.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/screens/backup_management_screen.h"
#include "admin/screens/system_health_screen.h"
#include "admin/screens/system_settings_screen.h"
#include "admin/widgets/backup_card.h"
#include "admin/widgets/health_metric_card.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "platform/backup_file_picker.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "providers/cloud_backup_provider.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/card_list_support.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_google.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "widgets/load_error_view.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "utils/json_codec.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include "admin/widgets/security_ui.h"
#include "widgets/toggle_switch.h"
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using namespace admin;

namespace {
// Takes the place of the native file dialogs. It keeps the bytes and the suggested name of the
// last save and counts the requests, so a test can tell what would have been written without a
// file on disk. Picking a backup gives no value, as if the user had cancelled.
struct ScriptedPicker : BackupFilePicker
{
    // Set to true, it plays a user who closes the save dialog: saves still goes up and suggested
    // is still replaced, but saved keeps the bytes of the earlier save.
    bool cancelSave = false;
    QByteArray saved;
    QString suggested;
    int saves = 0;
    QCoro::Task<std::optional<QByteArray>> pickEncryptedBackup() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveEncryptedBackup(QByteArray bytes, QString name) override
    {
        ++saves;
        suggested = name;
        if (cancelSave)
            co_return std::nullopt;
        saved = bytes;
        co_return QStringLiteral("/backups/") + name;
    }
};

// Builds one backup record in the service's field names. The file name is the id with ".vbk"
// added, and the id itself goes under "cloud_id" for a cloud backup and under "id" for a manual
// one. backupJson("b-8", "in_progress") is thus the manual backup "b-8.vbk".
QVariantMap backupJson(const QString &id, const QString &status, bool cloud = false)
{
    QVariantMap b{{"filename", id + ".vbk"}, {"backup_type", cloud ? "cloud" : "manual"}, {"file_size", 2.5},
                  {"status", status}, {"created_at", "2026-01-01T10:00:00Z"}, {"created_by", "ops"}};
    if (cloud)
        b.insert("cloud_id", id);
    else
        b.insert("id", id);
    return b;
}

// Wraps records in the envelope of the history reply. Without the second argument the page counts
// as the last one, and an empty list is a valid reply that leads to the page's empty state.
FakeReply backupPage(const QVariantList &items, bool hasNext = false)
{
    return FakeReply::json(QVariantMap{
        {"success", true},
        {"data", QVariantMap{{"backups", items}, {"pagination", QVariantMap{{"has_next", hasNext}}}}}});
}

// Shared by init, which registers the account, and startApp, which signs in with it. The two have
// to agree.
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// Shown now or waiting its turn.
bool said(const QWidget *screen, const QString &text)
{
    // Compares whole texts. A message that ends in a varying reason cannot be found this way;
    // cloudActionsSignedOutAndFailing looks for such messages by their beginning instead.
    return AppMessage::shownText(screen) == text || AppMessage::queuedTexts(screen).contains(text);
}

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(name);
    if (!label)
        return QString("<none>");
    // A FittedLabel may show its text cut to the space it has. fullText returns it uncut, which
    // keeps the expected values independent of the window's width.
    if (auto *elided = dynamic_cast<const securityui::FittedLabel *>(label))
        return elided->fullText();
    return label->text();
}
} // namespace

// Each test builds its own application over a fresh service: init starts the service with one
// administrator, startApp signs in and empties the request log, and open returns the page behind
// its session gate. Replies for the first load are registered before open. Where a test deals with
// waits or intervals it puts a FakeClock into Clock, and from then on time passes for the pages
// only as far as advance moves it.
class tst_SystemScreens : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<MyApp> startApp(const QString &language = "english", int width = 420)
    {
        // Stored before MyApp is constructed, so that the application starts in this language;
        // nothing here switches it later.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        auto app = std::make_unique<MyApp>();
        app->resize(width, 800);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get()))
            return nullptr;
        auto *admin = app->state().holder<AdminProvider>();
        if (!awaitTask(admin->login(kUser, kPassword)).success)
            return nullptr;
        // The sign-in has left requests of its own. Emptying the log lets the tests count from the
        // first request of the page they open.
        m_service->clearRequests();
        return app;
    }
    // The screen sits inside the gate, so the gate has to settle first. Null means that the route
    // has no gate, that the gate did not settle in time, or that the page is not of the type asked
    // for. The data of the page may still be loading on return.
    template <typename Screen> Screen *open(MyApp &app, const QString &path)
    {
        app.navigator()->pushNamed(path);
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        if (!gate || !QTest::qWaitFor([gate] { return gate->isSettled(); }))
            return nullptr;
        return qobject_cast<Screen *>(gate->page());
    }
    SystemProvider *holder(MyApp &app) { return app.state().holder<SystemProvider>(); }
    // Finds the button by object name at any depth below root and sends it a press and a release
    // at its centre. The name doubles as the failure text when there is no such button.
    void click(QWidget *root, const char *name)
    {
        auto *button = root->findChild<QAbstractButton *>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The health requests in the order they reached the service, with the common prefix cut off:
    // "/api/admin/health/info" becomes "/health/info". One complete load of the page adds three
    // entries.
    QStringList healthPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &r : m_service->requests()) {
            if (r.path.startsWith("/api/admin/health"))
                paths << r.path.mid(QString("/api/admin").size());
        }
        return paths;
    }
    // Tells which view of a tab is in front. The named page only serves to find the stacked layout
    // through its parent and need not be the visible view itself. In the tests below, index 1 is
    // the page with its values and index 2 the error view.
    static int currentBody(QWidget *screen, const char *page)
    {
        auto *scroll = screen->findChild<QWidget *>(page);
        auto *stack = qobject_cast<QStackedLayout *>(scroll->parentWidget()->layout());
        return stack->currentIndex();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the run out of the user's own settings and data, and has to be set before anything
        // looks up a path.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        startService(Scope::application);
        m_service->addAdmin(kUser, kPassword, "Root Admin");
    }

    void cleanup()
    {
        setDialogAnswerer({});
        Clock::setInstance(nullptr);
        // The screenshot rows may have switched to the dark theme, which must not carry over to
        // the next test.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        stopService();
    }

    // --- Health -------------------------------------------------------------------------------

    void healthAsksForItsPartsTogether()
    {
        auto app = startApp();
        // Only the plain health request is held; the info and database requests get their usual
        // answers. Two answers out of three must still leave the page unloaded.
        m_service->on("GET", "/api/admin/health", FakeReply::stalled());
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QVERIFY(screen);
        // The first load is held at the service; the other two do not wait for it, and the
        // page shows its loading view until all three have answered.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->stalledCount(), 1, 20000);
        QTRY_COMPARE(healthPaths().size(), 3);
        QVERIFY(!screen->isLoaded());
        QVERIFY(screen->findChild<QWidget *>("loadingView")->isVisible());
    }

    void healthPagesShowTheRecords()
    {
        auto app = startApp();
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        // Asked together: they may arrive in any order.
        QStringList asked = healthPaths();
        asked.sort();
        QCOMPARE(asked, (QStringList{"/health", "/health/database", "/health/info"}));
        QTRY_COMPARE(labelText(screen, "serverStatusText"), QString("آنلاین"));
        // The colour is read from the label's property and not from painted pixels, so the check
        // does not depend on fonts or rendering.
        QCOMPARE(screen->findChild<QLabel *>("serverStatusText")->property("statusColor").value<QColor>(),
                 QColor(0xFF10B981));
        QCOMPARE(labelText(screen, "responseTimeValue"), QString("84.5 ms"));
        // The first three in the grid, every one in the list.
        auto *grid = screen->findChild<QWidget *>("metricGrid");
        // Grid and list use the same card class under different object names, which keeps the two
        // counts apart: three cards in the grid, seven rows in the list.
        QCOMPARE(grid->findChildren<HealthMetricCard *>("healthMetricCard").size(), 3);
        QCOMPARE(screen->findChildren<HealthMetricCard *>("healthMetricRow").size(), 7);
        // Tab 1 holds the figures of the machine and tab 2 those of the database. They are filled
        // by the same load, so no waiting is needed after the switch.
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

    // A tab whose load got no answer says so (the error view with its retry), never that the
    // information is unavailable; a later answer fills it, and a failure after that keeps the
    // last values, marked stale.
    void unansweredTabsSayTheServiceDidNotAnswer()
    {
        auto app = startApp();
        // All three loads fail from the very first request, so none of the tabs has earlier values
        // that it could keep on show.
        for (const QString &path : {"/api/admin/health", "/api/admin/health/info", "/api/admin/health/database"})
            m_service->on("GET", path, FakeReply::json(QVariantMap{{"success", false}}, 500));
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        // Loaded means that the loads have come to an end, not that they have succeeded: it turns
        // true here after three failures.
        QTRY_VERIFY(screen->isLoaded());
        QTRY_COMPARE(currentBody(screen, "livePage"), 2);
        QTRY_COMPARE(currentBody(screen, "infoPage"), 2);
        QTRY_COMPARE(currentBody(screen, "databasePage"), 2);
        for (const char *view : {"livePageLoadError", "infoPageLoadError", "databasePageLoadError"})
            QCOMPARE(screen->findChild<LoadErrorView *>(view)->message(), admin::serverUnreachableText());
        // The unavailable texts stay for a tab still waiting for its first answer.
        QCOMPARE(labelText(screen->findChild<QWidget *>("livePageUnavailable"), "unavailableText"),
                 QString("اطلاعات وضعیت سیستم در دسترس نیست"));
        // A later success fills the page; a failure after it keeps the last values, marked stale.
        m_service->on("GET", "/api/admin/health/info", FakeReply::json(QVariantMap{
            {"success", true}, {"data", QVariantMap{{"info", QVariantMap{
                {"platform", "linux"}, {"arch", "x64"}, {"release", "6"}, {"hostname", "h"},
                {"uptime", 59}, {"total_memory", 1023}, {"free_memory", 1024}, {"cpus", 2},
                {"node_version", "v20"}, {"postgres_version", "15"}, {"app_version", "1"}}}}}}));
        // Brings the info tab to the front, as a user would before pressing its retry button.
        screen->findChild<QTabBar *>("healthTabs")->setCurrentIndex(1);
        QTest::mouseClick(screen->findChild<LoadErrorView *>("infoPageLoadError")
                              ->findChild<QWidget *>("load-error-retry"),
                          Qt::LeftButton);
        QTRY_COMPARE(currentBody(screen, "infoPage"), 1);
        // An uptime of 59 seconds is one short of a minute and is cut to 0 minutes, not rounded
        // up.
        QCOMPARE(labelText(screen, "uptimeValue"), QString("0 دقیقه"));
        QVERIFY(!screen->findChild<QLabel *>("freeMemoryValue")->property("stale").toBool());
        // From here on the info request fails again, this time after a success, which is the case
        // where the old values have to stay.
        m_service->on("GET", "/api/admin/health/info", FakeReply::json(QVariantMap{{"success", false}}, 500));
        awaitTask(screen->refresh());
        QTest::qWait(50);
        QCOMPARE(currentBody(screen, "infoPage"), 1);
        // The free memory of 1024 bytes is exactly the step to the next unit and reads 1.0 KB. It
        // is the value of the successful load, still there after the failed one.
        QCOMPARE(labelText(screen, "freeMemoryValue"), QString("1.0 KB"));
        QTRY_VERIFY(screen->findChild<QLabel *>("freeMemoryValue")->property("stale").toBool());
    }

    void automaticRefreshEveryThirtySeconds()
    {
        auto app = startApp();
        FakeClock clock;
        // Put in place before the page is opened, so that the page's timer is started on the fake
        // clock and fires only when advance reaches it.
        Clock::setInstance(&clock);
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        // Counts the plain health path alone. One load asks for it once, beside the info and
        // database paths, so the number equals the number of refreshes.
        const auto refreshes = [this] { return m_service->requestsTo("/api/admin/health").size(); };
        QCOMPARE(refreshes(), 1);
        // One millisecond short of the interval nothing may be sent. The next millisecond brings
        // the second load: two refreshes, and two times three paths.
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
        // Ten seconds had passed before the button was pressed, so the rest of the interval ends
        // at the original tick. Had the press restarted the timer, it would still have ten seconds
        // to go here and the fourth refresh would not come.
        clock.advance(SystemHealthScreen::kAutoRefreshMs - 10000);
        QTRY_COMPARE(refreshes(), 4);
        // Off: nothing more, whatever the time.
        click(screen, "autoRefreshButton");
        QVERIFY(!screen->isAutoRefreshOn());
        QVERIFY(!screen->hasPendingRefresh());
        // The tooltip names what the next press will do: start while the refresh is off, stop
        // while it is on.
        QCOMPARE(screen->findChild<QPushButton *>("autoRefreshButton")->toolTip(), QString("شروع بروزرسانی خودکار"));
        // Five whole intervals would bring five refreshes if a timer had survived being switched
        // off. The count has to stay at four.
        clock.advance(5 * SystemHealthScreen::kAutoRefreshMs);
        QTest::qWait(20);
        QCOMPARE(refreshes(), 4);
        // On again: the first one 30 s later; off and on within that keeps one timer.
        click(screen, "autoRefreshButton");
        clock.advance(5000);
        // Off and on again after five seconds. The wait starts anew with the second start, so the
        // next refresh comes a full interval after it and not five seconds earlier.
        click(screen, "autoRefreshButton");
        click(screen, "autoRefreshButton");
        QCOMPARE(screen->findChild<QPushButton *>("autoRefreshButton")->toolTip(), QString("توقف بروزرسانی خودکار"));
        // A timer left over from the first start would make this two, and the page would then
        // refresh twice in each interval.
        QCOMPARE(clock.pendingCount(), 1);
        clock.advance(SystemHealthScreen::kAutoRefreshMs - 1);
        QTest::qWait(20);
        QCOMPARE(refreshes(), 4);
        clock.advance(1);
        QTRY_COMPARE(refreshes(), 5);
        // Closing cancels it.
        app->navigator()->pop();
        // The count has to fall to zero. A timer left behind would later call on a page that is no
        // longer open.
        QTRY_COMPARE(clock.pendingCount(), 0);
    }

    void gridColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The tab's side margins are 16 each: 400 for the grid at 432.
        QTest::newRow("400 available") << 432 << 2;
        // One pixel less crosses the limit: 431 minus the two margins of 16 leaves 399, and the
        // grid falls back to a single column.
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
        // The layout itself is asked as well as the screen, since the number the screen reports
        // would not reveal cards that were never moved to it.
        auto *grid = qobject_cast<QGridLayout *>(screen->findChild<QWidget *>("metricGrid")->layout());
        QCOMPARE(grid->columnCount(), columns);
    }

    void metricDetailsKeepTheirValues()
    {
        auto app = startApp();
        auto *screen = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(screen->isLoaded());
        // Turns null by itself when the dialog is deleted. That is why the check for a closed
        // dialog accepts either a null pointer or a hidden dialog.
        QPointer<QDialog> shown;
        // Gives no answer, which leaves each dialog open and notes it in shown. It stays installed
        // for both dialogs of this test, so shown later refers to the second one.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            shown = dialog;
            return std::nullopt;
        });
        HealthMetricCard *connections = nullptr;
        // The row is found by the name its metric carries and not by its position. That name is
        // the service's English one, while the title in the dialog is translated.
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
        // Kept as text before the refresh. Afterwards the card is looked up again instead of being
        // reached through cpu, so the check holds even if the refresh makes new cards.
        const QString before = cpu->metric().formattedValue();
        QTest::mouseClick(shown->findChild<QPushButton *>("metricDetailsClose"), Qt::LeftButton);
        QTRY_VERIFY(!shown || !shown->isVisible());
        QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->rect().center());
        QTRY_VERIFY(shown && shown->isVisible());
        // Refreshed while the dialog is open: the card in the grid has to move on to the new
        // figure, and the dialog has to keep the old one.
        awaitTask(screen->refresh());
        QTRY_VERIFY(screen->findChild<QWidget *>("metricGrid")->findChild<HealthMetricCard *>("healthMetricCard")->metric().formattedValue() != before);
        QCOMPARE(labelText(shown, "metricDetailsValue"), QString("مقدار: ") + before);
        // The answerer left the dialog open, so the test closes it before the application goes
        // away.
        shown->reject();
    }

    // --- Settings -----------------------------------------------------------------------------

    void settingsLoadCategoriesThenSettings()
    {
        auto app = startApp();
        // Holds the settings request and lets the categories through, which stops the page between
        // its two loads.
        m_service->on("GET", "/api/admin/system/settings", FakeReply::stalled());
        auto *screen = open<SystemSettingsScreen>(*app, "/admin/system-settings");
        QTRY_COMPARE(m_service->requestsTo("/api/admin/system/settings").size(), 1);
        // The first request in the log is the one for the categories. The settings came after it,
        // and with them still open the page may not count as initialized.
        QCOMPARE(m_service->requests().first().path, QString("/api/admin/system/settings-categories"));
        QVERIFY(!screen->isInitialized());
        QVERIFY(screen->findChild<QWidget *>("loadingView")->isVisible());
        // The button is hidden during the first load, so a second load cannot be started beside it
        // from the page.
        QVERIFY(!screen->findChild<QWidget *>("refreshButton")->isVisible());
    }

    void settingsSearchAndChips()
    {
        auto app = startApp();
        auto *screen = open<SystemSettingsScreen>(*app, "/admin/system-settings");
        QTRY_VERIFY(screen->isInitialized());
        // The number of settings the fake service has. It is the reference for no search and no
        // category, and comes back each time both are cleared.
        QCOMPARE(screen->shownKeys().size(), 19);
        auto *search = screen->findChild<QLineEdit *>("settingsSearch");
        QTest::keyClicks(search, "push");
        QCOMPARE(screen->shownKeys(), QStringList{"push_notifications"});
        QVERIFY(screen->findChild<QWidget *>("clearSearchButton")->isVisible());
        // setText does not emit textEdited as typing does, so this also shows that the filter
        // follows any change of the text. The capitals find keys written in small letters.
        search->setText("BACKUP");
        QCOMPARE(screen->shownKeys(), (QStringList{"backup_auto_enabled", "backup_retention_days",
                                                   "backup_max_size_mb", "backup_compression"}));
        click(screen, "clearSearchButton");
        QCOMPARE(search->text(), QString());
        QCOMPARE(screen->shownKeys().size(), 19);
        // A chip, then the same chip again: every category, and "all" selected.
        QTRY_VERIFY(screen->findChild<QPushButton *>("categoryChip-security"));
        click(screen, "categoryChip-security");
        QTRY_COMPARE(screen->selectedCategory(), QString("security"));
        QTRY_COMPARE(screen->shownKeys(), (QStringList{"session_timeout", "max_login_attempts",
                                                       "password_min_length", "enable_2fa"}));
        // Chips are looked up by name at each step instead of being kept in a variable, so the
        // checks still hold if a selection builds them anew.
        QTRY_VERIFY(screen->findChild<QPushButton *>("categoryChip-security")->isChecked());
        click(screen, "categoryChip-security");
        QTRY_COMPARE(screen->selectedCategory(), QString());
        QTRY_VERIFY(screen->findChild<QPushButton *>("categoryChip-all")->isChecked());
        QCOMPARE(screen->shownKeys().size(), 19);
        // Search and category together; nothing found shows the empty view.
        click(screen, "categoryChip-general");
        QTRY_COMPARE(screen->selectedCategory(), QString("general"));
        // push_notifications is not in the general category, so the search and the category, each
        // of which finds something alone, leave nothing together.
        search->setText("push");
        QVERIFY(screen->findChild<QWidget *>("settingsEmpty")->isVisible());
    }

    void settingRowsSendWhatWasChanged()
    {
        auto app = startApp();
        auto *screen = open<SystemSettingsScreen>(*app, "/admin/system-settings");
        QTRY_VERIFY(screen->isInitialized());
        auto *search = screen->findChild<QLineEdit *>("settingsSearch");
        auto *list = screen->list();
        // Follows the model through the filtering and reloading below and reports an inconsistent
        // change as a test failure.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The search brings the setting to the top.
        auto row = [list, search](const QString &key) {
            // Searching for the whole key changes which cards are listed, so a row number is good
            // only until the next search. That is why the steps below call this again instead of
            // keeping an old row.
            search->setText(key);
            return list->cardModel()->rowOfId(key);
        };
        // Needs a row whose card has a switch, as the part is used without a check. The tests
        // therefore verify the row first.
        auto switchOn = [list](int at) { return list->part(at, "settingSwitch")->checked; };
        // Picks out the changes. Loads are GET requests and do not disturb the counts, however
        // many of them run in between.
        const auto puts = [this] {
            QList<RecordedRequest> out;
            for (const RecordedRequest &r : m_service->requests())
                if (r.method == "PUT")
                    out << r;
            return out;
        };
        // Switched on: "true" goes out, and the next load says so.
        int twoStep = row("enable_2fa");
        QVERIFY(twoStep >= 0);
        QVERIFY(!switchOn(twoStep));
        QVERIFY(cardtest::click(list, twoStep, "settingSwitch"));
        QTRY_COMPARE(puts().size(), 1);
        QCOMPARE(puts().last().path, QString("/api/admin/system/settings/enable_2fa"));
        QCOMPARE(puts().last().jsonObject().value("setting_value").toString(), QString("true"));
        QTRY_VERIFY(said(screen, "تنظیمات با موفقیت بروزرسانی شد"));
        // Loads the settings from the service again, so that the switch shown afterwards reflects
        // the stored value and not just the press.
        QVERIFY(awaitTask(holder(*app)->loadSystemSettings()));
        QTRY_VERIFY(switchOn(row("enable_2fa")));
        // Typed "abc" into a number, Enter, then a click elsewhere: refused on the page with
        // its reason, nothing sent, the stored value shown again; "45" then goes out as typed.
        int timeout = row("session_timeout");
        QVERIFY(!list->isEditing());
        QVERIFY(cardtest::click(list, timeout, "valueField"));
        QVERIFY(list->isEditing());
        // The editor exists only while a value is being edited, so it is fetched again each time a
        // field is opened.
        QLineEdit *field = list->partEditor();
        QCOMPARE(field->objectName(), QString("valueField"));
        QCOMPARE(field->text(), QString("30"));
        QVERIFY(field->hasFocus());
        // With the old text selected, typing replaces it. Without this the field would end up
        // holding "30" and the new characters together.
        field->selectAll();
        QTest::keyClicks(field, "abc");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!list->isEditing());
        // Enter has already ended the editing. The change of focus that follows must not bring the
        // refused value up a second time.
        search->setFocus();
        QTRY_VERIFY(said(screen, "مقدار این تنظیم باید یک عدد باشد"));
        QTest::qWait(100);
        QCOMPARE(puts().size(), 1);
        QCOMPARE(list->partText(row("session_timeout"), "valueField"), QString("30"));
        QVERIFY(cardtest::click(list, row("session_timeout"), "valueField"));
        field = list->partEditor();
        field->selectAll();
        QTest::keyClicks(field, "45");
        QTest::keyClick(field, Qt::Key_Return);
        search->setFocus();
        QTRY_COMPARE(puts().size(), 2);
        // The count is checked before and after this wait, because Enter and the loss of focus are
        // two reasons to save the same edit. Only one request may come of them.
        QTest::qWait(100);
        QCOMPARE(puts().size(), 2);
        QCOMPARE(puts().last().jsonObject().value("setting_value").toString(), QString("45"));
        // Focused and left unchanged: nothing sent, editing over.
        const int attempts = row("max_login_attempts");
        QVERIFY(cardtest::click(list, attempts, "valueField"));
        QVERIFY(list->isEditing());
        // Losing the focus ends the editing as Enter does, but an unchanged value gives no reason
        // to send anything.
        search->setFocus();
        QTRY_VERIFY(!list->isEditing());
        QTest::qWait(100);
        QCOMPARE(puts().size(), 2);
        // From the keyboard: onto the value, Enter opens its field, Escape drops it.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(row("session_timeout"), 0));
        const Qt::Key forward = list->layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right;
        // Steps through the card's actions until the value is reached. The limit of five steps
        // makes a missing action fail in the next check instead of looping forever.
        for (int i = 0; i < 5 && list->focusedAction() != "valueField"; ++i)
            QTest::keyClick(list, forward);
        QCOMPARE(list->focusedAction(), QString("valueField"));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(list->isEditing());
        // Changes the text, so that Escape has something to drop. The number of changes sent has
        // to stay at two.
        QTest::keyClicks(list->partEditor(), "9");
        QTest::keyClick(list->partEditor(), Qt::Key_Escape);
        QVERIFY(!list->isEditing());
        QTest::qWait(100);
        QCOMPARE(puts().size(), 2);
        QVERIFY(screen->isVisible()); // Escape stayed on the page
    }

    // A typed value is saved by a press anywhere else on the page, also where nothing takes
    // the focus; the page says so and the row's date moves to the change.
    void aPressElsewhereSavesAndDatesTheChange()
    {
        // The moment the change is made. The row starts out dated 2026-01-01 and has to show this
        // day, 2026-03-21, once the value is saved.
        FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        Clock::setInstance(&clock);
        // Clock and guard are both declared before the application. At the end the application is
        // destroyed first, then the real clock comes back, and the fake one goes last, so nothing
        // is left using it.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        auto app = startApp();
        auto *screen = open<SystemSettingsScreen>(*app, "/admin/system-settings");
        QTRY_VERIFY(screen->isInitialized());
        screen->findChild<QLineEdit *>("settingsSearch")->setText("session_timeout");
        auto *list = screen->list();
        // Stays valid to the end of the test, because the search is not changed again.
        const int row = list->cardModel()->rowOfId("session_timeout");
        QVERIFY(row >= 0);
        QVERIFY2(list->partText(row, "settingUpdated").contains("۲۰۲۶/۰۱/۰۱"),
                 qPrintable(list->partText(row, "settingUpdated")));
        QVERIFY(cardtest::click(list, row, "valueField"));
        QVERIFY(list->isEditing());
        QLineEdit *field = list->partEditor();
        field->selectAll();
        QTest::keyClicks(field, "45");
        // A press on the card's title, which takes no focus.
        QVERIFY(cardtest::click(list, row, "settingTitle"));
        // The press itself ends the editing. The answer of the service comes later, hence the
        // polling for the message.
        QVERIFY(!list->isEditing());
        QTRY_VERIFY(said(screen, "تنظیمات با موفقیت بروزرسانی شد"));
        QCOMPARE(m_service->requestsTo("/api/admin/system/settings/session_timeout")
                     .last()
                     .jsonObject()
                     .value("setting_value"),
                 QVariant("45"));
        QTRY_VERIFY2(list->partText(row, "settingUpdated").contains("۲۰۲۶/۰۳/۲۱"),
                     qPrintable(list->partText(row, "settingUpdated")));
        QCOMPARE(list->partText(row, "valueField"), QString("45"));
    }

    void refusedChangesGoBackAndResetAsksNothing()
    {
        auto app = startApp();
        auto *screen = open<SystemSettingsScreen>(*app, "/admin/system-settings");
        QTRY_VERIFY(screen->isInitialized());
        auto *list = screen->list();
        screen->findChild<QLineEdit *>("settingsSearch")->setText("maintenance_mode");
        int maintenance = list->cardModel()->rowOfId("maintenance_mode");
        QVERIFY(maintenance >= 0);
        // {key} stands for any setting, so each change is refused from here on until the reply is
        // replaced further down. The message is the service's own text, and the page shows it as
        // it is.
        m_service->on("PUT", "/api/admin/system/settings/{key}",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "مقدار نامعتبر"}}, 400));
        QVERIFY(cardtest::click(list, maintenance, "settingSwitch"));
        QVERIFY(list->part(maintenance, "settingSwitch")->checked); // at once, before the answer
        QTRY_VERIFY(said(screen, "مقدار نامعتبر"));
        // The switch was moved ahead of the answer, so the refusal has to move it back, and its
        // label with it.
        QTRY_VERIFY(!list->part(maintenance, "settingSwitch")->checked);
        QCOMPARE(list->partText(maintenance, "switchLabel"), QString("غیرفعال"));
        screen->findChild<QLineEdit *>("settingsSearch")->setText("session_timeout");
        const int timeout = list->cardModel()->rowOfId("session_timeout");
        QVERIFY(timeout >= 0);
        QVERIFY(cardtest::click(list, timeout, "valueField"));
        QLineEdit *field = list->partEditor();
        field->selectAll();
        // 0 is a number, so the page lets it through, unlike the "abc" of the earlier test, and
        // the refusal comes from the service. The value is shown while the request runs and then
        // returns to 30.
        QTest::keyClicks(field, "0");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(list->partText(timeout, "valueField"), QString("0")); // shown while it is sent
        QTRY_COMPARE(list->partText(timeout, "valueField"), QString("30"));
        // Reset: no question, the default shown.
        m_service->on("PUT", "/api/admin/system/settings/{key}", FakeReply::json(QVariantMap{
            {"success", true}, {"data", QVariantMap{{"setting", QVariantMap{
                {"id", "set-session_timeout"}, {"setting_key", "session_timeout"}, {"setting_value", "45"},
                {"data_type", "number"}, {"category", "security"}, {"description", ""},
                {"updated_at", "2026-01-01T08:00:00.000Z"}, {"updated_by", "x"}}}}}}));
        // Goes through the provider and not through the page. It gives the list a value that
        // differs from the default, since a reset from 30 to 30 would show nothing.
        QVERIFY(awaitTask(holder(*app)->updateSystemSetting("session_timeout", "45")));
        QTRY_COMPARE(list->partText(timeout, "valueField"), QString("45"));
        bool asked = false;
        // Any dialog at all sets the flag, so a reset that asks for confirmation would be noticed
        // whatever its wording.
        setDialogAnswerer([&asked](QDialog *) -> std::optional<int> {
            asked = true;
            return QDialog::Rejected;
        });
        QVERIFY(cardtest::click(list, timeout, "resetButton"));
        QTRY_VERIFY(said(screen, "تنظیمات به مقدار پیش‌فرض بازنشانی شد"));
        QTRY_COMPARE(list->partText(timeout, "valueField"), QString("30"));
        QVERIFY(!asked);
    }

    // --- Backups ------------------------------------------------------------------------------

    // The statistics are asked for at once, beside the history (which waits 100 ms first);
    // the page shows its loading view until both have answered.
    void backupAsksHistoryAndStatisticsTogether()
    {
        auto app = startApp();
        // The history's wait runs on this clock and cannot end before advance is called. That
        // makes the check for a missing history request exact instead of a race against 100 ms.
        FakeClock clock;
        Clock::setInstance(&clock);
        // Keeps the statistics open for the whole test, so the page must stay uninitialized even
        // after the history has been answered.
        m_service->on("GET", "/api/admin/backup/stats", FakeReply::stalled());
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        QVERIFY(screen);
        QTRY_COMPARE(m_service->requestsTo("/api/admin/backup/stats").size(), 1);
        QVERIFY(m_service->requestsTo("/api/admin/backup").isEmpty()); // still waiting
        QVERIFY(screen->findChild<QWidget *>("loadingView")->isVisible());
        // Creating a backup does not depend on the history, so the button is offered during the
        // first load already.
        QVERIFY(screen->findChild<QWidget *>("createBackupButton")->isVisible());
        clock.advance(SystemProvider::kHistoryWaitMs);
        QTRY_COMPARE(m_service->requestsTo("/api/admin/backup").size(), 1);
        QTest::qWait(50);
        QVERIFY(!screen->isInitialized()); // the statistics are still held
    }

    // Shown at its size (no resize after), the page still offers the button, on top of the
    // history once that replaces the loading view, in both directions.
    void createButtonIsReachableWithoutAResize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "english";
        QTest::newRow("fa") << "dari";
    }
    void createButtonIsReachableWithoutAResize()
    {
        QFETCH(QString, language);
        auto app = startApp(language);
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        QTRY_VERIFY(screen->isInitialized());
        auto *fab = screen->findChild<QWidget *>("createBackupButton");
        QVERIFY(fab->isVisible());
        QVERIFY(screen->rect().contains(fab->geometry()));
        // childAt returns the topmost widget at the point. If the history had been raised above
        // the button, the list or one of its parts would come back instead.
        QCOMPARE(screen->childAt(fab->geometry().center()), fab);
        // The distance to the edge where a line of text ends: the left one in a right-to-left
        // layout, the right one otherwise. QRect::right is the last pixel inside, hence the extra
        // 1: a button that touches the edge of a 420 wide page has right() 419, and 420 - 419 - 1
        // is 0.
        const int edge = screen->layoutDirection() == Qt::RightToLeft
                             ? fab->geometry().left()
                             : screen->width() - fab->geometry().right() - 1;
        QCOMPARE(edge, 16);
    }

    void statisticsTilesPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("400 for the grid") << 432 << 4;
        // The side margins take 32, so 431 leaves 399, one below the limit, and the tiles go from
        // four in a row to two.
        QTest::newRow("399 for the grid") << 431 << 2;
    }
    void statisticsTilesPerRow()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        auto app = startApp("english", width);
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        QTRY_VERIFY(screen->isInitialized());
        QTRY_VERIFY(screen->findChild<QWidget *>("statStorage"));
        QCOMPARE(screen->statColumns(), columns);
        // Tiles are made anew on each notification: looked up every time.
        const auto sameRow = [screen] {
            auto *total = screen->findChild<QWidget *>("statTotal");
            auto *storage = screen->findChild<QWidget *>("statStorage");
            // Equal heights mean one row. With four columns the total and the storage tile stand
            // side by side; with two they are in different rows.
            return total && storage && total->y() == storage->y();
        };
        QTRY_COMPARE(sameRow(), columns == 4);
        // Checked once more after a pause, because a later notification replaces the tiles, and
        // the new ones have to be placed in the same way.
        QTest::qWait(100);
        QCOMPARE(sameRow(), columns == 4);
        QCOMPARE(labelText(screen->findChild<QWidget *>("statStorage"), "statValue"), QString("15.7 MB"));
        QCOMPARE(labelText(screen->findChild<QWidget *>("statTotal"), "statValue"), QString("2"));
    }

    void emptyStatePerFilter()
    {
        auto app = startApp();
        // The history is empty whatever filter is asked for, so what changes below is the wording
        // and the button, not the result.
        m_service->on("GET", "/api/admin/backup", backupPage({}));
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        QTRY_VERIFY(screen->isInitialized());
        auto *empty = screen->findChild<QWidget *>("emptyState");
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(labelText(empty, "emptyTitle"), QString("هیچ پشتیبانی یافت نشد"));
        // Without a filter there is nothing to go back to, so the button that shows all backups
        // stays hidden until a status is chosen.
        QVERIFY(!empty->findChild<QWidget *>("showAllBackupsButton")->isVisible());
        click(screen, "statusChip-failed");
        QCOMPARE(screen->statusFilter(), QString("failed"));
        // The statistics follow the history, so the filtered history need not be the last request.
        const auto historyAsked = [this](const QString &status) {
            // A request without a status gives an empty value here, which is how the unfiltered
            // history is recognised when historyAsked is called with QString().
            const QList<RecordedRequest> asked = m_service->requestsTo("/api/admin/backup");
            return !asked.isEmpty() && asked.last().query.queryItemValue("status") == status;
        };
        QTRY_VERIFY(historyAsked("failed"));
        QTRY_COMPARE(labelText(empty, "emptyTitle"), QString("هیچ پشتیبان ناموفقی یافت نشد"));
        QTRY_VERIFY(empty->isVisible());
        QVERIFY(empty->findChild<QWidget *>("showAllBackupsButton")->isVisible());
        // Has the same effect as taking the filter off: the status is cleared, the whole history
        // is asked for again, and the first wording returns.
        click(empty, "showAllBackupsButton");
        QCOMPARE(screen->statusFilter(), QString());
        QTRY_VERIFY(historyAsked(QString()));
        QTRY_COMPARE(labelText(empty, "emptyTitle"), QString("هیچ پشتیبانی یافت نشد"));
    }

    void aChipTappedDuringALoadIsLoadedAfterIt()
    {
        auto app = startApp();
        FakeClock clock;
        Clock::setInstance(&clock);
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        // The comma expression moves the clock on at each try and then tests the page. A single
        // advance might come before the load has begun its wait and would then be lost.
        QTRY_VERIFY((clock.advance(SystemProvider::kHistoryWaitMs), screen->isInitialized()));
        m_service->clearRequests();
        // Started without being awaited, so it is still in its wait when the chip is tapped. The
        // next line makes sure of that.
        auto running = watchTask(holder(*app)->loadBackupHistory());
        QVERIFY(holder(*app)->isBackupLoading());
        click(screen, "statusChip-pending");
        QCOMPARE(screen->statusFilter(), QString("pending"));
        // Two requests: the one of the load already running and, after it, the one for the tapped
        // status. The tap is neither dropped nor does it replace the first load.
        QTRY_VERIFY((clock.advance(SystemProvider::kHistoryWaitMs), m_service->requestsTo("/api/admin/backup").size() == 2));
        QCOMPARE(m_service->requestsTo("/api/admin/backup").last().query.queryItemValue("status"), QString("pending"));
        QTRY_VERIFY((clock.advance(SystemProvider::kHistoryWaitMs), holder(*app)->backups().isEmpty()));
        QVERIFY(!m_service->requestsTo("/api/admin/backup/stats").isEmpty()); // reloaded at the tap
    }

    void serverBackupsAreMadeRestoredAndDeleted()
    {
        auto app = startApp();
        FakeClock clock;
        Clock::setInstance(&clock);
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        // Time stands still unless the test moves it, so the first load gets past the history's
        // wait only because each try advances the clock.
        QTRY_VERIFY((clock.advance(SystemProvider::kHistoryWaitMs), screen->isInitialized()));
        // Closed beside it: the text stays for the next opening; then created with it.
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            // Types the text while the dialog is up. Rejected then stands for closing it without
            // creating anything, and the screen has to remember the text.
            dialog->findChild<QPlainTextEdit *>("backupDescription")->setPlainText("پیش از بستن سال");
            return QDialog::Rejected;
        });
        awaitTask(screen->showCreateBackupDialog());
        QCOMPARE(screen->description(), QString("پیش از بستن سال"));
        QString shownText;
        setDialogAnswerer([&shownText](QDialog *dialog) -> std::optional<int> {
            shownText = dialog->findChild<QPlainTextEdit *>("backupDescription")->toPlainText();
            // Creating is confirmed with the screen's own result code, while the other
            // confirmations of this test use Accepted.
            return BackupManagementScreen::CreateConfirmed;
        });
        awaitTask(screen->showCreateBackupDialog());
        QCOMPARE(shownText, QString("پیش از بستن سال"));
        // A confirmed creation uses the text up, so the next opening starts with an empty field.
        QCOMPARE(screen->description(), QString());
        QTRY_VERIFY(said(screen, "پشتیبان‌گیری شروع شد"));
        const BackupRecord made = holder(*app)->backups().first();
        QCOMPARE(made.description, QString("پیش از بستن سال"));
        // Listed at the top, counted after a refresh.
        auto *list = screen->list();
        // The service starts with two backups, and the new one makes three.
        QTRY_COMPARE(list->rowCount(), 3);
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(list->cardModel()->idAt(0), made.id);
        // Counted at once, without a refresh.
        QTRY_COMPARE(labelText(screen->findChild<QWidget *>("statTotal"), "statValue"), QString("3"));
        // Watched and not awaited: the refresh contains the history's wait on the fake clock, and
        // the clock has to be moved while the task is running.
        auto refresh = watchTask(screen->refreshData());
        QTRY_VERIFY((clock.advance(SystemProvider::kHistoryWaitMs), refresh->done));
        QCOMPARE(labelText(screen->findChild<QWidget *>("statTotal"), "statValue"), QString("3"));
        // Restore: asked first; the record reads "restoring" until the server is done.
        QString question;
        setDialogAnswerer([&question](QDialog *dialog) -> std::optional<int> {
            question = dialog->findChild<QLabel *>("dialogText")->text();
            return QDialog::Accepted;
        });
        awaitTask(screen->restoreBackup(made.id));
        QCOMPARE(question, QString("آیا از بازیابی از پشتیبان \"\u2068%1\u2069\" اطمینان دارید؟ این عمل ممکن است باعث از دست رفتن داده‌های فعلی شود.").arg(made.filename));
        QTRY_VERIFY(said(screen, "بازیابی شروع شد"));
        QCOMPARE(holder(*app)->backups().first().status, QString("restoring"));
        QTRY_COMPARE(list->partText(0, "backupStatusBadge"), QString("در حال بازیابی"));
        QVERIFY(!list->hasPart(0, "restoreButton"));
        QVERIFY(!list->hasPart(0, "deleteButton")); // nothing deletes what is being restored
        // A delete asked for anyway (a stale press) is refused before anything is sent.
        m_service->clearRequests();
        // The card no longer offers this action, so the method is called directly. The emptied
        // request log then shows that the refusal was made before the service was involved.
        awaitTask(screen->deleteBackup(made.id));
        QTRY_VERIFY(said(screen, "این پشتیبان در حال بازیابی است و تا پایان بازیابی حذف نمی‌شود"));
        QVERIFY(m_service->requestsTo("/api/admin/backup/" + made.id).isEmpty());
        // The page looks again while the restore runs and shows its end by itself.
        QElapsedTimer real;
        real.start();
        // Each turn first reaches the next poll, then passes the wait that the poll's history load
        // begins with, and then lets the event loop deliver the answer. The limit of 15 seconds is
        // measured in real time, because the fake clock moves only through this loop and could not
        // show that the restore is stuck.
        while (holder(*app)->backups().first().isRestoring() && real.elapsed() < 15000) {
            clock.advance(BackupManagementScreen::kRestorePollMs);
            clock.advance(SystemProvider::kHistoryWaitMs);
            QTest::qWait(20);
        }
        QTRY_COMPARE(holder(*app)->backups().first().status, QString("completed"));
        QTRY_COMPARE(list->partText(0, "backupStatusBadge"), QString("تکمیل شده"));
        // A refused restore says why.
        awaitTask(screen->restoreBackup("b-404"));
        // The service has no backup with the id b-404. The reason it gives reaches the page in
        // place of the message that a restore has started.
        QTRY_VERIFY(said(screen, "پشتیبان یافت نشد"));
        // Delete: asked, then gone.
        awaitTask(screen->deleteBackup(made.id));
        // The answerer set for the restore is still installed. It accepts this dialog too and has
        // put the new question into the same variable.
        QCOMPARE(question, QString("آیا از حذف پشتیبان \"\u2068%1\u2069\" اطمینان دارید؟ این عمل قابل بازگشت نیست.").arg(made.filename));
        QTRY_VERIFY(said(screen, "پشتیبان با موفقیت حذف شد"));
        // Back to the two backups the service started with, and the statistics follow without a
        // refresh.
        QCOMPARE(holder(*app)->backups().size(), 2);
        QTRY_COMPARE(labelText(screen->findChild<QWidget *>("statTotal"), "statValue"), QString("2"));
        // Declined: nothing sent.
        m_service->clearRequests();
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Rejected; });
        awaitTask(screen->deleteBackup("b-1"));
        // Nothing at all was sent, neither the deletion nor a reload after it.
        QVERIFY(m_service->requests().isEmpty());
    }

    void cloudActionsWithoutTheService()
    {
        auto app = startApp();
        auto *screen = open<BackupManagementScreen>(*app, "/admin/backup-management");
        QTRY_VERIFY(screen->isInitialized());
        const QString noService = "سرویس پشتیبان‌گیری ابری راه‌اندازی نشده است";
        awaitTask(screen->downloadBackup("drive-file-1"));
        QTRY_VERIFY(said(screen, noService));
        QStringList errors;
        // Accepts plain confirmations and leaves the cloud restore dialog open, so that its
        // password field can be worked as a user would.
        setDialogAnswerer([&errors](QDialog *dialog) -> std::optional<int> {
            if (dialog->objectName() != "cloudRestoreDialog")
                return QDialog::Accepted;
            // Runs once control is back in the event loop, after this answerer has returned and
            // the dialog is on screen. Checking here and now would find a dialog that is not yet
            // shown.
            QTimer::singleShot(0, dialog, [&errors, dialog] {
                auto *field = dialog->findChild<QLineEdit *>("recoveryPassword");
                auto *error = dialog->findChild<QLabel *>("dialogError");
                auto *go = dialog->findChild<QPushButton *>("dialogAccept");
                // Spaces at the ends do not count. With its four spaces this text is 15 characters
                // long and would pass, but the 11 letters between them are too few. The second
                // text has 12 letters and closes the dialog.
                field->setText("  abcdefghijk  ");
                go->click();
                errors << (dialog->isVisible() ? error->text() : "closed");
                field->setText("  abcdefghijkl  ");
                go->click();
                errors << (dialog->isVisible() ? error->text() : "closed");
            });
            return std::nullopt;
        });
        awaitTask(screen->restoreBackup("drive-file-1"));
        QCOMPARE(errors, (QStringList{"رمز بازیابی باید حداقل ۱۲ نویسه باشد.", "closed"}));
        awaitTask(screen->deleteBackup("drive-file-1"));
        // Adds the waiting messages to the one on display, where the comparison counts as 0 or 1.
        // The download, the restore and the deletion have each said it once, which makes three.
        QTRY_COMPARE(AppMessage::queuedTexts(screen).count(noService) + (AppMessage::shownText(screen) == noService), 3);
        // The failed deletion must leave the record in the list.
        QCOMPARE(holder(*app)->backups().size(), 2);
    }

    void cloudActionsSignedOutAndFailing()
    {
        auto app = startApp();
        FakeGoogle google;
        google.install();
        // Both servers trusted: the console's service and Google.
        HttpTransport::setExtraTrustedCaCertificates(QSslCertificate::fromPath(m_service->caCertificatePath()) +
                                                     QSslCertificate::fromPath(google.server().caCertificatePath()));
        FakeBrowser browser(google);
        const QString fileId = google.addFile("vandrimel-cloud.vbk", "VBK1-bytes", QDateTime::currentDateTimeUtc());
        CloudBackupProvider cloud([&google, &browser]() -> QCoro::Task<std::unique_ptr<CloudBackupService>> {
            // What the cloud service needs from its surroundings, cut down to the minimum: asking
            // for a sync does nothing, no sync is ever running, and delays go through Clock.
            CloudBackupService::Collaborators c;
            c.requestSync = []() -> QCoro::Task<void> { co_return; };
            c.syncRunning = [] { return false; };
            c.delay = [](int ms) { return Clock::instance().sleep(ms); };
            co_return std::make_unique<CloudBackupService>(
                nullptr, nullptr, std::make_unique<GoogleDriveClient>(nullptr, google.config(), &browser), c);
        });
        QVERIFY(awaitTask(cloud.initialize()));
        // Made by hand instead of being taken from the application, so that the page works with
        // this test's drive and with the scripted picker.
        SystemProvider system(&cloud);
        QVariantMap entry = backupJson(fileId, "completed", true);
        entry.insert("filename", "../evil/vandrimel-cloud.vbk");
        entry.insert("download_url", "drive");
        m_service->on("GET", "/api/admin/backup", backupPage({entry, backupJson("nocloudid", "completed", true)}));
        // Declared after the two providers and therefore destroyed before them, together with the
        // screen it owns, which holds pointers to both.
        QWidget window;
        window.resize(420, 800);
        auto picker = std::make_unique<ScriptedPicker>();
        // Taken before the picker is moved into the screen, which then owns it. The pointer is
        // good for as long as the screen lives.
        ScriptedPicker *saves = picker.get();
        auto *screen = new BackupManagementScreen(&system, &cloud, std::move(picker), &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY(screen->isInitialized());
        QCOMPARE(system.backups().size(), 2);
        const QString signIn = "ابتدا به گوگل درایو وارد شوید";
        awaitTask(screen->downloadBackup(fileId));
        QTRY_VERIFY(said(screen, signIn));
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        awaitTask(screen->deleteBackup(fileId));
        // The download and the deletion have each asked for the sign-in, so the text is there
        // twice, counting the message on display.
        QTRY_COMPARE(AppMessage::queuedTexts(screen).count(signIn) + (AppMessage::shownText(screen) == signIn), 2);
        QCOMPARE(system.backups().size(), 2);
        // The missing sign-in stopped the download before the save dialog came up.
        QCOMPARE(saves->saves, 0);

        // The drive is joined for the accountant workspace kept on this installation.
        m_prefs->setValue("accountant", QString::fromUtf8(JsonCodec::encode(
                                            QVariantMap{{"id", "ws-1"}, {"full_name", "A"}, {"phone_number", "0700000034"}})));
        QVERIFY2(awaitTask(cloud.signIn()), qPrintable(cloud.errorMessage().value_or("?")));
        // Downloaded and saved under its own name, without the path it claims.
        awaitTask(screen->downloadBackup(fileId));
        QCOMPARE(saves->saved, QByteArray("VBK1-bytes"));
        // The slashes are taken out and the rest is kept: "../evil/vandrimel-cloud.vbk" becomes
        // "..evilvandrimel-cloud.vbk", a single name without directories.
        QCOMPARE(saves->suggested, QString("..evilvandrimel-cloud.vbk"));
        QTRY_VERIFY(said(screen, "پشتیبان با موفقیت دانلود شد"));
        // The save dialog cancelled: nothing said.
        saves->cancelSave = true;
        // Noted before the cancelled save, so that the number of success messages can be compared.
        // The counter of the picker, now 2, shows that the dialog was really reached.
        const QStringList before = AppMessage::queuedTexts(screen);
        awaitTask(screen->downloadBackup(fileId));
        QCOMPARE(saves->saves, 2);
        QCOMPARE(AppMessage::queuedTexts(screen).count("پشتیبان با موفقیت دانلود شد"),
                 before.count("پشتیبان با موفقیت دانلود شد"));
        // A record without a cloud id goes by its id; the drive refuses it.
        awaitTask(screen->downloadBackup("nocloudid"));
        // The whole expression, including the call of the lambda, is evaluated at each try, so the
        // messages are read afresh until the failure has been reported.
        QTRY_VERIFY([&] {
            QStringList all = AppMessage::queuedTexts(screen) << AppMessage::shownText(screen);
            // In the page's words: the drive's own (GoogleDriveException …) stay off the page.
            return all.contains("خطا در دانلود پشتیبان") &&
                   std::none_of(all.begin(), all.end(),
                                [](const QString &t) { return t.contains("Exception"); });
        }());
        QVERIFY(google.driveRequests().last().path.contains("nocloudid"));
        // Restore and delete fail inside the service: the reason follows the screen's words.
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            if (dialog->objectName() != "cloudRestoreDialog")
                return QDialog::Accepted;
            QTimer::singleShot(0, dialog, [dialog] {
                // Without the outer spaces this is exactly 12 characters, the inner space
                // included. The dialog accepts it, so the failure comes from the restore itself
                // and not from the password check.
                dialog->findChild<QLineEdit *>("recoveryPassword")->setText(" twelve chars ");
                dialog->findChild<QPushButton *>("dialogAccept")->click();
            });
            return std::nullopt;
        });
        awaitTask(screen->restoreBackup(fileId));
        awaitTask(screen->deleteBackup(fileId));
        // Looks for the beginnings only, since the text after the colon is the reason and depends
        // on what failed. Both flags are collected over all messages, so their order does not
        // matter.
        const auto bothFailed = [&] {
            QStringList all = AppMessage::queuedTexts(screen) << AppMessage::shownText(screen);
            bool restore = false;
            bool remove = false;
            for (const QString &t : all) {
                restore |= t.startsWith("خطا در بازیابی پشتیبان ابری: ");
                remove |= t.startsWith("خطا در حذف پشتیبان ابری: ");
            }
            return restore && remove;
        };
        QTRY_VERIFY(bothFailed());
        // A deletion that failed on the drive must not take the record out of the list.
        QCOMPARE(system.backups().size(), 2);
        // This provider belongs to the test and not to the application's state, so the test has to
        // shut it down itself.
        cloud.dispose();
    }

    // --- Looks --------------------------------------------------------------------------------

    void screenshots_data()
    {
        // Four rows instead of all eight combinations, chosen so that each language is seen at
        // both widths and in both themes.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("fa-359") << "dari" << 359 << false;
        QTest::newRow("fa-800-dark") << "dari" << 800 << true;
        QTest::newRow("en-359-dark") << "english" << 359 << true;
        QTest::newRow("en-800") << "english" << 800 << false;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Written before startApp, since the application starts with the theme it finds in the
        // store: 2 for dark, 1 for light.
        m_prefs->setValue(ThemeProvider::kPreferenceKey, dark ? 2 : 1);
        auto app = startApp(language, width);
        QVariantMap failed = backupJson("b-9", "failed");
        // The line is repeated to make an error text far wider than a card, which puts the check
        // of the list widths below to use.
        failed.insert("error_message", QString("pg_dump: error: connection to server failed: FATAL: too many clients already; ").repeated(3));
        // One record for each look of a card: in progress, failed with its message, completed in
        // the cloud, and restoring.
        m_service->on("GET", "/api/admin/backup", backupPage({backupJson("b-8", "in_progress"), failed,
                                                              backupJson("drive-7", "completed", true), backupJson("b-6", "restoring")}));
        // The row with dari, 359 and the light theme gives "da-359"; a dark row adds "-dark" at
        // the end. The tag keeps the pictures of one row from overwriting those of another.
        const QString tag = QStringLiteral("%1-%2%3").arg(language.left(2)).arg(width).arg(dark ? "-dark" : "");
        auto *health = open<SystemHealthScreen>(*app, "/admin/system-health");
        QTRY_VERIFY(health->isLoaded());
        QTest::qWait(600);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "system_health-" + tag).isEmpty());
        health->tabs()->setCurrentIndex(2);
        QTest::qWait(100);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "system_health_db-" + tag).isEmpty());
        auto *settings = open<SystemSettingsScreen>(*app, "/admin/system-settings");
        QTRY_VERIFY(settings->isInitialized());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "system_settings-" + tag).isEmpty());
        auto *backups = open<BackupManagementScreen>(*app, "/admin/backup-management");
        QTRY_VERIFY(backups->isInitialized());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "backup_management-" + tag).isEmpty());
        // Nothing of the cards reaches past the window, and the add button stays inside.
        for (auto *list : app->findChildren<cardlist::CardListView *>())
            QVERIFY(list->width() <= width);
        auto *fab = backups->findChild<QWidget *>("createBackupButton");
        // Checked at both widths and in both directions, because the button floats over the page
        // and is not held by a layout row that would keep it inside.
        QVERIFY(backups->rect().contains(fab->geometry()));
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            // The first timer waits for the dialog to be up and then submits a password that is
            // too short, so that the picture includes the error text. The second gives that text
            // time to appear, saves the picture and rejects the dialog, without which
            // restoreBackup would never finish.
            QTimer::singleShot(300, dialog, [dialog, tag] {
                dialog->findChild<QLineEdit *>("recoveryPassword")->setText("short");
                dialog->findChild<QPushButton *>("dialogAccept")->click();
                QTimer::singleShot(100, dialog, [dialog, tag] {
                    WidgetTestSupport::saveScreenshot(dialog->window(), "cloud_restore_dialog-" + tag);
                    dialog->reject();
                });
            });
            return std::nullopt;
        });
        // drive-7 is a cloud backup, so it opens the dialog with the recovery password instead of
        // the plain question. The timers above run while this call is being awaited.
        awaitTask(backups->restoreBackup("drive-7"));
    }
};

// The test class has Q_OBJECT and is defined in this source file, so its generated moc code is
// included after the class.
QTEST_MAIN(tst_SystemScreens)
#include "tst_system_screens.moc"
