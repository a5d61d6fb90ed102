/*
 * Drives the accountant list, its dialogs and the details page through real providers against a
 * test service that records each request. Before each test init() starts the service, adds one
 * administrator and twelve accountants and signs in; cleanup() undoes this and whatever global
 * state a test changed. A test opens a screen, sets an answerer for the dialogs it expects, awaits
 * the screen's task and then compares requests, message bars and the provider's list. The answerer
 * has to be set before the action that opens a dialog.
 */
#include "admin/providers/admin_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/accountant_details_screen.h"
#include "admin/screens/accountant_management_screen.h"
#include "admin/widgets/accountant_card.h"
#include "admin/widgets/add_accountant_dialog.h"
#include "admin/widgets/restriction_notification_dialog.h"
#include "admin/widgets/search_filter_bar.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "net/api_service.h"
#include "platform/clock.h"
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
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QComboBox>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QAbstractItemModelTester>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace admin;

// The accountant list, its dialogs and the details page against the test service.
class tst_AccountantManagement : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    // Built on the raw pointer of m_twoFactor, so it has to go first. Both the order of
    // declaration and cleanup() see to that.
    std::unique_ptr<AdminProvider> m_admin;
    // The service's ids in the order the accountants were added: the first is the active one with
    // full access, the other eleven are pending.
    QStringList m_ids;

    // Shows the list at phone width in Persian with a right-to-left layout; the Persian texts the
    // tests compare depend on this locale. The caller owns the screen, which is thus destroyed at
    // the end of the test, before cleanup() frees the provider it points to. The result is null
    // when the window is not exposed in time.
    std::unique_ptr<AccountantManagementScreen> open()
    {
        auto screen = std::make_unique<AccountantManagementScreen>(m_admin.get());
        screen->setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        screen->setLayoutDirection(Qt::RightToLeft);
        screen->resize(420, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen;
    }
    // The requests for the list itself. Registration and status changes go to longer paths and are
    // not counted, so a test can tell a reload by this number going up by one.
    QList<RecordedRequest> listRequests() const
    {
        return m_service->requestsTo("/api/admin/accountants");
    }
    // Sends the notice of the next restriction dialog as a user pressing "ارسال اعلان" would.
    void sendNotices()
    {
        // The answer nullopt leaves the dialog open, and the zero timer presses "send" once the
        // event loop runs again. The dialog is the timer's context, so nothing is called on a
        // dialog that is already gone. The task object may be dropped at once, since the coroutine
        // runs on without it. A dialog of another kind is simply accepted.
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            if (auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog)) {
                QTimer::singleShot(0, notice, [notice] {
                    auto task = notice->sendNotification();
                    Q_UNUSED(task);
                });
                return std::nullopt;
            }
            return QDialog::Accepted;
        });
    }
    // The list of cards on screen.
    static cardlist::CardListView *cards(AccountantManagementScreen *screen) { return screen->list(); }
    // The bar on screen first, then those still waiting, so the list is in the order the user
    // reads them. Comparing the whole list also shows that no further message came.
    QStringList bars(QWidget *screen) const
    {
        QStringList all;
        if (!AppMessage::shownText(screen).isEmpty())
            all << AppMessage::shownText(screen);
        return all + AppMessage::queuedTexts(screen);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the standard locations to separate folders, so the run leaves the user's
        // own settings and files alone. It has to be on before anything asks for a path.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    // Runs before each test and each data row, so no row sees the changes of an earlier one.
    void init()
    {
        startService();
        m_service->addAdmin("root.admin", "admin-pass", "Root Admin", "root@example.com");
        m_ids.clear();
        // Twelve accountants at ten to a page make a full page and a second one of two. The
        // counters start from these numbers too: 12 in total, 11 pending, 1 active. The number is
        // padded to two digits, so 1 becomes "01" and each phone number has ten digits.
        for (int i = 1; i <= 12; ++i)
            m_ids << m_service->addAccountant(QStringLiteral("07000000%1").arg(i, 2, 10, QChar('0')), "pw",
                                              {{"full_name", QStringLiteral("Accountant %1").arg(i)},
                                               {"status", i == 1 ? "active" : "pending"},
                                               {"access_level", i == 1 ? "full" : "pending"}});
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        // The tests need a signed-in administrator; a failure here stops the test before its body
        // runs.
        QVERIFY(awaitTask(m_admin->login("root.admin", "admin-pass")).success);
    }

    // Runs after a failed test as well, so everything global is put back here and not at the end
    // of a test. The answerer goes first because it may hold references to locals of the finished
    // test. A FakeClock is such a local too, so its pointer must not reach the next test. The
    // administrator's provider is freed before the two-factor provider it uses.
    void cleanup()
    {
        setDialogAnswerer({});
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        stopService();
        Clock::setInstance(nullptr);
        m_admin.reset();
        m_twoFactor.reset();
        m_prefs.reset();
    }

    void openingAndPaging()
    {
        auto screen = open();
        // The load starts with the screen and finishes in the event loop, hence the waiting
        // comparison; ten rows are one full page.
        QTRY_COMPARE(m_admin->accountants().size(), 10);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(listRequests().size(), 1);
        const QUrlQuery first = listRequests().first().query;
        QCOMPARE(first.queryItemValue("page"), QString("1"));
        QCOMPARE(first.queryItemValue("limit"), QString("10"));
        // An empty search is still sent as a parameter, while a status that was not chosen is left
        // out altogether.
        QVERIFY(first.hasQueryItem("search") && first.queryItemValue("search").isEmpty());
        QVERIFY(!first.hasQueryItem("status"));
        // Counters come from the dashboard statistics, loaded here since none were held.
        QTRY_COMPARE(screen->findChild<QWidget *>("accountantsCounter-total")
                         ->findChild<QLabel *>("accountantsCounterValue")->text(),
                     QString("12"));
        // Stays on the model for the rest of the test, so the rows that page 2 adds are checked
        // for correct insert signals as well.
        QAbstractItemModelTester tester(screen->list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(screen->list()->rowCount(), 10);
        auto *more = screen->findChild<QPushButton *>("accountantsMore");
        QVERIFY(more->isVisibleTo(screen.get())); // the service says two more follow
        // A failed page 2 leaves the page number, so the next press asks for page 2 again.
        m_service->on("GET", "/api/admin/accountants",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "x"}}, 500));
        // The prepared 500 reply is used for this request only until clearRoutes() below. The page
        // number may go up only after a success, or page 2 would be skipped at the next press.
        awaitTask(screen->loadMore());
        QCOMPARE(screen->page(), 1);
        QCOMPARE(listRequests().last().query.queryItemValue("page"), QString("2"));
        // The service's raw words stay off the page; the page says what failed in its own.
        QVERIFY(!bars(screen.get()).contains("x"));
        QVERIFY(bars(screen.get()).contains("خطا در دریافت لیست صرافان"));
        // The next press asks for page 2 again, and its rows go after the first ten.
        m_service->clearRoutes();
        awaitTask(screen->loadMore());
        QCOMPARE(listRequests().last().query.queryItemValue("page"), QString("2"));
        QCOMPARE(screen->page(), 2);
        // Ten rows and two more: the second page is added to the first and does not replace it.
        // The first and last names below show that the order is kept.
        QCOMPARE(m_admin->accountants().size(), 12);
        QCOMPARE(m_admin->accountants().first().fullName, QString("Accountant 1"));
        QCOMPARE(m_admin->accountants().last().fullName, QString("Accountant 12"));
        // The last page: nothing more is offered, and a press asks for nothing.
        QVERIFY(!more->isVisibleTo(screen.get()));
        awaitTask(screen->loadMore());
        // The three requests are page 1, the failed page 2 and the repeated page 2; the press on
        // the last page added none.
        QCOMPARE(listRequests().size(), 3);
        QCOMPARE(screen->page(), 2);
    }

    // One search result: no load-more under it (it used to show and do nothing).
    // On a phone-wide window the counters' strip scrolls instead of cutting a tile's label.
    void counterLabelsAreWhole()
    {
        auto screen = open();
        // Narrower than the 420 pixels open() gives, so that the four tiles do not fit side by
        // side.
        screen->resize(408, 900);
        QTRY_VERIFY(!screen->isLoading());
        const QList<QLabel *> captions = screen->findChildren<QLabel *>("accountantsCounterLabel");
        QCOMPARE(captions.size(), 4);
        // Two ways of cutting are ruled out: a shortened text kept in the "shownText" property,
        // which must be empty, and an ellipsis written into the label's own text.
        for (QLabel *caption : captions) {
            // What is painted: the whole label, no ellipsis in its place.
            QVERIFY2(caption->property("shownText").toString().isEmpty(),
                     qPrintable(caption->property("shownText").toString()));
            QVERIFY2(!caption->text().contains(QChar(0x2026)), qPrintable(caption->text()));
        }
        auto *strip = screen->findChild<QScrollArea *>("accountantsCounters");
        // A maximum above 0 means that the tiles are wider than the visible strip.
        QVERIFY(strip->horizontalScrollBar()->maximum() > 0);
    }

    void singleResultOffersNoMore()
    {
        // Declared before the screen, so it outlives it, and installed before open(), so that the
        // search pause is measured on this clock and the test need not wait in real time.
        FakeClock clock;
        Clock::setInstance(&clock);
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        // This text fits one seeded name only. "Accountant 1" would not do, since "Accountant 10"
        // to "Accountant 12" begin with it as well.
        screen->searchBar()->searchField()->setText("Accountant 7");
        clock.advance(AccountantManagementScreen::kSearchPauseMs);
        // The first request is the opening load, the second the search.
        QTRY_COMPARE(listRequests().size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(m_admin->accountants().size(), 1);
        QVERIFY(!screen->findChild<QPushButton *>("accountantsMore")->isVisibleTo(screen.get()));
    }

    // Typing three texts 200 ms apart must send nothing, although 600 ms pass in all: each new
    // text starts the pause again. Only a full pause after the last one sends a single request,
    // with the final text. The test needs kSearchPauseMs to be longer than 200.
    void searchWaitsForTheLastKeystroke()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(listRequests().size(), 1);
        auto *field = screen->searchBar()->searchField();
        for (const char *typed : {"A", "Ac", "Acc"}) {
            field->setText(typed);
            clock.advance(200);
        }
        // Still only the opening load.
        QCOMPARE(listRequests().size(), 1);
        clock.advance(AccountantManagementScreen::kSearchPauseMs);
        QTRY_COMPARE(listRequests().size(), 2);
        QCOMPARE(listRequests().last().query.queryItemValue("search"), QString("Acc"));
    }

    // Two filters chosen while the first load is running must be merged into one request after it.
    // That makes two requests in all, the opening load and one that carries both filters.
    void chipDuringALoadRunsOnceAfterIt()
    {
        auto screen = open();
        // The choices below have to fall into the running load, otherwise each could start a
        // request of its own.
        QTRY_VERIFY(screen->isLoading());
        screen->chooseStatus("active");
        screen->chooseAccessLevel("full");
        QTRY_COMPARE(listRequests().size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        // Gives a surplus third request time to show up before the count is compared again.
        QTest::qWait(50);
        QCOMPARE(listRequests().size(), 2);
        const QUrlQuery second = listRequests().last().query;
        QCOMPARE(second.queryItemValue("status"), QString("active"));
        QCOMPARE(second.queryItemValue("access_level"), QString("full"));
        // Accountant 1 is the only seeded account that is both active and has full access.
        QCOMPARE(m_admin->accountants().size(), 1);
    }

    // The ages lie on both sides of the limits: 23 hours is still today, 25 hours is yesterday, 6
    // days and 23 hours counts as 6 days, and from 7 days on the date is shown. A status the card
    // does not know appears as the raw word on a grey badge.
    void cardAgeAndBadges_data()
    {
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        QTest::newRow("23 h, active") << qint64(23 * 60) << "active" << "امروز" << "فعال" << "#10b981";
        QTest::newRow("25 h, suspended") << qint64(25 * 60) << "suspended" << "دیروز" << "تعلیق شده"
                                         << "#ef4444";
        QTest::newRow("6 d 23 h, pending") << qint64((6 * 24 + 23) * 60) << "pending" << "6 روز پیش"
                                           << "در انتظار" << "#f59e0b";
        // The expected date is seven days before the FakeClock's starting day, so another start
        // would change this text.
        QTest::newRow("7 d, unknown status") << qint64(7 * 24 * 60) << "frozen" << "۲۰۲۶/۰۳/۱۴"
                                             << "frozen" << "#6b7280";
    }
    // The age of the account on the clock of the moment, and the status badge.
    void cardAgeAndBadges()
    {
        QFETCH(qint64, ageMinutes);
        QFETCH(QString, status);
        FakeClock clock;
        Clock::setInstance(&clock);
        Accountant a;
        a.id = "5";
        a.fullName = "Name";
        a.status = status;
        a.accessLevel = "full";
        // Counted back from the fake clock, not the real one: 23 hours are 1380 minutes, or 82800
        // seconds. The result does not depend on when the test runs.
        a.createdAt = clock.nowUtc().addSecs(-ageMinutes * 60);
        cardlist::CardListView view;
        auto *model = makeAccountantCardModel(&view);
        view.setCardModel(model);
        model->setRecords({a});
        // QTEST compares with the named column of the current data row, here the age text.
        QTEST(view.partText(0, "accountantCardAge"), "age");
        const auto badge = view.part(0, "accountantCardStatus");
        QTEST(badge->text, "badge");
        QFETCH(QString, colour);
        QCOMPARE(badge->colour.name(), colour);
    }

    // Every entry of a card's menu is offered whatever the status: "activate" hands "active"
    // on; the menu opens from the card's button, by mouse and keyboard.
    void cardMenuEntries()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        auto *list = screen->list();
        QTRY_VERIFY(list->rowCount() > 0);
        QVERIFY(cardtest::click(list, 0, "accountantCardMenu"));
        QMenu *menu = nullptr;
        // The menu is created by the click and looked up by name, so both its existence and its
        // visibility are waited for. The assignment inside the condition keeps the pointer for the
        // lines below.
        QTRY_VERIFY((menu = screen->findChild<QMenu *>("accountantCardMenuList")) && menu->isVisible());
        QStringList values;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                values << action->data().toString();
        // The first accountant is active: no "activate" to offer.
        QCOMPARE(m_admin->accountants().first().status, QString("active"));
        // Entries are compared by their data and not by their labels, so the language plays no
        // part; separators were left out above.
        QCOMPARE(values, (QStringList{"suspend", "reset_password", "view_clients"}));
        menu->close();
        // The closed menu has to be gone before the next one opens, or the lookup by name could
        // find the old one.
        QTRY_VERIFY(!screen->findChild<QMenu *>("accountantCardMenuList"));
        // A pending one can go either way.
        QVERIFY(cardtest::click(list, 1, "accountantCardMenu"));
        QTRY_VERIFY((menu = screen->findChild<QMenu *>("accountantCardMenuList")) && menu->isVisible());
        values.clear();
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                values << action->data().toString();
        QCOMPARE(values, (QStringList{"activate", "suspend", "reset_password", "view_clients"}));
        menu->close();
        QTRY_VERIFY(!screen->findChild<QMenu *>("accountantCardMenuList"));
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        // The arrow that points to the end of the line moves from the card to its menu button:
        // left in a right-to-left layout, right otherwise. Return then opens the menu without the
        // mouse.
        QTest::keyClick(list, list->layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(list->focusedAction(), QString("accountantCardMenu"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY((menu = screen->findChild<QMenu *>("accountantCardMenuList")) && menu->isVisible());
        menu->close();
        // A suspension chosen from the menu asks for its notice first.
        int asked = 0;
        // Counts the dialogs and rejects each one; the single question expected below is the
        // notice.
        setDialogAnswerer([&asked](QDialog *) -> std::optional<int> {
            ++asked;
            return QDialog::Rejected;
        });
        screen->chooseCardAction(0, "suspend");
        QTRY_COMPARE(asked, 1);
    }

    void suspendingSendsTheNoticeThenTheChange()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        sendNotices();
        // A copy, because the provider's list changes during the test while the id and name are
        // still needed.
        Accountant first = m_admin->accountants().first();
        awaitTask(screen->changeStatus(first, "suspended"));
        // The change is sent only after the notice was accepted, so once this request is there the
        // notice must be stored as well.
        QTRY_COMPARE(m_service->requestsTo("/api/admin/accountants/" + first.id + "/status").size(), 1);
        QCOMPARE(m_service->restrictionNotices().size(), 1);
        const QVariantMap notice = m_service->restrictionNotices().first().toMap();
        QCOMPARE(notice.value("message").toString(),
                 QString("وضعیت حساب شما از فعال به تعلیق شده تغییر یافت."));
        // The dialog was sent with its reason left empty, and a fixed text takes its place.
        QCOMPARE(notice.value("reason").toString(), QString("بدون دلیل مشخص"));
        QCOMPARE(notice.value("accountant_id").toString(), first.id);
        QCOMPARE(notice.value("title").toString(), QString("تغییر وضعیت حساب"));
        QCOMPARE(notice.value("restriction_type").toString(), QString("status"));
        QCOMPARE(notice.value("previous_value").toString(), QString("active"));
        QCOMPARE(notice.value("new_value").toString(), QString("suspended"));
        // The seven fields compared above are the whole notice; a further one would fail here.
        QCOMPARE(notice.size(), 7);
        // The notice went first, the change after it.
        QStringList order;
        // Keeps only the notice and the status change from everything that was requested, in the
        // order the service received them.
        for (const RecordedRequest &r : m_service->requests())
            if (r.path.endsWith("/restriction") || r.path.endsWith("/status"))
                order << QString::fromLatin1(r.method) + " " + r.path;
        QCOMPARE(order, QStringList({"POST /api/admin/notifications/restriction",
                                     "PUT /api/admin/accountants/" + first.id + "/status"}));
        // One bar for the notice and one for the change, in this order and with nothing else
        // between them.
        QTRY_COMPARE(bars(screen.get()),
                     QStringList({"اعلان محدودیت با موفقیت ارسال شد",
                                  "وضعیت Accountant 1 با موفقیت تغییر یافت و اعلان ارسال شد"}));
        QTRY_COMPARE(m_admin->accountants().first().status, QString("suspended"));
    }

    // Two administrators on one service: the other changes the accountant first, then this
    // one sends from its stale list. One notice is stored, this one is told inside its dialog
    // (what was typed kept), nothing is changed twice, and the list shows the record as it is.
    void changeFromAStaleListIsRefused_data()
    {
        // The other administrator makes either the very change this one is about to make or a
        // different one. The refusal differs: the first says it was already done, the second names
        // the status the account has now.
        QTest::addColumn<QString>("otherChange");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the same change made first")
            << "suspended" << "این تغییر پیش‌تر انجام شده است؛ اعلانی ارسال نشد";
        QTest::newRow("another change made first")
            << "inactive" << "این حساب در این فاصله تغییر کرده است (اکنون: غیرفعال)؛ اعلانی ارسال نشد";
    }
    void changeFromAStaleListIsRefused()
    {
        QFETCH(QString, otherChange);
        QFETCH(QString, refusal);
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        const Accountant stale = m_admin->accountants().first();
        QCOMPARE(stale.status, QString("active"));
        {
            // The second administrator lives in a block of its own: its providers and screen are
            // gone before the first one acts, and only what it changed on the service remains. Its
            // screen is never shown, since changeStatus() works without that.
            m_service->addAdmin("second.admin", "admin-pass", "Second Admin", "second@example.com");
            admin::TwoFactorProvider twoFactor;
            AdminProvider other(&twoFactor);
            QVERIFY(awaitTask(other.login("second.admin", "admin-pass")).success);
            QVERIFY(awaitTask(other.loadAccountants()));
            AccountantManagementScreen otherScreen(&other);
            sendNotices();
            awaitTask(otherScreen.changeStatus(stale, otherChange));
            QTRY_COMPARE(m_service->requestsTo("/api/admin/accountants/" + stale.id + "/status").size(), 1);
        }
        QCOMPARE(m_service->restrictionNotices().size(), 1);
        QCOMPARE(m_admin->accountants().first().status, QString("active")); // still the old list

        QString shown;
        QString kept;
        // Replaces the answerer of the block above. This one types a reason, sends, and notes what
        // the dialog says once the sending is over.
        setDialogAnswerer([&shown, &kept](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            if (!notice)
                return QDialog::Rejected;
            QTimer::singleShot(0, notice, [notice, &shown, &kept] {
                notice->reasonField()->setPlainText("typed reason");
                // A coroutine lambda without captures: captures would die with the lambda object
                // at the first suspension, while parameters are copied into the coroutine's frame.
                // The pointed-to strings belong to the test, which waits in changeStatus() until
                // the dialog is closed.
                auto send = [](RestrictionNotificationDialog *d, QString *shown,
                               QString *kept) -> QCoro::Task<void> {
                    auto task = d->sendNotification();
                    // The refusal is known only after the service has answered, so the texts are
                    // read after this wait.
                    co_await task;
                    *shown = d->refusalText();
                    *kept = d->reasonField()->toPlainText();
                    // The refusal leaves the dialog open, so it has to be closed here for
                    // changeStatus() to finish.
                    d->done(QDialog::Rejected);
                };
                auto task = send(notice, &shown, &kept);
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(screen->changeStatus(stale, "suspended"));
        QCOMPARE(shown, refusal);
        QCOMPARE(kept, QString("typed reason"));
        // Both counts stay at 1 from the other administrator's change: the refused attempt stored
        // no second notice and sent no second status change.
        QCOMPARE(m_service->restrictionNotices().size(), 1);
        QCOMPARE(m_service->requestsTo("/api/admin/accountants/" + stale.id + "/status").size(), 1);
        // The refusal also brings the stale list up to date, so the row now has the status the
        // other administrator gave it.
        QTRY_COMPARE(m_admin->accountants().first().status, otherChange);
    }

    // Escape drops a typed reason or an edited message only once the administrator says so;
    // an untouched dialog closes at once.
    void escapeAsksBeforeDroppingWhatWasTyped_data()
    {
        // Three cases: nothing typed closes without a question, a typed reason stays when the
        // question is rejected, and it is dropped when the question is accepted.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("answer"); // to the question; -1: none is asked
        QTest::addColumn<bool>("closed");
        QTest::newRow("untouched") << QString() << -1 << true;
        QTest::newRow("typed reason, keep editing") << "late payments" << int(QDialog::Rejected) << false;
        QTest::newRow("typed reason, dropped") << "late payments" << int(QDialog::Accepted) << true;
    }
    void escapeAsksBeforeDroppingWhatWasTyped()
    {
        QFETCH(QString, reason);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        Accountant accountant;
        accountant.id = m_ids.first();
        accountant.fullName = "Accountant 1";
        accountant.status = "active";
        QWidget page;
        page.resize(420, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Guarded because closing may delete the dialog; the delete at the end then does nothing
        // on a null pointer.
        QPointer<RestrictionNotificationDialog> dialog(
            new RestrictionNotificationDialog(accountant, "status", "active", "suspended", {}, &page));
        QStringList asked;
        // Notes the name of each dialog that asks, so the test can tell that the discard question
        // came, and came once, or that none did.
        setDialogAnswerer([&asked, answer](QDialog *d) -> std::optional<int> {
            asked << d->objectName();
            return answer < 0 ? QDialog::Rejected : answer;
        });
        dialog->show();
        QTRY_VERIFY(dialog->isVisible());
        // In the first row the text is empty, which must still count as untouched.
        dialog->reasonField()->setPlainText(reason);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        // A dialog expected to close can be waited for. For one that must stay open there is no
        // signal to wait for, so a short pause gives a wrong close the time to happen.
        if (closed)
            QTRY_COMPARE(finished.size(), 1);
        else
            QTest::qWait(50);
        QCOMPARE(asked, answer < 0 ? QStringList() : QStringList{"discardTypedInput"});
        QCOMPARE(dialog->isVisible(), !closed);
        QCOMPARE(finished.isEmpty(), !closed);
        if (!closed)
            QCOMPARE(dialog->reasonField()->toPlainText(), reason);
        delete dialog.data();
    }

    void refusedNoticeChangesNothing()
    {
        // The reply has "success" as the text "true" and not as a boolean. That does not count as
        // accepted, so the notice fails and the status must not be changed.
        m_service->on("POST", "/api/admin/notifications/restriction",
                      FakeReply::json(QVariantMap{{"success", "true"}}));
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        sendNotices();
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            QTimer::singleShot(0, notice, [notice] {
                auto send = [](RestrictionNotificationDialog *d) -> QCoro::Task<void> {
                    auto task = d->sendNotification();
                    // The dialog is closed only after the sending has ended, so the failure is
                    // fully handled by then.
                    co_await task;
                    d->reject();
                };
                auto task = send(notice);
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(screen->changeStatus(m_admin->accountants().first(), "suspended"));
        QTest::qWait(50);
        QCOMPARE(bars(screen.get()), QStringList{"خطا در ارسال اعلان محدودیت"});
        // No notice, no change: the status request depends on an accepted notice.
        QCOMPARE(m_service->requestsTo("/api/admin/accountants/" + m_ids.first() + "/status").size(), 0);
    }

    // A refusal that still says "success" true: its message in red, the old status kept.
    void refusedChangeKeepsTheOldStatus()
    {
        // The HTTP status 403 outweighs the "success" in the body. Only the status route is
        // prepared, so the notice before it still goes through and has its own bar.
        m_service->on("PUT", "/api/admin/accountants/{id}/status",
                      FakeReply::json(QVariantMap{{"success", true}, {"message", "دسترسی ندارید"}}, 403));
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        sendNotices();
        awaitTask(screen->changeStatus(m_admin->accountants().first(), "suspended"));
        QTRY_COMPARE(bars(screen.get()),
                     QStringList({"اعلان محدودیت با موفقیت ارسال شد", "دسترسی ندارید"}));
        QCOMPARE(m_admin->accountants().first().status, QString("active"));
        // Lets the card finish any late update, so the old status compared below is the lasting
        // one.
        QTest::qWait(50);
        QVERIFY(cards(screen.get())->rowCount() > 0);
        QCOMPARE(cards(screen.get())->partText(0, "accountantCardStatus"), QString("فعال"));
    }

    // Once sent, the notice decides and not the way the dialog was closed: rejecting it while the
    // request is under way must not leave an accountant told of a change that never follows.
    void acceptedNoticeOfAClosedDialogStillChanges()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            QTimer::singleShot(0, notice, [notice] {
                // Started before reject() below, so the request is already on its way when the
                // dialog closes.
                auto task = notice->sendNotification();
                Q_UNUSED(task);
                notice->reject(); // closed while the notice is on its way
            });
            return std::nullopt;
        });
        awaitTask(screen->changeStatus(m_admin->accountants().first(), "suspended"));
        QTRY_COMPARE(m_service->requestsTo("/api/admin/accountants/" + m_ids.first() + "/status").size(), 1);
        QCOMPARE(m_service->restrictionNotices().size(), 1);
    }

    void registrationAddsAnAccountant()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        // Reads a counter by the key in its widget's name. It looks the label up each time, so it
        // does not hold on to one that a reload may have replaced.
        const auto counter = [&screen](const char *key) {
            return screen->findChild<QWidget *>(QStringLiteral("accountantsCounter-") + key)
                ->findChild<QLabel *>("accountantsCounterValue")
                ->text();
        };
        QTRY_COMPARE(counter("total"), QString("12"));
        QCOMPARE(counter("pending"), QString("11"));
        setDialogAnswerer([](QDialog *dialog) -> std::optional<int> {
            auto *add = qobject_cast<AddAccountantDialog *>(dialog);
            if (!add)
                return QDialog::Rejected;
            QTimer::singleShot(0, add, [add] {
                // The spaces around the name are meant to be trimmed, while the trailing space of
                // the password below is meant to stay.
                add->field("full_name")->setText("  New One ");
                add->field("father_name")->setText("F");
                add->field("national_id")->setText("99");
                add->field("shop_name")->setText("S");
                add->addressField()->setPlainText("A");
                add->provinceBox()->setCurrentIndex(2);
                // Typed as a user would: Persian digits become Latin, the rest is dropped, and
                // a number starting "07" stops at ten digits.
                for (const QChar c : QString("۰۷۹۹-۹۹ ab۹۹۹۹۹۹۹"))
                    QTest::sendKeyEvent(QTest::Click, add->field("phone_number"), Qt::Key_unknown,
                                        QString(c), Qt::NoModifier);
                // Both fields get the same text with the same trailing space, so the comparison of
                // the two passes.
                add->field("password")->setText("secret1 ");
                add->field("password_repeat")->setText("secret1 ");
                auto task = add->submit();
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(screen->addAccountant());
        const auto sent = m_service->requestsTo("/api/admin/accountants/register");
        QCOMPARE(sent.size(), 1);
        const QVariantMap body = sent.first().jsonObject();
        QCOMPARE(body.value("full_name").toString(), QString("New One"));
        // Of the 13 digits typed the first ten are kept; the dash, the space and the letters are
        // dropped.
        QCOMPARE(body.value("phone_number").toString(), QString("0799999999"));
        QCOMPARE(body.value("province").toString(), QString("هرات"));
        // The form has nine fields; the repeated password is compared in the dialog and not sent,
        // which leaves eight.
        QCOMPARE(body.size(), 8);
        QCOMPARE(body.value("password").toString(), QString("secret1 "));
        // The opening load and one reload after the registration.
        QTRY_COMPARE(listRequests().size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(bars(screen.get()).contains("صراف جدید با موفقیت ثبت شد"));
        // Counted at once, without a refresh.
        QTRY_COMPARE(counter("total"), QString("13"));
        // A new account starts as pending, so this counter rises together with the total, from 11
        // to 12.
        QCOMPARE(counter("pending"), QString("12"));
        // The thirteenth accountant comes with page 2 of the reloaded list.
        awaitTask(screen->loadMore());
        // Searched by name, so the test does not rely on the row the service puts the new account
        // in.
        std::optional<Accountant> added;
        for (const Accountant &a : m_admin->accountants())
            if (a.fullName == "New One")
                added = a;
        QVERIFY(added);
        QCOMPARE(added->status, QString("pending"));
        // Made active, the new accountant signs in on the accountant side.
        QVERIFY(awaitTask(m_admin->updateAccountantStatus(added->id, "active")));
        // Signs in with the ten Latin digits and the password with its trailing space, which shows
        // that both were stored just as they were sent.
        const QVariantMap signedIn = awaitTask(ApiService::accountantLogin("0799999999", "secret1 "));
        QCOMPARE(signedIn.value("success").toBool(), true);
        QCOMPARE(signedIn.value("data").toMap().value("accountant").toMap().value("status").toString(),
                 QString("active"));
        // Accountant 1 and the new one are active; pending falls from 12 back to 11. The counters
        // follow the change without a refresh.
        QTRY_COMPARE(counter("active"), QString("2"));
        QCOMPARE(counter("pending"), QString("11"));
    }

    // The refresh button reads the counters again with the list: a change made elsewhere
    // (another administrator) shows.
    void refreshReloadsTheCounters()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(screen->findChild<QWidget *>("accountantsCounter-total")
                         ->findChild<QLabel *>("accountantsCounterValue")->text(),
                     QString("12"));
        // Added on the service directly, behind the provider's back, so the page can learn of it
        // only by asking again.
        m_service->addAccountant("0700000099", "pw", {{"full_name", "Elsewhere"}, {"status", "pending"}});
        auto *refresh = screen->findChild<QPushButton *>("accountantsRefresh");
        QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        QTRY_COMPARE(screen->findChild<QWidget *>("accountantsCounter-total")
                         ->findChild<QLabel *>("accountantsCounterValue")->text(),
                     QString("13"));
    }

    // Submits the form twice in one dialog: once empty and once filled with two passwords that
    // differ. Both are stopped in the dialog, so the service never hears of them.
    void registrationFormChecks()
    {
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QStringList fieldErrors;
        setDialogAnswerer([&fieldErrors](QDialog *dialog) -> std::optional<int> {
            auto *add = qobject_cast<AddAccountantDialog *>(dialog);
            if (!add)
                return QDialog::Rejected;
            QTimer::singleShot(0, add, [add, &fieldErrors] {
                // The steps wait for each other, so they run in a coroutine. It takes the dialog
                // and the list as parameters, because a lambda's captures would be gone after the
                // first wait.
                auto run = [](AddAccountantDialog *d, QStringList *errors) -> QCoro::Task<void> {
                    // Nothing filled: every field names itself.
                    auto first = d->submit();
                    co_await first;
                    // The keys are in the same order as the messages expected below, one for each
                    // of the nine fields.
                    for (const char *key : {"full_name", "father_name", "national_id", "shop_name",
                                            "address", "province", "phone_number", "password",
                                            "password_repeat"})
                        *errors << d->errorText(QLatin1String(key));
                    // Filled, but the repeat differs by a trailing space: a bar, no request.
                    d->field("full_name")->setText("A");
                    d->field("father_name")->setText("B");
                    d->field("national_id")->setText("1");
                    d->field("shop_name")->setText("S");
                    d->addressField()->setPlainText("Ad");
                    d->provinceBox()->setCurrentIndex(31);
                    // Does not start with "07" and has eleven digits; the phone number is not what
                    // stops this second attempt.
                    d->field("phone_number")->setText("09123456789");
                    d->field("password")->setText("abcdef ");
                    d->field("password_repeat")->setText("abcdef");
                    auto second = d->submit();
                    co_await second;
                    d->reject();
                };
                auto task = run(add, &fieldErrors);
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(screen->addAccountant());
        QCOMPARE(fieldErrors,
                 QStringList({"لطفا نام کامل را وارد کنید", "لطفا نام پدر را وارد کنید",
                              "لطفا کد ملی را وارد کنید", "لطفا نام صرافی را وارد کنید",
                              "لطفا آدرس را وارد کنید", "لطفا ولایت را انتخاب کنید",
                              "لطفا شماره تماس را وارد کنید", "لطفا رمز عبور را وارد کنید",
                              "لطفا تکرار رمز عبور را وارد کنید"}));
        // One bar only, from the second attempt: empty fields are reported at the fields
        // themselves and raise no bar.
        QCOMPARE(bars(screen.get()), QStringList{"رمز عبور و تکرار آن مطابقت ندارند"});
        QCOMPARE(m_service->requestsTo("/api/admin/accountants/register").size(), 0);
    }

    void detailsOfAnUnknownIdRetries()
    {
        // Opened without the list, with an id the service does not have. The page must end its
        // loading, show its error and hold no accountant.
        AccountantDetailsScreen details("no-such-id", m_admin.get());
        details.resize(420, 800);
        details.show();
        QTRY_VERIFY(!details.isLoading());
        QVERIFY(!details.accountant());
        QVERIFY(details.findChild<QWidget *>("detailsError")->isVisible());
        awaitTask(details.loadAccountantDetails());
        // One request from opening the page and one from the explicit repeat: a failure does not
        // stop a later attempt.
        QCOMPARE(m_service->requestsTo("/api/admin/accountants/no-such-id").size(), 2);
    }

    // "said" is the expected message, "inDialog" tells whether it stands in the dialog or in a bar
    // on the page, and "sent" whether a request may go out. Five characters are one too few, and
    // two empty fields get the same message about the length. The text with spaces at both ends
    // must be sent with them.
    void resetPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("closeEarly");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<bool>("sent");
        const QString length = "رمز عبور باید حداقل ۶ کاراکتر باشد";
        const QString mismatch = "رمز عبور و تکرار آن مطابقت ندارند";
        const QString done = "رمز عبور Accountant 1 با موفقیت بازنشانی شد";
        QTest::newRow("five alike") << "12345" << "12345" << false << false << length << true << false;
        QTest::newRow("both empty") << "" << "" << false << false << length << true << false;
        QTest::newRow("six, different") << "abcdef" << "abcdeg" << false << false << mismatch << true << false;
        QTest::newRow("alike, untrimmed") << " abcdef " << " abcdef " << false << false << done << false << true;
        QTest::newRow("refused") << "abcdefg" << "abcdefg" << true << false << "قفل است" << true << true;
        QTest::newRow("closed early") << "abcdefg" << "abcdefg" << false << true << done << false << true;
    }
    // The details page's reset: checks before any request, the password as typed; a refusal,
    // the form's or the service's, in red inside the dialog, which keeps its texts; the
    // success bar on the page (also when the dialog was closed before the answer).
    void resetPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(bool, refused);
        QFETCH(bool, closeEarly);
        QFETCH(QString, said);
        QFETCH(bool, inDialog);
        QFETCH(bool, sent);
        // Only the "refused" row replaces the service's reply; the other rows get its normal
        // answer.
        if (refused)
            m_service->on("POST", "/api/admin/accountants/{id}/reset-password",
                          FakeReply::json(QVariantMap{{"success", false}, {"message", "قفل است"}}, 423));
        AccountantDetailsScreen details(m_ids.first(), m_admin.get());
        details.resize(420, 800);
        details.show();
        QTRY_VERIFY(details.accountant());
        // Guarded, because a closed dialog may already be deleted when the test looks at it again.
        QPointer<QDialog> shown;
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            shown = dialog;
            // Captures copies, since the answerer has returned and its parameter is gone by the
            // time the timer fires.
            QTimer::singleShot(0, dialog, [=] {
                dialog->findChild<QLineEdit *>("resetPasswordField")->setText(password);
                dialog->findChild<QLineEdit *>("resetPasswordRepeat")->setText(repeat);
                // QFAIL below leaves only this lambda; it marks the test as failed while the test
                // function itself goes on.
                auto *confirm = dialog->findChild<QPushButton *>("resetPasswordConfirm");
                // The dialog's answers are the application's buttons, not the platform's grey ones.
                if (!qobject_cast<AppButton *>(confirm)
                    || !qobject_cast<AppButton *>(dialog->findChild<QPushButton *>("resetPasswordCancel")))
                    QFAIL("the reset dialog's buttons are not the shared buttons");
                QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
                if (closeEarly)
                    dialog->reject();
            });
            return std::nullopt;
        });
        // Watched and not awaited: after a refusal the dialog stays open and the task does not end
        // until it is closed, so waiting here would block the comparisons that follow.
        auto watch =
            watchTask(AccountantDetailsScreen::resetPassword(&details, m_admin.get(), *details.accountant()));
        if (inDialog) {
            QTRY_VERIFY(shown);
            auto *error = shown->findChild<QLabel *>("resetPasswordError");
            // A hidden label counts as no message, whatever text it still holds. A refusal inside
            // the dialog must not raise a bar on the page as well.
            QTRY_COMPARE(error->isHidden() ? QString() : error->text(), said);
            QVERIFY(bars(&details).isEmpty());
        } else {
            QTRY_COMPARE(bars(&details), QStringList{said});
        }
        const auto requests =
            m_service->requestsTo("/api/admin/accountants/" + m_ids.first() + "/reset-password");
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(requests.first().jsonObject().value("new_password").toString(), password);
        // Only a success closes the dialog; a refusal keeps it, with its texts.
        const bool success = said.startsWith("رمز عبور Accountant");
        // The success text is told from the two form errors by the accountant's name after the
        // opening words they share.
        QTRY_COMPARE(shown.isNull() || !shown->isVisible(), success || closeEarly);
        if (shown && shown->isVisible()) {
            // The typed password is still there after a refusal, so it can be corrected. Closing
            // the dialog then lets the watched task end.
            QCOMPARE(shown->findChild<QLineEdit *>("resetPasswordField")->text(), password);
            shown->reject();
        }
        settle(watch);
        QVERIFY(watch->done);
    }

    void accessChangeUsesBothNames()
    {
        // One access level has two names: the notice's summary uses the longer form, the page's
        // control and its bar the short one.
        AccountantDetailsScreen details(m_ids.first(), m_admin.get());
        details.resize(420, 800);
        details.show();
        QTRY_VERIFY(details.accountant());
        QString summary;
        setDialogAnswerer([&summary](QDialog *dialog) -> std::optional<int> {
            auto *notice = qobject_cast<RestrictionNotificationDialog *>(dialog);
            // Read before the notice is sent, while the dialog is certain to be there.
            summary = notice->summaryText();
            QTimer::singleShot(0, notice, [notice] {
                auto task = notice->sendNotification();
                Q_UNUSED(task);
            });
            return std::nullopt;
        });
        awaitTask(details.updateAccountantAccessLevel("restricted"));
        QVERIFY(summary.contains("محدود شده"));
        QTRY_COMPARE(details.accountant()->accessLevel, QString("restricted"));
        QTRY_VERIFY(details.findChild<QPushButton *>("detailsAccessControl")->text().startsWith("محدود "));
        QTRY_VERIFY(bars(&details).contains("سطح دسترسی به محدود تغییر یافت و اعلان ارسال شد"));
    }

    // Through the running application: the route behind its session gate, a card's tap pushes
    // the details page, back pops it, and the details open for an id from elsewhere too.
    void routedListAndDetails()
    {
        // The application works on process-wide objects, so the repository is reset and given a
        // test connectivity source before the application is built.
        FakeConnectivitySource connectivity;
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(&connectivity);
        m_prefs->setValue(LocaleProvider::kPreferenceKey, "english");
        {
            // In a block of its own, so the application is destroyed before the shared objects it
            // uses are reset below.
            MyApp app;
            app.resize(420, 800);
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(&app));
            // The application holds its own provider, so the sign-in done in init() does not count
            // here.
            QVERIFY(awaitTask(app.state().holder<AdminProvider>()->login("root.admin", "admin-pass"))
                        .success);
            AppNavigator *navigator = app.navigator();
            navigator->pushNamed("/admin-accountants");
            auto *gate = qobject_cast<AdminSessionGate *>(navigator->currentPage());
            QVERIFY(gate);
            // The gate's page is asked for only once the gate has settled, that is, after its
            // decision about the session.
            QTRY_VERIFY(gate->isSettled());
            auto *screen = qobject_cast<AccountantManagementScreen *>(gate->page());
            QVERIFY(screen);
            QTRY_VERIFY(cards(screen)->rowCount() > 0);
            const int depth = navigator->depth();
            // Taken from the card itself, so the comparison with the details page does not depend
            // on the order of the list.
            const QString id = cards(screen)->cardModel()->idAt(0);
            // A press on the card's name opens its details.
            QVERIFY(cardtest::click(cards(screen), 0, "accountantCardName"));
            QCOMPARE(navigator->depth(), depth + 1);
            auto *details = qobject_cast<AccountantDetailsScreen *>(navigator->currentPage());
            QVERIFY(details);
            QTRY_VERIFY(details->accountant() && details->accountant()->id == id);
            auto *back = details->findChild<QPushButton *>("detailsBack");
            QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
            // Back removes exactly the page the card had pushed.
            QCOMPARE(navigator->depth(), depth);
            QCOMPARE(navigator->currentRoute(), QString("/admin-accountants"));

            // The second way in: the function returns the page it pushed, here for an accountant
            // whose card was not pressed.
            QWidget *pushed = pushAccountantDetails(app.state(), screen, m_ids.at(1));
            QCOMPARE(navigator->currentPage(), pushed);
            auto *other = qobject_cast<AccountantDetailsScreen *>(pushed);
            QVERIFY(other);
            QTRY_VERIFY(other->accountant() && other->accountant()->id == m_ids.at(1));
            QVERIFY(navigator->pop());

            screen->chooseCardAction(0, "view_clients");
            QCOMPARE(navigator->currentRoute(), QString("/admin-clients"));
            // A widget that is not inside the navigator has nowhere to push a page, so the answer
            // is null.
            QWidget loose;
            QVERIFY(!pushAccountantDetails(app.state(), &loose, "1"));
        }
        // Runs after the application is gone. The connectivity source is a local of this test, so
        // its pointer is taken back before it goes out of scope.
        WorkspaceSyncCoordinator::resetForTesting();
        LocalFirstRepository::setConnectivitySource(nullptr);
        LocalFirstRepository::resetForTesting();
    }

    // The filter button sits in its panel's colours in both looks: no light square on a dark
    // panel; a theme switch while the page is open restyles it.
    void filterButtonFollowsTheLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void filterButtonFollowsTheLook()
    {
        QFETCH(bool, dark);
        // Starts in the opposite look on purpose. The theme tested is applied only when the page
        // is already open, so each row also covers the switch and not just the first styling.
        AppThemeApplier::apply(dark ? ThemeProvider::lightTheme() : ThemeProvider::darkTheme());
        auto screen = open();
        QTRY_VERIFY(!screen->isLoading());
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        QTest::qWait(50);
        auto *bar = screen->findChild<QWidget *>("searchFilterBar");
        auto *toggle = screen->findChild<QWidget *>("searchFilterToggle");
        // Small squares near the edges are sampled: one at the panel's left side at half its
        // height, one just inside the button's corner, away from the icon.
        const QColor panel = WidgetTestSupport::dominantColour(bar, QRect(2, bar->height() / 2, 6, 6));
        const QColor button = WidgetTestSupport::dominantColour(toggle, QRect(QPoint(4, 4), QSize(6, 6)));
        // Makes sure that the panel itself took the new look; otherwise panel and button could
        // agree while both were still in the old one.
        QCOMPARE(WidgetTestSupport::luminance(panel) < 0.2, dark);
        QVERIFY2(WidgetTestSupport::contrast(panel, button) < 1.5,
                 qPrintable(panel.name() + " vs " + button.name()));
    }

    void screenshots_data()
    {
        // Four rows instead of all eight combinations, chosen so that each pair of language and
        // width, language and look, and width and look occurs once.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("fa-359-light") << "fa_AF" << 359 << false;
        QTest::newRow("en-359-dark") << "en_US" << 359 << true;
        QTest::newRow("fa-800-dark") << "fa_AF" << 800 << true;
        QTest::newRow("en-800-light") << "en_US" << 800 << false;
    }
    // The list, the details page, its status sheet and the three dialogs, each written to a
    // PNG; nothing is wider than its window.
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QLocale shownLocale(locale);
        // Built here and not by open(), because locale, direction and width come from the data
        // row.
        auto screen = std::make_unique<AccountantManagementScreen>(m_admin.get());
        screen->setLocale(shownLocale);
        screen->setLayoutDirection(shownLocale.textDirection());
        screen->resize(width, 900);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(!screen->isLoading());
        // Opened so that the filter panel is in the picture too.
        screen->searchBar()->setFilterOpen(true);
        QTest::qWait(100);
        QVERIFY(!WidgetTestSupport::saveScreenshot(screen.get(), "admin_accountants-" + tag).isEmpty());
        // The name, the access level and the menu button of each card must end inside the visible
        // width, which is tightest at 359 pixels.
        for (int row = 0; row < cards(screen.get())->rowCount(); ++row) {
            for (const char *part : {"accountantCardName", "accountantCardAccess", "accountantCardMenu"})
                QVERIFY(cards(screen.get())->partRect(row, part).right() < cards(screen.get())->viewport()->width());
        }

        QStringList grabbed;
        // Leaves 12 pixels on each side up to a limit: 335 for a window of 359, 480 for one of
        // 800.
        const int dialogWidth = std::min(width - 24, 480);
        // Takes a picture of whatever dialog opens and closes it again, so each awaited call below
        // returns by itself. A bottom sheet keeps the size it chose; other dialogs are set to the
        // width above and to at most 860 in height.
        setDialogAnswerer([&grabbed, tag, dialogWidth](QDialog *dialog) -> std::optional<int> {
            QTimer::singleShot(50, dialog, [&grabbed, tag, dialogWidth, dialog] {
                if (!dialog->inherits("BottomSheet"))
                    dialog->resize(dialogWidth, std::min(dialog->sizeHint().height(), 860));
                // Lets the new size be laid out and painted before the picture is taken.
                QTest::qWait(50);
                const QString name = "admin_" + dialog->objectName() + "-" + tag;
                if (!WidgetTestSupport::saveScreenshot(dialog, name).isEmpty())
                    grabbed << dialog->objectName();
                dialog->reject();
            });
            return std::nullopt;
        });
        awaitTask(screen->addAccountant());
        awaitTask(screen->changeStatus(m_admin->accountants().first(), "suspended"));

        AccountantDetailsScreen details(m_ids.first(), m_admin.get());
        details.setLocale(shownLocale);
        details.setLayoutDirection(shownLocale.textDirection());
        details.resize(width, 1200);
        details.show();
        QTRY_VERIFY(details.accountant());
        QTest::qWait(100);
        QVERIFY(!WidgetTestSupport::saveScreenshot(&details, "admin_accountant_details-" + tag).isEmpty());
        // These three dialogs belong to the details page, the two before them to the list. Each
        // call is awaited, so only one dialog is open at a time.
        awaitTask(details.showStatusMenu());
        awaitTask(details.showQuickActions());
        awaitTask(AccountantDetailsScreen::resetPassword(&details, m_admin.get(), *details.accountant()));
        // The names are in the order of the calls. A dialog that did not open, or whose picture
        // could not be saved, would be missing here.
        QCOMPARE(grabbed, QStringList({"addAccountantDialog", "restrictionNotificationDialog",
                                       "detailsStatusMenu", "detailsQuickActions",
                                       "resetPasswordDialog"}));
    }
};

// The class with Q_OBJECT stands in a source file, so the generated .moc has to be included after
// it.
QTEST_MAIN(tst_AccountantManagement)
#include "tst_accountant_management.moc"
