/*
 * Drives the session and audit pages inside a real MyApp window against the fake HTTP service that
 * AdminFixture starts. For a test, init starts the service and adds two administrators, startApp
 * signs in as the first, and open pushes a route, waits for its session gate and hands back the
 * page. Replies meant for a page's first load have to be registered before open, because opening
 * the page starts that load. The dialog answerer set by init stands in for the user: it notes the
 * question in m_asked and returns m_answer, so a test steers a confirmation by setting that field
 * before it clicks. cleanup removes the answerer, the theme and the service again, so that a test
 * begins from the same state whatever ran before it.
 */
#include "admin/models/audit_changes.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/screens/audit_logs_screen.h"
#include "admin/screens/session_management_screen.h"
#include "admin/widgets/audit_log_item.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/card_list_support.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QAbstractItemModelTester>
#include <QStackedLayout>
#include <QTest>

using namespace admin;

Q_DECLARE_METATYPE(QVariantMap)

namespace {
// The account that init registers with the service and startApp signs in with. Both sides have to
// use these constants, or the sign-in is refused and startApp returns null.
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// Builds one audit record in the service's field names. The number only makes the id, so
// auditEntry(3) is "log-3", and the other fields stay equal between records. Tests add or replace
// single keys with insert on the returned map.
QVariantMap auditEntry(int n, const QString &action = "UPDATE")
{
    return {{"id", QStringLiteral("log-%1").arg(n)},
            {"action_type", action},
            {"table_name", "accountant"},
            {"admin_name", "Root Admin"},
            {"created_at", "2026-03-21T06:00:00Z"}};
}

// Wraps records in the reply envelope: success, data.logs and data.pagination.has_next. The flag
// is independent of the number of records, so a test can send six entries and still have the
// provider believe that more pages follow.
FakeReply logPage(const QVariantList &logs, bool hasNext)
{
    return FakeReply::json(QVariantMap{
        {"success", true},
        {"data", QVariantMap{{"logs", logs}, {"pagination", QVariantMap{{"has_next", hasNext}}}}}});
}

// The texts of one card's parts with the key.
QStringList texts(cardlist::CardListView *list, int row, const char *name)
{
    return list->partTexts(row, name);
}

// The texts of the parts with the key across every card of the list.
QStringList texts(cardlist::CardListView *list, const char *name)
{
    // Goes through the rows in order, so the result follows the cards from top to bottom. A card
    // without the part adds nothing, which means that an index into the result need not be a row
    // number.
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->partTexts(row, name);
    return out;
}

// The variant for ordinary widgets, such as the labels of the details dialog. A label's tooltip is
// preferred over its text when there is one, so a label that shows a shortened text and keeps the
// whole in its tooltip is still read in full.
QStringList texts(const QWidget *root, const char *name)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>(name))
        out << (l->toolTip().isEmpty() ? l->text() : l->toolTip());
    return out;
}
} // namespace

// The session and audit pages of the admin console in the running application against the
// test service: real sign-ins as sessions, ending them, and the audit log of real changes.
class tst_SessionAuditScreens : public AdminFixture
{
    Q_OBJECT

    QStringList m_asked;
    // The id the service gave the second administrator in init. Tests pass it to issueAdminToken
    // to get a session that is not the console's own.
    QString m_secondId;
    // Read when a dialog asks for its answer, not when the answerer is installed, so a change in
    // the middle of a test counts from the next dialog on. init puts it back to Accepted.
    int m_answer = QDialog::Accepted;

