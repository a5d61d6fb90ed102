// The at-a-glance screen over scripted balances: its views, the filter bar and the cards.
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "providers/accountant_provider.h"
#include "screens/one_glance_screen.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "utils/async_completion.h"
#include "widgets/app_bar.h"
#include "widgets/app_message.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace {

// Runs the event loop for a few short rounds and deletes objects waiting from deleteLater.
// processEvents alone can leave those deletions pending when no event loop is running, and
// replaced cards would still turn up in findChild. There are several rounds because handling one
// event may post another.
void drain(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Builds a readable balance from three currencies; the remaining figures are zero, and an empty
// father's name becomes no name at all.
ClientBalanceEntry entry(const QString &id, const QString &name, double afghani, double kaldar,
                         double dollar, const QString &father = {})
{
    return ClientBalanceEntry(id, name, father.isEmpty() ? std::nullopt : std::optional<QString>(father),
                              std::nullopt, 0, 0, afghani, kaldar, dollar, 0, 0);
}

// Texts come in child order, so comparing them as a list also checks the order of the lines.
QStringList lineTexts(QWidget *card)
{
    QStringList texts;
    for (auto *l : card->findChildren<QLabel *>("one-glance-line-text"))
        texts << l->text();
    return texts;
}

} // namespace

// The screen runs over lambdas that read this object's members, so a test steers loading and
// export by setting members, before show for what loads on opening.
// fallbackShowsEachClientsStoredBalances puts the standard sources over a signed-in store instead.
// The screen belongs to m_window, and cleanup destroys it while the members its lambdas read still
// exist.
class tst_OneGlanceScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    OneGlanceScreen *m_screen = nullptr;
    // Answer of the fast list and, unchanged, of the per-client one, so the same cards appear
    // either way.
    QList<ClientBalanceEntry> m_fast;
    // Makes the fast list throw, which sends the screen to the per-client way.
    bool m_fastFails = false;
    // When set, holds the per-client walk at its 27th client until the test completes it.
    std::optional<AsyncCompletion<void>> m_gate;
    QList<Client> m_clients;
    // Counts attempts, failed ones included, while m_exportedCount is written only when an export
    // succeeds.
    int m_exports = 0;
    int m_exportedCount = 0;
    bool m_exportFails = false;
    // Name, business, address and phone the last export was given.
    QStringList m_heading;
    // Empty while nobody is signed in.
    std::optional<AccountantProfile> m_signedIn;

    // The lambdas read the members when they are called, so a change made after show still counts
    // for later calls, such as m_exportFails between two exports.
    OneGlanceScreen::Environment environment()
    {
        OneGlanceScreen::Environment env;
        env.sources.canViewReports = [] { return true; };
        // No cached list, a dirty mark and no age: the screen has nothing to show from a cache and
        // has to load.
        env.sources.cachedList = []() -> QCoro::Task<std::optional<QList<ClientBalanceEntry>>> {
            co_return std::nullopt;
        };
        env.sources.cacheIsDirty = []() -> QCoro::Task<bool> { co_return true; };
        env.sources.cacheAge = [] { return std::optional<qint64>(); };
        env.sources.cacheGeneration = [] { return 0; };
        env.sources.saveCache = [](QList<ClientBalanceEntry>, int, qint64) -> QCoro::Task<void> { co_return; };
        env.sources.fastList = [this]() -> QCoro::Task<std::pair<QList<ClientBalanceEntry>, qint64>> {
            // Thrown inside the coroutine, so the caller meets it on awaiting the task rather than
            // on making the call.
            if (m_fastFails)
                throw std::runtime_error("locked");
            co_return std::make_pair(m_fast, qint64(0));
        };
        env.sources.clients = [this]() -> QCoro::Task<QList<Client>> { co_return QList<Client>(m_clients); };
        env.sources.perClientList = [this](QList<Client> rows,
                                         std::function<void(int, int)> progress) -> QCoro::Task<QList<ClientBalanceEntry>> {
            for (int i = 0; i < rows.size(); ++i) {
                // Reported before the gate, so the screen already says 27 while the walk stands
                // still at index 26.
                progress(i + 1, int(rows.size()));
                if (m_gate && i == 26) {
                    // The copy lives in the coroutine's frame and is completed along with m_gate,
                    // so the wait does not depend on the member staying in place.
                    const AsyncCompletion<void> gate = *m_gate;
                    co_await gate;
                }
            }
            co_return QList<ClientBalanceEntry>(m_fast);
        };
        env.profile = [this] { return m_signedIn; };
        env.exportPdf = [this](QWidget *, QList<ClientBalanceEntry> entries, QString name,
                               QString business, QString address,
                               QString phone) -> QCoro::Task<void> {
            // Counted and noted before the failure, so a test can tell an export that failed from
            // one that did not start.
            ++m_exports;
            m_heading = {name, business, address, phone};
            if (m_exportFails)
                throw std::runtime_error("disk full");
            m_exportedCount = int(entries.size());
            co_return;
        };
        return env;
    }

    // Opens the screen in a new window and returns after the first load has had some time to run.
    // With m_gate set and the fast list failing, it can return while the load is still held.
    void show(const QString &locale = QStringLiteral("en"), int width = 420,
              OneGlanceDirectionFilter filter = OneGlanceDirectionFilter::all)
    {
        m_window = std::make_unique<QWidget>();
        m_window->setLocale(QLocale(locale));
        m_window->setLayoutDirection(locale.startsWith("en") ? Qt::LeftToRight : Qt::RightToLeft);
        m_window->resize(width, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new OneGlanceScreen(environment(), filter);
        // Adding the screen to the layout makes the window its owner.
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        drain();
    }
    QToolButton *button(const QString &name) { return m_screen->findChild<QToolButton *>(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
    }
    void init()
    {
        // One client for each kind of card: Ali with balances of both signs, Bashir with zeros,
        // Cyrus with balances that could not be read. Built anew for each test because screenshots
        // appends a fourth.
        m_fast = {entry("1", "Ali Reza", 5000, 700, -1234.4, "Karim"), entry("2", "Bashir", 0, 0, 0),
                  ClientBalanceEntry::unavailable("3", "Cyrus", std::nullopt, std::nullopt)};
        m_fastFails = false;
        m_gate.reset();
        m_clients.clear();
        m_exports = 0;
        m_exportFails = false;
        m_heading.clear();
        m_signedIn.reset();
    }
    void cleanup()
    {
        m_window.reset();
        // Undoes the dark theme of a screenshot row, also when one of its checks failed halfway.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void cardsShowNonZeroLinesWithChips()
    {
        show();
        QVERIFY(button("one-glance-export")->isEnabled());
        auto *ali = m_screen->findChild<QWidget *>("one-glance-card-1");
        QVERIFY(ali);
        // The line shows the amount without its sign and the chip tells the side: -1234.4 dollars
        // become ۱,۲۳۴ with Debtor, 5000 afghani become ۵,۰۰۰ with Creditor. The digits are
        // Persian even beside English words.
        QCOMPARE(lineTexts(ali), (QStringList{QString::fromUtf8("۵,۰۰۰  Afghani"), QString::fromUtf8("۷۰۰  Kaldar"),
                                              QString::fromUtf8("۱,۲۳۴  Dollar")}));
        QStringList chips;
        for (auto *c : ali->findChildren<QLabel *>("one-glance-chip"))
            chips << c->text();
        QCOMPARE(chips, (QStringList{"Creditor", "Creditor", "Debtor"}));
        auto *bashir = m_screen->findChild<QWidget *>("one-glance-card-2");
        // Zero balances make no lines of their own; one sentence takes their place, so the card is
        // not left blank.
        QCOMPARE(lineTexts(bashir), QStringList{"No outstanding balance"});
        // Unreadable balances are never shown as settled.
        auto *cyrus = m_screen->findChild<QWidget *>("one-glance-card-3");
        QVERIFY(cyrus->findChild<QLabel *>("one-glance-unavailable"));
        QVERIFY(lineTexts(cyrus).isEmpty());

        // Kaldar chosen: a client without Kaldar shows the no-balance line, even with others.
        m_screen->state()->setCurrencyFilter(Currency::Dollar);
        m_screen->state()->chooseDirection(OneGlanceDirectionFilter::creditor);
        m_screen->state()->chooseDirection(OneGlanceDirectionFilter::settled);
        drain();
        QCOMPARE(m_screen->directionFilterSummary(), QStringLiteral("Creditors only + Settled only"));
        // The two directions add up rather than replace each other. In dollars Ali stands at
        // -1234.4, a debtor, so he fits neither and goes; Bashir's zero counts as settled and he
        // stays.
        QVERIFY(!m_screen->findChild<QWidget *>("one-glance-card-1"));
        QVERIFY(m_screen->findChild<QWidget *>("one-glance-card-2"));
        m_screen->state()->setSearchText("nobody");
        drain();
        QVERIFY(m_screen->findChild<QWidget *>("one-glance-no-results"));
        // The search field stays when nothing matches, so that the user can change the text and
        // get the cards back.
        QVERIFY(m_screen->findChild<QWidget *>("one-glance-search"));
    }

    void fallbackProgressInPersianDigits()
    {
        m_fastFails = true;
        for (int i = 0; i < 40; ++i) {
            Client client;
            client.id = QString::number(i);
            client.fullName = QStringLiteral("Client ") + client.id;
            m_clients.append(client);
        }
        // Set before show, since the walk starts with the screen and would otherwise run through
        // all forty clients without a stop.
        m_gate.emplace();
        show(QStringLiteral("en"));
        QTRY_VERIFY(m_screen->findChild<QLabel *>("one-glance-progress-text"));
        QCOMPARE(m_screen->findChild<QLabel *>("one-glance-progress-text")->text(), QString::fromUtf8("۲۷ of ۴۰"));
        QCOMPARE(m_screen->findChild<QProgressBar *>("one-glance-progress")->value(), 27);
        // The list is incomplete while the walk is held, so it cannot be exported until the load
        // has ended.
        QVERIFY(!button("one-glance-export")->isEnabled());
        WidgetTestSupport::saveScreenshot(m_window.get(), "one-glance-progress-en");
        m_gate->setValue();
        // The stub answers with m_fast whatever clients were walked, so this card is Ali's and not
        // that of a generated client.
        QTRY_VERIFY(m_screen->findChild<QWidget *>("one-glance-card-1"));
        QVERIFY(button("one-glance-export")->isEnabled());
    }

    // When the store's balance list cannot be read and nothing is cached, the page sums each
    // of the holder's clients over its own stored rows: every client is listed with its own
    // balances, as the balance list would have shown them.
    void fallbackShowsEachClientsStoredBalances()
    {
        SignedInStore store;
        const QString ahmad = store.addClient(QStringLiteral("Ahmad"), QStringLiteral("0700000001"));
        const QString bashir = store.addClient(QStringLiteral("Bashir"), QStringLiteral("0700000002"));
        const QString cyrus = store.addClient(QStringLiteral("Cyrus"), QStringLiteral("0700000003"));
        auto create = [](const QString &sender, const QString &type, double amount,
                         const QString &currency) {
            // Waits for each write, so the rows are stored before the table is dropped below.
            SignedInStore::wait(OfflineStore::createTransaction(
                {{"date_time", "2026-12-01T08:00:00Z"}, {"type", type}, {"sender_id", sender},
                 {"receiver_type", "Unspecified"}, {"sender_amount", amount},
                 {"sender_currency", currency}, {"status", "Confirmed"},
                 {"money_route", "Safe"}}));
        };
        create(ahmad, QStringLiteral("Deposit"), 1500, QStringLiteral("Afghani"));
        create(bashir, QStringLiteral("Withdrawal"), 40, QStringLiteral("Dollar"));
        create(ahmad, QStringLiteral("Withdrawal"), 25, QStringLiteral("Euro"));
        // The fast list's totals go; each client's rows stay.
        store.execute(QStringLiteral("DROP TABLE client_balance_total;"));
        // Confirms the setup: the fast list really fails, so the balances below cannot have come
        // from it.
        QVERIFY(!SignedInStore::wait(LocalLedger::getAllClientsBalances()).value);

        AccountantProvider holder;
        OneGlanceScreen::Environment env = environment();
        // The standard sources take the clients from the holder; the profile and the export of the
        // fake environment stay.
        env.sources = OneGlanceState::Sources::standard(
            [] { return true; }, [&holder] { return holder.getClients(); });
        // Reading and writing the cache stay stubbed. A cached list could hide the per-client way,
        // and a saved one could reach a later load.
        env.sources.cachedList = []() -> QCoro::Task<std::optional<QList<ClientBalanceEntry>>> {
            co_return std::nullopt;
        };
        env.sources.saveCache = [](QList<ClientBalanceEntry>, int, qint64) -> QCoro::Task<void> {
            co_return;
        };
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        m_screen = new OneGlanceScreen(std::move(env), OneGlanceDirectionFilter::all);
        layout->addWidget(m_screen);
        m_window->show();
        // Waits for the state rather than a fixed time, as the walk has to read the store for each
        // client.
        QTRY_COMPARE(m_screen->state()->loadState(), OneGlanceLoadState::loaded);
        // Only the per-client way counts its progress, client by client.
        QCOMPARE(m_screen->state()->progressDone(), 3);
        QCOMPARE(m_screen->state()->progressTotal(), 3);
        // Looked up by id, so the order of the list does not matter. emplace keeps the first of
        // two entries with the same id, so the size counts distinct clients.
        std::map<QString, ClientBalanceEntry> byId;
        for (const ClientBalanceEntry &e : m_screen->state()->entries())
            byId.emplace(e.id(), e);
        QCOMPARE(byId.size(), std::size_t(3));
        QCOMPARE(byId.at(ahmad).fullName(), QStringLiteral("Ahmad"));
        QCOMPARE(byId.at(ahmad).phoneNumber().value_or(QString()), QStringLiteral("0700000001"));
        // A deposit adds to the client's balance and a withdrawal takes from it: 1500 afghani in
        // give 1500, 25 euro out give -25. Currencies are summed apart, so neither touches the
        // other.
        QCOMPARE(byId.at(ahmad).afghani(), 1500.0);
        QCOMPARE(byId.at(ahmad).euro(), -25.0);
        QCOMPARE(byId.at(bashir).dollar(), -40.0);
        QCOMPARE(byId.at(bashir).afghani(), 0.0);
        // Cyrus has no rows at all, which must read as zero balances and not as a failed read.
        for (const QString &id : {ahmad, bashir, cyrus})
            QVERIFY(!byId.at(id).isUnavailable());
        drain();
        auto *card = m_screen->findChild<QWidget *>(QStringLiteral("one-glance-card-") + ahmad);
        QVERIFY(card);
        QCOMPARE(lineTexts(card), (QStringList{QString::fromUtf8("۱,۵۰۰  Afghani"),
                                               QString::fromUtf8("۲۵  Euro")}));
        card = m_screen->findChild<QWidget *>(QStringLiteral("one-glance-card-") + cyrus);
        QVERIFY(card);
        QCOMPARE(lineTexts(card), QStringList{"No outstanding balance"});
    }

    // The header is the shared bar, rebuilt with the body: right to left its back control
    // stands at the right, the refresh and export at the left, and back asks the stack that
    // holds the page to close it, once, also after a rebuild.
    void sharedBarGoesBack()
    {
        show(QStringLiteral("fa"));
        m_screen->state()->setSearchText("Ali");
        drain();
        // Looked up after the search, because the rebuild makes a new bar and an earlier pointer
        // would refer to the old one.
        auto *bar = qobject_cast<AppBar *>(m_screen->findChild<QWidget *>("oneGlanceAppBar"));
        QVERIFY(bar);
        QCOMPARE(bar->titleLabel()->text(), QString::fromUtf8("یک نگاه"));
        QToolButton *back = bar->backButton();
        QCOMPARE(back->objectName(), QStringLiteral("oneGlanceBack"));
        // Left edges in the bar's own coordinates, so they can be compared with its middle
        // wherever the buttons sit inside it.
        const int backX = back->mapTo(bar, QPoint()).x();
        const int exportX = button("one-glance-export")->mapTo(bar, QPoint()).x();
        QVERIFY2(backX > bar->width() / 2 && exportX < bar->width() / 2,
                 qPrintable(QStringLiteral("back at %1, export at %2").arg(backX).arg(exportX)));
        // The screen only asks and does not close itself, so the signal is what there is to check.
        QSignalSpy asked(m_screen, &OneGlanceScreen::backRequested);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
    }

    // The export runs locally: its failure says so, not that the server is unreachable.
    // The export's heading is the signed-in accountant's; the document's words stand in for a
    // blank name or shop.
    void exportHeadingIsTheSignedInAccountants_data()
    {
        // The rows tell two kinds of blank apart: name and shop fall back to the document's words,
        // while address and phone stay empty when nobody is signed in.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QStringList>("heading");
        QTest::newRow("accountant") << true << "Karim" << "Gul"
                                    << QStringList{"Karim", "Gul", "Kabul", "0700000001"};
        QTest::newRow("blank name and shop") << true << "" << ""
                                             << QStringList{"Accountant", "Business", "Kabul",
                                                            "0700000001"};
        QTest::newRow("nobody") << false << "" << ""
                                << QStringList{"Accountant", "Business", "", ""};
    }
    void exportHeadingIsTheSignedInAccountants()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, fullName);
        QFETCH(QString, shop);
        QFETCH(QStringList, heading);
        if (signedIn) {
            AccountantProfile p;
            p.fullName = fullName;
            p.shopName = shop;
            p.address = QStringLiteral("Kabul");
            p.phoneNumber = QStringLiteral("0700000001");
            m_signedIn = p;
        }
        // Opened after m_signedIn is set, so it makes no difference whether the screen asks for
        // the profile on opening or at the export.
        show();
        // Awaited directly rather than started from the button, so the export has ended when the
        // count and heading are read.
        awaitTask(m_screen->exportPdf());
        QCOMPARE(m_exports, 1);
        QCOMPARE(m_heading, heading);
    }

    // A failed export and then a good one on the same screen, so the second also shows that the
    // failure does not block further exports.
    void exportFailureIsTheExports()
    {
        show();
        m_exportFails = true;
        awaitTask(m_screen->exportPdf());
        QCOMPARE(m_exports, 1);
        // Searches the whole window and skips hidden bars, so a message no longer on show is not
        // taken for the current one.
        QString shown;
        for (auto *bar : m_window->findChildren<AppMessageBar *>())
            if (bar->isVisible())
                shown = bar->text();
        QCOMPARE(shown, QStringLiteral("Could not export the PDF."));
        // The flag has to fall after a failure too, or the screen would go on counting as
        // exporting.
        QVERIFY(!m_screen->isExporting());
        // Filters do not narrow what is exported.
        m_exportFails = false;
        m_screen->state()->setSearchText("Ali");
        awaitTask(m_screen->exportPdf());
        // The failed attempt was counted as well, hence two.
        QCOMPARE(m_exports, 2);
        QCOMPARE(m_exportedCount, int(m_fast.size()));
    }

    void screenshots_data()
    {
        // Two locales, two widths and two themes give eight rows, with tags such as
        // fa_AF-360-dark.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const char *locale : {"en", "fa_AF"})
            for (int width : {360, 900})
                for (bool dark : {false, true})
                    QTest::addRow("%s-%d-%s", locale, width, dark ? "dark" : "light")
                        << QString::fromLatin1(locale) << width << dark;
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        // Added before show, which loads the list. It gives the pictures a card with right-to-left
        // names, on the English pages too.
        m_fast.append(entry("4", QString::fromUtf8("احمد ضیا"), -25000, 0, 300, QString::fromUtf8("محمد")));
        show(locale, width);
        QTRY_VERIFY(m_screen->findChild<QWidget *>("one-glance-card-4"));
        drain();
        for (QWidget *child : m_screen->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            // right() is the last pixel column inside the rectangle, x + width - 1. In a window
            // 360 wide, whose own last column is 359, a child may therefore reach column 361 and
            // still pass.
            const QRect inWindow(child->mapTo(m_window.get(), QPoint(0, 0)), child->size());
            QVERIFY2(inWindow.right() <= m_window->width() + 1, qPrintable(child->objectName()));
        }
        // Locale, width and theme together name the row, so the eight pictures do not overwrite
        // one another.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_window.get(), QStringLiteral("one-glance-%1-%2-%3").arg(locale).arg(width).arg(dark ? "dark" : "light"))
                     .isEmpty());
    }
};

QTEST_MAIN(tst_OneGlanceScreen)
#include "tst_one_glance_screen.moc"
