/*
 * Runs the client management screen on its own, fed by real providers that talk to the test
 * service. init() signs the administrator in, clears the request record and installs a fake clock;
 * a test then seeds accountants and clients and calls open(), which returns once the screen has
 * started. Most checks pair a click with the query the service recorded and then with what the
 * provider, the chips or the cards show. Since loads are asynchronous, a test clears the record
 * before the action it measures, so that the counts refer to that action alone.
 */
#include "admin/models/client_list_rules.h"
#include "admin/models/dashboard_rules.h"
#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/client_management_screen.h"
#include "admin/widgets/client_card.h"
#include "admin/widgets/client_search_filter_bar.h"
#include "admin/widgets/management_ui.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "providers/theme_provider.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/card_list_support.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_presenter.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace admin;
using managementui::ChoiceChip;

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

QString labelText(const QWidget *root, const QString &name)
{
    const auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// The open sheet of this window, if any.
template <typename T = BottomSheet> T *openSheet(const QString &name)
{
    // Sheets are windows of their own, so they are looked for among the top-level widgets and not
    // under the screen. The visibility test passes over a closed sheet that has not been deleted
    // yet.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<T *>(w);
    }
    return nullptr;
}
} // namespace

// The administrator's list of every accountant's clients against the test service, on a fake
// clock: the first loads, the filter panel, sorting, paging, the queued reload, the card, the
// details sheet and the menu entries.
class tst_ClientManagement : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    // Declared before m_admin, which receives a raw pointer to it: members are destroyed in
    // reverse order, so the pointer stays valid for as long as m_admin lives.
    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    std::unique_ptr<AdminProvider> m_admin;
    std::unique_ptr<AdminClientProvider> m_clients;

    // The screen keeps working with the fixture's providers, so it must go before they do; as a
    // local of the test it is destroyed before cleanup() runs.
    std::unique_ptr<ClientManagementScreen> open(int width = 420, bool rtl = false)
    {
        auto screen = std::make_unique<ClientManagementScreen>(m_clients.get(), m_admin.get());
        screen->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        screen->resize(width, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        // Being exposed is not enough: the first loads run afterwards, and a test that cleared the
        // record too early would count them as its own.
        if (!QTest::qWaitFor([&screen] { return screen->isStarted(); }))
            return nullptr;
        return screen;
    }
    // Accountants named A1..An (the first without a shop), each with one client.
    QStringList addAccountants(int n)
    {
        QStringList ids;
        for (int i = 1; i <= n; ++i) {
            // The number is padded to two digits, so i = 1 gives 0700000001 and i = 12 gives
            // 0700000012. Ten digits hold up to 99 accountants.
            const QString id = m_service->addAccountant(
                QStringLiteral("07000000%1").arg(i, 2, 10, QChar('0')), "pw",
                {{"full_name", QStringLiteral("A%1").arg(i)},
                 {"shop_name", i == 1 ? QString() : QStringLiteral("Shop %1").arg(i)}});
            ids << id;
        }
        return ids;
    }
    // The login name is derived from the full name, "Client 3" becoming "client.3", so names
    // within a test should differ. The full name is inserted last and wins over one given in the
    // extra fields.
    QString addClient(const QString &accountant, const QString &name, const QVariantMap &more = {})
    {
        QVariantMap record = more;
        record.insert("full_name", name);
        return m_service->addClient(name.toLower().replace(' ', '.'), "pw", accountant, record);
    }
    QList<RecordedRequest> clientLoads() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_service->requests()) {
            // Compares the whole path, which keeps the counters' request to
            // /api/admin/clients/stats out of the count.
            if (r.path == "/api/admin/clients")
                out << r;
        }
        return out;
    }
    // A failing QVERIFY inside a helper leaves the helper alone: the test is marked as failed, but
    // its next line still runs.
    void click(QWidget *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    static int cardCount(ClientManagementScreen *screen) { return screen->list()->rowCount(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    void init()
    {
        startService();
        m_service->addAdmin(kUser, kPassword, "Root Admin", "root@example.com");
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        m_clients = std::make_unique<AdminClientProvider>();
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        // The login's own requests are dropped, so index 0 of the record is the first request of
        // the screen.
        m_service->clearRequests();
        // Installed after the sign-in. From here the time the screen's search delay goes by is
        // moved by the test, through advance().
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        Clock::setInstance(m_clock.get());
    }

    void cleanup()
    {
        // A test that stops half-way can leave a sheet or dialog open, which openSheet() in the
        // next test might find. They are closed while the objects behind them still exist.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w) && w->isVisible())
                qobject_cast<QDialog *>(w)->reject();
        }
        // Takes the pointer out of Clock before the fake clock is destroyed, so nothing can read
        // the time from a dead object.
        Clock::setInstance(nullptr);
        m_clock.reset();
        // Reverse order of creation: m_admin refers to m_twoFactor and has to go first.
        m_clients.reset();
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
        setDialogAnswerer({});
        // The theme belongs to the application and not to a window, so a dark screenshot row would
        // otherwise colour the tests after it.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // Counters, then the first page, then the accountants, one after another; six
    // accountants make five chips and a drop-down of one; a choice sends its id.
    void startLoadsAndTheAccountantFilter()
    {
        const QStringList ids = addAccountants(6);
        for (const QString &id : ids)
            addClient(id, "Client of " + id);
        auto screen = open();
        QVERIFY(screen);
        const QList<RecordedRequest> asked = m_service->requests();
        // The test fixes the order of the first three requests and leaves room for later ones.
        QVERIFY(asked.size() >= 3);
        QCOMPARE(asked.at(0).path, QString("/api/admin/clients/stats"));
        QCOMPARE(asked.at(1).path, QString("/api/admin/clients"));
        QCOMPARE(asked.at(1).query.queryItemValue("sort_by"), QString("created_at"));
        QVERIFY(!asked.at(1).query.hasQueryItem("accountant_id"));
        QVERIFY(!asked.at(1).query.hasQueryItem("search"));
        QCOMPARE(asked.at(2).path, QString("/api/admin/accountants"));
        QCOMPARE(labelText(screen->findChild<QWidget *>("tileTotal"), "tileValue"), QString("6"));

        ClientSearchFilterBar *bar = screen->filterBar();
        QVERIFY(!bar->findChild<QWidget *>("filterPanel")->isVisible());
        click(bar->findChild<QPushButton *>("filterToggle"));
        QVERIFY(bar->findChild<QWidget *>("filterPanel")->isVisible());
        const auto chips = bar->accountantChips();
        // Six accountants give the "all" chip plus five named ones; the sixth is left for the
        // drop-down, whose hint therefore counts 1.
        QCOMPARE(chips.size(), 6);
        QCOMPARE(chips.at(0)->text(), QString("همه صرافان"));
        QVERIFY(chips.at(0)->isMarked());
        // The accountant without a shop is named alone; the others with their shop.
        QStringList labels;
        // The labels are searched and not compared by position, as the order of the accountants is
        // not what this test is about.
        for (ChoiceChip *chip : chips.mid(1))
            labels << chip->text();
        QVERIFY(labels.contains("A1"));
        QVERIFY(labels.contains("A2 (Shop 2)"));
        QComboBox *more = bar->moreAccountants();
        QVERIFY(more->isVisible());
        QCOMPARE(more->count(), 1);
        QCOMPARE(more->placeholderText(), QString("صرافان بیشتر... (1)"));

        // A chip sends its accountant and is marked.
        m_service->clearRequests();
        ChoiceChip *second = bar->accountantChips().at(2);
        // The id is read before the click, and the chips are fetched anew after the load, so the
        // checks do not depend on the old chip objects still being in place.
        const QString chosen = second->value();
        click(second);
        QTRY_COMPARE(clientLoads().size(), 1);
        QCOMPARE(clientLoads().at(0).query.queryItemValue("accountant_id"), chosen);
        QTRY_VERIFY(!m_clients->isLoading());
        QVERIFY(bar->accountantChips().at(2)->isMarked());
        QVERIFY(!bar->accountantChips().at(0)->isMarked());
        QCOMPARE(m_clients->clients().size(), 1);

        // The drop-down: its id is sent, no chip is marked and it still shows its hint.
        m_service->clearRequests();
        more->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is sent by hand.
        Q_EMIT more->activated(0);
        QTRY_COMPARE(clientLoads().size(), 1);
        QCOMPARE(clientLoads().at(0).query.queryItemValue("accountant_id"), more->itemData(0).toString());
        for (ChoiceChip *chip : bar->accountantChips())
            QVERIFY(!chip->isMarked());
        // An index of -1 makes the box show its placeholder again, even though the accountant
        // chosen from it is in force.
        QCOMPARE(bar->moreAccountants()->currentIndex(), -1);

        // "All" sends no accountant; tapping it again reloads the first page again.
        QTRY_VERIFY(!m_clients->isLoading());
        m_service->clearRequests();
        click(bar->accountantChips().at(0));
        // The first load is allowed to finish, so the second tap is a reload in its own right and
        // not a choice queued behind a running one.
        QTRY_VERIFY(!m_clients->isLoading());
        click(bar->accountantChips().at(0));
        QTRY_COMPARE(clientLoads().size(), 2);
        QVERIFY(!clientLoads().at(1).query.hasQueryItem("accountant_id"));
        QCOMPARE(clientLoads().at(1).query.queryItemValue("page"), QString("1"));
    }

    void noAccountantsOrExactlyFive_data()
    {
        QTest::addColumn<int>("accountants");
        QTest::addColumn<int>("chips");
        QTest::addColumn<bool>("dropDown");
        // The two edges below the drop-down: with no accountants "all" stands alone, and with five
        // the chips are 1 + 5 = 6 and nobody is left over.
        QTest::newRow("none") << 0 << 1 << false;
        QTest::newRow("five") << 5 << 6 << false;
    }
    void noAccountantsOrExactlyFive()
    {
        QFETCH(int, accountants);
        QFETCH(int, chips);
        QFETCH(bool, dropDown);
        addAccountants(accountants);
        auto screen = open();
        QVERIFY(screen);
        screen->filterBar()->setFiltersOpen(true);
        QCOMPARE(screen->filterBar()->accountantChips().size(), chips);
        QCOMPARE(screen->filterBar()->moreAccountants()->isVisible(), dropDown);
    }

    // Each sort chip reaches the service, and the service's order reaches the list.
    void sortChipsSendTheirSort_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("first");
        // The three clients are built so that the sorts disagree. Transactions are Zahra 9, Mina
        // 3, Amir 1; balances, received minus sent, are Mina 500, Amir 0, Zahra -50; Mina is added
        // last and so is the newest.
        QTest::newRow("name") << 1 << "full_name" << "asc" << "Amir";
        QTest::newRow("transactions") << 2 << "transaction_count" << "desc" << "Zahra";
        QTest::newRow("balance") << 3 << "balance" << "desc" << "Mina";
        // This sort is already in force when the screen opens, so the row also shows that tapping
        // the marked chip loads again.
        QTest::newRow("newest") << 0 << "created_at" << "desc" << "Mina";
    }
    void sortChipsSendTheirSort()
    {
        QFETCH(int, chip);
        QFETCH(QString, sortBy);
        QFETCH(QString, order);
        QFETCH(QString, first);
        const QString a = addAccountants(1).first();
        addClient(a, "Zahra", {{"transaction_count", 9}, {"total_sent", 50.0}});
        addClient(a, "Amir", {{"transaction_count", 1}});
        addClient(a, "Mina", {{"transaction_count", 3}, {"total_received", 500.0}});
        auto screen = open();
        QVERIFY(screen);
        screen->filterBar()->setFiltersOpen(true);
        m_service->clearRequests();
        ChoiceChip *sort = screen->filterBar()->sortChips().at(chip);
        click(sort);
        QTRY_COMPARE(clientLoads().size(), 1);
        QCOMPARE(clientLoads().at(0).query.queryItemValue("sort_by"), sortBy);
        QCOMPARE(clientLoads().at(0).query.queryItemValue("sort_order"), order);
        QTRY_VERIFY(!m_clients->isLoading());
        QCOMPARE(m_clients->clients().first().fullName, first);
        QVERIFY(screen->filterBar()->sortChips().at(chip)->isMarked());
        QCOMPARE(screen->selectedSort(), sortBy);
    }

    // Only the button asks for the next page, with the choices in force; it goes once the
    // service says there is no further page.
    void moreOnlyByTheButton()
    {
        const QString a = addAccountants(1).first();
        // Twenty-five clients with pages of twenty leave a second page of five, which is also the
        // last.
        for (int i = 0; i < 25; ++i)
            addClient(a, QStringLiteral("Client %1").arg(i));
        auto screen = open(420);
        QVERIFY(screen);
        QCOMPARE(m_clients->clients().size(), 20);
        auto *more = screen->findChild<QPushButton *>("loadMoreButton");
        // Watches the model from here on and reports a test failure if rows are inserted, removed
        // or reset in a way that breaks Qt's model rules.
        QAbstractItemModelTester tester(screen->list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(screen->list()->rowCount(), 20);
        m_service->clearRequests();
        // Scrolled to its very end and left there: no request.
        QScrollBar *bar = screen->list()->verticalScrollBar();
        // The list has to be settled first; a maximum read while it is still being laid out would
        // not be its true end.
        QVERIFY(cardtest::settled(screen->list()));
        bar->setValue(bar->maximum());
        // Three times the list's rest period, long enough for a load triggered by coming to rest
        // at the end to show itself.
        QTest::qWait(cardlist::CardListView::kRestMs * 3);
        QCOMPARE(bar->value(), bar->maximum());
        // The button follows the last card, inside the list.
        QTRY_VERIFY(more->isVisible());
        const QRect last = screen->list()->visualRect(screen->list()->model()->index(19, 0));
        QVERIFY(more->mapTo(screen->list()->viewport(), QPoint(0, 0)).y() > last.top());
        QCOMPARE(clientLoads().size(), 0);
        QVERIFY(more->isVisible());
        screen->filterBar()->setFiltersOpen(true);
        // A new sort begins again at page 1, so the press that follows must ask for page 2 of the
        // new order and not carry on with the old one.
        click(screen->filterBar()->sortChips().at(1));
        QTRY_VERIFY(!m_clients->isLoading());
        m_service->clearRequests();
        click(more);
        QTRY_COMPARE(clientLoads().size(), 1);
        QCOMPARE(clientLoads().at(0).query.queryItemValue("page"), QString("2"));
        QCOMPARE(clientLoads().at(0).query.queryItemValue("sort_by"), QString("full_name"));
        // The second page is added to the first, 20 + 5 = 25, and does not replace it.
        QTRY_COMPARE(m_clients->clients().size(), 25);
        QTRY_VERIFY(!more->isVisible());
    }

    // Choices made while a load runs are not lost: one further load follows with the latest
    // of them, and the search waits for the typing to pause.
    void reloadDuringALoadRunsOnceWithTheLatestChoices()
    {
        const QStringList ids = addAccountants(2);
        addClient(ids.at(0), "Karim");
        addClient(ids.at(1), "Karima");
        auto screen = open();
        QVERIFY(screen);
        screen->filterBar()->setFiltersOpen(true);
        m_service->clearRequests();
        // Started on the provider and not awaited yet, so the screen's own actions below meet a
        // load they did not begin.
        auto running = m_clients->loadClients(); // a load of the holder's own
        QVERIFY(m_clients->isLoading());
        click(screen->filterBar()->accountantChips().at(1));
        click(screen->filterBar()->sortChips().at(2));
        // Chip, sort and refresh all arrive during the one load. They collapse into a single
        // further load, which makes two in total and not four.
        screen->findChild<QPushButton *>("refreshButton")->click();
        awaitTask(std::move(running));
        QTRY_COMPARE(clientLoads().size(), 2);
        // A pause for a third load that must not come; the retrying compare above would have
        // passed before it was sent.
        QTest::qWait(100);
        QCOMPARE(clientLoads().size(), 2);
        const RecordedRequest latest = clientLoads().at(1);
        QCOMPARE(latest.query.queryItemValue("accountant_id"), screen->filterBar()->accountantChips().at(1)->value());
        QCOMPARE(latest.query.queryItemValue("sort_by"), QString("transaction_count"));
        QTRY_VERIFY(!m_clients->isLoading());
        QCOMPARE(m_clients->clients().size(), 1);

        // Typing: nothing before 500 ms of quiet, then one load with the text as typed.
        m_service->clearRequests();
        QLineEdit *search = screen->filterBar()->searchField();
        QTest::keyClicks(search, " Kar");
        // The clock stands at 499 ms after the last key, one short of the delay, and nothing may
        // go out. The single millisecond added below completes the 500 and releases the search.
        m_clock->advance(ClientManagementScreen::kSearchDebounceMs - 1);
        QTest::qWait(50);
        QCOMPARE(clientLoads().size(), 0);
        m_clock->advance(1);
        QTRY_COMPARE(clientLoads().size(), 1);
        // Decoded in full, because the leading blank travels encoded in the query and the
        // comparison is with the text as typed.
        QCOMPARE(clientLoads().at(0).query.queryItemValue("search", QUrl::FullyDecoded), QString(" Kar"));
    }

    // The card and the details sheet follow the balance's sign and the record's keys.
    void balanceShownBySign_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        // Balance is received minus sent: 100 - 250 = -150 in red, 1234.5 - 0 in green with a plus
        // sign, and 70 - 70 = 0 in grey without a sign.
        QTest::newRow("negative") << 100.0 << 250.0 << "-۱۵۰" << QColor(0xFFEF4444);
        QTest::newRow("positive") << 1234.5 << 0.0 << "+۱٬۲۳۴٫۵" << QColor(0xFF10B981);
        QTest::newRow("even") << 70.0 << 70.0 << "۰" << QColor(0xFF6B7280);
    }
    void balanceShownBySign()
    {
        QFETCH(double, received);
        QFETCH(double, sent);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        // The record carries no balance of its own, so the figure on the badge has to be worked
        // out from the two totals.
        Client client = Client::fromJson({{"id", "c1"},
                                          {"full_name", "Nadia"},
                                          {"accountant_name", "A1"},
                                          {"phone_number", "0700111222"},
                                          {"national_id", "1234-5678"},
                                          {"transaction_count", 7},
                                          {"total_received", received},
                                          {"total_sent", sent},
                                          {"created_at", "2026-03-01T10:00:00Z"}});
        cardlist::CardListView view;
        auto *model = makeClientCardModel(&view);
        view.setCardModel(model);
        model->setRecords({client});
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto badge = view.part(0, "balanceBadge");
        QVERIFY(badge);
        QCOMPARE(badge->text, shown);
        QCOMPARE(badge->colour.rgb(), colour.rgb());
        // The badge is laid out left to right even in a right-to-left interface, which keeps the
        // sign in front of the digits.
        QVERIFY(badge->leftToRight);
        QVERIFY(view.partText(0, "accountantTag").startsWith("صراف: "));
        QCOMPARE(view.partText(0, "clientTransactions"), QString("7 تراکنش"));
        // A press anywhere on the card opens it: its texts too.
        QSignalSpy opened(&view, &cardlist::CardListView::cardActivated);
        for (const char *part : {"clientName", "clientDate", "balanceBadge", "clientPhone"})
            QVERIFY2(cardtest::click(&view, 0, part), part);
        // Four parts pressed, four activations: no text on the card swallows its press and none
        // reports it twice.
        QCOMPARE(opened.size(), 4);
    }

    // The tile rounds to whole numbers without grouping, unlike the card: 1234.6 becomes 1235, and
    // -2400 keeps its sign but gets no separator. -0.4 rounds to zero and must lose its minus.
    // Without any statistics the tile shows the placeholder instead of a zero.
    void totalBalanceTile()
    {
        ClientStats stats;
        stats.totalBalance = 1234.6;
        QCOMPARE(ClientListRules::tileValues(stats).balance, QString("۱۲۳۵"));
        QCOMPARE(ClientListRules::tileValues(stats).total, QString("0"));
        stats.totalBalance = -0.4;
        QCOMPARE(ClientListRules::tileValues(stats).balance, QString("۰"));
        stats.totalBalance = -2400;
        QCOMPARE(ClientListRules::tileValues(stats).balance, QString("-۲۴۰۰"));
        QCOMPARE(ClientListRules::tileValues(std::nullopt).total, QString::fromUtf16(DashboardRules::kPlaceholder));
    }

    void detailsSheetRows_data()
    {
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<bool>("row");
        // An absent address gives no row at all, while an empty one gives a row with an empty
        // value: the key's presence decides, not its content.
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("empty") << QVariant(QString()) << true;
        QTest::newRow("given") << QVariant(QString("Kabul, Shahr-e Naw")) << true;
    }
    void detailsSheetRows()
    {
        QFETCH(QVariant, address);
        QFETCH(bool, row);
        const QString a = addAccountants(1).first();
        QVariantMap extra{{"transaction_count", 4}, {"total_received", 10.0}, {"total_sent", 30.0}};
        // An invalid variant is not inserted, so in the "absent" row the record truly lacks the
        // key.
        if (address.isValid())
            extra.insert("address", address);
        addClient(a, "Hamid", extra);
        auto screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(cardCount(screen.get()), 1);
        QVERIFY(cardtest::click(screen->list(), 0, "clientName"));
        BottomSheet *sheet = nullptr;
        // The assignment sits inside the retried condition, so the pointer is looked up again at
        // each attempt and is set when the wait succeeds.
        QTRY_VERIFY((sheet = openSheet("clientDetailsSheet")));
        QCOMPARE(sheet->findChild<QWidget *>("detailAddress") != nullptr, row);
        if (row)
            QCOMPARE(labelText(sheet, "detailAddressValue"), address.toString());
        QCOMPARE(labelText(sheet, "detailTransactionsValue"), QString("4 تراکنش"));
        // 10 received minus 30 sent gives -20.
        QCOMPARE(labelText(sheet, "balanceValue"), QString("-۲۰"));

        // The password reset sends nothing and says so; the sheet stays.
        m_service->clearRequests();
        click(sheet->findChild<QPushButton *>("resetPasswordButton"));
        QCOMPARE(AppMessage::shownText(sheet),
                 QString("بازنشانی رمز عبور Hamid در این نسخه هنوز فعال نشده است."));
        QVERIFY(sheet->isVisible());
        // Time for a request to reach the service if the button had sent one after all.
        QTest::qWait(50);
        QVERIFY(m_service->requests().isEmpty());

        // Quick actions open a second sheet over it.
        click(sheet->findChild<QPushButton *>("quickActionsButton"));
        BottomSheet *quick = nullptr;
        QTRY_VERIFY((quick = openSheet("clientQuickActionsSheet")));
        QCOMPARE(labelText(quick, "sheetTitle"), QString("عملیات سریع - Hamid"));
        // The upper sheet is closed before the one it was opened from.
        quick->reject();
        sheet->reject();
    }

    void emptyListAndMenuEntries()
    {
        // Nothing is seeded, so the first load returns no clients and the empty view takes the
        // list's place.
        auto screen = open();
        QVERIFY(screen);
        auto *body = screen->findChild<QWidget *>("emptyView");
        QVERIFY(body->isVisible());
        QCOMPARE(labelText(screen.get(), "emptyHeading"), QString("مشتری یافت نشد"));
        m_service->clearRequests();
        click(screen->findChild<QPushButton *>("reloadButton"));
        QTRY_COMPARE(clientLoads().size(), 1);
        QTRY_VERIFY(!m_clients->isLoading());

        screen->handleAppBarMenuSelection("export");
        QCOMPARE(AppMessage::shownText(screen.get()),
                 QString("خروجی Excel به زودی اضافه خواهد شد"));
        QDialog *bulk = nullptr;
        // Returning no value leaves the dialog open instead of answering it. The pointer kept here
        // lets the test read the text and press the dialog's own button.
        setDialogAnswerer([&bulk](QDialog *d) -> std::optional<int> {
            bulk = d;
            return std::nullopt;
        });
        screen->handleAppBarMenuSelection("bulk_actions");
        QTRY_VERIFY(bulk);
        QCOMPARE(labelText(bulk, "bulkActionsText"), QString("این ویژگی به زودی اضافه خواهد شد"));
        click(bulk->findChild<QPushButton *>("bulkActionsOk"));
        QTRY_VERIFY(!bulk || !bulk->isVisible());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("fa-359") << true << 359 << false;
        QTest::newRow("fa-800-dark") << true << 800 << true;
        QTest::newRow("en-359-dark") << false << 359 << true;
        QTest::newRow("en-800") << false << 800 << false;
    }
    void screenshots()
    {
        QFETCH(bool, rtl);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Applied before the screen is built, so its widgets are created under the dark theme.
        if (dark)
            AppThemeApplier::apply(ThemeProvider::darkTheme());
        // Seven accountants put five on chips and two in the drop-down, so the open filter panel
        // is pictured with all of its parts.
        const QStringList ids = addAccountants(7);
        addClient(ids.at(0), "محمد رحیمی", {{"transaction_count", 12}, {"total_received", 1234.5},
                                             {"phone_number", "0700123456"}, {"national_id", "1402-0012-3456"},
                                             {"address", "کابل، شهر نو"}});
        addClient(ids.at(1), "فاطمه احمدی زاده نوری", {{"transaction_count", 3}, {"total_sent", 250.0},
                                                    {"phone_number", "0799887766"}});
        // The records differ in what they lack: this one has neither phone nor totals but a long
        // name and a large count, which strains the width of the card.
        addClient(ids.at(2), "Long Latin Client Name Going On", {{"transaction_count", 123456}});
        auto screen = open(width, rtl);
        QVERIFY(screen);
        screen->filterBar()->setFiltersOpen(true);
        QTest::qWait(200);
        const QString tag = QStringLiteral("%1-%2%3").arg(rtl ? "fa" : "en").arg(width).arg(dark ? "-dark" : "");
        QVERIFY(!WidgetTestSupport::saveScreenshot(screen.get(), "admin_clients-" + tag).isEmpty());
        // Checked on every row: the right edge of each of these parts must lie inside the
        // viewport, which at a width of 359 is the tight case.
        for (int row = 0; row < cardCount(screen.get()); ++row) {
            for (const char *part : {"clientName", "balanceBadge", "clientTransactions", "accountantTag"})
                QVERIFY(screen->list()->partRect(row, part).right() < screen->list()->viewport()->width());
        }
        QVERIFY(cardtest::click(screen->list(), 0, "clientDate"));
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet("clientDetailsSheet")));
        // Gives the sheet time to finish opening before its picture is taken.
        QTest::qWait(300);
        QVERIFY(!WidgetTestSupport::saveScreenshot(sheet, "admin_client_sheet-" + tag).isEmpty());
        sheet->reject();
    }
};

QTEST_MAIN(tst_ClientManagement)
#include "tst_client_management.moc"
