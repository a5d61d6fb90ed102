/*
 * Runs the admin notification centre inside a complete MyApp against a test service and checks
 * both what the user sees and which requests were sent. Each test starts with startApp, which
 * stores the language, builds the app and logs in, and then uses open to push the route and wait
 * for the screen; general goes on to the announcement tab. m_service plays the server: replies or
 * data are put there before the screen asks, and its record of requests is cleared right before an
 * action so that the counts belong to that action. Modal dialogs are answered by an installed
 * callback, and desktop notices land in m_notifier. Because the notifier, the dialog callback and
 * the theme outlive a single test, init and cleanup set and reset them around every run.
 */
#include "admin/models/announcement_rules.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/screens/accountant_details_screen.h"
#include "admin/screens/notifications_center_screen.h"
#include "admin/widgets/create_notification_dialog.h"
#include "admin/widgets/management_ui.h"
#include "admin/widgets/notification_card.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "net/api_service.h"
#include "platform/local_notification_service.h"
#include "platform/preference_store.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/card_list_support.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_desktop_notifier.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "sync/workspace_sync_coordinator.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/schedule_pickers.h"
#include "widgets/toggle_switch.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace admin;
using managementui::ChoiceChip;

namespace {
// init registers this account with the service and startApp logs in with it, so both sides have to
// use the same pair.
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// Builds one announcement as the service would return it. scheduledFor is a QVariant so that a
// test can pass either a time string or an explicit null. The defaults of zero sent and zero read
// give a rate of 0.0%.
QVariantMap announcement(const QString &id, const QString &title, bool active, const QVariant &scheduledFor,
                         int sent = 0, int read = 0)
{
    return {{"id", id},
            {"title", title},
            {"message", "Body of " + title},
            {"type", "announcement"},
            {"target_audience", "accountants"},
            {"is_active", active},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"scheduled_for", scheduledFor},
            {"sent_count", sent},
            {"read_count", read}};
}

// Wraps the items in the reply shape of the general list. hasNext ends up in
// data.pagination.has_next, which the paging test sets to true so that a further page is on offer.
FakeReply generalPage(const QVariantList &items, bool hasNext = false)
{
    return FakeReply::json(QVariantMap{
        {"success", true},
        {"data", QVariantMap{{"notifications", items}, {"pagination", QVariantMap{{"has_next", hasNext}}}}}});
}

QString labelText(const QWidget *root, const QString &name)
{
    const auto *label = root->findChild<QLabel *>(name);
    if (!label)
        return QStringLiteral("<none>");
    // An elided label may display shortened text, so its full text is compared and the result does
    // not depend on the window width.
    if (auto *elided = qobject_cast<const managementui::ElidedLabel *>(label))
        return elided->fullText();
    return label->text();
}

// Finds an open window by object name. Hidden windows are skipped, since a closed dialog can stay
// among the top-level widgets until it is deleted. A window with the right name but another type
// gives null through the cast.
template <typename T = QWidget> T *openWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<T *>(w);
    }
    return nullptr;
}
} // namespace

// The notification centre in the running application against the test service: start loads,
// tabs and filters, the bell and figures, announcement cards and sheets, the editor, send and
// delete, and the system notices down to the accountant they concern.
class tst_NotificationsCenter : public AdminFixture
{
    Q_OBJECT

    FakeDesktopNotifier m_notifier;

