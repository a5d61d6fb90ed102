// The accountant's notification screen against the test service's notification store:
// paging and "Load more" (a failed page asked again), pinned notifications shown once, the
// empty states, read marks that count only once accepted, marking all with a refusal, the
// bell's badge, and the look in English and Dari with an open sheet.
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "net/notification_api_service.h"
#include "platform/preference_store.h"
#include "providers/accountant_notification_provider.h"
#include "screens/accountant_notifications_screen.h"
#include "screens/notification_list_model.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_widgets.h"
#include "widgets/plain_message_bar.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Each test runs on parts that init() makes afresh: a service, preferences, a signed-in accountant
// and the provider that holds the unread count. A test first fills the service's store and then
// calls open(), because the screen makes its first load when it opens; notes added later need a
// refresh to show.
class TestAccountantNotificationsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<AccountantNotificationProvider> m_holder;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window is handed to it as parent in open(). The pointer is good from
    // open() until cleanup() drops the window.
    AccountantNotificationsScreen *m_screen = nullptr;
    QString m_accountant;
    // Object names of the dialogs that the answerer set in init() has turned away, in the order
    // they were presented.
    QStringList m_sheets;

    // Titles count up from 0 and the times go up by a minute each, so the highest number is the
    // newest. With count 25, Note0 is stamped 08:00 and Note24 08:24, and Note24 comes first in
    // the list.
    void addNotes(int count, const QString &prefix = QStringLiteral("Note"))
    {
        const QDateTime base(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < count; ++i)
            m_service->addNotification("accountant", prefix + QString::number(i), "Body",
                                       "announcement", false, base.addSecs(60 * i));
    }

    // Call it after the store is filled. Any language other than "en" is laid out right to left,
    // which suits the Dari and Pashto rows that use it.
    void open(int width = 420, const QString &language = QStringLiteral("en"))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 820);
        m_window->setLocale(QLocale(language));
        m_window->setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight
                                                                     : Qt::RightToLeft);
        m_screen = new AccountantNotificationsScreen(m_holder.get(), m_window.get());
        // The window has no layout, so the screen must be given the window's size by hand.
        m_screen->resize(m_window->size());
        m_window->show();
        // The first page arrives through the event loop; without this wait the tests would look at
        // a screen that is still loading.
        QTRY_VERIFY(!m_screen->isLoading());
    }

    // Gives null while the screen shows no list, and the pinned test relies on that to tell a
    // missing list from an empty one.
    QListView *list() { return m_screen->findChild<QListView *>("accountant-notifications-list"); }
    AppButton *button(const char *name) { return m_screen->findChild<AppButton *>(name); }
    // Counts the requests the service has recorded for one page number, whatever their answer, so
    // a refused request and its repeat count as 2. The comparison adds 1 or 0 for each request.
    int pageRequests(int page)
    {
        int n = 0;
        for (const auto &r : m_service->requestsTo("/api/user/accountant/notifications"))
            n += r.query.queryItemValue("page") == QString::number(page);
        return n;
    }
    // Rows of an item view are painted, not widgets of their own, so the click goes to the
    // viewport at the middle of the row's rectangle. visualRect() is given in viewport
    // coordinates, and the row has to be in view.
    void tapRow(int row)
    {
        QListView *view = list();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Reads the state from the model behind the list, so it tells what the row shows and not what
    // the service holds.
    bool rowRead(int row)
    {
        return !list()->model()->index(row, 0).data(NotificationListModel::UnreadRole).toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    // The order matters: the process-wide services are reset and pointed at the new FakeService
    // before the token is set, and the token can be issued only once the accountant exists. The
    // provider comes last and so starts in a signed-in state.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant("0799000001", "pw");
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant)));
        m_holder = std::make_unique<AccountantNotificationProvider>();
        m_sheets.clear();
        // Every presented dialog is noted and rejected at once, so no test waits for a user. The
        // screenshot test clears this answerer to have its sheet really shown.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            m_sheets << dialog->objectName();
            return QDialog::Rejected;
        });
    }

    // Takes things down in the reverse of their dependence: the window goes first because its
    // screen uses the provider, and the shared preference pointer is cleared before the store it
    // points to is destroyed.
    void cleanup()
    {
        setDialogAnswerer({});
        m_window.reset();
        m_holder.reset();
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // A page holds 20. A full first page may have more behind it, so the button is offered; 19 is
    // a short page and therefore the last.
    void fullPageOffersLoadMore_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("offered");
        QTest::newRow("20") << 20 << true;
        QTest::newRow("19") << 19 << false;
    }
    void fullPageOffersLoadMore()
    {
        QFETCH(int, count);
        QFETCH(bool, offered);
        addNotes(count);
        open();
        QCOMPARE(list()->model()->rowCount(), count);
        // Newest first, as the service sends them.
        QCOMPARE(list()->model()->index(0, 0).data().toString(),
                 QStringLiteral("Note%1").arg(count - 1));
        QCOMPARE(button("accountant-notifications-load-more") != nullptr, offered);
    }

    // 25 notes make a full page of 20 and a second one of 5. The failing route is set only after
    // open(), so that the first page loads normally.
    void furtherPagesAppendAndAFailedPageIsAskedAgain()
    {
        addNotes(25);
        open();
        // The second page fails once.
        m_service->on("GET", "/api/user/accountant/notifications", FakeReply::json({}, 500));
        button("accountant-notifications-load-more")->click();
        QTRY_VERIFY(!m_screen->isLoadingMore());
        // The failure must leave no trace: the page number stays at 1, the 20 notes stay and the
        // button remains for another try. Had the number moved on, the next click would ask for
        // page 3 and skip five notes.
        QCOMPARE(m_screen->currentPage(), 1);
        QCOMPARE(m_screen->notifications().size(), 20);
        QVERIFY(button("accountant-notifications-load-more"));
        // Drops the failing route, so the service answers from its own store again.
        m_service->clearRoutes();
        button("accountant-notifications-load-more")->click();
        QTRY_VERIFY(!m_screen->isLoadingMore());
        // Page 2 was asked for twice, once refused and once answered. Its 5 notes follow the first
        // 20, and as a short page it takes the button away.
        QCOMPARE(pageRequests(2), 2);
        QCOMPARE(m_screen->notifications().size(), 25);
        QCOMPARE(list()->model()->rowCount(), 25);
        QVERIFY(!button("accountant-notifications-load-more"));
    }

    // With exactly 20 notes the full first page offers a button although nothing follows. The
    // empty second page has to remove it and leave the 20 notes as they are.
    void emptyFurtherPageRemovesTheButton()
    {
        addNotes(20);
        open();
        button("accountant-notifications-load-more")->click();
        QTRY_VERIFY(!m_screen->isLoadingMore());
        QCOMPARE(m_screen->notifications().size(), 20);
        QCOMPARE(pageRequests(2), 1);
        QVERIFY(!button("accountant-notifications-load-more"));
    }

    void pinnedNotificationIsShownOnceAndNoEmptyStateUnderIt()
    {
        m_service->addNotification("accountant", "Pinned", "Important body", "system", true);
        open();
        QCOMPARE(m_screen->pinned().size(), 1);
        QCOMPARE(m_screen->notifications().size(), 1); // the list holds it too
        QCOMPARE(m_screen->findChildren<QWidget *>("pinned-notification-card").size(), 1);
        // The only notification is shown as the pinned card, so there is neither a list nor an
        // empty state. Once a plain note is added, the list has one row, Note0, and the pinned one
        // is still left out of it.
        QVERIFY(!list());
        QVERIFY(!m_screen->findChild<QWidget *>("accountant-notifications-empty"));
        addNotes(1);
        awaitTask(m_screen->refreshNotifications());
        QCOMPARE(list()->model()->rowCount(), 1);
        QCOMPARE(list()->model()->index(0, 0).data().toString(), QStringLiteral("Note0"));
    }

    void emptyStates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("en all") << "en" << false << "You have no notifications."
                                << "No notification has been sent to you yet.";
        QTest::newRow("en unread") << "en" << true << "You have no unread notifications."
                                   << "All your notifications have been read.";
        QTest::newRow("fa unread") << "fa" << true << "هیچ اعلان خوانده نشده\u200Cای ندارید"
                                   << "همه اعلان\u200Cهای شما خوانده شده\u200Cاند";
        QTest::newRow("ps all") << "ps" << false << "تاسو خبرتیا نه لرئ."
                                << "تاسو ته لا کومه خبرتیا نه ده استول شوې.";
    }
    void emptyStates()
    {
        QFETCH(QString, language);
        QFETCH(bool, unreadOnly);
        QFETCH(QString, title);
        QFETCH(QString, line);
        open(420, language);
        if (unreadOnly) {
            m_screen->findChild<QToolButton *>("accountant-notifications-filter")->click();
            // The filter asks for the first page again: one request came from open() and the
            // second from the click. A request is recorded before its answer is handled, hence the
            // short wait that follows.
            QTRY_COMPARE(pageRequests(1), 2);
            QTest::qWait(20);
        }
        QCOMPARE(m_screen->unreadOnly(), unreadOnly);
        QCOMPARE(m_screen->findChild<QLabel *>("accountant-notifications-empty-title")->text(), title);
        QCOMPARE(m_screen->findChild<QLabel *>("accountant-notifications-empty-line")->text(), line);
        if (unreadOnly)
            QVERIFY(m_service->lastRequest().query.hasQueryItem("unread_only"));
    }

    void readMarkCountsOnlyWhenAccepted()
    {
        addNotes(2);
        // The count lives in the provider and is not derived from the loaded list, so it is raised
        // by hand to match the two unread notes.
        m_holder->incrementUnreadCount();
        m_holder->incrementUnreadCount();
        open();
        const QString refused = m_screen->notifications().at(0).id;
        m_service->refuseReadMarks({refused});
        tapRow(0);
        QTRY_VERIFY(!m_service->requestsTo("/api/user/accountant/notifications/" + refused + "/read").isEmpty());
        // The recorded request only shows that the mark was sent. The wait gives the refusal time
        // to arrive, as a row wrongly marked read would show only then.
        QTest::qWait(50);
        // The sheet opens whether or not the mark is accepted, but the refused row stays unread
        // and the count stays at 2.
        QCOMPARE(m_sheets, QStringList{"notification-details-sheet"});
        QVERIFY(!rowRead(0));
        QCOMPARE(m_holder->unreadCount(), 2);

        tapRow(1);
        QTRY_VERIFY(rowRead(1));
        QVERIFY(m_service->isNotificationRead(m_screen->notifications().at(1).id, m_accountant));
        // The first note is still unread, so the control that marks all must stay.
        QVERIFY(!m_screen->findChild<QWidget *>("accountant-notifications-mark-all")->isHidden());
    }

    // One note out of four is refused. The others must still become read, including the pinned
    // one, which the screen holds both in its list and apart from it.
    void markAllReportsRefusals()
    {
        addNotes(3);
        m_service->addNotification("accountant", "Pinned", "Body", "system", true);
        open();
        const QString refused = m_screen->notifications().at(2).id;
        m_service->refuseReadMarks({refused});
        awaitTask(m_screen->markAllAsRead());
        auto *bar = m_window->findChild<AppMessageBar *>("appMessageBar");
        QVERIFY(bar);
        // One refusal is enough for the error text, and the bar that reports success must not
        // appear beside it.
        QCOMPARE(bar->text(), QStringLiteral("Could not connect to the server."));
        QVERIFY(!m_window->findChild<PlainMessageBar *>("plainMessageBar"));
        for (const UserNotification &n : m_screen->notifications())
            QCOMPARE(n.isRead, n.id != refused);
        QVERIFY(m_screen->pinned().first().isRead);

        // An empty list lifts the refusal. The second run marks the note left over, reports
        // success and, with nothing unread, hides the control.
        m_service->refuseReadMarks({});
        awaitTask(m_screen->markAllAsRead());
        auto *plain = m_window->findChild<PlainMessageBar *>("plainMessageBar");
        QVERIFY(plain);
        QCOMPARE(plain->text(), QStringLiteral("All notifications were marked as read."));
        QTRY_VERIFY(m_screen->findChild<QWidget *>("accountant-notifications-mark-all")->isHidden());
    }

    // Zero gives no badge text, counts up to 99 are written out, and from 100 the text is 99+.
    void bellBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("7") << 7 << "7";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    // The store is empty here, so the badge can only come from the provider's count. It is raised
    // after open(), which means the bell has to follow later changes too.
    void bellBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        open();
        for (int i = 0; i < count; ++i)
            m_holder->incrementUnreadCount();
        QCOMPARE(m_screen->findChild<NotificationBellButton *>("accountant-notifications-bell")->badge(),
                 badge);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en-narrow-light") << "en" << 340 << false;
        QTest::newRow("fa-narrow-light") << "fa" << 340 << false;
        QTest::newRow("fa-wide-dark") << "fa" << 900 << true;
        QTest::newRow("en-wide-dark") << "en" << 900 << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme is set before the window is built, and the light one is put back at the end
        // because it applies to the whole application.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        m_service->addNotification("accountant", "Service window",
                                   "The service will be down on Friday from 02:00 to 03:00.",
                                   "system", true);
        m_service->addNotification("accountant", "Half-price SMS", "Receipts cost half this month.",
                                   "promotional");
        const QString read = m_service->addNotification(
            "accountant", "New report layout", "The period report shows each currency apart.");
        // One note is marked read at the service before the screen loads, so the picture shows
        // read and unread cards together.
        awaitTask(NotificationApiService::markAsRead(read));
        m_holder->incrementUnreadCount();
        open(width, language);
        const QString name = QStringLiteral("accountant-notifications-%1-%2-%3")
                                 .arg(language).arg(width).arg(dark ? "dark" : "light");
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), name).isEmpty());
        // The sheet of the first list card, shown for real this time.
        setDialogAnswerer({});
        tapRow(0);
        QTRY_VERIFY(m_window->findChild<QDialog *>("notification-details-sheet"));
        QDialog *sheet = m_window->findChild<QDialog *>("notification-details-sheet");
        QTRY_VERIFY(sheet->isVisible());
        QTest::qWait(50);
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), name + "-sheet").isEmpty());
        QVERIFY(sheet->grab().save(WidgetTestSupport::screenshotDir() + "/" + name + "-sheet-only.png"));
        sheet->reject();
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below it
// for its meta-object to be built.
QTEST_MAIN(TestAccountantNotificationsScreen)
#include "tst_accountant_notifications_screen.moc"
