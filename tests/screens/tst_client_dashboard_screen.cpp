// The client home against the test service, as a demo client: cards and counts, the unread
// badges, the offline banner, support links, the client's list and its PDF, and a sign-out
// after which the next client never sees the first one's figures.
#include "config/app_config.h"
#include "documents/client_report_pdf.h"
#include "l10n/app_localizations.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/theme_provider.h"
#include "repositories/local_first_repository.h"
#include "screens/client_dashboard_screen.h"
#include "screens/client_transactions_list_screen.h"
#include "security/secure_store.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/fake_url_launcher.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_bar.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QApplication>
#include <QScopeGuard>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Dari as used in Afghanistan. Its textDirection() is right to left, which signIn() puts on the
// home and screenshots() on the application, and tests run with it expect figures in Persian
// digits.
QLocale dari()
{
    return QLocale(QLocale::Persian, QLocale::Afghanistan);
}

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Starts from a confirmed deposit of 1000 Afghani sent by `sender` and lays `changes` over it.
// insert() replaces an existing key and adds a new one, so {"status", "Pending"} alters that one
// field and {"note", ...} adds a field the base lacks.
QVariantMap tx(const QString &id, const QVariant &sender, const QVariantMap &changes)
{
    QVariantMap r{{"id", id},
                  {"status", "Confirmed"},
                  {"type", "Deposit"},
                  {"sender_id", sender},
                  {"sender_amount", 1000.0},
                  {"sender_currency", "Afghani"},
                  {"date_time", "2024-03-20T10:00:00Z"},
                  {"sender_name", "Client"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Finds a list screen by scanning the application's top-level windows, since the home opens it as
// a window of its own and hands back no pointer. Null means no visible list, which offlineBanner()
// uses as its proof that nothing was opened. The caller doesn't own the result; closeLists() or
// the list's own back control ends it.
ClientTransactionsListScreen *openList()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *l = qobject_cast<ClientTransactionsListScreen *>(w); l && l->isVisible())
            return l;
    }
    return nullptr;
}

void closeLists()
{
    // topLevelWidgets() returns its list by value, so deleting a window here doesn't disturb the
    // loop. Hidden lists go too, unlike in openList(), so none stays behind to be found by a later
    // test.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<ClientTransactionsListScreen *>(w))
            delete w;
    }
}

} // namespace