    // Returns a logged-in application, or null when the window is not exposed or the login fails.
    // The caller owns the app, and the windows and providers reached through it must not be used
    // after it is gone.
    std::unique_ptr<MyApp> startApp(const QString &language = "english", int width = 420)
    {
        // The language is stored before MyApp is constructed, so that the app finds it when it
        // starts.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, language);
        auto app = std::make_unique<MyApp>();
        app->resize(width, 820);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get()))
            return nullptr;
        if (!awaitTask(app->state().holder<AdminProvider>()->login(kUser, kPassword)).success)
            return nullptr;
        // Drops the requests made by starting and logging in, so a test counts from the opening of
        // the screen.
        m_service->clearRequests();
        return app;
    }
    // Pushes the route and follows it in two waits: first the session gate has to settle, because
    // its page is read only after that, then the screen has to report that it has started. Null
    // means that one of these stages failed or had an unexpected type.
    NotificationsCenterScreen *open(MyApp &app)
    {
        app.navigator()->pushNamed("/admin-notifications");
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        if (!gate || !QTest::qWaitFor([gate] { return gate->isSettled(); }))
            return nullptr;
        auto *screen = qobject_cast<NotificationsCenterScreen *>(gate->page());
        if (!screen || !QTest::qWaitFor([screen] { return screen->isStarted(); }))
            return nullptr;
        return screen;
    }
    NotificationProvider *holder(MyApp &app) { return app.state().holder<NotificationProvider>(); }
    // Compares the whole path, so "/api/admin/notifications" does not also count its "/stats" or a
    // single item's path. The method is not compared: a POST and the GET that reloads the list
    // both appear, in the order they were recorded.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_service->requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }
    // Sends a real mouse click to the middle of the widget, which also works for switches that are
    // not push buttons. QVERIFY returns from this helper only, so the calling test continues after
    // a failure here.
    void click(QWidget *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The centre's list with the tab's model in it, checked as a model while the test runs.
    cardlist::CardListView *cards(NotificationsCenterScreen *screen)
    {
        auto *list = screen->list();
        // The tester is a child of the model it watches. If the tab now shows another model, the
        // parent no longer matches and the tester is rebuilt for the new one; otherwise the
        // existing tester is kept, so repeated calls are cheap.
        if (!m_tester || m_tester->parent() != list->model()) {
            delete m_tester;
            m_tester = new QAbstractItemModelTester(list->model(),
                                                    QAbstractItemModelTester::FailureReportingMode::QtTest,
                                                    list->model());
        }
        return list;
    }
    // A QPointer, because the model owns the tester and deletes it along with itself; the pointer
    // then reads null instead of dangling.
    QPointer<QAbstractItemModelTester> m_tester;
    // The general tab, its list answered.
    bool general(MyApp &app, NotificationsCenterScreen *screen)
    {
        // Selecting the tab has to start the load before the wait below, which would otherwise see
        // an idle provider and end at once.
        screen->selectTab(1);
        if (!QTest::qWaitFor([&] { return !holder(app)->isLoading(); }))
            return false;
        QTest::qWait(30); // the page rebuilds on the next turn of the event loop
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard paths to Qt's test locations, so the run does not touch the user's
        // own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        // The service has to be started first, since the admin account is added to it. Notices
        // left from the previous test are cleared because m_notifier is a member and lives as long
        // as the whole test object.
        startService(Scope::application);
        m_service->addAdmin(kUser, kPassword, "Root Admin");
        m_notifier.shown.clear();
        LocalNotificationService::instance().setNotifier(&m_notifier);
    }

    void cleanup()
    {
        // A test that fails half way can leave a dialog open. Rejecting the visible ones keeps
        // openWindow in the next test from finding an old window under the same name.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        }
        // The service instance outlives each test, so it is detached from this object's notifier
        // when the test ends.
        LocalNotificationService::instance().setNotifier(nullptr);
        // The installed callbacks capture local variables of their test by reference, so they must
        // not remain in place once that test has returned.
        setDialogAnswerer({});
        // The dark screenshot rows change the application-wide theme; going back to light keeps
        // later tests independent of the order in which they run.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        stopService();
    }

    // Opening asks for the system list and both figures, not for the general list; the
    // general tab asks with its filters, each "all" left out.
    void startThenTheGeneralTabWithItsFilters()
    {
        auto app = startApp();
        auto *screen = open(*app);
        QVERIFY(screen);
        // Exactly one request each also shows that opening the screen does not load the same thing
        // twice.
        QCOMPARE(requestsTo("/api/admin/notifications/admin-notifications").size(), 1);
        QCOMPARE(requestsTo("/api/admin/notifications/admin-notifications/stats").size(), 1);
        QCOMPARE(requestsTo("/api/admin/notifications/stats").size(), 1);
        QCOMPARE(requestsTo("/api/admin/notifications").size(), 0);
        QVERIFY(!screen->findChild<QWidget *>("filterBar")->isVisible());
        QVERIFY(!screen->findChild<QWidget *>("addButton")->isVisible());

        m_service->clearRequests();
        QVERIFY(general(*app, screen));
        QCOMPARE(holder(*app)->activeTab(), 1);
        QVERIFY(screen->findChild<QWidget *>("filterBar")->isVisible());
        QVERIFY(screen->findChild<QWidget *>("addButton")->isVisible());
        QCOMPARE(requestsTo("/api/admin/notifications").size(), 1);
        QVERIFY(!requestsTo("/api/admin/notifications").at(0).query.hasQueryItem("type"));
        // The figures load beside the list and may reach the service after its answer.
        QTRY_COMPARE(requestsTo("/api/admin/notifications/stats").size(), 1);
        // Empty whatever the filters.
        QTRY_VERIFY(screen->findChild<QWidget *>("generalEmpty")->isVisible());

        // Chips and switch chosen while the list loads: one further load with all of them.
        m_service->clearRequests();
        // The load is started by hand and kept in running, so the three clicks fall while it is
        // under way. The expected total is 2: this load and one follow-up, not one load for each
        // of the three changes.
        auto running = holder(*app)->loadGeneralNotifications();
        click(screen->findChild<QPushButton *>("chip_promotional"));
        click(screen->findChild<QPushButton *>("chip_clients"));
        click(screen->findChild<QWidget *>("activeOnlySwitch"));
        // The first load has to finish before the follow-up can be counted; the two lines below
        // then wait for the second request and for its answer.
        awaitTask(std::move(running));
        QTRY_COMPARE(requestsTo("/api/admin/notifications").size(), 2);
        QTRY_VERIFY(!holder(*app)->isLoading());
        const RecordedRequest last = requestsTo("/api/admin/notifications").last();
        QCOMPARE(last.query.queryItemValue("type"), QString("promotional"));
        QCOMPARE(last.query.queryItemValue("audience"), QString("clients"));
        QCOMPARE(last.query.queryItemValue("active_only"), QString("true"));
        QVERIFY(screen->findChild<ChoiceChip *>("chip_promotional")->isMarked());
        QTRY_VERIFY(screen->findChild<QWidget *>("generalEmpty")->isVisible());
        // The heading is expected in Persian although startApp was called with its default,
        // English: this text does not follow the language setting.
        QCOMPARE(labelText(screen->findChild<QWidget *>("generalEmpty"), "emptyHeading"), QString("اعلانی یافت نشد"));
    }

    // The rows cover no unread notices, a plain number and a number above the cap: 150 is shown as
    // "99+" on the badge.
    void bellAndTile_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("seven") << 7 << "7";
        QTest::newRow("many") << 150 << "99+";
    }
    void bellAndTile()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        // Both replies carry the same unread number, once as unread_count beside the list and once
        // as unread_notifications in the figures. Whichever answer arrives last, the bell and the
        // tile should show the same value.
        m_service->on("GET", "/api/admin/notifications/admin-notifications",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"notifications", QVariantList{}},
                                                                       {"unread_count", unread}}}}));
        m_service->on("GET", "/api/admin/notifications/admin-notifications/stats",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"stats", QVariantMap{{"unread_notifications", unread}}}}}}));
        auto app = startApp();
        auto *screen = open(*app);
        QVERIFY(screen);
        QTRY_COMPARE(holder(*app)->unreadSystemCount(), unread);
        // The provider's count may change before the widgets do, and the checks below look only
        // once, so the page gets a moment to catch up.
        QTest::qWait(20);
        auto *bell = screen->findChild<QWidget *>("bellButton");
        QCOMPARE(bell->isVisible(), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(labelText(screen, "bellBadge"), badge);
        // The tile is not capped: with 150 unread it shows "150" while the badge shows "99+".
        QCOMPARE(labelText(screen->findChild<QWidget *>("tileSystem"), "tileValue"), QString::number(unread));
        QCOMPARE(labelText(screen->findChild<QWidget *>("tileGeneral"), "tileValue"), QString("0"));
        if (badge.isEmpty())
            return;
        // The bell brings the system tab back.
        QVERIFY(general(*app, screen));
        // The general tab was opened first so that the click has something to change. Both the
        // screen's tab and the provider's are checked, since each keeps its own value.
        click(bell);
        QCOMPARE(screen->currentTab(), 0);
        QCOMPARE(holder(*app)->activeTab(), 0);
    }

    // The card's figures and offered actions; the sheet offers the same send.
    void announcementCardsAndSheet()
    {
        // A null value under the key, as opposed to leaving the key out; it stands for an
        // announcement without a schedule.
        const QVariant none = QVariant::fromValue(nullptr);
        // The four rows are the cases that decide status and sending: inactive without a schedule,
        // active, inactive with a time far ahead, and inactive with a time long past.
        m_service->on("GET", "/api/admin/notifications",
                      generalPage({announcement("n1", "Draft", false, none, 12, 5),
                                   announcement("n2", "Live", true, none),
                                   announcement("n3", "Later", false, "2099-01-01T09:00:00"),
                                   announcement("n4", "Long ago", false, "2020-01-01T09:00:00")}));
        auto app = startApp();
        auto *screen = open(*app);
        QVERIFY(screen);
        QVERIFY(general(*app, screen));
        auto *list = cards(screen);
        QCOMPARE(list->rowCount(), 4);
        // 5 read out of 12 sent is 41.66...%, shown with one decimal as 41.7%.
        QCOMPARE(list->partText(0, "rateStat"), QString("41.7% نرخ"));
        QCOMPARE(list->partText(0, "sentStat"), QString("12 ارسال"));
        // With nothing sent the rate is 0.0%, so the division by zero has to be avoided.
        QCOMPARE(list->partText(1, "rateStat"), QString("0.0% نرخ"));
        QCOMPARE(list->partText(0, "audienceText"), QString("صرافان"));
        // Sending is offered for an inactive announcement with no schedule or with one already
        // past. It is missing on row 1, which is active, and on row 2, whose time is still ahead.
        QVERIFY(list->hasPart(0, "sendButton"));
        QVERIFY(!list->hasPart(1, "sendButton"));
        QVERIFY(!list->hasPart(2, "sendButton"));
        // The escape is a zero-width non-joiner, which belongs to the Persian spelling; written as
        // an escape it stays visible in the source.
        QCOMPARE(list->partText(2, "statusText"), QString("زمان\u200Cبندی شده"));
        QVERIFY(list->hasPart(3, "sendButton"));
        QCOMPARE(list->partText(3, "statusText"), QString("غیرفعال"));

        QVERIFY(cardtest::click(list, 2, "notificationMessage"));
        // The pointer is assigned inside the retried condition, so it is set as soon as the sheet
        // appears. The extra parentheses mark the assignment as intended.
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("announcementDetailsSheet")));
        QVERIFY(!sheet->findChild<QWidget *>("sheetSendButton"));
        QVERIFY(sheet->findChild<QWidget *>("rowSchedule"));
        QCOMPARE(labelText(sheet, "rowRateValue"), QString("0.0%"));
        // The card calls this announcement scheduled, while the sheet's status row says inactive:
        // the two use different rules for the same item.
        QCOMPARE(labelText(sheet, "rowStatusValue"), QString("غیرفعال"));
        sheet->reject();
        // The next sheet has the same object name, so the first must be gone before openWindow can
        // be relied on to return the new one.
        QTRY_VERIFY(!openWindow("announcementDetailsSheet"));
        QVERIFY(cardtest::click(list, 0, "notificationTitle"));
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("announcementDetailsSheet")));
        QVERIFY(sheet->findChild<QWidget *>("sheetSendButton"));
        QVERIFY(!sheet->findChild<QWidget *>("rowSchedule"));
        QCOMPARE(labelText(sheet, "rowRateValue"), QString("41.7%"));
        sheet->reject();
    }

    // Send raises the desktop notice; delete asks with the quoted title and removes the card.
    void sendAndDelete()
    {
        auto app = startApp();
        // Created inactive and without a schedule, because only then does the card offer its send
        // button.
        QVERIFY(awaitTask(holder(*app)->createNotification(
            {{"title", "Eid"}, {"message", "Closed"}, {"type", "announcement"}, {"target_audience", "all"},
             {"is_active", false}, {"scheduled_for", QVariant::fromValue(nullptr)}})));
        // The single accountant is the one recipient behind the count of "1" expected after
        // sending; it has to exist before the send.
        m_service->addAccountant("0700000001", "pw", {{"full_name", "A"}});
        auto *screen = open(*app);
        QVERIFY(screen);
        QVERIFY(general(*app, screen));
        auto *list = cards(screen);
        QCOMPARE(list->rowCount(), 1);
        QTRY_COMPARE(labelText(screen->findChild<QWidget *>("tileGeneral"), "tileValue"), QString("1"));
        QVERIFY(cardtest::click(list, 0, "sendButton"));
        QTRY_COMPARE(m_notifier.shown.size(), 1);
        QCOMPARE(m_notifier.shown.first().title, QString("اعلان ارسال شد"));
        QCOMPARE(m_notifier.shown.first().body, QString("اعلان \"Eid\" با موفقیت ارسال شد"));
        QCOMPARE(m_notifier.shown.first().payload, QString("notification_sent"));
        QTRY_COMPARE(AppMessage::shownText(screen), QString("اعلان با موفقیت ارسال شد"));
        // The list is fetched again through cards, since the send may lead to a reload, and the
        // model then in use is the one to check.
        QTRY_COMPARE(cards(screen)->partText(0, "sentStat"), QString("1 ارسال"));

        QDialog *asked = nullptr;
        QString question;
        // Takes the user's place at the confirmation. The question is copied here, while the
        // dialog still exists; afterwards asked is only tested for being set and is not
        // dereferenced.
        setDialogAnswerer([&](QDialog *d) -> std::optional<int> {
            asked = d;
            question = labelText(d, "deleteText");
            return QDialog::Accepted;
        });
        // From the keyboard: onto the card's delete button and Space.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        // Moving forward through the card's actions follows the reading direction, so it is the
        // left arrow in a right-to-left layout.
        const Qt::Key forward = list->layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right;
        // Steps until the delete button has the focus. The second condition ends the loop at once
        // if the card offers no delete, where the first alone would run forever.
        while (list->focusedAction() != "deleteButton" && list->actionKeys(0).contains("deleteButton"))
            QTest::keyClick(list, forward);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_VERIFY(asked);
        // The title is enclosed in U+2068 and U+2069, the Unicode isolate marks, so a Latin title
        // does not disturb the order of the right-to-left sentence around it.
        QCOMPARE(question, QString("آیا مطمئن هستید که می\u200Cخواهید اعلان \"\u2068Eid\u2069\" را حذف کنید؟"));
        QTRY_COMPARE(holder(*app)->generalNotifications().size(), 0);
        QTRY_VERIFY(screen->findChild<QWidget *>("generalEmpty")->isVisible());
        // The last request on the item's path is taken, and its method is what shows that the card
        // was deleted on the service and not just removed from the view.
        QCOMPARE(requestsTo("/api/admin/notifications/" + QStringLiteral("n-1")).last().method, QByteArray("DELETE"));
        // The figures follow the delete without a reload of the page.
        QTRY_COMPARE(labelText(screen->findChild<QWidget *>("tileGeneral"), "tileValue"), QString("0"));
    }

    // The editor sends its six keys in order, refuses blanks and a schedule without a time,
    // and gives an unchanged zoned schedule back as the same moment.
    void editorCreatesAndEdits()
    {
        auto app = startApp();
        auto *screen = open(*app);
        QVERIFY(screen);
        QVERIFY(general(*app, screen));
        screen->showCreateNotificationDialog();
        QPointer<CreateNotificationDialog> dialog;
        QTRY_VERIFY((dialog = openWindow<CreateNotificationDialog>("createNotificationDialog")));
        m_service->clearRequests();
        // Spaces alone count as a blank title. The message is filled in, so the title is the only
        // reason for the refusal.
        dialog->findChild<QLineEdit *>("titleField")->setText("   ");
        dialog->findChild<QPlainTextEdit *>("messageField")->setPlainText("Text");
        click(dialog->findChild<QPushButton *>("submitButton"));
        QTRY_VERIFY(dialog->findChild<QLabel *>("titleError")->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("titleError")->text(), QString("لطفا عنوان اعلان را وارد کنید"));
        // The outer spaces are there on purpose: the body compared below has "Eid hours" without
        // them.
        dialog->findChild<QLineEdit *>("titleField")->setText(" Eid hours ");
        click(dialog->findChild<QWidget *>("scheduledSwitch"));
        QVERIFY(dialog->findChild<QWidget *>("scheduleBox")->isVisible());
        dialog->setScheduleDate(QDate(2030, 1, 2));
        click(dialog->findChild<QPushButton *>("submitButton"));
        QCOMPARE(AppMessage::shownText(dialog), QString("لطفا تاریخ و زمان ارسال را انتخاب کنید"));
        // Gives a wrongly sent request time to reach the service; without the wait, a count of
        // zero would prove little.
        QTest::qWait(50);
        QCOMPARE(requestsTo("/api/admin/notifications").size(), 0);
        dialog->setScheduleTime(QTime(9, 5));
        // The field shows the date in Persian digits even though the app runs in English, while
        // the request body carries Latin digits.
        QCOMPARE(dialog->findChild<QPushButton *>("dateField")->text(), QString("۲۰۳۰/۰۱/۰۲"));
        click(dialog->findChild<QPushButton *>("submitButton"));
        // The dialog may be deleted on closing, which sets the QPointer to null, or may merely be
        // hidden; either one counts as closed.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // The reload after a successful save uses the same path with GET, so the POST is looked
        // for at the front of the record.
        const QList<RecordedRequest> posted = requestsTo("/api/admin/notifications");
        QCOMPARE(posted.first().method, QByteArray("POST"));
        // The raw bytes are compared, not the parsed object, because the key order is part of the
        // check. The schedule is sent as Kabul wall-clock time with milliseconds and no zone
        // suffix.
        QCOMPARE(posted.first().body,
                 QByteArray("{\"title\":\"Eid hours\",\"message\":\"Text\",\"type\":\"announcement\","
                            "\"target_audience\":\"all\",\"is_active\":true,"
                            "\"scheduled_for\":\"2030-01-02T09:05:00.000\"}"));
        QTRY_COMPARE(AppMessage::shownText(screen), QString("اعلان با موفقیت ایجاد شد"));
        // The success reloads the list and the figures.
        QTRY_COMPARE(holder(*app)->generalNotifications().size(), 1);
        QTRY_COMPARE(labelText(screen->findChild<QWidget *>("tileGeneral"), "tileValue"), QString("1"));
        QCOMPARE(holder(*app)->generalNotifications().first().isScheduled(), true);

        // Edit: a schedule stored with a zone opens at its Kabul time and goes back unchanged.
        AppNotification stored = holder(*app)->generalNotifications().first();
        // Kabul is 4:30 ahead of UTC, so 04:35 UTC is 09:05 there: the same moment as created
        // above, but held with a zone.
        stored.scheduledFor = QDateTime(QDate(2030, 1, 2), QTime(4, 35), Qt::UTC);
        screen->showCreateNotificationDialog(stored);
        QTRY_VERIFY((dialog = openWindow<CreateNotificationDialog>("createNotificationDialog")));
        QVERIFY(dialog->isEdit());
        QCOMPARE(dialog->scheduleTime(), std::optional<QTime>(QTime(9, 5)));
        m_service->clearRequests();
        // Only the active switch is changed. is_active goes from true to false in the request, and
        // the schedule has to come back as it was.
        click(dialog->findChild<QWidget *>("activeSwitch"));
        click(dialog->findChild<QPushButton *>("submitButton"));
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        const RecordedRequest put = m_service->requestsTo("/api/admin/notifications/" + stored.id).first();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.jsonObject().value("scheduled_for").toString(), QString("2030-01-02T09:05:00.000"));
        QCOMPARE(put.jsonObject().value("is_active"), QVariant(false));
        const QString updated = QStringLiteral("اعلان با موفقیت بروزرسانی شد");
        // The message about the earlier creation may still be on screen, in which case the new one
        // waits in the queue; both places are accepted.
        QTRY_VERIFY(AppMessage::shownText(screen) == updated ||
                    AppMessage::queuedTexts(screen).contains(updated));

        // Scheduling off sends null even with a date and time chosen.
        screen->showCreateNotificationDialog(holder(*app)->generalNotifications().first());
        QTRY_VERIFY((dialog = openWindow<CreateNotificationDialog>("createNotificationDialog")));
        m_service->clearRequests();
        // The stored announcement has a schedule, so the switch starts on and this click turns it
        // off, which also hides the date and time box.
        click(dialog->findChild<QWidget *>("scheduledSwitch"));
        QVERIFY(!dialog->findChild<QWidget *>("scheduleBox")->isVisible());
        click(dialog->findChild<QPushButton *>("submitButton"));
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(m_service->requestsTo("/api/admin/notifications/" + stored.id).first().jsonObject().value("scheduled_for").isNull());
    }

    // The pickers are the application's own: translated, 24-hour, no week numbers; the minute
    // typed (not yet confirmed with Enter) is the minute sent.
    void pickedDateAndMinuteAreSent_data()
    {
        // Both rows type the minute 47, once in Persian and once in Latin digits, and also check
        // that the confirm button is labelled in the chosen language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("dari, Persian digits") << "dari" << "۴۷" << "تایید";
        QTest::newRow("english, Latin digits") << "english" << "47" << "Confirm";
    }
    void pickedDateAndMinuteAreSent()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, confirm);
        auto app = startApp(language);
        auto *screen = open(*app);
        QVERIFY(screen);
        QVERIFY(general(*app, screen));
        screen->showCreateNotificationDialog();
        QPointer<CreateNotificationDialog> dialog;
        QTRY_VERIFY((dialog = openWindow<CreateNotificationDialog>("createNotificationDialog")));
        dialog->findChild<QLineEdit *>("titleField")->setText("Eid");
        dialog->findChild<QPlainTextEdit *>("messageField")->setPlainText("Text");
        click(dialog->findChild<QWidget *>("scheduledSwitch"));
        QString confirmText;
        // The same callback answers both pickers and tells them apart by type. Any other dialog is
        // rejected, so an unexpected one leaves the date or time unset and the comparison below
        // fails.
        setDialogAnswerer([&](QDialog *picker) -> std::optional<int> {
            if (auto *date = qobject_cast<GregorianDatePickerDialog *>(picker)) {
                // QCOMPARE leaves by a plain return on failure, which would not compile in a
                // lambda that returns an optional, hence this inner one returning nothing. After a
                // failure the outer lambda still continues and answers the picker.
                [&] {
                    QCOMPARE(date->calendar()->verticalHeaderFormat(),
                             QCalendarWidget::NoVerticalHeader);
                    QCOMPARE(date->calendar()->locale().language(),
                             language == "english" ? QLocale::English : QLocale::Persian);
                }();
                date->calendar()->setSelectedDate(QDate(2030, 1, 2));
                return QDialog::Accepted;
            }
            auto *time = qobject_cast<TimePickerDialog *>(picker);
            if (!time)
                return QDialog::Rejected;
            auto *hour = time->findChild<QSpinBox *>("timePickerHour");
            auto *minute = time->findChild<QSpinBox *>("timePickerMinute");
            hour->setValue(14);
            // Selects the minute already in the box, so the typed digits replace it and are not
            // added to it.
            QTest::keyClick(minute, Qt::Key_A, Qt::ControlModifier);
            for (const QChar ch : typed) { // Persian digits too, as a Dari keyboard types them
                // The key code is 0 and the digit travels only as the event's text, so the spin
                // box has to read the character itself, whichever script it belongs to.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(minute, &press);
            }
            // The label is read here because the picker is only available while it is being
            // answered.
            confirmText = time->findChild<AppButton *>("pickerConfirm")->label();
            return QDialog::Accepted;
        });
        click(dialog->findChild<QPushButton *>("dateField"));
        QTRY_COMPARE(dialog->scheduleDate(), std::optional<QDate>(QDate(2030, 1, 2)));
        click(dialog->findChild<QPushButton *>("timeField"));
        // Hour 14 was set directly and minute 47 was typed, giving 14:47; a twelve-hour picker
        // could not hold the 14.
        QTRY_COMPARE(dialog->scheduleTime(), std::optional<QTime>(QTime(14, 47)));
        QCOMPARE(confirmText, confirm);
        // The field uses Persian digits in both languages, while the value sent below is in Latin
        // digits.
        QCOMPARE(dialog->findChild<QPushButton *>("timeField")->text(), QString("۱۴:۴۷"));
        m_service->clearRequests();
        click(dialog->findChild<QPushButton *>("submitButton"));
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(requestsTo("/api/admin/notifications").first().jsonObject().value("scheduled_for"),
                 QVariant("2030-01-02T14:47:00.000"));
    }

    // A system notice without its own id asks nothing; the related id alone is an
    // accountant's, not a notice's.
    void markingReadNeedsTheNoticeId()
    {
        // The notice has a related id but no id of its own, and its created_at is not a date, so
        // one reply covers the refused marking and the text for an invalid date.
        m_service->on("GET", "/api/admin/notifications/admin-notifications",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"notifications", QVariantList{QVariantMap{{"related_id", "acc-9"},
                                                                                          {"title", "Alert"},
                                                                                          {"created_at", "bad"}}}},
                                               {"unread_count", 1}}}}));
        auto app = startApp();
        auto *screen = open(*app);
        QVERIFY(screen);
        auto *list = cards(screen);
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(list->hasPart(0, "unreadDot"));
        QCOMPARE(list->partText(0, "noticeDate"), QString("تاریخ نامعتبر"));
        QVERIFY(cardtest::click(list, 0, "noticeDate"));
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("systemNoticeSheet")));
        // Cleared right before the click, so the empty record checked below proves that marking
        // sent nothing at all, not even a reload.
        m_service->clearRequests();
        click(sheet->findChild<QPushButton *>("markReadButton"));
        QCOMPARE(AppMessage::shownText(sheet), QString("شناسه اعلان یافت نشد"));
        QTest::qWait(50);
        QVERIFY(m_service->requests().isEmpty());
        // The refusal is shown on the sheet, which stays open, so the view button can be tried
        // next on the same notice.
        QVERIFY(sheet->isVisible());
        // Related id without a name: the button reads "view", yet shows the orange bar.
        QCOMPARE(sheet->findChild<QPushButton *>("viewAccountantButton")->text(), QString("مشاهده صراف"));
        // The spy is in place before the click. Without usable accountant details the screen shows
        // a message and must not emit the signal, so the count stays at 0.
        QSignalSpy asked(screen, &NotificationsCenterScreen::accountantRequested);
        click(sheet->findChild<QPushButton *>("viewAccountantButton"));
        QTRY_COMPARE(AppMessage::shownText(screen), QString("اطلاعات صراف در دسترس نیست"));
        QCOMPARE(asked.size(), 0);
    }

    // An accountant registers with the service; the notice comes unread, opens its
    // accountant, and marking it read counts the tile down.
    void registrationNoticeEndToEnd()
    {
        auto app = startApp();
        // Registered before the screen is opened, so the very first load already contains the
        // notice.
        const QVariant reply = awaitTask(ApiService::accountantRegister(
            {{"full_name", "Karim Rahimi"}, {"father_name", "Rahim"}, {"national_id", "1402-1"},
             {"shop_name", "Karim Exchange"}, {"address", "Kabul"}, {"phone_number", "0799000111"},
             {"province", "Kabul"}, {"password", "secret-1"}}));
        // On failure the service's own message is printed, since a bare false would not say which
        // field was refused.
        QVERIFY2(reply.toMap().value("success").toBool(), qPrintable(reply.toMap().value("message").toString()));
        // The id is taken from the service's own record by phone number and is later compared with
        // the one the notice carries.
        const QString accountantId = m_service->accountantByPhone("0799000111")->id;
        auto *screen = open(*app);
        QVERIFY(screen);
        QCOMPARE(holder(*app)->unreadSystemCount(), 1);
        QCOMPARE(labelText(screen->findChild<QWidget *>("tileSystem"), "tileValue"), QString("1"));
        auto *list = cards(screen);
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(list->hasPart(0, "unreadDot"));
        QCOMPARE(list->partText(0, "noticeAccountant"), QString("صراف: Karim Rahimi"));

        QVERIFY(cardtest::click(list, 0, "noticeTitle"));
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("systemNoticeSheet")));
        QCOMPARE(labelText(sheet, "rowShopValue"), QString("Karim Exchange"));
        QCOMPARE(labelText(sheet, "rowProvinceValue"), QString("Kabul"));
        QCOMPARE(labelText(sheet, "rowStatusValue"), QString("خوانده نشده"));
        QSignalSpy asked(screen, &NotificationsCenterScreen::accountantRequested);
        click(sheet->findChild<QPushButton *>("viewAccountantButton"));
        QTRY_COMPARE(asked.size(), 1);
        // The signal's first argument has to be the accountant's id, not the id of the notice.
        QCOMPARE(asked.first().first().toString(), accountantId);
        QTRY_VERIFY(!openWindow("systemNoticeSheet"));
        // The accountant's details page is pushed over the centre; back returns to it.
        auto *details = qobject_cast<AccountantDetailsScreen *>(app->navigator()->currentPage());
        QVERIFY(details);
        // Shows that the details page was given the right accountant: it has to ask the service
        // for exactly this id.
        QTRY_VERIFY(!m_service->requestsTo("/api/admin/accountants/" + accountantId).isEmpty());
        app->navigator()->pop();
        QTRY_VERIFY(qobject_cast<AdminSessionGate *>(app->navigator()->currentPage()));

        // Reopens the notice after coming back from the details page. Viewing the accountant did
        // not mark it read, so the button for that is still on the sheet.
        list = cards(screen);
        QVERIFY(cardtest::click(list, 0, "noticeMessage"));
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("systemNoticeSheet")));
        click(sheet->findChild<QPushButton *>("markReadButton"));
        QTRY_VERIFY(!openWindow("systemNoticeSheet"));
        QTRY_COMPARE(AppMessage::shownText(screen),
                     QString("اعلان به عنوان خوانده شده علامت زده شد"));
        // The tile falls from 1 to 0, and with nothing unread the bell and the card's dot
        // disappear as well.
        QTRY_COMPARE(labelText(screen->findChild<QWidget *>("tileSystem"), "tileValue"), QString("0"));
        QTRY_VERIFY(!screen->findChild<QWidget *>("bellButton")->isVisible());
        QTRY_VERIFY(!cards(screen)->hasPart(0, "unreadDot"));
    }

    // Paging: a scroll that rests exactly at the end asks for the next page, the button too.
    void pagingByScrollAndButton()
    {
        // Twenty cards give the list something to scroll, so that its maximum is a real end and
        // not the starting position.
        QVariantList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << announcement(QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i), true,
                                   QVariant::fromValue(nullptr));
        // The same reply is given for every page, so has_next stays true and the requests can go
        // on from page 2 to page 3.
        m_service->on("GET", "/api/admin/notifications", generalPage(twenty, true));
        auto app = startApp("english", 420);
        auto *screen = open(*app);
        QVERIFY(screen);
        QVERIFY(general(*app, screen));
        m_service->clearRequests();
        QScrollBar *bar = screen->list()->verticalScrollBar();
        // The scroll range is final only once the cards are laid out; reading maximum earlier
        // could give an end that then moves.
        QVERIFY(cardtest::settled(screen->list()));
        // One step short of the end must not load anything. Waiting three times kRestMs leaves
        // enough time for a scroll at rest to be noticed.
        bar->setValue(bar->maximum() - 1);
        QTest::qWait(cardlist::CardListView::kRestMs * 3);
        QCOMPARE(requestsTo("/api/admin/notifications").size(), 0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(requestsTo("/api/admin/notifications").size(), 1);
        QCOMPARE(requestsTo("/api/admin/notifications").first().query.queryItemValue("page"), QString("2"));
        // The page-2 load has to be over before the record is cleared, so that the count below
        // contains only what the button asks for.
        QTRY_VERIFY(!holder(*app)->isLoading());
        m_service->clearRequests();
        auto *more = screen->findChild<QPushButton *>("loadMoreButton");
        QTRY_VERIFY(more->isVisible());
        more->click();
        QTRY_COMPARE(requestsTo("/api/admin/notifications").size(), 1);
        QCOMPARE(requestsTo("/api/admin/notifications").first().query.queryItemValue("page"), QString("3"));
    }

    // Four rows stand for the eight possible combinations: each language appears once narrow and
    // once wide, and once light and once dark.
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
        // Stored before the app starts, like the language; the preference uses 2 for dark and 1
        // for light.
        m_prefs->setValue(ThemeProvider::kPreferenceKey, dark ? 2 : 1);
        // Persian name, shop and province bring right-to-left text into the pictures, in the
        // English rows too.
        m_service->addAccountant("0799000222", "pw", {{"full_name", "کریم رحیمی"}, {"shop_name", "صرافی کریم"},
                                                      {"province", "کابل"}, {"status", "pending"}});
        auto app = startApp(language, width);
        // The two announcements differ in type, audience, state and schedule. The first has a long
        // message and the second a long title, so wrapping and cutting can both be seen.
        QVERIFY(awaitTask(holder(*app)->createNotification(
            {{"title", "ساعات کاری عید"}, {"message", "دفاتر در روز جمعه بسته است و از شنبه دوباره باز می‌شوند. لطفاً معاملات خود را زودتر انجام دهید."},
             {"type", "promotional"}, {"target_audience", "clients"}, {"is_active", false},
             {"scheduled_for", QVariant::fromValue(nullptr)}})));
        QVERIFY(awaitTask(holder(*app)->createNotification(
            {{"title", "Service window with a rather long title that must be cut"}, {"message", "Down Friday."},
             {"type", "system"}, {"target_audience", "all"}, {"is_active", true},
             {"scheduled_for", "2099-01-01T09:00:00"}})));
        // Becomes part of the file names, so each row keeps its own pictures: "dari", 800 and dark
        // give "da-800-dark", while "english", 800 and light give "en-800".
        const QString tag = QStringLiteral("%1-%2%3").arg(language.left(2)).arg(width).arg(dark ? "-dark" : "");
        auto *screen = open(*app);
        QVERIFY(screen);
        // The short waits before the pictures let loading, animation and painting come to rest, so
        // that no half-drawn state is saved.
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "admin_notifications_system-" + tag).isEmpty());
        QVERIFY(cardtest::click(cards(screen), 0, "noticeTitle"));
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("systemNoticeSheet")));
        QTest::qWait(300);
        QVERIFY(!WidgetTestSupport::saveScreenshot(sheet, "admin_notice_sheet-" + tag).isEmpty());
        sheet->reject();
        QVERIFY(general(*app, screen));
        QTest::qWait(200);
        QVERIFY(!WidgetTestSupport::saveScreenshot(app.get(), "admin_notifications_general-" + tag).isEmpty());
        // Each listed part has to end inside the visible width. At 359 pixels the long title must
        // therefore give way instead of pushing the status, the rate or the delete button off the
        // card.
        for (int row = 0; row < cards(screen)->rowCount(); ++row) {
            for (const char *part : {"notificationTitle", "statusText", "deleteButton", "rateStat"})
                QVERIFY(cards(screen)->partRect(row, part).right() < cards(screen)->viewport()->width());
        }
        QVERIFY(cardtest::click(cards(screen), 0, "notificationTitle"));
        QTRY_VERIFY((sheet = openWindow<BottomSheet>("announcementDetailsSheet")));
        QTest::qWait(300);
        QVERIFY(!WidgetTestSupport::saveScreenshot(sheet, "admin_announcement_sheet-" + tag).isEmpty());
        sheet->reject();
        QTRY_VERIFY(!openWindow("announcementDetailsSheet"));
        screen->showCreateNotificationDialog(holder(*app)->generalNotifications().first());
        CreateNotificationDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openWindow<CreateNotificationDialog>("createNotificationDialog")));
        click(dialog->findChild<QWidget *>("scheduledSwitch"));
        dialog->setScheduleDate(QDate(2030, 1, 2));
        QTest::qWait(300);
        QVERIFY(!WidgetTestSupport::saveScreenshot(dialog, "admin_notification_editor-" + tag).isEmpty());
        // Rejected, so the edit made for the picture is not submitted.
        dialog->reject();
    }
};

// Supplies the main function with a QApplication and runs the private slots. The class with
// Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included after it.
QTEST_MAIN(tst_NotificationsCenter)
#include "tst_notifications_center.moc"