    // Returns a visible application that is signed in as kUser, or null when the window was not
    // exposed or the sign-in failed. The sign-in goes straight through AdminProvider, without the
    // login page.
    std::unique_ptr<MyApp> startApp(const QString &language = "english", int width = 420)
    {
        // The language has to be in the store before MyApp is constructed, since nothing here asks
        // a running application to read it again.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        auto app = std::make_unique<MyApp>();
        app->resize(width, 800);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get()))
            return nullptr;
        if (!awaitTask(app->state().holder<AdminProvider>()->login(kUser, kPassword)).success)
            return nullptr;
        // Forgets the traffic of the sign-in, so that request counts and requests().first() in the
        // tests begin with the page's own requests.
        m_service->clearRequests();
        return app;
    }
    // The navigator's current page is the session gate, and the wanted screen sits inside it, so
    // page() is asked for only after the gate has settled. The result is null when the route has
    // no gate, when the gate does not settle in time, or when the page behind it is of another
    // type. The page's data is not waited for, which is why the tests go on to check isLoaded.
    template <typename Screen> Screen *open(MyApp &app, const QString &path)
    {
        app.navigator()->pushNamed(path);
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        if (!gate || !QTest::qWaitFor([gate] { return gate->isSettled(); }))
            return nullptr;
        return qobject_cast<Screen *>(gate->page());
    }
    SecurityProvider *holder(MyApp &app) { return app.state().holder<SecurityProvider>(); }
    // setCurrentIndex emits currentIndexChanged but not activated, which Qt keeps for a choice
    // made by the user. Emitting it by hand makes the box behave as if the entry had been picked.
    void choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode sends QStandardPaths to separate test directories, away from the user's own
        // settings and data. It has to be on before anything asks for a path.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        // The order matters: accounts can be added only to a running service, and startApp can
        // sign in only to an account that exists.
        startService(Scope::application);
        m_service->addAdmin(kUser, kPassword, "Root Admin");
        m_secondId = m_service->addAdmin("second.admin", "pw-two", "Second Admin");
        m_asked.clear();
        m_answer = QDialog::Accepted;
        // Answers dialogs in place of a user. Only a dialog with a "confirmText" label leaves an
        // entry in m_asked; others are answered without a trace there, so an empty list means that
        // no confirmation was asked for.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            if (auto *text = dialog->findChild<QLabel *>("confirmText"))
                m_asked << text->text();
            return m_answer;
        });
    }

    void cleanup()
    {
        // The answerer from init captures this object, and the ones that tests install capture
        // their local variables, which are gone by now. An empty function takes it out before
        // anything else can open a dialog.
        setDialogAnswerer({});
        // A dark screenshot row would otherwise pass its theme on to the next test.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        stopService();
    }

    // --- Sessions -----------------------------------------------------------------------------

    void sessionsLoadActiveThenHistory()
    {
        auto app = startApp();
        // A stalled reply keeps the request open, so the active sessions never arrive. Since the
        // history is asked for only after them, no history request may show up, and the page has
        // to stay in its loading view.
        m_service->on("GET", "/api/admin/sessions/active", FakeReply::stalled());
        auto *screen = open<SessionManagementScreen>(*app, "/admin/session-management");
        QVERIFY(screen);
        // The first load reaches the service and is held there; the next one waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->stalledCount(), 1, 20000);
        QTest::qWait(50); // a load started beside it would be on its way by now
        QVERIFY(!screen->isLoaded());
        QVERIFY(screen->findChild<QWidget *>("loadingView")->isVisible());
        QCOMPARE(m_service->requestsTo("/api/admin/sessions/history").size(), 0);
    }

    void endingAnotherAdministratorsSession()
    {
        auto app = startApp();
        // A token issued by the service counts as a session. Together with the sign-in of startApp
        // this makes the two active cards expected below, and it has to exist before the page
        // loads.
        const QString otherToken = m_service->issueAdminToken(m_secondId);
        auto *screen = open<SessionManagementScreen>(*app, "/admin/session-management");
        QTRY_VERIFY(screen->isLoaded());
        QCOMPARE(screen->activeList()->rowCount(), 2);
        QVERIFY(texts(screen->activeList(), "sessionAdminName").contains("Second Admin"));
        // Only this console's own session is marked as such.
        for (int at = 0; at < 2; ++at)
            QCOMPARE(screen->activeList()->hasPart(at, "sessionCurrentChip"),
                     texts(screen->activeList(), at, "sessionAdminName").first() == "Root Admin");
        QVERIFY(screen->findChild<QWidget *>("endAllStrip")->isVisible());

        // Watches the model until the end of the test and reports an inconsistent insert, removal
        // or change as a test failure, including those caused by ending the session below.
        QAbstractItemModelTester tester(screen->activeList()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int row = 0;
        // The order of the cards is not assumed. The check above has shown that the name is in the
        // list, so the loop stops before it runs past the last row.
        while (texts(screen->activeList(), row, "sessionAdminName").first() != "Second Admin")
            ++row;
        // A press on the card's text ends nothing; a tap outside the confirmation neither.
        QVERIFY(cardtest::click(screen->activeList(), row, "sessionIp"));
        QTest::qWait(50);
        QVERIFY(m_asked.isEmpty());
        m_service->clearRequests();
        // Rejected stands for a dialog closed without consent. The request log was emptied just
        // before, so an empty log after the short wait shows that nothing at all was sent.
        m_answer = QDialog::Rejected;
        QVERIFY(cardtest::click(screen->activeList(), row, "endSessionButton"));
        QTRY_COMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first(), QString("آیا از پایان دادن به این سشن اطمینان دارید؟"));
        QTest::qWait(50);
        QVERIFY(m_service->requests().isEmpty());

        // Accepted, from the keyboard: onto the card's button and Enter.
        m_answer = QDialog::Accepted;
        auto *active = screen->activeList();
        active->setFocus();
        // The arrow keys move among the actions of the current card, so a current row is needed
        // before the key press that follows.
        active->setCurrentIndex(active->model()->index(row, 0));
        // Forward follows the reading direction: the Left key in a right-to-left layout, the Right
        // key otherwise. A fixed key would step the wrong way in one of them.
        QTest::keyClick(active, active->layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(active->focusedAction(), QString("endSessionButton"));
        QTest::keyClick(active, Qt::Key_Return);
        QTRY_COMPARE(AppMessage::shownText(screen), QString("سشن با موفقیت پایان یافت"));
        // The ended session moves from one list to the other: one card is left here, and the first
        // history card belongs to the second administrator, with the ended status and without a
        // button to end it again.
        QTRY_COMPARE(screen->activeList()->rowCount(), 1);
        QCOMPARE(texts(screen->historyList(), 0, "sessionAdminName"), QStringList{"Second Admin"});
        QCOMPARE(texts(screen->historyList(), 0, "sessionStatusChip"), QStringList{"پایان یافته"});
        QVERIFY(!screen->historyList()->hasPart(0, "endSessionButton"));
        // One sign-out line appears because the service recorded when the session ended.
        // sessionCardOnTheClock has the opposite case, an ended record without that time and so
        // without the line.
        QCOMPARE(texts(screen->historyList(), 0, "sessionLogout").size(), 1);
        // That administrator's token is refused from now on.
        QVERIFY(!m_service->isTokenActive(otherToken));
    }

    void endAllEmptiesTheActiveTab()
    {
        auto app = startApp();
        m_service->issueAdminToken(m_secondId);
        auto *screen = open<SessionManagementScreen>(*app, "/admin/session-management");
        QTRY_VERIFY(screen->isLoaded());
        // Kept for the comparison further down: ending sessions changes records that the history
        // already has and adds none.
        const int history = screen->historyList()->rowCount();
        screen->findChild<QPushButton *>("endAllSessionsButton")->click();
        QTRY_VERIFY(screen->findChild<QWidget *>("noActiveSessions")->isVisible());
        QCOMPARE(m_asked.first(), QString("آیا از پایان دادن به همه سشن‌های فعال اطمینان دارید؟"));
        QVERIFY(!screen->findChild<QWidget *>("endAllStrip")->isVisible());
        // Said once the history was read again: the ended sessions no longer read as live.
        QTRY_COMPARE(AppMessage::shownText(screen),
                     QString("همه سشن‌ها با موفقیت پایان یافتند"));
        QCOMPARE(screen->historyList()->rowCount(), history);
        QStringList live;
        // Counted on the provider's records rather than on the cards, because isActive is what
        // marks a live session. Two sessions were live before; ending all spares the one that
        // asked, so one id is left.
        for (const AdminSession &s : app->state().holder<SecurityProvider>()->sessionHistory())
            if (s.isActive)
                live << s.id;
        QCOMPARE(live.size(), 1); // the caller's own
        // The caller's own session lives on: the refresh finds it again.
        awaitTask(screen->refreshData());
        QTRY_COMPARE(screen->activeList()->rowCount(), 1);
        // Looked for in the queue and not as the shown text, because the message about the ended
        // sessions can still be on display.
        QVERIFY(AppMessage::queuedTexts(screen).contains(
            "اطلاعات سشن‌ها به‌روزرسانی شد"));
    }

    void sessionCardOnTheClock()
    {
        auto app = startApp();
        // Stands in for the current time, so that the duration on the card is fixed. The sign-in
        // at 03:55 UTC and the expected 2 hours and 5 minutes put the clock at 06:00 UTC on the
        // same day.
        FakeClock clock;
        Clock::setInstance(&clock);
        // The fake clock is a local variable, so it has to be out of Clock before it is destroyed,
        // also when a failed check returns early. The guard is declared after the clock and
        // therefore runs before the clock's destructor.
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        // This record carries no admin_name, and the card falls back to "Unknown".
        m_service->on("GET", "/api/admin/sessions/active",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"sessions", QVariantList{QVariantMap{
                                                   {"id", "s-9"}, {"ip_address", "10.0.0.5"},
                                                   {"login_at", "2026-03-21T03:55:00Z"},
                                                   {"is_active", true}}}}}}}));
        // An ended session without a sign-out time. No duration can be worked out for it, so the
        // card shows a dash, and the sign-out line is left out altogether.
        m_service->on("GET", "/api/admin/sessions/history",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"sessions", QVariantList{QVariantMap{
                                                   {"id", "s-8"}, {"admin_name", "Old"},
                                                   {"ip_address", "10.0.0.6"},
                                                   {"login_at", "2026-03-20T03:55:00Z"},
                                                   {"is_active", false}}}}}}}));
        auto *screen = open<SessionManagementScreen>(*app, "/admin/session-management");
        QTRY_VERIFY(screen->isLoaded());
        auto *active = screen->activeList();
        QCOMPARE(texts(active, 0, "sessionAdminName"), QStringList{"Unknown"});
        // The sign-in time is in Persian digits; so is the duration beside it.
        QCOMPARE(texts(active, 0, "sessionDuration"), QStringList{"مدت زمان: ۲ ساعت و ۵ دقیقه"});
        QVERIFY(texts(active, 0, "sessionLogin").first().contains(QString::fromUtf8("۲۰۲۶/۰۳/۲۱")));
        QCOMPARE(texts(active, 0, "sessionIp"), QStringList{"IP: 10.0.0.5"});
        auto *ended = screen->historyList();
        QAbstractItemModelTester tester(ended->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(texts(ended, 0, "sessionDuration"), QStringList{"مدت زمان: -"});
        QVERIFY(texts(ended, 0, "sessionLogout").isEmpty());
    }

    void refreshesSayWhyTheyFailed()
    {
        auto app = startApp();
        auto *sessions = open<SessionManagementScreen>(*app, "/admin/session-management");
        QTRY_VERIFY(sessions->isLoaded());
        // Registered only after the first load has finished, so the page already holds good data
        // when the history request fails.
        m_service->on("GET", "/api/admin/sessions/history",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "history down"}}, 500));
        awaitTask(sessions->refreshData());
        // The tab whose load failed says so with the error view; no bar claims an update or
        // repeats the service's own English.
        QStringList said =
            QStringList(AppMessage::shownText(sessions)) + AppMessage::queuedTexts(sessions);
        // The list joins the message on display with those still waiting, so an unwanted text
        // cannot go unnoticed by being queued behind another.
        QVERIFY(!said.contains("history down"));
        QVERIFY(!said.contains("اطلاعات سشن‌ها به‌روزرسانی شد"));
        auto *historyError = sessions->findChild<QWidget *>("sessionHistoryLoadError");
        QVERIFY(historyError);
        // The error view shares a stacked layout with the other views of the history tab. Asking
        // the layout for its current widget works even while the history tab is not the one in
        // front, where isVisible would be false.
        auto *historyBody = qobject_cast<QStackedLayout *>(historyError->parentWidget()->layout());
        QVERIFY(historyBody);
        QTRY_COMPARE(historyBody->currentWidget(), historyError);

        auto *audit = open<AuditLogsScreen>(*app, "/admin/audit-logs");
        QTRY_VERIFY(audit->isLoaded());
        m_service->on("GET", "/api/admin/audit", FakeReply::json(QVariantMap{{"success", false}}, 500));
        awaitTask(audit->refreshData());
        said = QStringList(AppMessage::shownText(audit)) + AppMessage::queuedTexts(audit);
        QVERIFY(!said.contains("لاگ‌ها به‌روزرسانی شدند"));
        QTRY_VERIFY(audit->findChild<QWidget *>("auditLoadError")->isVisible());
        // A failed load must not be passed off as an empty log, so the error view and the empty
        // view exclude each other here.
        QVERIFY(!audit->findChild<QWidget *>("emptyView")->isVisible());
    }

    // --- Audit log ----------------------------------------------------------------------------

    void auditFiltersAndSearch()
    {
        auto app = startApp();
        QVariantList logs;
        for (int i = 0; i < 5; ++i)
            logs << auditEntry(i);
        QVariantMap second = auditEntry(9, "LOGIN");
        second.insert("admin_name", "Second Admin");
        second.insert("table_name", "admin");
        logs << second;
        // Each request for the log gets these same six entries, whatever filter it carries. What
        // disappears from the list below is therefore removed by the page itself, while the filter
        // sent to the service is checked on the request's query.
        m_service->on("GET", "/api/admin/audit", logPage(logs, true));
        auto *screen = open<AuditLogsScreen>(*app, "/admin/audit-logs");
        QTRY_VERIFY(screen->isLoaded());
        QCOMPARE(m_service->requests().first().query.toString(), QString("page=1&limit=20"));
        QCOMPARE(screen->shownLogs().size(), 6);

        auto *action = screen->findChild<QComboBox *>("actionFilter");
        choose(action, action->findText("ایجاد"));
        // The box shows translated names while the query carries the service's own value: the
        // entry for creation goes out as CREATE.
        QTRY_COMPARE(m_service->lastRequest().query.queryItemValue("action_type"), QString("CREATE"));
        // Each choice starts a load. Waiting for its end keeps lastRequest unambiguous when the
        // next choice is made.
        QTRY_VERIFY(!holder(*app)->isAuditLogsLoading());
        choose(action, 0);
        // Entry 0 stands for no filter: choosing it leaves the box without a selection instead of
        // on that entry.
        QCOMPARE(action->currentIndex(), -1);
        QTRY_VERIFY(!holder(*app)->isAuditLogsLoading());
        auto *table = screen->findChild<QComboBox *>("tableFilter");
        choose(table, table->findText("مشتریان"));
        QTRY_COMPARE(m_service->lastRequest().query.queryItemValue("table_name"), QString("client"));
        QTRY_VERIFY(!holder(*app)->isAuditLogsLoading());
        // The loaded entries are narrowed by the table too: none is a client entry.
        QVERIFY(screen->shownLogs().isEmpty());
        QVERIFY(screen->findChild<QWidget *>("emptyView")->isVisible());
        choose(table, 0);
        QTRY_VERIFY(!holder(*app)->isAuditLogsLoading());

        // Each keystroke narrows, in any case; no match shows the empty text with pages left.
        auto *search = screen->findChild<QLineEdit *>("auditSearchField");
        QTest::keyClicks(search, "SECOND");
        QTRY_COMPARE(screen->shownLogs().size(), 1);
        QVERIFY(holder(*app)->hasMoreAuditLogs());
        // Typed after the text already in the field, which now reads "SECONDzz" and matches no
        // entry.
        QTest::keyClicks(search, "zz");
        QTRY_VERIFY(screen->shownLogs().isEmpty());
        QTRY_VERIFY(screen->findChild<QWidget *>("emptyView")->isVisible());
        screen->findChild<QAbstractButton *>("clearSearchButton")->click();
        QTRY_COMPARE(screen->shownLogs().size(), 6);
    }

    void auditPagingAtTheVeryEnd()
    {
        auto app = startApp("english", 400);
        // Answers by the page number in the query: page 1 brings log-0 to log-19 and page 2 log-20
        // to log-39, so no id comes twice. has_next is true for page 1 only, which ends the paging
        // after 40 entries.
        m_service->on("GET", "/api/admin/audit", [](const RecordedRequest &r, const QStringList &) {
            const int n = r.query.queryItemValue("page").toInt();
            QVariantList logs;
            for (int i = 0; i < 20; ++i)
                logs << auditEntry((n - 1) * 20 + i);
            return logPage(logs, n < 2);
        });
        auto *screen = open<AuditLogsScreen>(*app, "/admin/audit-logs");
        QTRY_VERIFY(screen->isLoaded());
        auto *list = screen->list();
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QScrollBar *bar = list->verticalScrollBar();
        // Twice the time the list takes to come to rest. Waiting in multiples of it gives a load
        // that starts only after the scrolling has stopped the chance to appear.
        const int rest = cardlist::CardListView::kRestMs * 2;
        QCOMPARE(list->rowCount(), 20);
        // The cards must have their final heights before the scroll bar's maximum means the real
        // end of the list.
        QVERIFY(cardtest::settled(list));
        // One step short of the end has to load nothing. The wait that follows is six times
        // kRestMs, and the count must still be the single request of the first load.
        bar->setValue(bar->maximum() - 1);
        QTest::qWait(3 * rest);
        QCOMPARE(m_service->requestsTo("/api/admin/audit").size(), 1);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(m_service->requestsTo("/api/admin/audit").size(), 2);
        QCOMPARE(m_service->lastRequest().query.queryItemValue("page"), QString("2"));
        QTRY_COMPARE(list->rowCount(), 40);
    }

    void auditCardAndDetails()
    {
        auto app = startApp();
        QVariantMap update = auditEntry(1);
        // Twelve characters, of which the card shows the first eight and then dots: "abcdefgh...".
        update.insert("record_id", "abcdefgh1234");
        update.insert("old_values", QVariantMap{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}});
        // Fields a to d go from 1 to 2 and e stays at 1, which makes four changes. The card lists
        // three of them and sums up the rest as one more.
        update.insert("new_values", QVariantMap{{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}, {"e", 1}});
        // The text names Chrome, Safari and Edge together, as browsers do in practice. The card
        // settles on Chrome.
        update.insert("user_agent", "Mozilla/5.0 Chrome/120 Safari/537.36 Edge/120");
        update.insert("ip_address", "10.0.0.8");
        QVariantMap create = auditEntry(2, "CREATE");
        // Shorter than the eight characters the card keeps, so the id appears whole; the dots
        // follow it all the same.
        create.insert("record_id", "abcde");
        create.insert("old_values", QVariantMap{{"is_active", false}});
        create.insert("new_values", QVariantMap{{"is_active", true}});
        m_service->on("GET", "/api/admin/audit", logPage({update, create}, false));
        auto *screen = open<AuditLogsScreen>(*app, "/admin/audit-logs");
        QTRY_VERIFY(screen->isLoaded());
        auto *list = screen->list();
        QCOMPARE(texts(list, 0, "auditChangeLine").size(), 3);
        QCOMPARE(texts(list, 0, "auditMoreChanges"), QStringList{"و 1 تغییر دیگر..."});
        QCOMPARE(texts(list, 0, "auditRecordId"), QStringList{"ID: abcdefgh..."});
        QCOMPARE(texts(list, 0, "auditBrowser"), QStringList{"Chrome"});
        QCOMPARE(texts(list, 0, "auditIp"), QStringList{"IP: 10.0.0.8"});
        // The card of a creation has no box of changes although the record carries old and new
        // values. Those are left to the details dialog, which is opened below.
        QVERIFY(!list->hasPart(1, "auditChangesBox"));
        QVERIFY(list->hasPart(0, "auditChangesBox"));
        QCOMPARE(texts(list, 1, "auditRecordId"), QStringList{"ID: abcde..."});
        QVERIFY(texts(list, 1, "auditBrowser").isEmpty());

        // The dialog lists a creation's changes under their raw keys.
        QStringList lines;
        // Replaces the answerer from init for the rest of this test. The lines are copied while
        // the dialog exists, and Rejected then closes it.
        setDialogAnswerer([&lines](QDialog *dialog) -> std::optional<int> {
            lines = texts(dialog, "auditChangeDetail");
            return QDialog::Rejected;
        });
        // A press on the card's text opens them.
        QVERIFY(cardtest::click(list, 1, "auditAdmin"));
        QTRY_COMPARE(lines, QStringList{"• is_active: \"false\" → \"true\""});
        // So does Enter on the card.
        lines.clear();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Enter);
        QTRY_COMPARE(lines, QStringList{"• is_active: \"false\" → \"true\""});
    }

    void suspendingAnAccountantIsAudited()
    {
        auto app = startApp();
        m_service->addAccountant("0700000001", "pw", {{"full_name", "Acc One"}, {"status", "active"}});
        auto *admin = app->state().holder<AdminProvider>();
        // The accounts have to be loaded before the first one's id can be taken for the status
        // change.
        QVERIFY(awaitTask(admin->loadAccountants()));
        QVERIFY(awaitTask(admin->updateAccountantStatus(admin->accountants().first().id, "suspended")));
        auto *screen = open<AuditLogsScreen>(*app, "/admin/audit-logs");
        QTRY_VERIFY(screen->isLoaded());
        // No canned reply is registered here, so this entry comes from the service's own record of
        // the suspension made above.
        const AuditLog first = screen->shownLogs().first();
        QCOMPARE(first.actionType, QString("UPDATE"));
        QCOMPARE(first.tableName, QString("accountant"));
        // The field's name is translated for the reader, while the old and new values appear as
        // the service stores them.
        QCOMPARE(texts(screen->list(), 0, "auditChangeLine"),
                 QStringList{"• وضعیت: active → suspended"});
    }

    // --- Looks --------------------------------------------------------------------------------

    void screenshots_data()
    {
        // Four rows instead of all eight combinations: each language is still seen at both widths
        // and in both themes.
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
        // The store keeps 2 for dark and 1 for light. Like the language, it has to be written
        // before the application is constructed.
        m_prefs->setValue(ThemeProvider::kPreferenceKey, dark ? 2 : 1);
        auto app = startApp(language, width);
        // A second session and a suspended accountant give the pages something to show, so they
        // are made before the pages are opened.
        m_service->issueAdminToken(m_secondId);
        m_service->addAccountant("0700000001", "pw", {{"full_name", "Acc One"}, {"status", "active"}});
        auto *admin = app->state().holder<AdminProvider>();
        QVERIFY(awaitTask(admin->loadAccountants()));
        QVERIFY(awaitTask(admin->updateAccountantStatus(admin->accountants().first().id, "suspended")));
        // Makes the end of the file names from the first two letters of the language, the width
        // and the theme, for example "da-800-dark" for the row with dari, 800 and dark.
        const QString tag = QStringLiteral("%1-%2%3").arg(language.left(2)).arg(width).arg(dark ? "-dark" : "");
        auto *sessions = open<SessionManagementScreen>(*app, "/admin/session-management");
        QTRY_VERIFY(sessions->isLoaded());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "session_active-" + tag).isEmpty());
        sessions->tabs()->setCurrentIndex(1);
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "session_history-" + tag).isEmpty());
        auto *audit = open<AuditLogsScreen>(*app, "/admin/audit-logs");
        QTRY_VERIFY(audit->isLoaded());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "audit_logs-" + tag).isEmpty());
        QDialog *shown = nullptr;
        // Returning no value leaves the dialog open instead of answering it, so that a picture can
        // be taken. The pointer is kept to close it afterwards.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            shown = dialog;
            return std::nullopt;
        });
        // Watched and not awaited, because the task ends only when the dialog closes. The reject
        // at the end lets it finish, and settle waits for that before the application is torn
        // down.
        auto details = watchTask(audit->showLogDetails(audit->shownLogs().first()));
        QTRY_VERIFY(shown && shown->isVisible());
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(shown, "audit_details-" + tag).isEmpty());
        shown->reject();
        settle(details);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(tst_SessionAuditScreens)
#include "tst_session_audit_screens.moc"
