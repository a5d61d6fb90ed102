// The accountant shell over scripted figures (window classes, drawer, back stack, permission
// gate, manual sync, sign-out, the home it frames), and end to end over the local store and
// the test service.
#include "app/accountant_shell.h"
#include "app/app_state.h"
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "models/client_balance_row.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/accountant_notification_provider.h"
#include "providers/accountant_provider.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "providers/realtime_notification_service.h"
#include "repositories/connectivity_stream.h"
#include "screens/accountant_settings_screen.h"
#include "screens/add_transaction_screen.h"
#include "screens/one_glance_screen.h"
#include "screens/safe_screen.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/recording_paint_device.h"
#include "support/ledger_drafts.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/sync_v2_logout_guard.h"
#include "sync/workspace_sync_coordinator.h"
#include "sync/workspace_sync_exception.h"
#include "sync/workspace_sync_progress_notifier.h"
#include "sync/workspace_sync_service.h"
#include "utils/async_completion.h"
#include "utils/json_codec.h"
#include "widgets/accountant_bottom_navigation.h"
#include "widgets/accountant_dashboard_overview.h"
#include "widgets/app_message.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dashboard_embedded_destination.h"
#include "widgets/dialog_presenter.h"
#include "widgets/drawer.h"
#include "widgets/placeholder_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>
#include <tuple>

// Lets the struct travel inside a QVariant, which a column of a QTest table needs.
Q_DECLARE_METATYPE(WorkspaceSyncProgress)

namespace {

// Turns the event loop over a number of times, each turn taking events for up to 5 milliseconds,
// so coroutines go on and posted rebuilds run.
void drain(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents called outside a running event loop can leave deleteLater requests
        // waiting. Sending them here makes replaced bars and pages really go, so findChildren no
        // longer counts them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Eight clients whose Afghani balances alternate in sign and grow by 12500 a step: client 0 has
// 12500, client 1 has -25000, client 7 has -100000. That makes four creditors and four debtors,
// which the ranking test counts on.
QList<ClientBalanceRow> demoBalances()
{
    QList<ClientBalanceRow> rows;
    const char *names[] = {"Ahmad Zaki", "Bashir Rahimi", "Farid Noori", "Gul Agha", "Hamid Sultani",
                           "Karim Jan", "Laila Ahmadi", "Maryam Sadat"};
    for (int i = 0; i < 8; ++i) {
        ClientBalanceRow row{QString::number(i), QString::fromLatin1(names[i]), std::nullopt,
                             std::nullopt, {}};
        row.nets[std::size_t(Currency::Afghani)] = (i % 2 ? -1 : 1) * (i + 1) * 12500.0;
        // Index 3 also holds 900 dollars against a debt of 50000 Afghani, so one client has
        // opposite signs in two currencies.
        row.nets[std::size_t(Currency::Dollar)] = i == 3 ? 900.0 : 0.0;
        rows.append(row);
    }
    return rows;
}

// Raw rows with the keys that Transaction::fromJson reads. The amounts are 1500, 3000, 4500 and
// 6000, and the types alternate, beginning with a deposit.
QList<QVariantMap> recentRows()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 4; ++i)
        rows << QVariantMap{{"tx_id", QString::number(i)},
                            {"date_time", "2026-12-14T21:00:00Z"},
                            {"type", i % 2 ? "Withdrawal" : "Deposit"},
                            {"sender_id", "c"},
                            {"sender_name", QStringLiteral("Client %1").arg(i + 1)},
                            {"receiver_type", "Unspecified"},
                            {"sender_amount", 1500.0 * (i + 1)},
                            {"sender_currency", "Afghani"},
                            {"status", "Confirmed"},
                            {"money_route", "Safe"},
                            {"created_at", "2026-12-14T21:00:00Z"}};
    return rows;
}

// The dashboard's figures without a store: balances, activity, the safe and the recent
// transactions, in the member order of Sources. No coroutine here waits for anything, so the
// figures arrive within the first turns of the event loop. The 12 is the confirmed count that
// windowClasses looks for.
DashboardState::Sources scriptedSources()
{
    return {[]() -> QCoro::Task<QList<ClientBalanceRow>> { co_return demoBalances(); },
            []() -> QCoro::Task<DashboardActivity> { co_return DashboardActivity{12, 3}; },
            []() -> QCoro::Task<Reply<SafeSummary>> {
                SafeSummary safe;
                safe.balances.values[std::size_t(Currency::Afghani)] = 250000.0;
                safe.balances.values[std::size_t(Currency::Dollar)] = 1200.0;
                safe.todayCashIn.values[std::size_t(Currency::Afghani)] = 50000.0;
                safe.todayCashOut.values[std::size_t(Currency::Afghani)] = 500.0;
                co_return Reply<SafeSummary>::agreed(safe);
            },
            []() -> QCoro::Task<Reply<QList<Transaction>>> {
                QList<Transaction> recent;
                for (const QVariantMap &row : recentRows())
                    recent.append(Transaction::fromJson(row));
                co_return Reply<QList<Transaction>>::agreed(recent);
            }};
}

// The colour a label's text is drawn in, as painted.
QColor titleColour(QLabel *label)
{
    // A missing label gives an invalid colour, which the theme test can tell from a real one
    // through isValid.
    if (!label)
        return {};
    // The label is painted into a recording device, so the colour is the one really used and not
    // just the one its palette names.
    const QList<RecordingPaintDevice::Drawn> drawn = RecordingPaintDevice::drawnBy(label);
    return drawn.isEmpty() ? QColor() : drawn.first().colour;
}

// Finds a label by what it says, for titles looked up by their translated text. Hidden labels are
// passed over, and null means that no visible label has the text.
QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return label;
    return nullptr;
}

// Text of the first visible message bar below the window. A null string means no bar is up, so it
// also fails a comparison with an expected message.
QString barText(QWidget *window)
{
    for (auto *bar : window->findChildren<AppMessageBar *>())
        if (bar->isVisible())
            return bar->text();
    return {};
}

} // namespace

