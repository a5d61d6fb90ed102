// The client's notification screen against the test service: the merged order across kinds,
// pinned notifications in both places, paging, read marks that count once accepted, the
// transaction notice's mark, the sheet's button following the list, the bell, the empty
// states and the look in English and Dari.
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "screens/client_notification_list_model.h"
#include "screens/client_notifications_screen.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/recording_paint_device.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_widgets.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// A fixed midnight in UTC. Tests add seconds to it, so the order of entries depends on neither the
// clock nor the machine's zone: kDay.addSecs(9 * 3600) is 09:00 on 20 March 2024.
const QDateTime kDay(QDate(2024, 3, 20), QTime(0, 0), Qt::UTC);
}

// Each test runs against a new service, signed-in client and pair of providers built by init(). A
// test first fills the service, then calls open() to build the screen over that data, and then
// acts on rows through tapRow() and rowUnread(). Entries added after open() show up only once the
// list is read again.
class TestClientNotificationsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Registered as the global PreferenceStore as well, so it may be freed only after cleanup()
    // has taken that registration back.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<ClientProvider> m_portal;
    std::unique_ptr<ClientNotificationProvider> m_counts;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: m_window is its parent and deletes it, so the pointer holds only from open()
    // until the window is reset or replaced.
    ClientNotificationsScreen *m_screen = nullptr;
    QString m_client;
    // Object names of the dialogs turned away by the answerer from init(), in the order they came
    // up. A test that installs another answerer gets no entries here.
    QStringList m_sheets;

    // Builds the window and screen and returns after the first load, so callers can read rows at
    // once. If the load never ends, the wait records a failure and leaves this helper only, not
    // the calling test.
    void open(int width = 420, const QString &language = QStringLiteral("en"))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 860);
        m_window->setLocale(QLocale(language));
        m_window->setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight
                                                                     : Qt::RightToLeft);
        // The screen keeps to the providers made in init() and gets its locale and direction from
        // the window, which is why both are set on the window beforehand.
        m_screen = new ClientNotificationsScreen(m_counts.get(), m_portal.get(), m_window.get());
        m_screen->resize(m_window->size());
        m_window->show();
        QTRY_VERIFY(!m_screen->isLoading());
    }
    QListView *list() { return m_screen->findChild<QListView *>("client-notifications-list"); }
    // Sends a real mouse click to the middle of the row. visualRect() answers in viewport
    // coordinates, so the click has to go to the viewport and not to the view itself.
    void tapRow(int row)
    {
        QListView *view = list();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // Asks the list's model, not the service, so it tells what the screen currently believes about
    // the row.
    bool rowUnread(int row)
    {
        return list()->model()->index(row, 0).data(ClientNotificationListModel::UnreadRole).toBool();
    }
    // Stores a transaction notice for the signed-in client and returns its id. The time travels as
    // ISO text: kDay.addSecs(10 * 3600) becomes "2024-03-20T10:00:00Z".
    QString deposit(const QDateTime &at, bool read = false)
    {
        return m_service->addTransactionNotification(
            m_client, {{"title", "Deposit received"},
                       {"message", "Amount: 500 USD\nTime: 10:15:30\n\nThank you"},
                       {"notification_type", "deposit"},
                       {"accountant_name", "Demo Accountant"},
                       {"shop_name", "Demo Exchange"},
                       {"created_at", at.toString(Qt::ISODate)},
                       {"is_read", read}});
    }

private Q_SLOTS:
    // Test mode moves the standard paths to a separate test location, so it is switched on before
    // anything else can ask for one.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }
    // The order matters: the preference store and the fake secure storage are in place before the
    // API service is reset and used, and the service must be the API host before the token is set.
    // The providers come last, with m_portal ahead of m_counts, which is handed a pointer to it.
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
        const QString accountant = m_service->addAccountant("0799000001", "pw");
        m_client = m_service->addClient("client1", "pw", accountant);
        awaitTask(ApiService::setToken(m_service->issueToken(m_client)));
        m_portal = std::make_unique<ClientProvider>();
        m_counts = std::make_unique<ClientNotificationProvider>();
        m_counts->setClientProvider(m_portal.get());
        m_sheets.clear();
        // Turning every dialog away at once keeps a tap from leaving a sheet open, while the
        // recorded name still proves that one was asked for.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            m_sheets << dialog->objectName();
            return QDialog::Rejected;
        });
    }
    // Takes things down from the user to the used: the answerer, which captures this object, then
    // the window, whose screen points to both providers, then m_counts, which points to m_portal.
    // The global preference pointer is cleared before the store behind it is freed.
    void cleanup()
    {
        setDialogAnswerer({});
        m_window.reset();
        m_counts.reset();
        m_portal.reset();
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // The entries are added as 09:00, 10:00 and 08:00 and must be listed as 10:00, 09:00, 08:00,
    // so insertion order cannot pass by luck. The pinned one is the oldest: it has its card and
    // still sits in row 2, its place by time.
    void mergedNewestFirstAndPinnedInBothPlaces()
    {
        m_service->addNotification("client", "Nine", "Regular", "system", false,
                                   kDay.addSecs(9 * 3600));
        deposit(kDay.addSecs(10 * 3600));
        m_service->addNotification("client", "Pinned", "Also listed", "announcement", true,
                                   kDay.addSecs(8 * 3600));
        open();
        QCOMPARE(m_screen->findChildren<QWidget *>("pinned-notification-card").size(), 1);
        QCOMPARE(list()->model()->rowCount(), 3);
        QCOMPARE(list()->model()->index(0, 0).data().toString(), QStringLiteral("Deposit received"));
        QCOMPARE(list()->model()->index(1, 0).data().toString(), QStringLiteral("Nine"));
        QCOMPARE(list()->model()->index(2, 0).data().toString(), QStringLiteral("Pinned"));
        QVERIFY(!m_screen->findChild<QWidget *>("client-notifications-load-more"));
    }

    void pagesAndLoadMore()
    {
        // One minute apart, so no two entries share a time. Twenty are enough for the load-more
        // button to be offered.
        for (int i = 0; i < 20; ++i)
            m_service->addNotification("client", QString::number(i), "m", "system", false,
                                       kDay.addSecs(i * 60));
        open();
        auto *more = m_screen->findChild<AppButton *>("client-notifications-load-more");
        QVERIFY(more);
        // Installed after open(), so the first page loads normally and only the next read gets a
        // 503. The page number must then stay at 1, or a retry would skip a page.
        m_service->on("GET", "/api/user/client/notifications", FakeReply::json({}, 503));
        more->click();
        QTRY_VERIFY(!m_screen->isLoadingMore());
        QCOMPARE(m_screen->currentPage(), 1);
        m_service->clearRoutes();
        // With the route gone the retry is answered normally. The button is looked up again, so
        // the test does not depend on the first one having survived the failed load.
        m_screen->findChild<AppButton *>("client-notifications-load-more")->click();
        QTRY_VERIFY(!m_screen->isLoadingMore());
        QCOMPARE(m_screen->currentPage(), 2);
        // Page 2 is counted as read but adds nothing to the 20 entries, and with that the button
        // goes away.
        QCOMPARE(m_screen->regular().size(), 20);
        QVERIFY(!m_screen->findChild<QWidget *>("client-notifications-load-more"));
    }

    void transactionNoticesAloneOfferNoLoadMore()
    {
        deposit(kDay);
        open();
        QCOMPARE(list()->model()->rowCount(), 1);
        QVERIFY(!m_screen->findChild<QWidget *>("client-notifications-load-more"));
    }

    // "Refused" is a minute newer than "Taken", so it is row 0 and "Taken" is row 1. The unread
    // count goes 2, still 2 after the refused mark, then 1 after the accepted one.
    void regularReadMarkCountsOnlyWhenAccepted()
    {
        const QString refused = m_service->addNotification("client", "Refused", "m", "system",
                                                           false, kDay.addSecs(60));
        m_service->addNotification("client", "Taken", "m", "system", false, kDay);
        awaitTask(m_counts->loadUnreadCount());
        QCOMPARE(m_counts->unreadCount(), 2);
        open();
        m_service->refuseReadMarks({refused});
        tapRow(0);
        QTRY_COMPARE(m_service->requestsTo("/api/user/client/notifications/" + refused + "/read").size(), 1);
        // The wait above ends when the service has seen the request. This pause lets the refusal
        // get back to the screen, since checking that nothing changed would otherwise pass too
        // early.
        QTest::qWait(50);
        QVERIFY(rowUnread(0));
        QCOMPARE(m_counts->unreadCount(), 2);
        tapRow(1);
        QTRY_VERIFY(!rowUnread(1));
        QCOMPARE(m_counts->unreadCount(), 1);
        // A read entry sends nothing more and its sheet reads "Read".
        const int before = m_service->requests().size();
        tapRow(1);
        QTest::qWait(50);
        QCOMPARE(m_service->requests().size(), before);
        // Three taps, three sheets: the refused entry, the taken one, and the taken one again.
        // Neither a refusal nor an earlier read mark keeps the sheet from opening.
        QCOMPARE(m_sheets.size(), 3);
    }

    void sheetButtonFollowsTheAcceptedMark()
    {
        m_service->addNotification("client", "Open me", "m", "announcement", false, kDay);
        open();
        // Without the answerer the sheet really opens and stays, which the test needs in order to
        // watch its button change while the mark is being accepted.
        setDialogAnswerer({});
        tapRow(0);
        QTRY_VERIFY(m_window->findChild<QDialog *>("notification-details-sheet"));
        auto *sheet = m_window->findChild<QDialog *>("notification-details-sheet");
        auto *button = sheet->findChild<AppButton *>("notification-details-button");
        // Waited for, because the label changes only after the service's answer has reached the
        // list. From then on a click must send no request.
        QTRY_COMPARE(button->label(), QStringLiteral("Read"));
        const int before = m_service->requests().size();
        button->click();
        QTest::qWait(50);
        QCOMPARE(m_service->requests().size(), before);
    }

    // Unlike a regular entry, a transaction notice sends its mark even when it is already read.
    // The second half adds an unread notice 60 seconds newer, which takes row 0 after the refresh,
    // and its mark must show in the list without another refresh by the test.
    void transactionNoticeMarkReloadsTheList()
    {
        const QString id = deposit(kDay, true);
        open();
        QVERIFY(!rowUnread(0));
        tapRow(0); // already read: sent all the same
        QTRY_COMPARE(m_service->requestsTo("/api/transaction-notifications/client/transaction-notifications/" + id + "/read").size(), 1);
        QCOMPARE(m_sheets, QStringList{"notification-details-sheet"});
        const QString unread = deposit(kDay.addSecs(60));
        awaitTask(m_screen->refreshNotifications());
        QVERIFY(rowUnread(0));
        awaitTask(m_screen->markTransactionNotificationAsRead(unread));
        QVERIFY(!rowUnread(0));
    }

    // No badge text at zero, and all of 150 rather than a shortened form. The digits are Persian
    // even though the screen is opened in English. The counts are raised on the provider alone, so
    // the bell must follow it without a reload.
    void bellShowsPersianDigitsUncapped()
    {
        open();
        auto *bell = m_screen->findChild<NotificationBellButton *>("client-notifications-bell");
        QCOMPARE(bell->badge(), QString());
        for (int i = 0; i < 150; ++i)
            m_counts->incrementUnreadCount();
        QCOMPARE(bell->badge(), QStringLiteral("۱۵۰"));
    }

    // The system reports territory-qualified names; the list paints its rows in that
    // language (it once looked the name up, found nothing and read through the empty answer).
    void territoryQualifiedLocalesPaintTheList_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("chip");
        QTest::newRow("fa_AF") << "fa_AF" << "رسید";
        QTest::newRow("ps_AF") << "ps_AF" << "ترلاسه";
        QTest::newRow("en_US") << "en_US" << "Received";
    }
    void territoryQualifiedLocalesPaintTheList()
    {
        QFETCH(QString, locale);
        QFETCH(QString, chip);
        deposit(kDay);
        open(420, locale);
        QListView *view = list();
        QTRY_VERIFY(view->model()->rowCount() > 0);
        // The texts are collected from what the viewport paints, since row contents drawn by the
        // view are not labels that findChild() could reach. A failure prints everything that was
        // drawn.
        const QStringList drawn = RecordingPaintDevice::textsOf(view->viewport());
        QVERIFY2(std::any_of(drawn.cbegin(), drawn.cend(),
                             [&](const QString &t) { return t.contains(chip); }),
                 qPrintable(drawn.join(" | ")));
    }

    void emptyStates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en" << false << "You have no notifications.";
        // The escape is a zero-width non-joiner inside the Persian word. The title is compared
        // exactly, so dropping it or typing a space in its place fails the test.
        QTest::newRow("fa unread") << "fa" << true << "هیچ اعلان خوانده نشده\u200Cای ندارید";
        QTest::newRow("ps unread") << "ps" << true << "تاسو نالوستل شوې خبرتیا نه لرئ.";
    }
    void emptyStates()
    {
        QFETCH(QString, language);
        QFETCH(bool, unreadOnly);
        QFETCH(QString, title);
        open(420, language);
        // The title is compared straight after this click with no wait, so the filter has to
        // change the wording at once.
        if (unreadOnly)
            m_screen->findChild<QToolButton *>("client-notifications-filter")->click();
        QCOMPARE(m_screen->findChild<QLabel *>("client-notifications-empty-title")->text(), title);
    }

    // The only entry is a transaction notice that is already read. It stays listed with the unread
    // filter on, so the empty state must not appear either.
    void readTransactionNoticeKeepsTheListUnderTheFilter()
    {
        deposit(kDay, true);
        open();
        m_screen->findChild<QToolButton *>("client-notifications-filter")->click();
        QTest::qWait(100);
        QVERIFY(m_screen->unreadOnly());
        QCOMPARE(list()->model()->rowCount(), 1);
        QVERIFY(!m_screen->findChild<QWidget *>("client-notifications-empty"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en-narrow-light") << "en" << 340 << false;
        QTest::newRow("fa-narrow-light") << "fa" << 340 << false;
        QTest::newRow("fa-wide-dark") << "fa" << 900 << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Applied before the screen is built, so it is dark or light from its first paint. The
        // last line returns to light for whatever runs next.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        m_service->addNotification("client", "Holiday hours", "Offices close early on Thursday.",
                                   "announcement", true, kDay.addSecs(3600));
        m_service->addNotification("client", "Welcome", "You can follow your balances here.",
                                   "system", false, kDay);
        deposit(kDay.addSecs(22 * 3600));
        deposit(kDay.addSecs(2 * 3600), true);
        open(width, language);
        const QString name = QStringLiteral("client-notifications-%1-%2-%3")
                                 .arg(language).arg(width).arg(dark ? "dark" : "light");
        QVERIFY(!WidgetTestSupport::saveScreenshot(m_window.get(), name).isEmpty());
        // The window has been saved without a sheet by now. Clearing the answerer lets the sheet
        // open for the second picture; row 0 is the 22:00 deposit, the newest entry, so it is a
        // transaction notice's sheet.
        setDialogAnswerer({});
        tapRow(0);
        QTRY_VERIFY(m_window->findChild<QDialog *>("notification-details-sheet"));
        QDialog *sheet = m_window->findChild<QDialog *>("notification-details-sheet");
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(sheet->grab().save(WidgetTestSupport::screenshotDir() + "/" + name + "-sheet.png"));
        // Closes the sheet before the theme changes back and the window is torn down.
        sheet->reject();
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

QTEST_MAIN(TestClientNotificationsScreen)
#include "tst_client_notifications_screen.moc"
