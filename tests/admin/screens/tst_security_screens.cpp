/*
 * Drives the admin console's security pages end to end: a test starts the whole application
 * against a test service, logs in, opens a page through its route, then checks what the widgets
 * show and which requests reached the service. The order matters: init() starts the service before
 * an application exists, startApp() logs in and empties the request log, and open() waits for the
 * session gate. Replies are replaced per route with on() and handed back to the service's own
 * behaviour with clearRoutes(). Dialogs are answered by a callback that tests install and
 * cleanup() removes. The form of the event card is also tested alone, without the application.
 */
#include "admin/providers/admin_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/screens/ip_whitelist_screen.h"
#include "admin/screens/security_dashboard_screen.h"
#include "admin/screens/security_events_screen.h"
#include "admin/widgets/security_event_card.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "config/app_config.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/card_list_support.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/toggle_switch.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace admin;

Q_DECLARE_METATYPE(QVariantMap)

namespace {
// init() registers this account with the service and startApp() logs in with it, so the two must
// stay in step.
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// Builds one event as the service would send it. The number goes into both id and description so
// that rows can be told apart: n = 3 gives "ev-3" and "Event 3". The affected user and the address
// are left out on purpose of the shape: a card built from this has neither row until a test adds
// the keys.
QVariantMap securityEvent(int n, const QString &severity = "high", bool resolved = false)
{
    return {{"id", QStringLiteral("ev-%1").arg(n)},
            {"event_type", "suspicious_activity"},
            {"severity", severity},
            {"description", QStringLiteral("Event %1").arg(n)},
            {"created_at", "2026-03-21T06:00:00Z"},
            {"resolved", resolved}};
}

// Wraps events in the envelope of a successful reply. The has_next flag decides whether the events
// list may ask for a further page, so a test of paging must set it to false on its last page.
FakeReply page(const QVariantList &events, bool hasNext)
{
    return FakeReply::json(QVariantMap{
        {"success", true},
        {"data", QVariantMap{{"events", events}, {"pagination", QVariantMap{{"has_next", hasNext}}}}}});
}

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString("<none>");
}
} // namespace