// Drives the shell through a scripted environment: a test sets the members below, calls show(),
// then acts with tap() or the shell's own methods. The sync and unsynced callbacks read the
// members when they run, so a gate, a failure or a flag set after show() still counts. m_auth and
// m_notifications are copied into the environment, so they must be set before show().
class tst_AccountantShell : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<PermissionProvider> m_permissions;
    std::unique_ptr<QWidget> m_window;
    QObject m_port;
    // A child of m_window, so it is valid only until that window is reset or show() builds the
    // next one.
    AccountantShell *m_screen = nullptr;
    // The pages the shell asked for, in order, with the arguments each was opened with.
    QList<DashboardPage> m_built;
    int m_syncCalls = 0;
    // While set, a sync waits here until the test calls setValue, which holds it open in the
    // middle. Empty lets the sync run straight through.
    std::optional<AsyncCompletion<void>> m_syncGate;
    // Thrown out of the sync when set; null lets it succeed.
    std::exception_ptr m_syncFailure;
    // The number of changes a successful sync says it could not apply.
    int m_syncSetAside = 0;
    bool m_unsynced = false;
    // What each dialog showed, noted as it was answered (the dialog goes right after).
    QList<QVariantMap> m_dialogs;
    // Points at a holder on the test's own stack, so the test drops the window first and then sets
    // this back to null.
    AccountantNotificationProvider *m_notifications = nullptr;
    AuthProvider *m_auth = nullptr;
    // The answer for the sign-out question only; other dialogs are rejected whatever this says.
    int m_logoutAnswer = QDialog::Rejected;

    // Full access or none. The account stays active in both cases, so the access level alone
    // decides. The provider is shared with the shell, so a call after show() reaches a shell that
    // is already open.
    void grant(bool reports)
    {
        m_permissions->updatePermissions(
            {{"status", "active"}, {"access_level", reports ? "full" : "none"}});
    }

    AccountantShell::Environment environment()
    {
        AccountantShell::Environment env;
        env.permissions = m_permissions.get();
        env.sources = scriptedSources();
        env.applicationState = &m_port;
        // Notes the request and returns a stand-alone placeholder named after the page's kind, so
        // "safe" is found as "page-safe". It has no parent here; the shell places it.
        env.buildPage = [this](const DashboardPage &page, AccountantShell *) -> QWidget * {
            m_built.append(page);
            auto *placeholder = new PlaceholderScreen(QString(), page.kind, page.arguments);
            placeholder->setObjectName(QStringLiteral("page-") + page.kind);
            return placeholder;
        };
        env.syncNow = [this]() -> QCoro::Task<int> {
            // Counted before the gate, so a sync that is being held open already counts as one
            // call.
            ++m_syncCalls;
            if (m_syncGate) {
                // The copy lives in the coroutine's frame and shares its state with the member.
                // The wait therefore ends when the test sets the value, and does not depend on the
                // member while suspended.
                const AsyncCompletion<void> gate = *m_syncGate;
                co_await gate;
            }
            // The failure is thrown after the gate, so a test could hold a sync open and then let
            // it fail.
            if (m_syncFailure)
                std::rethrow_exception(m_syncFailure);
            co_return m_syncSetAside;
        };
        env.hasUnsyncedChanges = [this]() -> QCoro::Task<bool> { co_return m_unsynced; };
        env.unreadCount = [] { return 0; };
        env.auth = m_auth;
        if (m_notifications) {
            // The callbacks outlive this function, so the holder is watched through a QPointer;
            // once it is deleted, the count reads 0.
            QPointer<AccountantNotificationProvider> holder(m_notifications);
            env.notifications = holder;
            env.unreadCount = [holder] { return holder ? holder->unreadCount() : 0; };
        }
        return env;
    }

    // Opens a new window with a new shell; the assignment to m_window destroys the one before. A
    // locale that does not begin with "en" is laid out right to left.
    void show(int width, const QString &locale = QStringLiteral("en"), int height = 900)
    {
        m_window = std::make_unique<QWidget>();
        m_window->setLocale(QLocale(locale));
        m_window->setLayoutDirection(locale.startsWith("en") ? Qt::LeftToRight : Qt::RightToLeft);
        m_window->resize(width, height);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new AccountantShell(environment());
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Lets the scripted figures arrive, so a test starts with a filled dashboard.
        drain();
    }

    // Every dialog is noted as it is answered; the sign-out dialog takes m_logoutAnswer.
    void recordDialogs()
    {
        // Replaces the user for each dialog. What a test wants to know later is copied into
        // m_dialogs, and the returned code closes the dialog, so an awaited question ends without
        // a click.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            // A dialog without this label is noted with an empty text.
            auto *text = dialog->findChild<QLabel *>("dashboardPermissionText");
            m_dialogs.append({{"name", dialog->objectName()},
                              {"warning", dialog->findChild<QFrame *>("unsynced-logout-warning") != nullptr},
                              {"text", text ? text->text() : QString()}});
            return dialog->objectName() == QLatin1String("dashboardLogoutDialog") ? m_logoutAnswer
                                                                                   : QDialog::Rejected;
        });
    }

    // Clicks the centre of the visible button with that name and lets the result settle, so the
    // opened page or noted dialog is there when the caller looks. A button that is missing or
    // hidden fails with its name.
    void tap(const QString &name)
    {
        auto *button = visibleButton(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        drain();
    }
    // The first visible button with the name, or null. Hidden ones are skipped, since several
    // tests take null as proof that the button is not offered.
    QAbstractButton *visibleButton(const QString &name)
    {
        for (auto *b : m_window->findChildren<QAbstractButton *>(name))
            if (b->isVisible())
                return b;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points the standard locations at separate test folders, away from the user's
        // own data.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
        recordDialogs();
    }
    void cleanupTestCase() { setDialogAnswerer({}); }
    // Puts the scripted members back before each test. recordDialogs() is called again because a
    // test may have replaced the answerer with its own or with none.
    void init()
    {
        m_permissions = std::make_unique<PermissionProvider>();
        grant(true);
        m_built.clear();
        m_syncCalls = 0;
        m_syncGate.reset();
        m_syncFailure = nullptr;
        m_syncSetAside = 0;
        m_unsynced = false;
        m_dialogs.clear();
        recordDialogs();
    }
    void cleanup()
    {
        // The window goes before the permission provider, because its shell holds a plain pointer
        // to it.
        m_window.reset();
        m_permissions.reset();
        // The theme belongs to the whole application, so a test that ended in the dark one must
        // not pass it on.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // The rows hold the layout at its limits. 900 shows the desktop overview and 899 the mobile
    // one, at 1100 the drawer still stands beside the page, and at 699 the bottom bar joins the
    // menu button.
    void windowClasses_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("persistentDrawer");
        QTest::addColumn<bool>("menuButton");
        QTest::addColumn<bool>("bottomBar");
        QTest::addColumn<QString>("overviewView");
        QTest::newRow("1280 wide") << 1280 << true << false << false << "dashboard-desktop";
        QTest::newRow("1100 wide") << 1100 << true << false << false << "dashboard-desktop";
        QTest::newRow("900 medium") << 900 << false << true << false << "dashboard-desktop";
        QTest::newRow("899 medium") << 899 << false << true << false << "dashboard-mobile";
        QTest::newRow("699 narrow") << 699 << false << true << true << "dashboard-mobile";
    }
    void windowClasses()
    {
        QFETCH(int, width);
        QFETCH(bool, persistentDrawer);
        QFETCH(bool, menuButton);
        QFETCH(bool, bottomBar);
        QFETCH(QString, overviewView);
        show(width);
        QCOMPARE(m_screen->findChild<QWidget *>("dashboardPersistentDrawerHost")->isVisible(),
                 persistentDrawer);
        QCOMPARE(visibleButton("dashboard-menu") != nullptr, menuButton);
        auto *bar = m_screen->findChild<AccountantBottomNavigation *>();
        // A bar that was never built and one that is hidden both count as no bottom bar.
        QCOMPARE(bar && bar->isVisible(), bottomBar);
        QCOMPARE(m_screen->home()->overview()->currentView(), overviewView);
        // The figures reached the overview.
        QCOMPARE(m_screen->home()->overview()->findChild<QLabel *>("dashboard-confirmed-today-value")->text(),
                 QStringLiteral("12"));
    }

    // The first frame's skeleton is painted without the window under it: every pixel of its
    // area has to come from its own paint, in each window class, direction and look.
    void skeletonPaintsItsWholeArea_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide") << 1280 << false << false;
        QTest::newRow("wide, right to left, dark") << 1280 << true << true;
        QTest::newRow("medium, dark") << 900 << false << true;
        QTest::newRow("narrow, right to left") << 360 << true << false;
    }
    void skeletonPaintsItsWholeArea()
    {
        QFETCH(int, width);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        DashboardSkeleton skeleton({}, nullptr);
        skeleton.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        skeleton.resize(width, 700);
        // With this attribute Qt does not clear the area before painting, so a pixel the skeleton
        // leaves out would keep whatever was there.
        QVERIFY(skeleton.testAttribute(Qt::WA_OpaquePaintEvent));
        // Marks pixels that nothing has painted; they are counted below by looking for this exact
        // colour.
        const QColor unpainted(1, 2, 3);
        QImage image(skeleton.size(), QImage::Format_RGB32);
        image.fill(unpainted);
        // Empty render flags leave out the window background and the child widgets, so neither can
        // fill a gap in the skeleton's own paint.
        skeleton.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        int left = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                left += image.pixelColor(x, y) == unpainted ? 1 : 0;
        }
        QCOMPARE(left, 0);
    }

    void desktopBackStack()
    {
        show(1280);
        m_screen->openNamed("/accountant-settings");
        drain();
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("settings"));
        QVERIFY(!m_screen->findChild<QFrame *>("dashboardAppBar")->isVisible());
        m_screen->openNamed("/accountant-profile");
        drain();
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("profile"));
        // Opening the profile put settings on the stack. The dashboard underneath is not counted,
        // so the depth is 1 and not 2.
        QCOMPARE(m_screen->desktopBackStackDepth(), 1);
        // false means the shell used up the back action itself. true, as in the last call at home,
        // means nothing is left to go back to.
        QVERIFY(!m_screen->handleBackAction());
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("settings"));
        QVERIFY(!m_screen->handleBackAction());
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("dashboard"));
        QVERIFY(m_screen->findChild<QFrame *>("dashboardAppBar")->isVisible());
        QVERIFY(m_screen->handleBackAction());

        // A drawer entry empties the back stack.
        m_screen->openNamed("/accountant-settings");
        // Two pages opened by name leave settings on the stack, so the drawer tap below has
        // something to empty.
        m_screen->openNamed("/accountant-backup");
        drain();
        tap("dashboard-drawer-safe");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("safe"));
        QCOMPARE(m_screen->desktopBackStackDepth(), 0);
        QVERIFY(m_window->findChild<QWidget *>("page-safe"));
        // With an empty stack, going back leads to the dashboard and not to the page seen before
        // the drawer tap.
        m_screen->goBackFromDesktopDestination();
        drain();
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("dashboard"));
        // Home while Home is shown changes nothing.
        tap("dashboard-drawer-dashboard");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("dashboard"));
    }

    void overviewCallbacksOpenDestinations()
    {
        show(1280);
        tap("dashboard-ranking-view-all");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("one_glance"));
        // The page request carries the filter along, so the list opens on the side the ranking
        // showed.
        QCOMPARE(m_built.last().arguments.value("initialFilter").toString(), QStringLiteral("creditor"));
        m_screen->goBackFromDesktopDestination();
        drain();
        tap("dashboard-pending-today");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("reports"));
        // Reports opens here with a request to go straight to the pending transactions.
        QCOMPARE(m_built.last().arguments.value("openPendingOnLoad").toBool(), true);
        m_screen->goBackFromDesktopDestination();
        drain();
        // The confirmed-today card ignores taps.
        tap("dashboard-confirmed-today");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("dashboard"));
    }

    // The application's own pages: the safe and the at-a-glance list with the filter it was
    // opened with.
    void applicationBuildsSafeAndGlancePages()
    {
        AppState app;
        // Takes the real page builder of the application in place of the placeholders; the two
        // pages are built without a shell, hence the null argument.
        const AccountantShell::Environment env = AccountantShell::Environment::fromAppState(app);
        std::unique_ptr<QWidget> safe(env.buildPage({QStringLiteral("safe"), {}}, nullptr));
        QVERIFY(qobject_cast<SafeScreen *>(safe.get()));
        std::unique_ptr<QWidget> glance(
            env.buildPage({QStringLiteral("one_glance"), {{"initialFilter", "debtor"}}}, nullptr));
        auto *screen = qobject_cast<OneGlanceScreen *>(glance.get());
        QVERIFY(screen);
        QCOMPARE(screen->state()->directionFilters(),
                 QList<OneGlanceDirectionFilter>{OneGlanceDirectionFilter::debtor});
        // Gives the loads started by the pages a few turns while the pages and the application
        // state still exist.
        drain();
    }

    // The application's at-a-glance page when the store's balance list cannot be read and
    // nothing is cached: the accountant holder's clients are summed one by one over their own
    // rows, and each is listed with its balances.
    void glanceFallsBackToTheHoldersClients()
    {
        SignedInStore store;
        const QString ahmad = store.addClient(QStringLiteral("Ahmad"), QStringLiteral("0700000001"));
        const QString bashir = store.addClient(QStringLiteral("Bashir"), QStringLiteral("0700000002"));
        // One client pays in 1500 Afghani and the other takes out 40 dollars, so the sums must
        // come out as 1500 and -40.
        for (const auto &[client, type, amount, currency] :
             {std::tuple{ahmad, "Deposit", 1500.0, "Afghani"},
              std::tuple{bashir, "Withdrawal", 40.0, "Dollar"}}) {
            SignedInStore::wait(OfflineStore::createTransaction(
                {{"date_time", "2026-12-01T08:00:00Z"}, {"type", type}, {"sender_id", client},
                 {"receiver_type", "Unspecified"}, {"sender_amount", amount},
                 {"sender_currency", currency}, {"status", "Confirmed"}, {"money_route", "Safe"}}));
        }
        // Dropping the table makes the balance list unreadable. The next line proves that the read
        // fails, so what the page shows can only come from the fallback.
        store.execute(QStringLiteral("DROP TABLE client_balance_total;"));
        QVERIFY(!SignedInStore::wait(LocalLedger::getAllClientsBalances()).value);

        AppState app;
        const AccountantShell::Environment env = AccountantShell::Environment::fromAppState(app);
        // Lets the session holders finish starting up first; permissions granted earlier could be
        // overwritten by them.
        drain();
        // Granted after the session holders settled, as a signed-in accountant's profile does.
        app.holder<PermissionProvider>()->updatePermissions(
            {{"status", "active"}, {"access_level", "full"}});
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        auto *screen = qobject_cast<OneGlanceScreen *>(
            env.buildPage({QStringLiteral("one_glance"), {}}, nullptr));
        QVERIFY(screen);
        layout->addWidget(screen);
        m_window->show();
        QTRY_COMPARE(screen->state()->loadState(), OneGlanceLoadState::loaded);
        // Only the per-client sums count clients done.
        QCOMPARE(screen->state()->progressDone(), 2);
        // The entries are told apart by id below, so the test does not depend on their order.
        const QList<ClientBalanceEntry> entries = screen->state()->entries();
        QCOMPARE(entries.size(), 2);
        for (const ClientBalanceEntry &entry : entries) {
            QVERIFY(!entry.isUnavailable());
            if (entry.id() == ahmad) {
                QCOMPARE(entry.fullName(), QStringLiteral("Ahmad"));
                QCOMPARE(entry.afghani(), 1500.0);
            } else {
                QCOMPARE(entry.id(), bashir);
                QCOMPARE(entry.phoneNumber().value_or(QString()), QStringLiteral("0700000002"));
                QCOMPARE(entry.dollar(), -40.0);
            }
            // The list is rebuilt on the turn after the state changes.
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("one-glance-card-") + entry.id()));
        }
        // The window goes while app is still alive, because its page uses the holders that app
        // owns.
        m_window.reset();
    }

    // The bell and the drawer show the holder's count: loaded from the service after the first
    // frame, then raised by the poll.
    void unreadBadgeFollowsTheHolder()
    {
        FakeService service;
        service.useAsApiHost();
        const QString ws = service.addAccountant("0700000035", "secret1");
        SignedInStore store(ws, "0700000035");
        ApiService::resetForTesting();
        SignedInStore::wait(ApiService::setToken(service.issueToken(ws)));
        // Three entries and no count of their own, so the 3 on the badge has to come from the
        // list.
        const QVariantList three{QVariantMap{{"id", "a"}}, QVariantMap{{"id", "b"}}, QVariantMap{{"id", "c"}}};
        service.on("GET", "/api/user/accountant/notifications",
                   FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{{"notifications", three}}}}));
        // The pinned list fails with a 500, and the count from the main list must show all the
        // same.
        service.on("GET", "/api/user/accountant/notifications/pinned", FakeReply::json(QVariantMap{}, 500));
        AccountantNotificationProvider holder;
        m_notifications = &holder;
        show(1280);
        // The bell carries its count in a property and not as a label, so an absent bell and an
        // absent count both read as an empty string.
        auto badge = [this] {
            auto *bell = m_screen->findChild<QToolButton *>("dashboard-notifications");
            return bell ? bell->property("badge").toString() : QString();
        };
        // Labels of this name may be hidden, so only a visible one is read.
        auto pill = [this] {
            for (auto *label : m_screen->findChildren<QLabel *>("dashboard-drawer-unread"))
                if (label->isVisible())
                    return label->text();
            return QString();
        };
        QTRY_COMPARE(badge(), QStringLiteral("3"));
        QTRY_COMPARE(pill(), QStringLiteral("3"));
        // 3 and 97 make 100, the first count above 99, which both places shorten to "99+".
        for (int i = 0; i < 97; ++i)
            holder.incrementUnreadCount();
        QTRY_COMPARE(badge(), QStringLiteral("99+"));
        QTRY_COMPARE(pill(), QStringLiteral("99+"));
        // The window is dropped before the pointer is cleared and before the holder, a local, is
        // destroyed.
        m_window.reset();
        m_notifications = nullptr;
    }

    // Entering the dashboard signed in starts the 30-second notification poll (a check at
    // once, then one per period); signing out stops it before the session goes.
    void notificationPollFollowsTheSession()
    {
        FakeService service;
        service.useAsApiHost();
        const QString ws = service.addAccountant("0700000036", "secret1");
        SignedInStore store(ws, "0700000036");
        PreferenceStore::instance().setValue("userType", "accountant");
        ApiService::resetForTesting();
        SignedInStore::wait(ApiService::setToken(service.issueToken(ws)));
        // The poll's check lists the five newest unread notifications.
        const auto checks = [&service] {
            // The list of notifications is loaded from the same address, so the query is what
            // tells a poll from the other requests.
            int n = 0;
            for (const RecordedRequest &r : service.requestsTo("/api/user/accountant/notifications"))
                if (r.query.queryItemValue("limit") == "5" && r.query.queryItemValue("unread_only") == "true")
                    ++n;
            return n;
        };
        AccountantNotificationProvider holder;
        AuthProvider auth;
        // The session is restored in a coroutine, so the provider is asked about its accountant
        // only after that has finished.
        awaitTask(auth.whenInitialized());
        QVERIFY(auth.isAccountant() && auth.profile());

        // Nobody signed in: no poll.
        show(1280);
        // m_auth and m_notifications are still null here, so the shell has no session to poll for.
        drain();
        QVERIFY(!m_screen->realtime());
        m_window.reset();

        m_notifications = &holder;
        m_auth = &auth;
        show(1280);
        QTRY_VERIFY(m_screen->realtime() && m_screen->realtime()->isPolling());
        QTRY_COMPARE(checks(), 1);
        // The store's clock is moved by hand. One period fires the poll once, taking the count
        // from 1 to 2 without a wait of 30 seconds.
        store.clock().advance(RealtimeNotificationService::PeriodMs);
        QTRY_COMPARE(checks(), 2);

        // Yes is the answer for this one call. It is set back right after, so later sign-out
        // questions are cancelled again.
        m_logoutAnswer = QDialog::Accepted;
        awaitTask(m_screen->showLogoutConfirmationDialog());
        m_logoutAnswer = QDialog::Rejected;
        QVERIFY(!auth.isLoggedIn());
        // The poller object remains after sign-out but must stand still.
        QVERIFY(!m_screen->realtime()->isPolling());
        // Three more periods pass. A poll still running would raise the count above 2.
        store.clock().advance(3 * RealtimeNotificationService::PeriodMs);
        drain();
        QCOMPARE(checks(), 2);
        m_window.reset();
        m_notifications = nullptr;
        m_auth = nullptr;
    }

    // The drawer's header shows the signed-in accountant: the name (the catalogue's word when
    // blank) over the shop, or the e-mail when the shop is blank.
    void drawerHeaderShowsTheSignedInAccountant_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("secondLine");
        // Taken from the catalogue, so the test follows a change of the wording.
        const QString fallback = AppLocalizations::forLocaleName("en").userFallback();
        // The spaces around the shop's name are trimmed before it is shown.
        QTest::newRow("name over shop") << "Karim" << " Gul Exchange " << "k@gul.af" << "Karim"
                                        << "Gul Exchange";
        // A shop of spaces only counts as blank, so the e-mail takes the second line.
        QTest::newRow("e-mail when no shop") << "Karim" << "  " << "k@gul.af" << "Karim"
                                             << "k@gul.af";
        QTest::newRow("blank name") << "" << "Gul" << "" << fallback << "Gul";
    }
    void drawerHeaderShowsTheSignedInAccountant()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, shop);
        QFETCH(QString, email);
        QFETCH(QString, shownName);
        QFETCH(QString, secondLine);
        FakeService service;
        service.useAsApiHost();
        const QString ws = service.addAccountant("0700000037", "secret1");
        SignedInStore store(ws, "0700000037");
        PreferenceStore::instance().setValue("userType", "accountant");
        ApiService::resetForTesting();
        SignedInStore::wait(ApiService::setToken(service.issueToken(ws)));
        AuthProvider auth;
        awaitTask(auth.whenInitialized());
        QVERIFY(auth.isAccountant());
        // Changed before show(), so the header is built from these values at once.
        auth.updateAccountantUserData(
            {{"full_name", fullName}, {"shop_name", shop}, {"email", email}});

        m_auth = &auth;
        show(1280);
        const auto *drawer = m_screen->findChild<QWidget *>("dashboardPersistentDrawer");
        QVERIFY(drawer);
        const auto *name = drawer->findChild<QLabel *>("dashboard-drawer-name");
        const auto *second = drawer->findChild<QLabel *>("dashboard-drawer-second-line");
        QVERIFY(name && second);
        QCOMPARE(name->text(), shownName);
        QCOMPARE(second->text(), secondLine);
        m_window.reset();
        m_auth = nullptr;
    }

    // The shell applies itself on every resize, show and holder notice, and each pass built the
    // persistent drawer anew (four times before the home's first figures). It is built again
    // only when what it shows changes.
    void persistentDrawerIsBuiltOnlyForWhatItShows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("locked");
        QTest::newRow("a wider window") << "wider" << true << false;
        // Viewing rights lead to the same drawer entries as full access, so the drawer must be
        // left alone.
        QTest::newRow("view only: the same entries") << "view_only" << true << false;
        QTest::newRow("no access: the entries lock") << "none" << false << true;
    }
    void persistentDrawerIsBuiltOnlyForWhatItShows()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        QFETCH(bool, locked);
        show(1280);
        // The QPointer turns null when this very drawer is deleted; a new drawer of the same name
        // would not pass for it.
        const QPointer<QWidget> drawer = m_screen->findChild<QWidget *>("dashboardPersistentDrawer");
        QVERIFY(drawer);
        QCOMPARE(m_screen->findChildren<QWidget *>("dashboardPersistentDrawer").size(), 1);
        if (change == QLatin1String("wider"))
            m_window->resize(1400, 900);
        else
            m_permissions->updatePermissions({{"status", "active"}, {"access_level", change}});
        drain();
        QCOMPARE(drawer && drawer->isVisible(), kept);
        // One drawer in each case: a rebuild must not leave the old one beside the new.
        QCOMPARE(m_screen->findChildren<QWidget *>("dashboardPersistentDrawer").size(), 1);
        auto *safe = visibleButton("dashboard-drawer-safe");
        QVERIFY(safe);
        QCOMPARE(safe->findChild<QLabel *>("dashboard-drawer-lock") != nullptr, locked);
    }

    // Every unread count and language notice rebuilt the app bar (twice before the home's first
    // figures); it is built again only when what it shows changes: here a sync starting.
    void appBarIsBuiltOnlyForWhatItShows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a wider window") << "wider" << true;
        QTest::newRow("the unread count read again") << "unread" << true;
        QTest::newRow("a sync starts") << "sync" << false;
    }
    void appBarIsBuiltOnlyForWhatItShows()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        // At 900 the app bar has a menu button, which serves as the sign of whether the bar was
        // rebuilt. 1000 stays below the width of the persistent drawer, so widening keeps the
        // button.
        show(900);
        const QPointer<QAbstractButton> menu = visibleButton("dashboard-menu");
        QVERIFY(menu);
        if (change == QLatin1String("wider")) {
            m_window->resize(1000, 900);
        } else if (change == QLatin1String("unread")) {
            m_screen->refreshUnreadCount();
        } else {
            // The gate is set before the tap, so the sync is still running when the progress
            // widget is looked for.
            m_syncGate.emplace();
            tap("dashboard-sync");
        }
        drain();
        QCOMPARE(menu && menu->isVisible(), kept);
        QVERIFY(visibleButton("dashboard-menu"));
        QCOMPARE(m_screen->findChild<QWidget *>("dashboard-sync-progress") != nullptr, !kept);
        // Lets the waiting sync finish while the shell exists; the gate is removed only after the
        // coroutine has gone on.
        if (m_syncGate) {
            m_syncGate->setValue();
            drain(30);
            m_syncGate.reset();
        }
    }

    void permissionGate()
    {
        // Withdrawn before show(), so the drawer is built with its locks from the start.
        grant(false);
        show(1280);
        for (const char *entry : {"one_glance", "clients", "transactions", "safe", "reports"}) {
            auto *button = visibleButton(QStringLiteral("dashboard-drawer-") + entry);
            QVERIFY(button);
            QVERIFY2(button->findChild<QLabel *>("dashboard-drawer-lock"), entry);
        }
        // The notifications entry carries no lock, since it opens without the right.
        QVERIFY(!visibleButton("dashboard-drawer-notifications")->findChild<QLabel *>("dashboard-drawer-lock"));
        tap("dashboard-drawer-safe");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("dashboard"));
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().value("text").toString(),
                 AppLocalizations::lookup(QStringLiteral("en"))->operationNotPermitted());
        // The shortcut on the dashboard passes the same gate as the drawer entry, so a second
        // dialog is noted.
        tap("dashboard-quick-safe");
        QCOMPARE(m_dialogs.size(), 2);
        // Notifications and settings open without the right.
        tap("dashboard-notifications");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("notifications"));
        m_screen->openNamed("/accountant-settings");
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("settings"));
    }

    void narrowTabsAndMore()
    {
        show(600);
        // Entry 4 has no page of its own: it opens the drawer and is marked only while the drawer
        // is open.
        m_screen->onBottomNavigationTap(4);
        drain();
        QCOMPARE(m_screen->mobileTabIndex(), 4);
        QVERIFY(m_screen->isDrawerOpen());
        // Closing the drawer must move the mark back to the first tab, as no page was opened.
        m_screen->closeDrawer();
        QCOMPARE(m_screen->mobileTabIndex(), 0);
        m_screen->onBottomNavigationTap(1);
        drain();
        QCOMPARE(m_screen->mobileTabIndex(), 1);
        QVERIFY(!m_screen->findChild<QFrame *>("dashboardAppBar")->isVisible());
        QVERIFY(m_window->findChild<QWidget *>("page-clients"));
        // Back from a tab leads to the first tab and is used up there; only the next back is
        // handed on.
        QVERIFY(!m_screen->handleBackAction());
        QCOMPARE(m_screen->mobileTabIndex(), 0);
        QVERIFY(m_screen->handleBackAction());
        // Without the right the add button shows the dialog and keeps the tab.
        grant(false);
        // Entry 2 is the add button. The right was withdrawn after the shell was shown, so the
        // check has to happen at the tap.
        m_screen->onBottomNavigationTap(2);
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_screen->mobileTabIndex(), 0);
    }

    // A window resized across a breakpoint keeps the page the user is on, the very same
    // widget (its search, filters and scroll go with it), and comes back to it.
    void pageSurvivesABreakpoint_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("page");
        QTest::newRow("clients tab, narrow to wide") << 600 << 1280 << "tab-1" << "page-clients";
        QTest::newRow("transactions tab, narrow to medium")
            << 600 << 900 << "tab-3" << "page-transactions";
        // The tag ends in "fa", which the test reads to open this row in Persian, right to left.
        QTest::newRow("clients, wide to narrow, fa")
            << 1280 << 408 << "dashboard-drawer-clients" << "page-clients";
        QTest::newRow("safe, wide to narrow") << 1280 << 408 << "dashboard-drawer-safe" << "page-safe";
        QTest::newRow("safe, wide to medium") << 1200 << 900 << "dashboard-drawer-safe" << "page-safe";
    }
    void pageSurvivesABreakpoint()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, open);
        QFETCH(QString, page);
        show(from, QString::fromLatin1(QTest::currentDataTag()).endsWith("fa") ? "fa" : "en");
        // "tab-1" is a tap on the bottom bar, with the number from the fifth character on; other
        // values name a drawer button.
        if (open.startsWith("tab-"))
            m_screen->onBottomNavigationTap(open.mid(4).toInt());
        else
            tap(open);
        drain();
        // The QPointer shows whether the same widget survives, since a rebuilt page would have the
        // same name.
        QPointer<QWidget> shown = m_window->findChild<QWidget *>(page);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        // Crosses the breakpoint and comes back, so both directions are checked on one page.
        for (int width : {to, from}) {
            m_window->resize(width, 900);
            drain();
            QVERIFY2(shown, "the page was rebuilt");
            QVERIFY2(shown->isVisible(), qPrintable(QString::number(width)));
            // A second page of the same name would mean that each layout had built its own.
            QCOMPARE(m_window->findChildren<QWidget *>(page).size(), 1);
        }
        // Its own back still leads home.
        QVERIFY(!m_screen->handleBackAction());
        drain();
        // The page may be deleted or only hidden once the shell is back home, so both are
        // accepted.
        QTRY_VERIFY(!shown || !shown->isVisible());
        QCOMPARE(m_screen->desktopDestinationId(), QStringLiteral("dashboard"));
        QCOMPARE(m_screen->mobileTabIndex(), 0);
    }

    void manualSyncIsSingleFlight()
    {
        show(1280);
        // Holds the first sync open, so the second call below really meets a running one.
        m_syncGate.emplace();
        tap("dashboard-sync");
        QVERIFY(m_screen->isSyncing());
        QVERIFY(m_screen->findChild<QWidget *>("dashboard-sync-progress"));
        auto second = watchTask(m_screen->runManualSync());
        // The second call ends without any turn of the event loop, so it neither waits for the
        // first sync nor starts another.
        QVERIFY(second->done);
        QCOMPARE(m_syncCalls, 1);
        m_syncGate->setValue();
        // More rounds than usual, because the sync, the closing state and the message bar follow
        // one another.
        drain(30);
        QVERIFY(!m_screen->isSyncing());
        QCOMPARE(barText(m_window.get()),
                 AppLocalizations::lookup(QStringLiteral("en"))->syncSucceeded());
    }

    // A long manual sync shows where it is on a line under the app bar, in the page's language,
    // as the sync tells it through the event loop; the line goes when the sync ends.
    void manualSyncShowsWhereItIs_data()
    {
        QTest::addColumn<WorkspaceSyncProgress>("progress");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("barValue"); // of 1000; -1: moving without an end
        WorkspaceSyncProgress none;
        QTest::newRow("before the first word") << none << "همگام‌سازی در حال انجام است" << -1;
        // The bar counts finished lots: with lot 3 of 5 on its way, two are done, and 2 / 5 of
        // 1000 is 400.
        WorkspaceSyncProgress sending;
        sending.step = WorkspaceSyncProgress::Step::pushing;
        sending.lot = 3;
        sending.lots = 5;
        QTest::newRow("third lot of five on its way") << sending << "ارسال تغییرات: بخش ۳ از ۵" << 400;
        // 2,500,000 of 10,000,000 bytes is a quarter, so 250 of 1000. The text counts a megabyte
        // as 1,000,000 bytes, which gives 2.5 and 10.0.
        WorkspaceSyncProgress receiving;
        receiving.step = WorkspaceSyncProgress::Step::receiving;
        receiving.received = 2500000;
        receiving.length = 10000000;
        QTest::newRow("a quarter of the answer")
            << receiving << QStringLiteral("دریافت تغییرات: ۲٫۵ مگابایت از ۱۰٫۰ مگابایت") << 250;
        // Without a stated length there is no share to work out, so the text gives only what has
        // come and the bar moves without an end.
        WorkspaceSyncProgress unsized = receiving;
        unsized.length = -1;
        QTest::newRow("an answer of no stated length")
            << unsized << QStringLiteral("دریافت تغییرات: ۲٫۵ مگابایت") << -1;
        // 75000 of 100000 rows gives 750 of 1000.
        WorkspaceSyncProgress applying;
        applying.step = WorkspaceSyncProgress::Step::applying;
        applying.applied = 75000;
        applying.total = 100000;
        QTest::newRow("three quarters applied")
            << applying << "اعمال تغییرات: ۷۵۰۰۰ از ۱۰۰۰۰۰" << 750;
    }
    void manualSyncShowsWhereItIs()
    {
        QFETCH(WorkspaceSyncProgress, progress);
        QFETCH(QString, text);
        QFETCH(int, barValue);
        show(1280, "fa");
        QVERIFY(!m_screen->findChild<QWidget *>("dashboard-sync-progress-strip")->isVisible());
        m_syncGate.emplace();
        tap("dashboard-sync");
        // As the sync's own thread tells it.
        std::thread([progress] { WorkspaceSyncProgressNotifier::publish(progress); }).join();
        // The publishing thread has already ended, so its notice is waiting in this thread's queue
        // and is delivered here.
        drain();
        auto *strip = m_screen->findChild<QWidget *>("dashboard-sync-progress-strip");
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->findChild<QLabel *>("dashboard-sync-progress-text")->text(), text);
        auto *bar = strip->findChild<QProgressBar *>("dashboard-sync-progress-bar");
        QVERIFY(bar->isVisible());
        if (barValue < 0) {
            // A maximum of 0 is how QProgressBar shows work without a known end.
            QCOMPARE(bar->maximum(), 0);
        } else {
            QCOMPARE(bar->maximum(), 1000);
            QCOMPARE(bar->value(), barValue);
        }
        // The bar alone says nothing to a screen reader, so it carries the same words as the
        // label.
        QCOMPARE(bar->accessibleName(), text);

        // The strip was seen visible above, so its being hidden at the end comes from the sync
        // ending and not from never having been shown.
        m_syncGate->setValue();
        WorkspaceSyncProgressNotifier::publish(WorkspaceSyncProgress{});
        drain(30);
        QVERIFY(!m_screen->isSyncing());
        QVERIFY(!strip->isVisible());
    }

    void manualSyncFailureShowsNextStep()
    {
        show(1280);
        // A step, a status and no error code. The message turns them into
        // PULL_NETWORK-401-UNSPECIFIED, with the last word filling in for the missing code.
        m_syncFailure = std::make_exception_ptr(WorkspaceSyncException("pull_network", 401, std::nullopt));
        awaitTask(m_screen->runManualSync());
        drain();
        QCOMPARE(barText(m_window.get()),
                 QStringLiteral("Synchronization failed.\nYour sign-in session is missing or expired. "
                                "Sign in again, then retry synchronization.\nDiagnostic code: "
                                "PULL_NETWORK-401-UNSPECIFIED"));
        // A failed sync has to clear the running state too, or the next one could not start.
        QVERIFY(!m_screen->isSyncing());
    }

    // A sync that set pulled changes aside is not reported as a plain success, in the
    // screen's language.
    void manualSyncWithSetAsideChangesSaysHowMany_data()
    {
        // The number is written in the digits of the language, so both the sentence and the 3 are
        // compared.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("bar");
        QTest::newRow("en") << "en"
                            << "Synchronization completed, 3 changes could not be applied.";
        QTest::newRow("fa") << "fa"
                            << "همگام‌سازی انجام شد، ۳ تغییر اعمال نشد.";
        QTest::newRow("ps") << "ps"
                            << "همغږي بشپړه شوه، ۳ بدلونونه پلي نه شول.";
    }
    void manualSyncWithSetAsideChangesSaysHowMany()
    {
        QFETCH(QString, locale);
        QFETCH(QString, bar);
        show(1280, locale);
        // Read when the sync runs, so setting it after show() is early enough.
        m_syncSetAside = 3;
        awaitTask(m_screen->runManualSync());
        drain();
        QCOMPARE(barText(m_window.get()), bar);
        QVERIFY(!m_screen->isSyncing());
    }

    void logoutWarningFollowsUnsyncedChanges_data()
    {
        QTest::addColumn<bool>("unsynced");
        QTest::newRow("pending changes") << true;
        QTest::newRow("nothing pending") << false;
    }
    void logoutWarningFollowsUnsyncedChanges()
    {
        QFETCH(bool, unsynced);
        m_unsynced = unsynced;
        show(1280);
        // The recorder answers with a rejection, so the call returns and no sign-out takes place.
        awaitTask(m_screen->showLogoutConfirmationDialog());
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().value("warning").toBool(), unsynced);
        // Cancelled: nothing happens, the screen stays.
        QVERIFY(m_screen);
    }

    // Sign-out pressed while a sync runs: its question shows, stays shown and on top when the
    // sync ends underneath it, and answers the keyboard; nothing is left blocking the window.
    void signOutDuringARunningSyncShowsItsQuestion_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide, drawer beside the page") << 1280;
        QTest::newRow("narrow, drawer over the page") << 420;
    }
    void signOutDuringARunningSyncShowsItsQuestion()
    {
        QFETCH(int, width);
        // Shown as a user sees it: no answerer.
        setDialogAnswerer({});
        show(width);
        // The test is about which window is on top and gets the keys, so the main window must be
        // active to begin with.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_syncGate.emplace();
        tap("dashboard-sync");
        QVERIFY(m_screen->isSyncing());
        // At 420 the drawer is closed and its sign-out entry not visible, so the menu is tapped
        // first. At 1280 the entry is already there.
        if (!visibleButton("dashboard-drawer-logout"))
            tap("dashboard-menu");
        tap("dashboard-drawer-logout");
        QPointer<QDialog> question;
        // The lookup is part of the condition, so each retry searches again until the dialog
        // exists and is visible.
        QTRY_VERIFY((question = m_window->findChild<QDialog *>("dashboardLogoutDialog")) &&
                    question->isVisible());
        QTRY_VERIFY(question->isActiveWindow());

        // The sync ends while the question is open; the rebuild and the message that follow must
        // not cover or close it.
        m_syncGate->setValue();
        drain(30);
        QVERIFY(!m_screen->isSyncing());
        QVERIFY(question);
        QVERIFY(question->isVisible());
        QTRY_VERIFY(question->isActiveWindow());
        // The barrier must stay while the question is open; the check after Escape shows that it
        // goes with it.
        QVERIFY(m_window->findChild<QWidget *>("modalBarrier"));

        // The key goes to the widget with the focus, as a real press would, and to the dialog
        // itself when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(question),
                        Qt::Key_Escape);
        QTRY_VERIFY(!question || !question->isVisible());
        QTRY_VERIFY(!m_window->findChild<QWidget *>("modalBarrier"));
        QVERIFY(m_screen);
        // This test took the recorder away, so it is put back.
        recordDialogs();
    }

    void heroAndRankingChoicesSurviveReloads()
    {
        show(1280);
        AccountantDashboardOverview *overview = m_screen->home()->overview();
        // Both choices are made away from the starting state, so a reload that falls back to it is
        // noticed.
        overview->setHeroCurrency("Dollar");
        overview->setShowCreditors(false);
        awaitTask(m_screen->state()->reloadAll());
        drain();
        QCOMPARE(overview->heroCurrency(), QStringLiteral("Dollar"));
        // The safe has a currency choice of its own, which the choice for the hero must not move.
        QCOMPARE(overview->safeCurrency(), QStringLiteral("Afghani"));
        QVERIFY(!overview->showCreditors());
        QCOMPARE(overview->findChild<QLabel *>("dashboard-ranking-title")->text(), QStringLiteral("Top debtors"));
        // Debtors: 4 of the 8 clients owe; desktop keeps at most 7 rows.
        QVERIFY(overview->findChild<QWidget *>("dashboard-ranking-row-4"));
        // The row names count from 1, so four debtors fill rows 1 to 4 and there is no fifth.
        QVERIFY(!overview->findChild<QWidget *>("dashboard-ranking-row-5"));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dark");
        // Four widths, two languages and two themes make 16 pictures.
        for (int width : {1280, 900, 600, 360}) {
            for (const char *locale : {"en", "fa_AF"}) {
                for (bool dark : {false, true}) {
                    QTest::addRow("%d-%s-%s", width, locale, dark ? "dark" : "light")
                        << width << QString::fromLatin1(locale) << dark;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        // The narrow layouts are given a taller window, 1900 against 1400.
        show(width, locale, width >= 900 ? 1400 : 1900);
        drain(20);
        auto *overview = m_screen->home()->overview();
        // Nothing of the overview reaches past the window's right edge.
        for (QWidget *child : overview->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            // A child's position is relative to its parent, so it is mapped to the window before
            // the edges are compared.
            const QRect inWindow(child->mapTo(m_window.get(), QPoint(0, 0)), child->size());
            // QRect::right() is the last column inside, which for an exact fit is the width less
            // 1; the check leaves two pixels of room beyond that.
            QVERIFY2(inWindow.right() <= m_window->width() + 1,
                     qPrintable(child->objectName() + " " + QString::number(inWindow.right())));
        }
        const QString name = QStringLiteral("dashboard-%1-%2-%3").arg(width).arg(locale, dark ? "dark" : "light");
        // Saving gives back an empty result on failure, so a picture that was not written fails
        // the row.
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), name).isEmpty());
    }

    // Switching the theme while the dashboard, the transaction form and a sheet are open once
    // left titles in the old theme's colours (dark on dark, then white on white): every open
    // title now draws as the same title of a screen opened afresh in the new theme.
    void themeSwitchRestylesEveryOpenScreen()
    {
        SignedInStore store;
        const QString safeTitle =
            AppLocalizations::forLocaleName("en").core().dashboardSafeOverview();
        // Gives the colours in a fixed order: dashboard, form, sheet. A missing sheet leaves an
        // invalid colour in the third place, which freshTitles fills in itself.
        const auto titlesOf = [&](QWidget *dashboard, QWidget *form, QWidget *sheet) {
            return QList<QColor>{
                titleColour(labelWithText(dashboard, safeTitle)),
                titleColour(form->findChild<QLabel *>("addTransactionTitle")),
                titleColour(sheet ? sheet->findChild<QLabel *>("languageSheetTitle") : nullptr)};
        };
        // The same titles on screens opened in the theme in effect.
        const auto freshTitles = [&] {
            // The screens here are locals, built after the theme was applied and gone when the
            // colours are returned, so they never live through a theme change.
            QWidget window;
            window.resize(1280, 900);
            auto *layout = new QVBoxLayout(&window);
            auto *dashboard = new AccountantShell(environment());
            layout->addWidget(dashboard);
            window.show();
            AddTransactionScreen form(nullptr);
            form.resize(420, 900);
            form.show();
            AccountantSettingsScreen settings(nullptr, nullptr);
            settings.show();
            QColor sheetTitle;
            // The fresh sheet closes as soon as it is answered, so its title has to be read inside
            // the answerer.
            setDialogAnswerer([&sheetTitle](QDialog *dialog) -> std::optional<int> {
                sheetTitle = titleColour(dialog->findChild<QLabel *>("languageSheetTitle"));
                return QDialog::Rejected;
            });
            settings.findChild<QAbstractButton *>("settings-language")->click();
            drain(20);
            QList<QColor> colours = titlesOf(dashboard, &form, nullptr);
            // The third place was left invalid above, as the sheet is already gone by now.
            colours[2] = sheetTitle;
            return colours;
        };

        show(1280);
        drain(20);
        AddTransactionScreen form(nullptr);
        form.resize(420, 900);
        form.show();
        AccountantSettingsScreen settings(nullptr, nullptr);
        settings.show();
        QPointer<QDialog> sheet;
        // Returning no answer leaves the sheet open as it would be for a user; only a pointer to
        // it is kept.
        setDialogAnswerer([&sheet](QDialog *dialog) -> std::optional<int> {
            sheet = dialog;
            return std::nullopt;
        });
        settings.findChild<QAbstractButton *>("settings-language")->click();
        QTRY_VERIFY(sheet && sheet->isVisible());
        drain(20);

        QList<QColor> before = titlesOf(m_screen, &form, sheet);
        // First to dark and then back to light, so the open screens are checked after a change in
        // each direction.
        for (bool dark : {true, false}) {
            AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
            drain(20);
            // freshTitles also opens and closes a sheet, so each round makes sure that the one
            // opened first is still there.
            QVERIFY(sheet && sheet->isVisible());
            const QList<QColor> open = titlesOf(m_screen, &form, sheet);
            const QList<QColor> expected = freshTitles();
            for (int i = 0; i < open.size(); ++i) {
                // Two missing titles would both be invalid and so compare equal; this check keeps
                // that from passing.
                QVERIFY2(expected.at(i).isValid(), qPrintable(QString::number(i)));
                QVERIFY2(open.at(i) == expected.at(i),
                         qPrintable(QStringLiteral("title %1: %2, fresh %3 (%4)")
                                        .arg(i)
                                        .arg(open.at(i).name(QColor::HexArgb),
                                             expected.at(i).name(QColor::HexArgb),
                                             dark ? "dark" : "light")));
            }
            // The dashboard's title does change with the theme, so the comparison means something.
            QVERIFY(open.first() != before.first());
            // The next round has to differ from this one's colour and not from the first.
            before = open;
        }
        // The answerers used above refer to locals, so the recorder is put back before they go out
        // of scope.
        recordDialogs();
        sheet->reject();
        drain();
    }

    // Against the local store and the test service: a recorded transaction changes the
    // overview, the sign-out warns while it is unsynced, the manual sync pushes it.
    void endToEnd()
    {
        FakeService service;
        service.useAsApiHost();
        const QString ws = service.addAccountant("0700000034", "secret1");
        SignedInStore store(ws, "0700000034");
        FakeSyncLog log(service);
        PreferenceStore &prefs = PreferenceStore::instance();
        // The stored profile is decoded, given an active status and full access, and written back,
        // so its other entries stay as they were.
        QVariantMap profile = JsonCodec::decodeObject(prefs.string("accountant").toUtf8());
        profile.insert("status", "active");
        profile.insert("access_level", "full");
        prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(profile)));
        prefs.setValue("userType", "accountant");
        // Both services keep static state, so what earlier tests left is cleared before the token
        // is set.
        ApiService::resetForTesting();
        WorkspaceSyncService::resetForTesting();
        SignedInStore::wait(ApiService::setToken(service.issueToken(ws)));
        // No background passes: the manual sync is the one that pushes.
        WorkspaceSyncCoordinator::Collaborators quiet;
        quiet.connectivity = [](QObject *parent) { return new ConnectivityStream(parent); };
        quiet.syncRunner = []() -> QCoro::Task<void> { co_return; };
        quiet.signInCheck = []() -> QCoro::Task<bool> { co_return false; };
        quiet.delay = [](int) -> QCoro::Task<void> { co_return; };
        WorkspaceSyncCoordinator::installForTesting(std::move(quiet));
        const QString client = store.addClient("Ahmad", "0700000001");

        AccountantProvider accountant;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 1000);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        AccountantShell::Environment env = AccountantShell::Environment();
        // No scripted sources are given here, so the figures come from the local store.
        env.permissions = m_permissions.get();
        env.accountant = &accountant;
        env.applicationState = &m_port;
        env.syncNow = []() -> QCoro::Task<int> {
            WorkspaceSyncService sync;
            // The task and the service are locals of the coroutine, so both live until the awaited
            // sync has ended.
            QCoro::Task<WorkspaceSyncResult> running = sync.syncNowWithResult(true);
            co_return (co_await running).setAside;
        };
        env.hasUnsyncedChanges = [] { return SyncV2LogoutGuard::hasUnsyncedChanges(); };
        m_screen = new AccountantShell(env);
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Loading must have ended before the starting figures are read, or the zero below would
        // only mean that nothing had arrived.
        QTRY_VERIFY(!m_screen->state()->isLoading());
        QTRY_COMPARE(m_screen->state()->clientCount(), 1);
        QCOMPARE(m_screen->state()->confirmedToday(), 0);

        // A single deposit of 2500 Afghani. Confirmed today, the client's net, the recent list and
        // the safe all have to follow from it.
        const Reply<StoredTransaction> created = SignedInStore::wait(LocalLedger::createTransaction(LedgerDrafts::deposit(client, 2500.0)));
        QVERIFY2(created.value, qPrintable(created.message.value_or(QString())));
        // The data-changed notice reloads the figures.
        QTRY_COMPARE(m_screen->state()->confirmedToday(), 1);
        QTRY_COMPARE(m_screen->state()->ranking().currencySummaries.value("Afghani").net, 2500.0);
        QTRY_COMPARE(m_screen->state()->recentTransactions().size(), 1);
        // The client's credit and the cash in the safe rise by the same 2500, as a deposit puts
        // money in the safe.
        QCOMPARE(m_screen->state()->safeBalances().value("Afghani"), 2500.0);

        // The question is cancelled, so the shell and its session remain for the sync that
        // follows.
        awaitTask(m_screen->showLogoutConfirmationDialog());
        QCOMPARE(m_dialogs.size(), 1);
        QVERIFY(m_dialogs.last().value("warning").toBool());

        awaitTask(m_screen->runManualSync());
        // The service's own log shows that the change arrived, which the success message alone
        // would not prove.
        QVERIFY(!log.entries(ws).isEmpty());
        QCOMPARE(barText(m_window.get()), AppLocalizations::lookup(QStringLiteral("en"))->syncSucceeded());

        awaitTask(m_screen->showLogoutConfirmationDialog());
        // The recorder keeps adding to its list, so the second question is the last entry; with
        // everything pushed it must carry no warning.
        QCOMPARE(m_dialogs.size(), 2);
        QVERIFY(!m_dialogs.last().value("warning").toBool());
        // The window is dropped first, since its shell refers to the accountant provider, which is
        // a local.
        m_window.reset();
        WorkspaceSyncCoordinator::resetForTesting();
    }
};

QTEST_MAIN(tst_AccountantShell)
#include "tst_accountant_shell.moc"