// A test scripts the portal's answers, signs in, and often scripts them again, because the
// client's id, needed as sender_id, is known after the sign-in. loadData() then fetches the second
// set. Stores, service and links are process-wide instances that init() installs and cleanup()
// withdraws.
class tst_ClientDashboardScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so when the test object is destroyed the store goes before the
    // directory that holds its file.
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    // A plain member whose address is given to UrlLauncher. `outcomes` sets by URL scheme how an
    // attempt ends, and `opened` records the attempts in order, failed ones included.
    FakeUrlLauncher m_links;
    // What the homes' PDF exports go to; a test sets it before exporting.
    ClientReportPdf::Exporter m_exporter;
    // The id of the accountant both clients belong to. That account's name and phone number are
    // what the home and the PDF request are expected to show.
    QString m_accountant;

    // Sets the answers for the four portal reads; they matter from the next load on, and the tests
    // rely on a later call taking over from an earlier one. `status` applies to all four while the
    // bodies still say success, so with 500 the HTTP status alone marks the failure.
    void scriptPortal(const QVariantList &transactions, int unread, int status = 200)
    {
        // The dashboard summary is left empty, so the totals and counts a test finds on the home
        // can come from nothing but the transactions list below.
        m_service->on("GET", "/api/dashboard/client",
                      FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{}}},
                                      status));
        m_service->on("GET", "/api/transactions/client/my-transactions",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"transactions", transactions}}}},
                                      status));
        // Unread transaction notifications count towards the bell.
        QVariantList notes;
        // With `unread` at 100 this makes n0 to n99, none of them marked as read. The second feed
        // is scripted empty, so the expected total is exactly `unread`.
        for (int i = 0; i < unread; ++i)
            notes.append(QVariantMap{{"id", QString("n%1").arg(i)}});
        m_service->on("GET", "/api/transaction-notifications/client/transaction-notifications",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"notifications", notes}}}},
                                      status));
        m_service->on("GET", "/api/client/notifications",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"notifications", QVariantList{}}}}},
                                      status));
    }

    // Holds a home together with the providers it points to. Members are destroyed in reverse
    // order, so `screen`, declared last, goes before the providers whose raw addresses it was
    // given. A new provider belongs above it.
    struct Home
    {
        std::unique_ptr<AuthProvider> auth;
        ClientProvider client;
        ClientNotificationProvider notifications;
        ThemeProvider theme;
        ConnectivityProvider connectivity;
        std::unique_ptr<ClientDashboardScreen> screen;
    };

    // Logs the client in, builds the home over fresh providers and returns once the first
    // transactions are in. Call scriptPortal() first, as showing the home starts loading. A
    // refused login gives null, hence the QVERIFY after each call.
    std::unique_ptr<Home> signIn(const QString &user, const QLocale &locale, int width = 420)
    {
        auto home = std::make_unique<Home>();
        home->auth = std::make_unique<AuthProvider>();
        // The login waits for the provider's own start-up to end, so the two don't run at the same
        // time over the same session.
        awaitTask(home->auth->whenInitialized());
        if (!awaitTask(home->auth->clientLogin(user, "pw")))
            return nullptr;
        // These are raw pointers into *home. Home lives on the heap, so returning the unique_ptr
        // moves the ownership but not the providers, and the addresses stay valid.
        ClientDashboardScreen::Environment env{home->auth.get(), &home->client,
                                               &home->notifications, &home->theme,
                                               &home->connectivity, false};
        // Captures `this` and reads m_exporter at the time of the export, not now. That is why a
        // test can set its exporter after signIn() has returned.
        env.exportPdf = [this](QObject *context, ClientReportPdfRequest request) {
            return ClientReportPdf::export_(m_exporter, context, std::move(request));
        };
        home->screen = std::make_unique<ClientDashboardScreen>(env);
        home->screen->setLocale(locale);
        home->screen->setLayoutDirection(locale.textDirection());
        home->screen->resize(width, 1100);
        home->screen->show();
        // A loaded machine may take longer than the usual five seconds for the first load.
        if (!QTest::qWaitFor([&] { return home->client.transactions().has_value(); }, 30000))
            QTest::qFail("the client's transactions never loaded", __FILE__, __LINE__);
        // The wait above proves that the provider has its data, not that the widgets have caught
        // up; this gives the event loop a short turn. If that wait ran out, qFail() has recorded
        // the failure but doesn't leave the function, so a home is still returned.
        QTest::qWait(50);
        return home;
    }

    // The id the service knows the signed-in client by. Transactions need it as their sender_id to
    // count as the client's own. It dereferences the profile, so the home must be signed in.
    QString clientId(const Home &home) const
    {
        return home.auth->profile()->value("id").toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points QStandardPaths at test locations, so files written through it stay out of the
        // user's real settings and data.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_service = std::make_unique<FakeService>();
        // Must come before the first sign-in, so that requests go to the fake service. cleanup()
        // takes the host back by setting an empty one.
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant("0700000034", "pw",
                                                {{"full_name", "Karim"},
                                                 {"phone_number", "0700123456"}});
        // Two clients of the same accountant. The second one exists for
        // signOutLeavesNothingBehind(), where it signs in after the first.
        m_service->addClient("VM000000000001", "pw", m_accountant, {{"full_name", "Ahmad"}});
        m_service->addClient("VM000000000002", "pw", m_accountant, {{"full_name", "Bahram"}});
        // Assigning a new value clears the outcomes and opened links of the previous test while
        // the object, and so the address passed below, stays the same.
        m_links = FakeUrlLauncher();
        UrlLauncher::setInstance(&m_links);
    }

    // Runs after a failed test too, where a QVERIFY has returned early, so whatever a test may
    // leave behind in global state has to be undone here and not just at the end of the test.
    void cleanup()
    {
        closeLists();
        UrlLauncher::setInstance(nullptr);
        // listFilterAndPdf() stores a lambda that refers to its own local variables. Those are
        // gone by now, so the lambda must not survive into the next test.
        m_exporter = {};
        setDialogAnswerer({});
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        // screenshots() ends its loop on the dark theme, and the theme belongs to the whole
        // application.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void cardsCountsAndBadges()
    {
        scriptPortal({}, 100);
        auto first = signIn("VM000000000001", dari());
        QVERIFY(first);
        const QString me = clientId(*first);
        scriptPortal({tx("t1", me, {}),
                      tx("t2", me, {{"type", "Withdrawal"}, {"sender_amount", 3500.0}}),
                      tx("t3", me, {{"sender_currency", "Dollar"}, {"sender_amount", 50.0}}),
                      tx("t4", me, {{"status", "Pending"}})},
                     100);
        awaitTask(first->screen->loadData());
        // The count lives in a provider of its own, so it is polled until it matches instead of
        // being read once.
        QTRY_COMPARE(first->notifications.totalUnreadCount(), 100);
        ClientDashboardScreen *s = first->screen.get();
        // Confirmed Afghani rows alone make the net: 1000 in (t1) less 3500 out (t2) is -2500. The
        // pending t4 is left out; with it the result would be -1500. In the Dari text the minus
        // follows the digits.
        QCOMPARE(s->findChild<QLabel *>("clientHomeCurrency-afghani-net")->text(), "۲,۵۰۰-");
        QVERIFY(s->findChild<QWidget *>("clientHomeCurrency-dollar"));
        // A currency gets a card when the client has a transaction in it. t3 brings the dollar
        // card, and nothing here is in kaldar.
        QVERIFY(!s->findChild<QWidget *>("clientHomeCurrency-kaldar"));
        // This badge counts all four rows, the pending one among them, while the next one counts
        // t4 alone. Both are in Persian digits.
        QCOMPARE(s->findChild<QWidget *>("clientHomeAllTransactions")->property("badge"), "۴");
        QCOMPARE(s->findChild<QWidget *>("clientHomePendingTransactions")->property("badge"), "۱");
        // 100 is past what the badges spell out, so they show the capped "99+", in Latin digits
        // even in Dari. The notification card below gives the full number, and either digit set is
        // accepted there.
        QCOMPARE(s->findChild<QLabel *>("clientHomeBellBadge")->text(), "99+");
        QCOMPARE(s->findChild<QLabel *>("clientDrawerBadge")->text(), "99+");
        QVERIFY(s->findChild<QLabel *>("clientHomeNotificationCount")->text().contains("۱۰۰") ||
                s->findChild<QLabel *>("clientHomeNotificationCount")->text().contains("100"));
        // init() registers the accountant without a shop, so a "not registered" text stands in its
        // place. The phone number is 0700123456 from init(), in Persian digits.
        QCOMPARE(s->findChild<QLabel *>("clientHomeInfo-shop")->text(), "ثبت نشده است");
        QCOMPARE(s->findChild<QLabel *>("clientHomeInfo-phone")->text(), "۰۷۰۰۱۲۳۴۵۶");
    }

    void offlineBanner()
    {
        // Has to be in place before signIn(), which creates the connectivity provider. It is
        // declared before `home`, so the home and its provider are destroyed first.
        FakeConnectivitySource source({ConnectivityResult::Wifi});
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(&source);
        scriptPortal({}, 0);
        auto home = signIn("VM000000000001", english());
        QVERIFY(home);
        auto *banner = home->screen->findChild<QWidget *>("clientHomeOfflineBanner");
        // A hidden banner proves something once the provider has really read the Wi-Fi state, so
        // that is awaited before the check.
        QTRY_VERIFY(home->connectivity.isOnline());
        QVERIFY(!banner->isVisible());
        source.goOffline();
        QTRY_VERIFY(banner->isVisible());
        source.goOnline();
        QTRY_VERIFY(!banner->isVisible());
        LocalFirstRepository::resetForTesting();
        // `source` is a local variable, so the repository has to let go of its address before the
        // test returns.
        LocalFirstRepository::setConnectivitySource(nullptr);
        QVERIFY(!home->screen->findChild<QWidget *>("clientHomeNotificationCard")->isVisible());
        // Pending card with nothing pending: a message, no list.
        QTest::mouseClick(home->screen->findChild<QWidget *>("clientHomePendingTransactions"),
                          Qt::LeftButton);
        QVERIFY(home->screen->findChild<AppMessageBar *>("appMessageBar"));
        QVERIFY(!openList());
    }

    void supportLinks()
    {
        scriptPortal({}, 0);
        auto home = signIn("VM000000000001", english());
        QVERIFY(home);
        // The two ways of failing, raising and reporting failure, must both lead on to the next
        // address. With https raising and tg failing, all three attempts fail: the web link, the
        // app link and the web client. Only then does the message appear.
        m_links.outcomes.insert("https", FakeUrlLauncher::Mode::raise);
        m_links.outcomes.insert("tg", FakeUrlLauncher::Mode::fail);
        home->screen->launchTelegram();
        QCOMPARE(m_links.opened.size(), 3);
        QCOMPARE(m_links.opened.at(0).scheme(), "https");
        QVERIFY(m_links.opened.at(1).toString().startsWith("tg://resolve?domain="));
        QVERIFY(m_links.opened.at(2).toString().contains("/k/#@"));
        QCOMPARE(home->screen->findChild<AppMessageBar *>("appMessageBar")->text(),
                 "Could not open Telegram. Make sure the required app is installed.");
        m_links.opened.clear();
        m_links.outcomes.clear();
        home->screen->launchWhatsApp();
        QCOMPARE(m_links.opened.size(), 1);
        // The number must be in international form: 93 followed directly by the subscriber part,
        // so a local 0700... becomes 93700... and not 930700...
        QVERIFY(m_links.opened.first().path().startsWith("/93"));
        QVERIFY(!m_links.opened.first().path().startsWith("/930"));
        m_links.opened.clear();
        home->screen->launchEmail();
        // Fully encoded, because the default form of toString() decodes some escapes. The checks
        // below are about the escapes themselves: a space has to travel as %20 and a comma as %2C.
        const QString mail = m_links.opened.first().toString(QUrl::FullyEncoded);
        QVERIFY(mail.startsWith("mailto:"));
        QVERIFY(mail.contains("subject=Vandri%20Mel%20support"));
        QVERIFY(mail.contains("body=Hello%2C%20I%20need%20help."));
    }

    void listFilterAndPdf()
    {
        scriptPortal({}, 0);
        auto home = signIn("VM000000000001", english());
        QVERIFY(home);
        const QString me = clientId(*home);
        // 20:00 UTC on 19 March is 20 March in Kabul.
        scriptPortal({tx("a", me, {{"date_time", "2024-03-19T20:00:00Z"}}),
                      tx("b", me, {{"date_time", "2024-03-19T10:00:00Z"}}),
                      tx("c", me, {{"date_time", "2024-03-21T10:00:00Z"}})},
                     0);
        awaitTask(home->screen->loadData());
        home->screen->navigateToAllTransactions();
        ClientTransactionsListScreen *list = openList();
        QVERIFY(list);
        const QDate day(2024, 3, 20);
        // In Kabul, at UTC+4:30, "a" falls at 00:30 on 20 March, "b" at 14:30 on the 19th and "c"
        // at 14:30 on the 21st. The range covers the 20th, so "a" alone passes; a filter on the
        // UTC date would find none.
        list->applyDateRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59)));
        QCOMPARE(list->visibleRows().size(), 1);
        QCOMPARE(list->visibleRows().first().id, "a");
        ClientReportPdfRequest seen;
        bool called = false;
        // Stands in for the real export and keeps the request. co_return makes the lambda a
        // coroutine that ends without waiting. It writes to locals by reference, which works
        // because awaitTask() below finishes before they go out of scope.
        m_exporter = [&](QObject *, ClientReportPdfRequest r) -> QCoro::Task<void> {
            seen = r;
            called = true;
            co_return;
        };
        awaitTask(list->exportPdf());
        QVERIFY(called);
        QCOMPARE(seen.rows.size(), 1);
        // 20 March 2024 is the first day of 1403 in the solar calendar. The request carries the
        // date and the shop text in Persian although the home is in English.
        QCOMPARE(seen.startDate, std::optional<QString>("۱۴۰۳/۰۱/۰۱"));
        QCOMPARE(seen.accountantName, "Karim");
        QCOMPARE(seen.shopName, "ثبت نشده است");
        QVERIFY(!seen.periodScopeLabel);
        QTest::mouseClick(list->findChild<QWidget *>("clientListBannerClear"), Qt::LeftButton);
        QStringList order;
        for (const StatementRow &r : list->visibleRows())
            order << r.id;
        // Clearing the filter brings back the order of the service's answer. Sorted by time the
        // rows would read b, a, c or the reverse, so this also shows that the list does no sorting
        // by date.
        QCOMPARE(order, QStringList({"a", "b", "c"}));

        // The list's header is the shared bar; its back control closes the list.
        QVERIFY(qobject_cast<AppBar *>(list->findChild<QWidget *>("clientListAppBar")));
        // QPointer turns null when the widget is destroyed, so the check below asks for deletion
        // and not just hiding. It polls because the deletion may wait for the event loop.
        QPointer<ClientTransactionsListScreen> shown(list);
        QTest::mouseClick(list->findChild<QWidget *>("clientListBack"), Qt::LeftButton);
        QTRY_VERIFY(!shown);
    }

    void accountantDetailsMissing()
    {
        m_service->on("GET", "/api/clients/my-accountant", FakeReply::json(QVariantMap{{"success", false}}, 500));
        // Built alone, with no home and no sign-in, and its locale is left unset, which is why the
        // message is expected in Persian. With the accountant's details failing, the export must
        // end in this message.
        ClientTransactionsListScreen list({"x", {}, "Ahmad", "", "", {}}, nullptr);
        list.show();
        awaitTask(list.exportPdf());
        QCOMPARE(list.findChild<AppMessageBar *>("appMessageBar")->text(),
                 "اطلاعات صرافی بارگذاری نشده است");
    }

    // The second client's requests fail: never the first client's figures.
    void signOutLeavesNothingBehind()
    {
        scriptPortal({}, 0);
        auto first = signIn("VM000000000001", english());
        QVERIFY(first);
        // 777 appears nowhere else in this test, so any trace of it on the second home must come
        // from the first client.
        scriptPortal({tx("t1", clientId(*first), {{"sender_amount", 777.0}})}, 3);
        awaitTask(first->screen->loadData());
        const int afghani = StatementSummary::indexOf(Currency::Afghani);
        QTRY_COMPARE(first->screen->summary().net(afghani), 777.0);
        awaitTask(first->screen->signOut());
        QVERIFY(!first->auth->isLoggedIn());
        // An empty optional means "nothing loaded", which differs from a loaded list with no rows.
        // The sign-out has to bring back the former.
        QVERIFY(!first->client.transactions());
        QCOMPARE(first->notifications.totalUnreadCount(), 0);

        // A second home over the same holders, whose requests fail.
        scriptPortal({}, 0, 500);
        // Logging in isn't among the four reads scripted to fail, so the second client gets in and
        // just the figures are missing.
        QVERIFY(awaitTask(first->auth->clientLogin("VM000000000002", "pw")));
        ClientDashboardScreen::Environment env{first->auth.get(), &first->client,
                                               &first->notifications, &first->theme,
                                               &first->connectivity, false};
        // Uses the providers that `first` owns. Being declared later it is destroyed earlier, so
        // its pointers hold for its whole life.
        ClientDashboardScreen second(env);
        second.setLocale(english());
        second.show();
        awaitTask(second.loadData());
        QCOMPARE(second.summary().net(afghani), 0.0);
        QVERIFY(second.displayRows().isEmpty());
        QCOMPARE(second.findChild<QLabel *>("clientHomeCurrency-afghani-net")->text(), "0");
    }

    void screenshots_data()
    {
        QTest::addColumn<QLocale>("locale");
        // The tag names the screenshots and also tells screenshots() which side the drawer's rows
        // should lean to, so it has to match the locale in its row.
        QTest::addColumn<QString>("tag");
        QTest::newRow("fa") << dari() << "fa";
        QTest::newRow("en") << english() << "en";
    }
    void screenshots()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, tag);
        scriptPortal({}, 0);
        for (bool dark : {false, true}) {
            // Applied before signIn(), so the home is built under the theme it is pictured in.
            // With two themes and two widths, each locale goes through four homes.
            AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
            for (int width : {340, 900}) {
                auto home = signIn("VM000000000001", locale, width);
                QVERIFY(home);
                const QString me = clientId(*home);
                scriptPortal({tx("t1", me, {{"note", "A long note about this transfer"}}),
                              tx("t2", me, {{"type", "Withdrawal"}, {"sender_amount", 3500.0}}),
                              tx("t3", me, {{"status", "Pending"}, {"sender_currency", "Dollar"}})},
                             12);
                awaitTask(home->screen->loadData());
                QTRY_VERIFY(home->notifications.totalUnreadCount() > 0);
                const QString name = QString("client_home_%1_%2_%3")
                                         .arg(tag, dark ? "dark" : "light")
                                         .arg(width);
                QVERIFY(!WidgetTestSupport::saveScreenshot(home->screen.get(), name).isEmpty());
                QWidget *body = home->screen->findChild<QWidget *>("clientHomeBody");
                for (QWidget *w : body->findChildren<QWidget *>()) {
                    if (!w->isVisible() || w->objectName().isEmpty())
                        continue;
                    // QRect::right() is x + width - 1, so a widget that exactly fills a body 340
                    // wide ends at 339. The check lets it reach 341 and fails beyond that, naming
                    // the widget that runs over the edge.
                    const QRect r(w->mapTo(body, QPoint(0, 0)), w->size());
                    QVERIFY2(r.right() <= body->width() + 1, qPrintable(w->objectName()));
                }
                home->screen->toggleDrawer(true);
                WidgetTestSupport::saveScreenshot(home->screen.get(), name + "_drawer");
                // The drawer's rows start at the start side: their icon and text lean right in
                // Dari, left in English. The application runs in the language's direction, as
                // the root sets it.
                QApplication::setLayoutDirection(locale.textDirection());
                // Puts the direction back at the end of each round, and also when a failing check
                // below returns from the test early.
                const auto leftToRightAgain =
                    qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
                for (const char *entry : {"clientDrawerSettings", "clientDrawerSupport"}) {
                    auto *row = home->screen->findChild<QWidget *>(entry);
                    const QImage image = WidgetTestSupport::grabImage(row);
                    // One pixel below the top edge, halfway across, is taken as the row's
                    // background. The loops then count as ink each pixel more than 60 grey levels
                    // away from it, lighter or darker, so both themes work.
                    const QRgb ground = image.pixel(image.width() / 2, 1);
                    qint64 sum = 0;
                    qint64 count = 0;
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            if (qAbs(qGray(image.pixel(x, y)) - qGray(ground)) > 60) {
                                sum += x;
                                ++count;
                            }
                    // A row with no ink would make the next line divide by zero.
                    QVERIFY2(count > 0, entry);
                    // sum / count is the mean x of the ink. In a row 300 wide, ink averaging 220
                    // lies right of the middle at 150, which is expected for "fa" and wrong for
                    // "en".
                    QCOMPARE(sum / count > image.width() / 2, tag == "fa");
                }
                home->screen->toggleDrawer(false);
                home->screen->navigateToAllTransactions();
                if (ClientTransactionsListScreen *list = openList()) {
                    list->resize(width, 800);
                    // Lets the resize and its layout be handled before the picture is taken.
                    QCoreApplication::processEvents();
                    WidgetTestSupport::saveScreenshot(list, name + "_list");
                }
                closeLists();
                // The next round makes a new AuthProvider over the same stores, which init()
                // renews per test and not per round, so the session is ended here.
                awaitTask(home->auth->localLogout());
            }
        }
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in this .cpp and not in a header.
QTEST_MAIN(tst_ClientDashboardScreen)
#include "tst_client_dashboard_screen.moc"