// The security pages of the admin console in the running application against the test
// service: the dashboard, the event list with its filters and paging, the allow-list.
class tst_SecurityScreens : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<MyApp> startApp(const QString &language = "english", int width = 420)
    {
        // Stored before MyApp is built, so that the language is already there when the application
        // starts up.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        auto app = std::make_unique<MyApp>();
        app->resize(width, 800);
        app->show();
        // QVERIFY returns without a value and so cannot stand in a function that returns a
        // pointer. A null result reports that the window did not show or that the login was
        // refused.
        if (!QTest::qWaitForWindowExposed(app.get()))
            return nullptr;
        auto *admin = app->state().holder<AdminProvider>();
        if (!awaitTask(admin->login(kUser, kPassword)).success)
            return nullptr;
        // Drops the requests of startup and login. Tests rely on this when they read the log by
        // position, such as taking entry 0 as the page's first request.
        m_service->clearRequests();
        return app;
    }
    // The page behind the route's session gate, once it let in.
    template <typename Screen> Screen *open(MyApp &app, const QString &path)
    {
        // The route puts a session gate on the navigator, not the screen itself. The screen is
        // taken from the gate once it has settled; the result is null when the route has no gate,
        // the gate does not settle in time, or the page behind it is of another type than Screen.
        app.navigator()->pushNamed(path);
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        if (!gate || !QTest::qWaitFor([gate] { return gate->isSettled(); }))
            return nullptr;
        return qobject_cast<Screen *>(gate->page());
    }
    // The provider the pages themselves work with. Tests use it to prepare data before a page
    // opens, to start a load beside the page and to see whether a load is still running.
    SecurityProvider *holder(MyApp &app) { return app.state().holder<SecurityProvider>(); }
    void click(QWidget *root, const char *name)
    {
        // A failed check here marks the test as failed but returns from this helper alone; the
        // calling test goes on with its next line.
        auto *button = root->findChild<QAbstractButton *>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void choose(QComboBox *box, int index)
    {
        // Changing the index from code does not emit activated(), which QComboBox keeps for
        // choices made by the user. It is emitted by hand here so that the screen reacts as it
        // would to a real choice.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // The dashboard's recent events: a list of cards inside its panel.
    cardlist::CardListView *recentCards(SecurityDashboardScreen *screen)
    {
        // Gives null unless the panel is the direct parent of the list, so a non-null result also
        // proves where the cards stand.
        auto *list = screen->recentList();
        return list && list->parentWidget() == screen->findChild<QWidget *>("recentEventsPanel") ? list : nullptr;
    }
    static const SecurityEvent &eventAt(cardlist::CardListView *list, int row)
    {
        // The cast is unchecked: the list must carry a SecurityEventModel. The result is a
        // reference, so tests call this again after a change and copy what they want to compare
        // later.
        return static_cast<SecurityEventModel *>(list->cardModel())->recordAt(row);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, so a run leaves the user's own settings
        // and data alone. It comes first, before anything can ask for a path.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        // The service has to run before the account can be added to it, and both must be in place
        // before startApp() logs in.
        startService(Scope::application);
        m_service->addAdmin(kUser, kPassword, "Root Admin");
    }

    void cleanup()
    {
        // Runs after a failed test too. The answerers capture local variables of their test by
        // reference, so one left installed would reach into a stack frame that is gone.
        setDialogAnswerer({});
        // The theme belongs to the whole process and the screenshot rows switch it to dark, so
        // light is put back for the test that follows.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        stopService();
    }

    // --- Dashboard ----------------------------------------------------------------------------

    void dashboardWaitsForTheCountersThenTheEvents()
    {
        auto app = startApp();
        // The reply is set after the login and before the page opens, because the page starts
        // loading by itself as soon as it is there.
        m_service->on("GET", "/api/admin/security/stats", FakeReply::stalled());
        auto *screen = open<SecurityDashboardScreen>(*app, "/admin/security-dashboard");
        QVERIFY(screen);
        // The first load reaches the service and is held there; the next one waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->stalledCount(), 1, 20000);
        QTest::qWait(50); // a load started beside it would be on its way by now
        QVERIFY(!screen->isLoaded());
        QVERIFY(screen->findChild<QWidget *>("loadingView")->isVisible());
        QCOMPARE(m_service->requestsTo("/api/admin/security/events").size(), 0);
    }

    void dashboardShowsFiveOfTheEventsAndTheCounters()
    {
        auto app = startApp();
        // Two more than the panel shows, so ev-5 and ev-6 have to be cut off. ev-1 is the resolved
        // one, which puts a card without a button between cards that have one.
        QVariantList seven;
        for (int i = 0; i < 7; ++i)
            seven << securityEvent(i, "low", i == 1);
        m_service->on("GET", "/api/admin/security/events", page(seven, false));
        auto *screen = open<SecurityDashboardScreen>(*app, "/admin/security-dashboard");
        QTRY_VERIFY(screen->isLoaded());
        const QList<RecordedRequest> asked = m_service->requests();
        QCOMPARE(asked.at(0).path, QString("/api/admin/security/stats"));
        QVERIFY(asked.at(1).path.startsWith("/api/admin/security/events"));
        QVERIFY(!screen->findChild<QWidget *>("loadingView")->isVisible());
        auto *cards = recentCards(screen);
        QVERIFY(cards);
        QCOMPARE(cards->rowCount(), 5);
        QCOMPARE(eventAt(cards, 0).id, QString("ev-0"));
        // The resolved one among them shows without a resolve button.
        QVERIFY(!cards->hasPart(1, "resolveButton"));
        QVERIFY(cards->hasPart(2, "resolveButton"));
        // Five cards, all shown: the list is as tall as they are and the page scrolls.
        QCOMPARE(cards->height(), cards->visualRect(cards->model()->index(4, 0)).bottom() + 1);
        QVERIFY(screen->findChild<QWidget *>("statsGrid")->isVisible());
        // The counters come from the stats route, which is not replaced here. The service itself
        // has recorded no event, so it answers 0 although the events route hands out seven.
        QCOMPARE(labelText(screen->findChild<QWidget *>("statSecurityEvents"), "statValue"), QString("0"));

        // The report button says there is no separate report and where the facts are; it
        // promises nothing that never comes.
        m_service->clearRequests();
        click(screen, "quickActionReport");
        QVERIFY(AppMessage::shownText(screen).startsWith("گزارش امنیتی جداگانه‌ای وجود ندارد"));
        // Leaves a request that was started on a later turn of the event loop time to reach the
        // log before the log is checked for being empty.
        QTest::qWait(50);
        QVERIFY(m_service->requests().isEmpty());
        click(screen, "quickActionIpWhitelist");
        QTRY_COMPARE(app->navigator()->currentRoute(), QString("/admin/ip-whitelist"));
    }

    // On a wide window the four counters share one row at the height their content needs,
    // and the recent events stand inside a 1400 x 900 window without scrolling.
    void wideDashboardKeepsTheRecentEventsInSight()
    {
        auto app = startApp("english", 1400);
        // startApp() sets a height of 800, so the window is brought to the 1400 x 900 this test is
        // about before the page opens.
        app->resize(1400, 900);
        QVariantList three;
        for (int i = 0; i < 3; ++i)
            three << securityEvent(i, "high", false);
        m_service->on("GET", "/api/admin/security/events", page(three, false));
        auto *screen = open<SecurityDashboardScreen>(*app, "/admin/security-dashboard");
        QTRY_VERIFY(screen->isLoaded());
        // Layout requests are posted events. Delivering them now makes the positions and heights
        // read below those of the finished layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *first = screen->findChild<QWidget *>("statTodayAuditLogs");
        auto *last = screen->findChild<QWidget *>("statFailedLogins");
        QVERIFY(first && last);
        // The first and the last counter at the same y means that the row did not wrap between
        // them.
        QTRY_COMPARE(first->y(), last->y());
        QVERIFY2(first->height() <= SecurityDashboardScreen::kCounterMaxHeight,
                 qPrintable(QString::number(first->height())));
        auto *cards = recentCards(screen);
        QVERIFY(cards && cards->isVisible());
        const QRect firstCard = cards->visualRect(cards->model()->index(0, 0));
        // visualRect() is given in coordinates of the viewport, so the point is mapped from the
        // viewport and not from the list. The lower edge of the first card has to lie above the
        // lower edge of the window.
        const QPoint bottom = cards->viewport()->mapTo(app.get(), firstCard.bottomLeft());
        QVERIFY2(bottom.y() < app->height(), qPrintable(QString::number(bottom.y())));
    }

    void dashboardWithoutCountersOrEvents()
    {
        auto app = startApp();
        // Fails the counters alone; the events route still answers normally. The error view must
        // therefore come from the missing counters.
        m_service->on("GET", "/api/admin/security/stats",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "down"}}, 500));
        auto *screen = open<SecurityDashboardScreen>(*app, "/admin/security-dashboard");
        // isLoaded() says that the first load has ended, not that it succeeded: it turns true here
        // although the counters were refused.
        QTRY_VERIFY(screen->isLoaded());
        QVERIFY(!screen->findChild<QWidget *>("statsGrid")->isVisible());
        // Counters that got no answer are no "nothing new": the error view says so in place of
        // the events, and nothing claims the page is up to date or repeats the service's words.
        QTRY_VERIFY(screen->findChild<QWidget *>("securityLoadError")->isVisible());
        QVERIFY(!screen->findChild<QWidget *>("noEventsText")->isVisible());
        awaitTask(screen->refreshData());
        // Messages are shown one after another, so a text may still be waiting behind an earlier
        // one. Both the shown and the queued texts are searched, or a forbidden text in the queue
        // would go unnoticed.
        const QStringList said =
            QStringList(AppMessage::shownText(screen)) + AppMessage::queuedTexts(screen);
        QVERIFY(!said.contains("down"));
        QVERIFY(!said.contains("اطلاعات به‌روزرسانی شد"));
        // The page applies the holder's last change on the next turn, after the refresh has ended.
        QTRY_VERIFY(screen->findChild<QWidget *>("securityLoadError")->isVisible());
        // From here the service answers for itself again. It has no events in this test, so the
        // same page has to go from the error view to the "nothing new" text, this time with the
        // message that it was refreshed.
        m_service->clearRoutes();
        awaitTask(screen->refreshData());
        QVERIFY((QStringList(AppMessage::shownText(screen)) + AppMessage::queuedTexts(screen))
                    .contains("اطلاعات به‌روزرسانی شد"));
        QTRY_VERIFY(!screen->findChild<QWidget *>("securityLoadError")->isVisible());
        QCOMPARE(labelText(screen, "noEventsText"), QString("هیچ رویداد امنیتی جدیدی وجود ندارد"));
        QTRY_VERIFY(screen->findChild<QWidget *>("noEventsText")->isVisible());
    }

    void wrongPasswordsBecomeEventsAndResolveInPlace()
    {
        auto app = startApp();
        auto *admin = app->state().holder<AdminProvider>();
        // The service turns the three refused logins into three events and a failed-login count of
        // 3, so both are checked with data that the service made itself.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!awaitTask(admin->login(kUser, "not-it")).success);
        QVERIFY(awaitTask(admin->login(kUser, kPassword)).success);
        auto *screen = open<SecurityDashboardScreen>(*app, "/admin/security-dashboard");
        QTRY_VERIFY(screen->isLoaded());
        QCOMPARE(labelText(screen->findChild<QWidget *>("statFailedLogins"), "statValue"), QString("3"));
        auto *cards = recentCards(screen);
        QCOMPARE(cards->rowCount(), 3);
        QCOMPARE(cards->partText(1, "affectedUserRow"), "کاربر مرتبط: " + kUser);
        // Copied before the press. Comparing it afterwards shows that row 1 still holds the same
        // event, so resolving changed the card where it stood and did not move it or put another
        // in its place.
        const QString id = eventAt(cards, 1).id;
        // A press on the card's text resolves nothing; one on its button does.
        QVERIFY(cardtest::click(cards, 1, "eventDescription"));
        QTest::qWait(50);
        QVERIFY(!eventAt(cards, 1).resolved);
        QVERIFY(cardtest::click(cards, 1, "resolveButton"));
        // The state changes only after the service has answered, hence the wait; the chip and the
        // button are read once the model has the new record.
        QTRY_VERIFY(eventAt(cards, 1).resolved);
        QCOMPARE(eventAt(cards, 1).id, id);
        QCOMPARE(cards->partText(1, "statusChip"), QString("حل‌شده"));
        QVERIFY(!cards->hasPart(1, "resolveButton"));
        QCOMPARE(AppMessage::shownText(screen),
                 QString("رویداد امنیتی به عنوان حل‌شده "
                         "علامت‌گذاری شد"));
    }

    // --- Event card ---------------------------------------------------------------------------

    void eventCardForms_data()
    {
        QTest::addColumn<QVariantMap>("json");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("status");
        const QVariantMap base = securityEvent(1);
        // Copies the base event and lays the changes over it: a key that exists is replaced, a new
        // one such as affected_user is added. The base stays as it was for the next row.
        auto with = [&base](const QVariantMap &changes) {
            QVariantMap json = base;
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                json.insert(it.key(), it.value());
            return json;
        };
        QTest::newRow("critical, bare") << with({{"severity", "critical"}}) << QRgb(0xFFD32F2F)
                                        << "بحرانی" << QStringList() << "نیاز به بررسی";
        QTest::newRow("high with user and address")
            << with({{"affected_user", "ali"}, {"ip_address", "10.0.0.1"}}) << QRgb(0xFFF44336)
            << "بالا" << QStringList{"کاربر مرتبط: ali", "IP: 10.0.0.1"} << "نیاز به بررسی";
        // A key that is present but empty still gives its row, with nothing after the colon. The
        // row before the last change, "critical, bare", has no such key and gives no row, so the
        // two cases are told apart by presence and not by content.
        QTest::newRow("medium, empty user") << with({{"severity", "medium"}, {"affected_user", ""}})
                                            << QRgb(0xFFFF9800) << "متوسط"
                                            << QStringList{"کاربر مرتبط: "} << "نیاز به بررسی";
        QTest::newRow("low, resolved") << with({{"severity", "low"}, {"resolved", true}})
                                       << QRgb(0xFF4CAF50) << "پایین" << QStringList()
                                       << "حل‌شده"; // said once, by the chip
        // Severities are matched exactly. "Critical" with a capital is not "critical", so it gets
        // the grey fallback colour and its raw text as the chip.
        QTest::newRow("capitalised") << with({{"severity", "Critical"}}) << QRgb(0xFF757575)
                                     << "Critical" << QStringList() << "نیاز به بررسی";
    }
    void eventCardForms()
    {
        QFETCH(QVariantMap, json);
        QFETCH(QStringList, rows);
        const SecurityEvent e = SecurityEvent::fromJson(json);
        QTEST(severityColour(e).rgba(), "colour");
        const cardlist::Card card = securityEventCard(e, false);
        // rgb() leaves the alpha out, so the border is compared by its colour alone, while the
        // check above compares the alpha as well.
        QCOMPARE(card.border.rgb(), severityColour(e).rgb());
        auto textOf = [&card](const char *key) {
            const cardlist::Block *part = cardlist::findPart(card.body, key);
            return part ? part->text : QString("<none>");
        };
        QTEST(textOf("severityChip"), "chip");
        QTEST(textOf("statusChip"), "status");
        // Gathers the optional rows that exist, in this fixed order. Comparing the whole list also
        // proves that a row which is not expected is absent: a resolved event must not bring a
        // "resolvedRow" beside its chip.
        QStringList shown;
        for (const char *name : {"affectedUserRow", "ipRow", "resolvedRow"}) {
            if (cardlist::findPart(card.body, name))
                shown << textOf(name);
        }
        QCOMPARE(shown, rows);

        // In a list: the button reports each press, by mouse and by keyboard.
        cardlist::CardListView view;
        auto *model = makeSecurityEventModel(&view);
        view.setCardModel(model);
        model->setRecords({e});
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy pressed(&view, &cardlist::CardListView::actionTriggered);
        QCOMPARE(view.hasPart(0, "resolveButton"), !e.resolved);
        // The rest presses the resolve button, which the card of a resolved event does not have.
        if (e.resolved)
            return;
        // Nothing is connected that would resolve the event, so the card keeps its button and a
        // second press has to be reported just like the first.
        QVERIFY(cardtest::click(&view, 0, "resolveButton"));
        QVERIFY(cardtest::click(&view, 0, "resolveButton"));
        view.setFocus();
        view.setCurrentIndex(model->index(0));
        // Moves the focus from the card to its first action; Space then presses that action.
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.focusedAction(), QString("resolveButton"));
        QTest::keyClick(&view, Qt::Key_Space);
        // Two presses by mouse and one by keyboard make 3. Index 2 is the one from the keyboard,
        // and the second argument of the signal is the key of the pressed part.
        QCOMPARE(pressed.size(), 3);
        QCOMPARE(pressed.at(2).at(1).toString(), QString("resolveButton"));
    }

    // --- Events screen ------------------------------------------------------------------------

    void eventFiltersGoToTheService()
    {
        auto app = startApp();
        auto *screen = open<SecurityEventsScreen>(*app, "/admin/security-events");
        QTRY_VERIFY(screen->isLoaded());
        auto *severity = screen->findChild<QComboBox *>("severityFilter");
        auto *resolved = screen->findChild<QComboBox *>("resolvedFilter");
        // Index -1 means that nothing is chosen, which is when the box shows its placeholder text.
        QCOMPARE(severity->currentIndex(), -1);
        QCOMPARE(severity->placeholderText(), QString("سطح شدت"));
        QCOMPARE(labelText(screen, "emptyText"), QString("هیچ رویداد امنیتی یافت نشد"));
        QVERIFY(screen->findChild<QWidget *>("emptyView")->isVisible());

        choose(severity, severity->findText("بحرانی"));
        QTRY_COMPARE(m_service->lastRequest().query.queryItemValue("severity"), QString("critical"));
        // Waits for the load to end before the next choice, since a filter chosen during a load is
        // held back until that load is over, a case with its own test below.
        QTRY_VERIFY(!holder(*app)->isSecurityEventsLoading());
        choose(resolved, resolved->findText("حل نشده"));
        QTRY_COMPARE(m_service->lastRequest().query.queryItemValue("resolved"), QString("false"));
        // The second choice must not drop the first: both filters travel in the same request.
        QCOMPARE(m_service->lastRequest().query.queryItemValue("severity"), QString("critical"));
        QTRY_VERIFY(!holder(*app)->isSecurityEventsLoading());
        // The first entry removes the filter. The parameter is then left out of the query
        // altogether, paging starts again at 1, and the box returns to -1 so that its placeholder
        // shows again.
        choose(severity, 0);
        QTRY_VERIFY(!m_service->lastRequest().query.hasQueryItem("severity"));
        QCOMPARE(m_service->lastRequest().query.queryItemValue("page"), QString("1"));
        QCOMPARE(severity->currentIndex(), -1);
        QCOMPARE(screen->severityFilter(), QString());
    }

    void aFilterChosenDuringALoadIsLoadedAfterIt()
    {
        auto app = startApp();
        auto *screen = open<SecurityEventsScreen>(*app, "/admin/security-events");
        QTRY_VERIFY(screen->isLoaded());
        // From here the log counts just the two loads this test is about.
        m_service->clearRequests();
        auto running = watchTask(holder(*app)->loadSecurityEvents());
        // Without this the test could pass for the wrong reason: the filter has to be chosen while
        // the load is really running.
        QVERIFY(holder(*app)->isSecurityEventsLoading());
        auto *severity = screen->findChild<QComboBox *>("severityFilter");
        choose(severity, severity->findText("بالا"));
        settle(running);
        // One request for the load that was running and one for the filter. The choice is neither
        // lost nor sent beside the running load, and the last request carries it.
        QTRY_COMPARE(m_service->requestsTo("/api/admin/security/events").size(), 2);
        QCOMPARE(m_service->lastRequest().query.queryItemValue("severity"), QString("high"));
    }

    void scrollingToTheVeryEndAsksTheNextPage()
    {
        auto app = startApp("english", 400);
        // Page 1 gives ev-0 to ev-19 and page 2 gives ev-20 to ev-39, so no id comes twice. n < 2
        // makes page 2 the last one, which is what brings up the end-of-list text.
        m_service->on("GET", "/api/admin/security/events", [](const RecordedRequest &r, const QStringList &) {
            const int n = r.query.queryItemValue("page").toInt();
            QVariantList events;
            for (int i = 0; i < 20; ++i)
                events << securityEvent((n - 1) * 20 + i);
            return page(events, n < 2);
        });
        auto *screen = open<SecurityEventsScreen>(*app, "/admin/security-events");
        QTRY_VERIFY(screen->isLoaded());
        auto *list = screen->list();
        // Watches the model from here on and fails the test if appending the second page breaks
        // the rules of the model interface, such as rows that appear without being announced.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list->rowCount(), 20);
        QScrollBar *bar = list->verticalScrollBar();
        // The scroll range depends on the heights of the cards. Until the layout has settled,
        // maximum() may still change and "one pixel short of the end" would mean nothing.
        QVERIFY(cardtest::settled(list));
        auto pages = [this] { return m_service->requestsTo("/api/admin/security/events").size(); };
        // One pixel short of the end asks nothing.
        bar->setValue(bar->maximum() - 1);
        // Six times the list's rest time, since listRest() is already two of them. A request that
        // waits for the scrolling to rest would have been sent by then.
        QTest::qWait(3 * listRest());
        QCOMPARE(pages(), 1);
        QVERIFY(!screen->findChild<QWidget *>("endOfListText")->isVisible());
        bar->setValue(bar->maximum());
        QTRY_COMPARE(pages(), 2);
        QCOMPARE(m_service->lastRequest().query.queryItemValue("page"), QString("2"));
        QTRY_COMPARE(list->rowCount(), 40);
        QTRY_VERIFY(screen->findChild<QWidget *>("endOfListText")->isVisible());
    }

    // --- Allow-list ---------------------------------------------------------------------------

    // Presses "افزودن IP" once the dialog shows; a refusal keeps the dialog open with its reason
    // under the address and what was typed; the dialog is then closed by a tap outside.
    static void pressAdd(QDialog *dialog, QString *refusal, QString *keptIp)
    {
        auto *confirm = dialog->findChild<QPushButton *>("confirmAddIp");
        // Shared, because both callbacks run after this function has returned. For the same reason
        // the strings behind refusal and keptIp must outlive the dialog; the test keeps them as
        // locals while it awaits the dialog's task.
        auto pressed = std::make_shared<bool>(false);
        // A zero timer fires once control is back in the event loop, so the press comes after the
        // answerer has returned. With the button as context, the call is dropped if the button is
        // destroyed first.
        QTimer::singleShot(0, confirm, [confirm, pressed] {
            *pressed = true;
            confirm->click();
        });
        // Belongs to the dialog and ends with it. When the address is accepted and the dialog
        // closes itself, the timer goes too, and refusal and keptIp keep their earlier values.
        auto *watch = new QTimer(dialog);
        QObject::connect(watch, &QTimer::timeout, dialog, [=] {
            auto *error = dialog->findChild<QLabel *>("addIpError");
            // Looks again on the next tick until the press has happened, the button can be pressed
            // again and a reason is showing. Without the first condition, a reason left from
            // before the press could be taken for its result.
            if (!*pressed || !confirm->isEnabled() || !error || error->isHidden())
                return;
            watch->stop();
            *refusal = error->text();
            *keptIp = dialog->findChild<QLineEdit *>("ipField")->text();
            // Closes the dialog with Rejected, the result that stands for a tap outside and that
            // keeps the typed texts.
            dialog->reject();
        });
        watch->start(5);
    }

    void anEmptyAddressSendsNothingAndKeepsTheDescription()
    {
        auto app = startApp();
        auto *screen = open<IpWhitelistScreen>(*app, "/admin/ip-whitelist");
        QTRY_VERIFY(screen->isLoaded());
        QVERIFY(screen->findChild<QWidget *>("emptyView")->isVisible());
        QString shownDescription;
        QString refusal;
        QString keptIp;
        // An answerer that returns no value leaves the dialog open, so the timers of pressAdd()
        // can work in it; one that returns a value ends the dialog with that result.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            auto *description = dialog->findChild<QPlainTextEdit *>("descriptionField");
            shownDescription = description->toPlainText();
            // On the first opening the description is empty and is filled in, while the address is
            // left empty so that adding is refused.
            if (shownDescription.isEmpty())
                description->setPlainText("office");
            pressAdd(dialog, &refusal, &keptIp);
            return std::nullopt;
        });
        awaitTask(screen->showAddIpDialog());
        // The refusal is said in the dialog, in red, not as a bar on the page.
        QCOMPARE(refusal, QString("لطفا آدرس IP را وارد کنید"));
        QVERIFY(AppMessage::shownText(screen).isEmpty());
        // The page's own GET requests may be in the log, so the check is for a POST and not for an
        // empty log.
        for (const RecordedRequest &r : m_service->requests())
            QVERIFY(r.method != "POST");
        // Reopened: the description typed before; a tap outside keeps it again.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            shownDescription = dialog->findChild<QPlainTextEdit *>("descriptionField")->toPlainText();
            dialog->findChild<QLineEdit *>("ipField")->setText("10.2.2.2");
            return QDialog::Rejected;
        });
        awaitTask(screen->showAddIpDialog());
        QCOMPARE(shownDescription, QString("office"));
        QCOMPARE(screen->ipText(), QString("10.2.2.2"));
        // A refused address stays in its dialog with the service's reason; reopened, the old
        // address is selected, so typing replaces it instead of being added to it.
        m_service->on("POST", "/api/admin/ip-whitelist",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "آدرس IP نامعتبر است"}}, 400));
        // Emptied so that the reason of the first refusal cannot pass for that of the second.
        refusal.clear();
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            pressAdd(dialog, &refusal, &keptIp);
            return std::nullopt;
        });
        awaitTask(screen->showAddIpDialog());
        QCOMPARE(refusal, QString("آدرس IP نامعتبر است"));
        QCOMPARE(keptIp, QString("10.2.2.2"));
        // Takes the refusal away, so the next attempt to add is decided by the service itself.
        m_service->clearRoutes();
        QString typedOver;
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            auto *ip = dialog->findChild<QLineEdit *>("ipField");
            // Typed key by key and not set with setText(), which would replace the text in either
            // case. If the old address were not selected, the field would hold 16 characters here
            // and not 8.
            QTest::keyClicks(ip, "10.3.3.3");
            typedOver = ip->text();
            return QDialog::Rejected;
        });
        awaitTask(screen->showAddIpDialog());
        QCOMPARE(typedOver, QString("10.3.3.3"));
        // Added: the dialog closes itself, the entry heads the list and the texts are emptied.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            pressAdd(dialog, &refusal, &keptIp);
            return std::nullopt;
        });
        awaitTask(screen->showAddIpDialog());
        // The request carries the address typed in the dialog before and the description typed in
        // the first one, which shows that both texts outlived the closings in between.
        QCOMPARE(m_service->lastRequest().jsonObject(),
                 (QVariantMap{{"ip_address", "10.3.3.3"}, {"description", "office"}}));
        QTRY_COMPARE(screen->list()->rowCount(), 1);
        QCOMPARE(screen->list()->partText(0, "ipDescription"), QString("office"));
        QVERIFY(screen->ipText().isEmpty() && screen->descriptionText().isEmpty());
        // Cancel empties the texts.
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            dialog->findChild<QLineEdit *>("ipField")->setText("1.1.1.1");
            // Differs from QDialog::Rejected: a tap outside keeps the texts for the next opening,
            // while the cancel result throws them away.
            return IpWhitelistScreen::AddCancelled;
        });
        awaitTask(screen->showAddIpDialog());
        QVERIFY(screen->ipText().isEmpty());
    }

    void aRefusedSwitchIsPutBack()
    {
        auto app = startApp();
        // Added through the provider before the page opens, so that the page's first load finds
        // exactly this one entry.
        QVERIFY(awaitTask(holder(*app)->addIpToWhitelist("10.0.0.1", "")));
        auto *screen = open<IpWhitelistScreen>(*app, "/admin/ip-whitelist");
        QTRY_VERIFY(screen->isLoaded());
        const QString id = holder(*app)->ipWhitelist().first().id;
        // Just the switch of this entry is refused; the list can still be loaded, which the page
        // needs to show the true state again.
        m_service->on("PUT", "/api/admin/ip-whitelist/" + id,
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "Not now"}}, 403));
        m_service->clearRequests();
        auto *list = screen->list();
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Asks the list for the part at each call and keeps no pointer, because the card may be
        // rebuilt between the checks.
        auto isOn = [list] { return list->part(0, "ipSwitch")->checked; };
        QVERIFY(isOn());
        QCOMPARE(list->part(0, "ipSwitch")->colour.rgb(), QColor(0xFF4CAF50).rgb());
        QVERIFY(cardtest::click(list, 0, "ipSwitch"));
        QVERIFY(!isOn()); // shown at once, frame too
        QCOMPARE(list->part(0, "ipSwitch")->colour.rgb(), QColor(0xFF9E9E9E).rgb());
        // The service's own English is no text for the page: the page's words say it failed.
        QTRY_COMPARE(AppMessage::shownText(screen), QString("خطا در بروزرسانی وضعیت IP"));
        QTRY_COMPARE(m_service->requestsTo("/api/admin/ip-whitelist").size(), 1);
        QTRY_VERIFY(isOn());
        // The log was emptied before the press, so its first entry is the change itself. It sends
        // the new state and nothing else of the entry.
        QCOMPARE(m_service->requests().first().jsonObject(), (QVariantMap{{"is_active", false}}));

        // Accepted, from the keyboard: the reload shows the service's state and says so.
        m_service->clearRoutes();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        // The arrow that leads into the card's actions follows the reading direction: Left when
        // the list runs from right to left, otherwise Right.
        QTest::keyClick(list, list->layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(list->focusedAction(), QString("ipSwitch"));
        QTest::keyClick(list, Qt::Key_Space);
        // Looked for in the queue because the message about the refusal may still be on show, with
        // this one waiting behind it.
        QTRY_VERIFY(AppMessage::queuedTexts(screen).contains("IP غیرفعال شد"));
        QVERIFY(!holder(*app)->ipWhitelist().first().isActive);
    }

    void deletionAsksFirst()
    {
        auto app = startApp();
        QVERIFY(awaitTask(holder(*app)->addIpToWhitelist("10.0.0.7", "gate")));
        auto *screen = open<IpWhitelistScreen>(*app, "/admin/ip-whitelist");
        QTRY_VERIFY(screen->isLoaded());
        QString asked;
        // Captured by reference: the same answerer first refuses and later, once this is changed,
        // agrees.
        int answer = QDialog::Rejected;
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            asked = dialog->findChild<QLabel *>("deleteIpText")->text();
            return answer;
        });
        m_service->clearRequests();
        // A press on the card's text must not open the question; asked would be filled if it did.
        QVERIFY(cardtest::click(screen->list(), 0, "ipDescription"));
        QTest::qWait(50);
        QVERIFY(asked.isEmpty());
        QVERIFY(cardtest::click(screen->list(), 0, "deleteIpButton"));
        QTRY_VERIFY(!asked.isEmpty());
        QCOMPARE(asked, QString("آیا از حذف IP \"10.0.0.7\" از لیست مجاز اطمینان دارید؟"));
        QTest::qWait(50);
        // The refused question leads to no request and no message, after a wait that would have
        // let a late one arrive.
        QVERIFY(m_service->requests().isEmpty());
        QVERIFY(AppMessage::shownText(screen).isEmpty());
        answer = QDialog::Accepted;
        QVERIFY(cardtest::click(screen->list(), 0, "deleteIpButton"));
        QTRY_COMPARE(AppMessage::shownText(screen), QString("IP با موفقیت حذف شد"));
        // The deletion is still the last request when its message shows, and the page has already
        // gone over to its empty view.
        QCOMPARE(m_service->lastRequest().method, QByteArray("DELETE"));
        QVERIFY(screen->findChild<QWidget *>("emptyView")->isVisible());
    }

    // --- Looks --------------------------------------------------------------------------------

    void screenshots_data()
    {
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
        // The value 2 selects dark and 1 selects light. Like the language, it has to be stored
        // before the application is built.
        m_prefs->setValue(ThemeProvider::kPreferenceKey, dark ? 2 : 1);
        auto app = startApp(language, width);
        auto *admin = app->state().holder<AdminProvider>();
        // The refused logins, one with an unknown name and one with the known account, give the
        // dashboard and the event list something to show. The last login is a good one, so the
        // pages can be opened.
        QVERIFY(!awaitTask(admin->login("mallory", "guess")).success);
        QVERIFY(!awaitTask(admin->login(kUser, "guess-again")).success);
        QVERIFY(awaitTask(admin->login(kUser, kPassword)).success);
        // One entry with a description and one without, so the picture shows both forms of the
        // card.
        QVERIFY(awaitTask(holder(*app)->addIpToWhitelist("192.168.10.25", "دفتر مرکزی کابل")));
        QVERIFY(awaitTask(holder(*app)->addIpToWhitelist("10.0.0.1", "")));
        // Goes into the file names and is built from the language value, not from the row's name:
        // "english", 359 and dark give "en-359-dark", while "dari" at 800 gives "da-800-dark".
        const QString tag = QStringLiteral("%1-%2%3").arg(language.left(2)).arg(width).arg(dark ? "-dark" : "");
        auto *dashboard = open<SecurityDashboardScreen>(*app, "/admin/security-dashboard");
        QTRY_VERIFY(dashboard->isLoaded());
        // The dashboard and the events list share the provider, so its event load has to be over
        // before the picture is taken and the next page opens.
        QTRY_VERIFY(!holder(*app)->isSecurityEventsLoading());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "security_dashboard-" + tag).isEmpty());
        auto *events = open<SecurityEventsScreen>(*app, "/admin/security-events");
        QTRY_VERIFY(events->isLoaded());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "security_events-" + tag).isEmpty());
        auto *ips = open<IpWhitelistScreen>(*app, "/admin/ip-whitelist");
        QTRY_VERIFY(ips->isLoaded());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "ip_whitelist-" + tag).isEmpty());
        // The add button floats inside the page, also at the narrow width.
        auto *add = ips->findChild<QWidget *>("addIpButton");
        QVERIFY(add->isVisible());
        // childAt() returns the visible child on top at that point. Getting the button back proves
        // that nothing covers its centre; its geometry is in the page's coordinates because it is
        // a direct child of the page.
        QCOMPARE(ips->childAt(add->geometry().center()), add);
        QVERIFY2(ips->rect().contains(add->geometry()), qPrintable(QString("%1,%2 %3x%4 in %5x%6").arg(add->x()).arg(add->y()).arg(add->width()).arg(add->height()).arg(ips->width()).arg(ips->height())));
        // Nothing of the cards reaches past the window's width.
        for (auto *list : app->findChildren<cardlist::CardListView *>())
            QVERIFY(list->width() <= width);
    }

private:
    // Twice the time the list waits for scrolling to rest, so that a slow timer does not make a
    // test look too early.
    static int listRest() { return cardlist::CardListView::kRestMs * 2; }
};

// Supplies main() with the application object and runs the slots. The class with Q_OBJECT is
// declared in this source file and not in a header, so the moc output has to be included after it.
QTEST_MAIN(tst_SecurityScreens)
#include "tst_security_screens.moc"
