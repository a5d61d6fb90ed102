/*
 * Tests the session, activity log and device screens by driving their real widgets against a local
 * test service. Before each test, init() builds a fresh service with one accountant, signs this
 * device in with a token and installs a function that answers dialogs. A test adds data or
 * replaces a route, shows a screen, waits until loading is over, then finds widgets by object name
 * and compares their texts and the requests the service received. The helpers handle widgets that
 * appear an event loop turn late. cleanup() takes the shared objects out again before they are
 * destroyed.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/session_provider.h"
#include "providers/theme_provider.h"
#include "screens/accountant_audit_logs_screen.h"
#include "screens/accountant_sessions_screen.h"
#include "screens/device_management_screen.h"
#include "screens/session_cards.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/plain_message_bar.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <algorithm>

// The screens talk to the test service over real sockets: in a full parallel run an answer can
// take longer than QTRY's default five seconds.
constexpr int kBusyMachineMs = 30000;

// The sign-in sessions, activity log and device screens against the test service.
class tst_AccountActivityScreens : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Backed by a file in m_dir, so it is declared after the directory and destroyed before it.
    std::unique_ptr<PreferenceStore> m_prefs;
    // New for each test, so routes, requests and accounts do not carry over.
    std::unique_ptr<FakeService> m_service;
    QString m_accountant;
    // The token in init() is issued for this id, which is what makes one session the current one.
    // Adding a device with the same id makes it the device in use.
    QString m_thisDevice;
    // Filled by the dialog function set in init(); a test that sets its own function gets nothing
    // here.
    QStringList m_dialogBodies;
    // Message bars stay until the test moves the clock.
    FakeClock m_clock;
    // Read each time a dialog opens, so a test can change the answer halfway without setting a new
    // function.
    int m_dialogAnswer = QDialog::Accepted;

    // The layout direction is set from the locale, so fa_AF screens are laid out from right to
    // left. The function returns once the window is exposed, which says nothing about whether data
    // has loaded.
    template <typename Screen> void show(Screen *screen, const QLocale &locale, int width = 420)
    {
        screen->setLocale(locale);
        screen->setLayoutDirection(locale.textDirection());
        screen->resize(width, 760);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
    }
    // Widgets a rebuild adds show on the next turn of the event loop.
    static QStringList texts(QWidget *root, const QString &name)
    {
        QCoreApplication::processEvents();
        QStringList out;
        // Hidden labels with the same name are found as well and have to be skipped. Visibility is
        // judged relative to the root, so a root that is not on screen itself still gives its
        // texts.
        for (QLabel *l : root->findChildren<QLabel *>(name)) {
            if (l->isVisibleTo(root))
                out.append(l->text());
        }
        return out;
    }
    // A layout shows the widgets a rebuild adds to it on the next turn: while one of the named
    // widgets is still waiting for that (it or a parent hidden, though none was hidden on
    // purpose), the events are processed again, so a rebuild on the last turn is not taken for an
    // empty page. The widget itself may be the one not hidden: made inside a new page that waits
    // to be shown, it shows with that page.
    template <typename T> static QList<T *> visible(QWidget *root, const QString &name)
    {
        // Walks from the widget up to the root. Example: a label that is not hidden, inside a new
        // page that is hidden but was never told so, counts as waiting. If a box further up was
        // hidden by a call, the answer is no, because no event loop turn will show it.
        const auto waitingToShow = [root](QWidget *w) {
            bool waiting = false;
            for (; w && w != root; w = w->parentWidget()) {
                if (!w->isHidden())
                    continue;
                // Qt sets this attribute when show or hide was called explicitly. A hidden widget
                // that has it was hidden on purpose, and that outweighs a parent lower down that
                // is still waiting.
                if (w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    return false;
                waiting = true;
            }
            return waiting;
        };
        // Looks the widgets up again on each turn, because processing events may delete them and
        // pointers from an earlier turn could be stale.
        const auto anyWaiting = [&] {
            const QList<T *> named = root->findChildren<T *>(name);
            return std::any_of(named.cbegin(), named.cend(), waitingToShow);
        };
        QCoreApplication::processEvents();
        // The limit of ten further turns keeps a widget that never shows from hanging the test; it
        // is then left out of the result.
        for (int turn = 0; turn < 10 && anyWaiting(); ++turn)
            QCoreApplication::processEvents();
        QList<T *> out;
        for (T *w : root->findChildren<T *>(name)) {
            if (w->isVisibleTo(root))
                out.append(w);
        }
        return out;
    }
    // Returns the bar added last that is not hidden, or null if there is none. Later children come
    // last in the list, so it is searched backwards. A bar from an earlier step may still be
    // there, so a test that expects a second message waits for its text and not just for a bar.
    static PlainMessageBar *plainBar(QWidget *screen)
    {
        const auto bars = screen->window()->findChildren<PlainMessageBar *>();
        for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
            if (!(*it)->isHidden())
                return *it;
        }
        return nullptr;
    }
    // An empty result from saveScreenshot counts as a failure.
    void shoot(QWidget *screen, const QString &name)
    {
        QCoreApplication::processEvents();
        QVERIFY(!WidgetTestSupport::saveScreenshot(screen, name).isEmpty());
    }
    // Takes eight pictures of a screen: two languages, two widths and two themes, with names such
    // as sessions-fa_AF-340-dark. make() hands over a new screen each time and settleScreen must
    // return only when it is ready to be pictured.
    void shootAll(const std::function<QWidget *()> &make, const QString &name,
                  const std::function<void(QWidget *)> &settleScreen)
    {
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("fa_AF")}) {
            for (int width : {340, 900}) {
                for (bool dark : {false, true}) {
                    // Applied before the screen is made, so the widgets are built under the theme
                    // they are pictured in.
                    AppThemeApplier::apply(dark ? ThemeProvider::darkTheme()
                                                : ThemeProvider::lightTheme());
                    std::unique_ptr<QWidget> screen(make());
                    show(screen.get(), QLocale(lang), width);
                    settleScreen(screen.get());
                    shoot(screen.get(), QStringLiteral("%1-%2-%3-%4")
                                            .arg(name, lang, QString::number(width),
                                                 dark ? "dark" : "light"));
                }
            }
        }
        // The theme belongs to the whole application, so the light one is put back for the tests
        // that follow.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves Qt's standard paths to test locations, away from the user's real settings and
        // data.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // The order matters: the stores come first, then the API host, then the account and the device
    // id, because the token needs both of these and is set on an ApiService that was just reset.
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
        m_accountant = m_service->addAccountant("0799123456", "pw");
        m_thisDevice = awaitTask(DeviceIdentityService::getDeviceId());
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant, m_thisDevice)));
        // The same clock object serves all tests and is not set back, so time moved by one test
        // stays moved. Tests compare with the clock's current time or move it by an amount, and do
        // not rely on its starting value.
        Clock::setInstance(&m_clock);
        m_dialogBodies.clear();
        m_dialogAnswer = QDialog::Accepted;
        // Answers a dialog in place of a user. The text is noted before the answer is returned; a
        // dialog without a label named dialogBody is answered but not noted.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            if (auto *body = dialog->findChild<QLabel *>("dialogBody"))
                m_dialogBodies.append(body->text());
            return m_dialogAnswer;
        });
    }

    // Each shared pointer is cleared before the object behind it goes: the preference store is
    // taken out first and only then deleted. The service may already be gone, and resetting it
    // again does nothing.
    void cleanup()
    {
        setDialogAnswerer({});
        Clock::setInstance(nullptr);
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // --- Sign-in sessions -----------------------------------------------------------------

    void onlyTheCurrentSession()
    {
        SessionProvider sessions;
        AccountantSessionsScreen screen(&sessions);
        show(&screen, QLocale(QLocale::English));
        // Looks at the screen while the first request is still under way: the loading sign is up
        // and refresh is switched off.
        QVERIFY(!visible<QWidget>(&screen, "sessionsLoading").isEmpty());
        QVERIFY(!screen.findChild<QToolButton *>("sessionsRefresh")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(screen.isInitialised(), kBusyMachineMs);
        QCOMPARE(visible<QWidget>(&screen, "sessionCard").size(), 1);
        QCOMPARE(visible<QWidget>(&screen, "sessionCurrentBadge").size(), 1);
        // With no other session there is nobody else to sign out, and the current session offers
        // no sign-out on its own card.
        QVERIFY(visible<QPushButton>(&screen, "sessionsSignOutOthers").isEmpty());
        QVERIFY(visible<QPushButton>(&screen, "sessionSignOut").isEmpty());
        QCOMPARE(texts(&screen, "sessionsCount"), QStringList{"1 active devices"});
    }

    // The computer in use was active a moment ago whatever it did last (a sync, this very
    // list): twenty-three quiet minutes later its session still reads "just now", not
    // "23 minutes ago".
    void theDeviceInUseWasJustActive()
    {
        SessionProvider sessions;
        awaitTask(sessions.loadSessions());
        // 23 * 60 * 1000 is twenty-three minutes in milliseconds. The second load has to give the
        // current session the clock's new time, not the time of the first load.
        m_clock.advance(23 * 60 * 1000);
        awaitTask(sessions.loadSessions());
        QCOMPARE(sessions.sessions().size(), 1);
        const AccountantSession current = sessions.sessions().at(0);
        QVERIFY(current.isCurrent);
        QCOMPARE(current.lastActivity, m_clock.nowUtc());
        QCOMPARE(current.formattedLastActivity(), QString::fromUtf8("هم اکنون"));
    }

    void signingOutOneAndTheOthers()
    {
        // A second token for another device gives the accountant a second session.
        m_service->issueToken(m_accountant, "other-device");
        SessionProvider sessions;
        AccountantSessionsScreen screen(&sessions);
        show(&screen, QLocale(QLocale::English));
        QTRY_VERIFY_WITH_TIMEOUT(screen.isInitialised(), kBusyMachineMs);
        QCOMPARE(visible<QWidget>(&screen, "sessionCard").size(), 2);
        // Two shares of 100% mean two separate breakdowns, each with both sessions in the same
        // group. Two groups within one breakdown would read 50% each.
        QCOMPARE(texts(&screen, "distributionShare"), (QStringList{"100%", "100%"}));

        // First the refusal: the question is asked, with the number of other sessions in it, but
        // no request may leave.
        m_dialogAnswer = QDialog::Rejected;
        visible<QPushButton>(&screen, "sessionsSignOutOthers").value(0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogBodies.size(), 1, kBusyMachineMs);
        QCOMPARE(m_dialogBodies.at(0), "Sign out 1 other active devices?");
        QCOMPARE(m_service->requestsTo("/api/accountant/sessions/logout-others").size(), 0);

        m_dialogAnswer = QDialog::Accepted;
        // Only the other session's card has this button, so the first one found belongs to that
        // session.
        visible<QPushButton>(&screen, "sessionSignOut").value(0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(visible<QWidget>(&screen, "sessionCard").size(), 1,
                                  kBusyMachineMs);
        QVERIFY2(m_dialogBodies.at(1).startsWith("Sign out of \"Desktop - VandriMel (Linux)\"?"), qPrintable(m_dialogBodies.at(1)));
        QCOMPARE(texts(&screen, "sessionsCount"), QStringList{"1 active devices"});
        // The statistics keep their earlier numbers until the next refresh.
        QCOMPARE(texts(&screen, "statsTotalValue"), QStringList{"2"});
        // The bar is still there to be read however slow the machine is, as its time runs on the
        // fake clock, which stands still here.
        QTRY_VERIFY_WITH_TIMEOUT(plainBar(&screen), kBusyMachineMs);
        QCOMPARE(plainBar(&screen)->text(), "Device signed out successfully.");
        QCOMPARE(plainBar(&screen)->background(), PlainMessageBar::kGreen);
    }

    void listErrorAndRetry()
    {
        // Replaces only the list route. The error card then takes the place of the header card
        // instead of appearing below it.
        m_service->on("GET", "/api/accountant/sessions",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        SessionProvider sessions;
        AccountantSessionsScreen screen(&sessions);
        show(&screen, QLocale("fa_AF"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.isInitialised(), kBusyMachineMs);
        QCOMPARE(visible<QWidget>(&screen, "sessionsErrorCard").size(), 1);
        QCOMPARE(texts(&screen, "sessionsErrorText"), QStringList{"خطا در دریافت sessions"});
        QVERIFY(visible<QWidget>(&screen, "sessionsHeaderCard").isEmpty());
        auto *retry = visible<AppButton>(&screen, "sessionsRetry").value(0);
        QVERIFY(retry);
        QCOMPARE(retry->label(), "تلاش مجدد");
        // Removing the replaced route lets the service answer normally again. Clearing the
        // requests means the single statistics request counted below belongs to the retry.
        m_service->clearRoutes();
        m_service->clearRequests();
        retry->click();
        QTRY_COMPARE_WITH_TIMEOUT(visible<QWidget>(&screen, "sessionCard").size(), 1,
                                  kBusyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/api/accountant/sessions/stats").size(), 1, kBusyMachineMs);
    }

    void sessionDatesFollowTheLanguage()
    {
        SessionProvider sessions;
        awaitTask(sessions.loadSessions());
        AccountantSession session = sessions.sessions().at(0);
        // Dates are shown in local time. The offset is the one seen in the activity log test, 4:30
        // ahead of UTC, so 22:00 on 1 May becomes 02:30 on 2 May. A card that showed the UTC date
        // would fail here.
        session.createdAt = QDateTime(QDate(2024, 5, 1), QTime(22, 0), Qt::UTC);
        session.expiresAt = QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
        // A current session has no sign-out button; clearing the flag lets the last check of the
        // loop find one.
        session.isCurrent = false;
        for (const auto &[lang, created, expires] :
             {std::tuple{"en", "2024/05/02", "2020/01/01"},
              std::tuple{"fa_AF", "۲۰۲۴/۰۵/۰۲", "۲۰۲۰/۰۱/۰۱"}}) {
            // The card has no locale of its own and takes the one of its parent. It is declared
            // after the host and so destroyed first, which removes it from the host's children
            // before the host deletes them.
            QWidget host;
            host.setLocale(QLocale(lang));
            SessionCard card(session, {}, &host);
            QString createdText, expiresText;
            for (QLabel *l : card.findChildren<QLabel *>("sessionInfoValue")) {
                // The value labels share one object name, so the field property tells them apart.
                if (l->property("field") == "created")
                    createdText = l->text();
                if (l->property("field") == "expires") {
                    expiresText = l->text();
                    // Past expiry shows in red.
                    QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0xFFD32F2F));
                }
            }
            QCOMPARE(createdText, QString::fromUtf8(created));
            QCOMPARE(expiresText, QString::fromUtf8(expires));
            QCOMPARE(card.findChildren<QPushButton *>("sessionSignOut").size(), 1);
        }
    }

    // --- Activity log ----------------------------------------------------------------------

    void activityLogPagesFiltersAndDetails()
    {
        // Of the 45 entries those with i = 0, 3, ... 42 are failed logins, which makes 15, the
        // number the filter has to show later. With the profile entry below there are 46.
        for (int i = 0; i < 45; ++i) {
            m_service->addAuditEntry(m_accountant,
                                     {{"event_type", i % 3 == 0 ? "failed_login" : "login"},
                                      {"event_description", QString("Entry %1").arg(i)},
                                      {"created_at", "2024-05-01T06:35:00Z"},
                                      {"ip_address", "10.0.0.1"}});
        }
        // All entries have the same time, so it is being added last that puts this one at the top
        // of the list, where the details are opened.
        m_service->addAuditEntry(m_accountant,
                                 {{"event_type", "profile_update"},
                                  {"event_description", "Profile"},
                                  {"created_at", "2024-05-01T06:35:00Z"},
                                  {"old_values", QVariantMap{{"amount", 100}}},
                                  {"new_values", QVariantMap{{"amount", 150}}}});
        AccountantAuditLogsScreen screen;
        show(&screen, QLocale(QLocale::English), 420);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state().isLoading(), kBusyMachineMs);
        QCOMPARE(visible<QWidget>(&screen, "auditLogEntry").size(), 20);
        // The count and the date use Persian digits even on an English screen. The date is in the
        // Solar Hijri calendar and in local time: 06:35 UTC plus 4:30 gives 11:05.
        QCOMPARE(texts(&screen, "auditTotalEventsText"), QStringList{"۴۶ events"});
        QCOMPARE(texts(&screen, "auditLogDate").value(0), "۱۴۰۳/۰۲/۱۲ - ۱۱:۰۵");

        // Scrolling to the end asks for pages 2 and 3, then stops.
        auto *scroll = screen.findChild<QScrollArea *>("auditLogsScroll");
        for (int page = 2; page <= 3; ++page) {
            // The maximum stays 0 until the new rows have been laid out, and scrolling before that
            // would move nothing.
            QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, kBusyMachineMs);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // Page 2 brings the list to 40 entries. Page 3 has only six left, so the expected
            // number is 46 and not 60.
            QTRY_COMPARE_WITH_TIMEOUT(visible<QWidget>(&screen, "auditLogEntry").size(),
                                      qMin(46, page * 20), kBusyMachineMs);
        }
        QCoreApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Leaves time for a wrong fourth request to arrive. Without the wait, the count could be
        // read before such a request reached the service.
        QTest::qWait(100);
        QCOMPARE(m_service->requestsTo("/api/accountant/audit-logs").size(), 3);

        // The newest entry opens its details with both sides of the change.
        QStringList previous, next;
        // Takes the place of the function from init() and writes to local variables, so it may not
        // be called after this test returns; cleanup() removes it.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            // The whole dialog gives both values, the old 100 and then the new 150; the second
            // search is limited to the box of new values.
            previous = texts(dialog, "auditChangeValue");
            next = texts(dialog->findChild<QWidget *>("auditNewValues"), "auditChangeValue");
            return QDialog::Accepted;
        });
        QWidget *first = visible<QWidget>(&screen, "auditLogEntry").value(0);
        QTest::mouseClick(first, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(previous, (QStringList{"100", "150"}), kBusyMachineMs);
        QCOMPARE(next, QStringList{"150"});

        // A chip filters; the selected chip again shows everything.
        screen.findChild<QPushButton *>("auditFilterToggle")->click();
        QVERIFY(screen.isFilterOpen());
        // The first request in the list is then the one the chip causes.
        m_service->clearRequests();
        for (QPushButton *chip : visible<QPushButton>(&screen, "auditFilterChip")) {
            if (chip->property("eventType") == "failed_login") {
                chip->click();
                // Stops at once, because the click can rebuild the chips and leave the rest of
                // this list pointing at deleted widgets. The next loop looks the chips up again
                // for the same reason.
                break;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state().isLoading(), kBusyMachineMs);
        QCOMPARE(m_service->requests().value(0).query.queryItemValue("event_type"), "failed_login");
        QCOMPARE(visible<QWidget>(&screen, "auditLogEntry").size(), 15);
        QCOMPARE(visible<QWidget>(&screen, "auditFilterActive").size(), 1);
        for (QPushButton *chip : visible<QPushButton>(&screen, "auditFilterChip")) {
            if (chip->property("eventType") == "failed_login") {
                QVERIFY(chip->isChecked());
                chip->click();
                break;
            }
        }
        // Without the filter the list starts over with the first page of 20, not with the 46
        // entries loaded before.
        QTRY_COMPARE_WITH_TIMEOUT(visible<QWidget>(&screen, "auditLogEntry").size(), 20,
                                  kBusyMachineMs);
        QVERIFY(screen.state().selectedEventType().isEmpty());
    }

    // The service's own order is the order shown: an entry's changes and the event types, as
    // the answer writes them (not sorted by key).
    void activityLogKeepsTheServicesOrder()
    {
        // Written as raw JSON because a QVariantMap sorts its keys and would lose the order under
        // test. Both the value keys and the event types are in an order that sorting would change.
        m_service->on("GET", "/api/accountant/audit-logs",
                      FakeReply::raw(QString::fromUtf8(
                                         R"({"success":true,"data":{"logs":[{"event_type":"profile_update",)"
                                         R"("created_at":"2024-05-01T06:35:00Z",)"
                                         R"("old_values":{"نام":"Ali","city":"Herat","amount":100},)"
                                         R"("new_values":{"نام":"Ali","city":"Kabul","amount":150,"zone":"2"}}],)"
                                         R"("pagination":{"current_page":1,"total_pages":1}}})")
                                         .toUtf8(),
                                     200, "application/json"));
        m_service->on("GET", "/api/accountant/audit-logs/event-types",
                      FakeReply::raw(R"({"success":true,"data":{"event_types":)"
                                     R"({"password_change":"Password","login":"Sign-in","failed_login":"Failed"}}})",
                                     200, "application/json"));
        AccountantAuditLogsScreen screen;
        show(&screen, QLocale(QLocale::English), 420);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state().isLoading(), kBusyMachineMs);
        screen.findChild<QPushButton *>("auditFilterToggle")->click();
        QStringList chips;
        for (QPushButton *chip : visible<QPushButton>(&screen, "auditFilterChip"))
            chips << chip->property("eventType").toString();
        // The empty type in front is the chip that shows everything; the service's own types
        // follow.
        QCOMPARE(chips, (QStringList{"", "password_change", "login", "failed_login"}));

        QStringList previousKeys, nextKeys;
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            previousKeys = texts(dialog->findChild<QWidget *>("auditPreviousValues"), "auditChangeKey");
            nextKeys = texts(dialog->findChild<QWidget *>("auditNewValues"), "auditChangeKey");
            return QDialog::Accepted;
        });
        QTest::mouseClick(visible<QWidget>(&screen, "auditLogEntry").value(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(previousKeys,
                                  (QStringList{QString::fromUtf8("نام:"), "city:", "amount:"}),
                                  kBusyMachineMs);
        // The new side leaves out a key whose value did not change: the name is Ali on both sides.
        // City and amount differ, and zone is new, so these three remain. The old side above lists
        // all its keys.
        QCOMPARE(nextKeys, (QStringList{"city:", "amount:", "zone:"}));
        // Removed while the two lists it writes to still exist.
        setDialogAnswerer({});
    }

    void activityLogRefusalShowsTheServiceMessage()
    {
        // The answer carries no message of its own, so the bar shows the screen's own text, in
        // blue and not in the red used for device errors. The list then shows its empty state.
        m_service->on("GET", "/api/accountant/audit-logs",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        AccountantAuditLogsScreen screen;
        show(&screen, QLocale("fa_AF"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state().isLoading(), kBusyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(plainBar(&screen), kBusyMachineMs);
        QCOMPARE(plainBar(&screen)->text(), "خطا در بارگذاری لاگ‌ها");
        QCOMPARE(plainBar(&screen)->background(), PlainMessageBar::kBlue);
        QCOMPARE(visible<QWidget>(&screen, "auditLogsEmpty").size(), 1);
    }

    // --- Devices --------------------------------------------------------------------------

    void deviceCardsAndSlots()
    {
        // Added in the order the cards are checked below: this device, another approved one, and
        // one still waiting for approval.
        m_service->addDevice(m_accountant, m_thisDevice, "This PC", true);
        const QString other = m_service->addDevice(m_accountant, "office", "Office", true);
        m_service->addDevice(m_accountant, "laptop", "", false);
        DeviceManagementScreen screen;
        show(&screen, QLocale(QLocale::English));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isFetching(), kBusyMachineMs);
        // Two approved devices leave one slot, so the limit is three and the waiting device takes
        // none until it is approved.
        QCOMPARE(texts(&screen, "devicesSlots"), QStringList{"Available device slots: 1"});
        QVERIFY(visible<QLabel>(&screen, "devicesLimitReached").isEmpty());
        const auto cards = visible<QWidget>(&screen, "deviceCard");
        QCOMPARE(cards.size(), 3);
        // This installation: no remove; the other approved one: remove; pending: approve only.
        QVERIFY(visible<QPushButton>(cards[0], "deviceRemove").isEmpty());
        QCOMPARE(visible<QWidget>(cards[0], "deviceCurrentChip").size(), 1);
        QCOMPARE(visible<QPushButton>(cards[1], "deviceRemove").size(), 1);
        QVERIFY(visible<QLineEdit>(cards[2], "deviceNameField").isEmpty());
        QVERIFY(visible<QPushButton>(cards[2], "deviceRemove").isEmpty());
        // A device stored with an empty name gets a replacement text instead of a blank line.
        QCOMPARE(texts(cards[2], "deviceName"), QStringList{"Unnamed device"});

        visible<QPushButton>(cards[2], "deviceApprove").value(0)->click();
        // The null check comes first because there may be no bar yet when the condition is first
        // tried.
        QTRY_VERIFY_WITH_TIMEOUT(
            plainBar(&screen) && plainBar(&screen)->text() == "Device approved.", kBusyMachineMs);
        // The list is loaded again after the approval; the slots are right only once that load is
        // over.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isFetching(), kBusyMachineMs);
        QCOMPARE(texts(&screen, "devicesSlots"), QStringList{"Available device slots: 0"});
        QCOMPARE(visible<QLabel>(&screen, "devicesLimitReached").size(), 1);

        // The cards are looked up again, since the reload may have replaced those in the earlier
        // list. Index 1 is still the office device.
        visible<QPushButton>(visible<QWidget>(&screen, "deviceCard")[1], "deviceRemove")
            .value(0)
            ->click();
        // Waits for this very text: the bar from the approval can still be up, because the clock
        // does not move.
        QTRY_VERIFY_WITH_TIMEOUT(
            plainBar(&screen) && plainBar(&screen)->text() == "Device removed.", kBusyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(visible<QWidget>(&screen, "deviceCard").size(), 2, kBusyMachineMs);
        QCOMPARE(m_service->devices(m_accountant).size(), 2);
        Q_UNUSED(other);
    }

    void renamingDevices()
    {
        const QString office = m_service->addDevice(m_accountant, "office", "Office", true);
        DeviceManagementScreen screen;
        show(&screen, QLocale(QLocale::English));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isFetching(), kBusyMachineMs);
        auto *field = visible<QLineEdit>(&screen, "deviceNameField").value(0);
        // A name made only of blanks is refused on the screen itself, with a message and without a
        // request to the service.
        field->setText("   ");
        visible<QToolButton>(&screen, "deviceNameSave").value(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(plainBar(&screen), kBusyMachineMs);
        QCOMPARE(plainBar(&screen)->text(), "Could not save device name: Device name is required.");
        QCOMPARE(plainBar(&screen)->background(), PlainMessageBar::kRed);
        QVERIFY(m_service->requestsTo("/api/accountant/profile/devices/" + office).isEmpty());

        // A long name must arrive whole: all 200 characters are expected both in the request and
        // in what the service stores.
        const QString longName(200, QLatin1Char('n'));
        awaitTask(screen.saveDeviceName(office, longName));
        const auto sent = m_service->requestsTo("/api/accountant/profile/devices/" + office);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).jsonObject().value("device_name").toString(), longName);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isFetching(), kBusyMachineMs);
        QCOMPARE(m_service->devices(m_accountant).at(0).deviceName, longName);
    }

    void deviceFailures()
    {
        const QString office = m_service->addDevice(m_accountant, "office", "Office", true);
        // The {id} part stands for any device id. The answer gives no reason, so the screen adds
        // its own wording after the prefix, and the card has to stay.
        m_service->on("DELETE", "/api/accountant/profile/devices/{id}",
                      FakeReply::json(QVariantMap{{"success", false}}, 400));
        DeviceManagementScreen screen;
        show(&screen, QLocale(QLocale::English));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isFetching(), kBusyMachineMs);
        awaitTask(screen.removeDevice(office));
        QVERIFY(plainBar(&screen));
        QCOMPARE(plainBar(&screen)->text(), "Could not remove device: Unable to remove device.");
        QCOMPARE(visible<QWidget>(&screen, "deviceCard").size(), 1);

        // Marked as a success, but max_devices is a string instead of a number. The answer must
        // count as invalid and lead to the error text and a retry button, not to an empty device
        // list.
        m_service->on("GET", "/api/accountant/profile/devices",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"devices", QVariantList{}},
                                                                       {"max_devices", "2"}}}}));
        awaitTask(screen.loadDeviceData());
        QCOMPARE(texts(&screen, "devicesErrorText"),
                 QStringList{"Could not load devices: Invalid device response."});
        QCOMPARE(visible<QPushButton>(&screen, "devicesRetry").size(), 1);
    }

    void latestDeviceLoadWins()
    {
        m_service->addDevice(m_accountant, "office", "Office", true);
        DeviceManagementScreen screen;
        show(&screen, QLocale(QLocale::English));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isFetching(), kBusyMachineMs);
        m_service->on("GET", "/api/accountant/profile/devices", FakeReply::stalled());
        // The first load hangs on a route that never answers. Clearing the routes affects only
        // later requests, so the second load finishes while the first is still open.
        auto stuck = watchTask(screen.loadDeviceData());
        m_service->clearRoutes();
        awaitTask(screen.loadDeviceData());
        // The stalled request ends in a failure once its connection goes; it must not undo
        // the newer list.
        m_service.reset();
        // Waits for the old load to end. Only then do the checks show that its failure changed
        // neither the loading flag, nor the error, nor the card.
        settle(stuck);
        QVERIFY(!screen.isFetching());
        QVERIFY2(screen.fetchError().isEmpty(), qPrintable(screen.fetchError()));
        QCOMPARE(visible<QWidget>(&screen, "deviceCard").size(), 1);
    }

    // --- Pictures -------------------------------------------------------------------------

    void screenshots()
    {
        // Adds enough to fill the pictures: a second session, a device waiting for approval, and
        // entries of two types.
        m_service->issueToken(m_accountant, "other-device");
        m_service->addDevice(m_accountant, m_thisDevice, "This PC", true);
        m_service->addDevice(m_accountant, "laptop", "Laptop", false);
        m_service->addAuditEntry(m_accountant, {{"event_type", "login"},
                                                {"event_description", "Signed in from a new place"},
                                                {"ip_address", "10.0.0.1"}});
        m_service->addAuditEntry(m_accountant, {{"event_type", "failed_login"},
                                                {"event_description", "Wrong password"}});
        // Shared by the eight session screens, so it has to outlive each of them.
        SessionProvider sessions;
        shootAll([&] { return new AccountantSessionsScreen(&sessions); }, "sessions",
                 [](QWidget *s) {
                     QTRY_VERIFY_WITH_TIMEOUT(
                         static_cast<AccountantSessionsScreen *>(s)->isInitialised(),
                         kBusyMachineMs);
                 });
        shootAll([] { return new AccountantAuditLogsScreen; }, "activity-log", [](QWidget *s) {
            auto *screen = static_cast<AccountantAuditLogsScreen *>(s);
            QTRY_VERIFY_WITH_TIMEOUT(!screen->state().isLoading(), kBusyMachineMs);
            // Opens the filter so that the chips are in the picture too.
            screen->findChild<QPushButton *>("auditFilterToggle")->click();
        });
        shootAll([] { return new DeviceManagementScreen; }, "devices",
                 [](QWidget *s) {
                     QTRY_VERIFY_WITH_TIMEOUT(
                         !static_cast<DeviceManagementScreen *>(s)->isFetching(), kBusyMachineMs);
                 });
    }
};

// Unlike a test without a GUI, this one needs a full application object, because it shows widgets.
QTEST_MAIN(tst_AccountActivityScreens)
#include "tst_account_activity_screens.moc"
