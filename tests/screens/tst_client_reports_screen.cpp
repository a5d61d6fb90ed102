// The client statement and its transaction list: the client chosen on opening, the currency
// cards, the pending card, a failing read, the list's filters, receipts, a deletion that
// reloads the statement, and screenshots in Dari and English.
#include "documents/client_report_pdf.h"
#include "l10n/app_localizations.h"
#include "ledger/offline_store.h"
#include "providers/theme_provider.h"
#include "screens/client_reports_screen.h"
#include "screens/enhanced_transactions_list_screen.h"
#include "support/signed_in_store.h"
#include "support/widget_test_support.h"
#include "utils/app_colors.h"
#include "utils/json_codec.h"
#include "widgets/app_message.h"
#include "widgets/app_bar.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Used both for the wording and, through its text direction, for the right-to-left layout that
// open() sets.
QLocale dari()
{
    return QLocale(QLocale::Persian, QLocale::Afghanistan);
}

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// A complete stored transaction that a test alters only where it matters. By default c1 deposits
// 1000 afghani, confirmed, to a receiver who is no client. storedRow("t3", {{"status", "Pending"},
// {"sender_currency", "Dollar"}}) gives a pending deposit of 1000 dollars instead.
QVariantMap storedRow(const QString &id, const QVariantMap &changes)
{
    QVariantMap row{{"id", id},
                    {"sender_id", "c1"},
                    {"type", "Deposit"},
                    {"status", "Confirmed"},
                    {"date_time", "2024-03-20T10:00:00Z"},
                    {"sender_name", "Ahmad"},
                    {"receiver_type", "Other"},
                    {"custom_receiver_name", "Rahim"},
                    {"sender_amount", 1000.0},
                    {"sender_currency", "Afghani"},
                    {"commission_amount", 0.0}};
    // Inserting under a key that is already there replaces its value, so the changes win over the
    // defaults.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Two clients; c1 has the rows given, c2 none. failPages makes every page read fail.
struct Script
{
    // Looked at anew on each page read, so rows changed after opening appear with the next load.
    QList<QVariantMap> rows;
    bool failPages = false;
    int pageReads = 0;
    // Where the statement's PDF exports go; a test sets it before exporting.
    ClientReportPdf::Exporter exporter;

    // The page source captures this object, so a Script has to outlive the screen that uses it.
    // Tests declare it before the screen, which makes it the later of the two to be destroyed.
    ClientStatementState::Sources sources()
    {
        ClientStatementState::Sources s;
        s.clients = []() -> QCoro::Task<Reply<QList<Client>>> {
            Client ahmad;
            ahmad.id = "c1";
            ahmad.fullName = "Ahmad";
            ahmad.fatherName = "Karim";
            ahmad.phoneNumber = "0700111222";
            // Already the next day in Kabul.
            ahmad.createdAt = QDateTime(QDate(2024, 1, 5), QTime(20, 0), Qt::UTC);
            Client bahram;
            bahram.id = "c2";
            bahram.fullName = "Bahram";
            bahram.phoneNumber = "0799000111";
            co_return Reply<QList<Client>>::agreed({ahmad, bahram});
        };
        // The page number and the period scope are ignored: whatever page or scope is asked for,
        // the client's answer is the same.
        s.pages = [this](QString client, int,
                         AccountingPeriodScope) -> QCoro::Task<Reply<QList<ClientTransactionRow>>> {
            ++pageReads;
            // Checked before the rows, so a test can supply rows and still prove that none of them
            // gets through a refused read.
            if (failPages)
                co_return Reply<QList<ClientTransactionRow>>::refused(QStringLiteral("x"));
            QList<ClientTransactionRow> list;
            // Any other client gets an agreed but empty list, which is a successful read without
            // rows and not a failure.
            if (client == "c1") {
                for (const QVariantMap &row : rows)
                    list.append(ClientTransactionRow::fromStoreRow(row));
            }
            co_return Reply<QList<ClientTransactionRow>>::agreed(list);
        };
        return s;
    }
};

// Shows a screen over the script's sources and returns it once its first load is over. With no
// initial client the screen makes its own choice. The caller owns the result, and the script must
// stay alive as long as it does.
std::unique_ptr<ClientReportsScreen> open(Script &script, const QLocale &locale,
                                          std::optional<QString> initial = std::nullopt,
                                          int width = 420)
{
    ClientReportsScreen::Environment env;
    // The exporter is read from the script at the moment of an export, not now, so a test may set
    // it long after the screen was opened.
    env.exportPdf = [&script](QObject *context, ClientReportPdfRequest request) {
        return ClientReportPdf::export_(script.exporter, context, std::move(request));
    };
    auto s = std::make_unique<ClientReportsScreen>(std::move(env), initial, script.sources());
    s->setLocale(locale);
    s->setLayoutDirection(locale.textDirection());
    s->resize(width, 1000);
    s->show();
    // Generous: a loaded machine may take longer than the usual five seconds.
    const bool loaded = QTest::qWaitFor(
        [&] {
            // Both reads must be over and a client chosen. The last condition keeps a moment in
            // which nothing has started loading from being taken for a finished load.
            return !s->state().isLoading() && !s->state().isLoadingRows() &&
                   s->state().selectedClient();
        },
        30000);
    // Called directly because QFAIL ends in a plain return, which does not compile in a function
    // that returns a value. It records the failure without stopping, so the screen is still handed
    // back.
    if (!loaded)
        QTest::qFail("the reports never finished their first load", __FILE__, __LINE__);
    return s;
}

// Searches the whole tree below the widget and gives null when there is no child of that name and
// type, so a null result can also be asserted.
template <typename T> T *find(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// The transaction list opens as a window of its own and not inside the statement, so it is looked
// for among the top-level widgets. Null means no list is showing, which is itself checked after a
// click that must not open one.
EnhancedTransactionsListScreen *openList()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *list = qobject_cast<EnhancedTransactionsListScreen *>(w); list && list->isVisible())
            return list;
    }
    return nullptr;
}

// Deletes the lists at once, hidden ones included. topLevelWidgets() returns its own list, so
// deleting widgets does not disturb the loop.
void closeLists()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<EnhancedTransactionsListScreen *>(w))
            delete w;
    }
}

} // namespace

// Most tests describe the stored rows in a Script, open the statement over it and read back the
// state and the named widgets; the deletion test works on a real store instead. The dialog
// answerer, the receipt sharers and the theme are global, so init() and cleanup() set them back
// around each test.
class tst_ClientReportsScreen : public QObject
{
    Q_OBJECT

    QMap<QString, int> m_answers;

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    // A dialog is answered by its object name when it comes up; one without an entry in the map is
    // rejected, so none can hold a test up.
    void init()
    {
        m_answers.clear();
        setDialogAnswerer([this](QDialog *d) -> std::optional<int> {
            return m_answers.value(d->objectName(), QDialog::Rejected);
        });
    }
    // The sharers set by tests capture local variables by reference, and those are gone once the
    // test has returned. Clearing them here keeps a later test from calling into them. Lists are
    // closed first, as they outlive a test that left one open.
    void cleanup()
    {
        closeLists();
        setDialogAnswerer({});
        ClientReportsScreen::setReceiptSharer({});
        EnhancedTransactionsListScreen::setReceiptSharer({});
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // An unknown id must fall back to the same client as no id at all, the first in the list.
    void choosesTheClientOnOpening_data()
    {
        QTest::addColumn<std::optional<QString>>("initial");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none") << std::optional<QString>() << "c1";
        QTest::newRow("known") << std::optional<QString>("c2") << "c2";
        QTest::newRow("unknown") << std::optional<QString>("zz") << "c1";
    }
    void choosesTheClientOnOpening()
    {
        QFETCH(std::optional<QString>, initial);
        Script script;
        auto s = open(script, english(), initial);
        QFETCH(QString, chosen);
        QCOMPARE(s->state().selectedClient()->id, chosen);
        QVERIFY(find<QToolButton>(s.get(), "clientReportShare")->isEnabled());
        // The client's card names the Kabul day it was registered on.
        QStringList shown;
        for (const QLabel *label : s->findChildren<QLabel *>())
            shown << label->text();
        // Ahmad was registered at 20:00 UTC on 5 January 2024. Kabul is four and a half hours
        // ahead, so it was 00:30 on the 6th there, which is 1402/10/16; reading the day in UTC
        // would give the 15th. Bahram has no registration date, so with him chosen the day must be
        // missing.
        QCOMPARE(shown.contains(QString("۱۴۰۲/۱۰/۱۶")), chosen == "c1");
    }

    void summaryCardsAndPendingCard()
    {
        Script script;
        // Confirmed afghani rows give 250 - 1500 = -1250. The dollar row is pending, so it must
        // add neither to a balance nor a dollar card.
        script.rows = {storedRow("t1", {{"sender_amount", 250.0}}),
                       storedRow("t2", {{"type", "Withdrawal"}, {"sender_amount", 1500.0}}),
                       storedRow("t3", {{"status", "Pending"}, {"sender_currency", "Dollar"}})};
        auto s = open(script, dari());
        // Only afghani moved among confirmed rows: bank toman, cheque toman and afghani.
        QCoreApplication::processEvents();
        QStringList cards;
        for (QWidget *w : s->findChildren<QWidget *>()) {
            // A card's name has one dash, as in "clientReportCurrency-afghani", while the labels
            // inside it have two, as in "clientReportCurrency-afghani-net". isHidden() asks about
            // the card itself, whatever the state of its parents.
            if (w->objectName().count('-') == 1 &&
                w->objectName().startsWith("clientReportCurrency-") && !w->isHidden())
                cards << w->objectName().section('-', 1);
        }
        // The order in which child widgets are found is not what is tested, so the names are
        // sorted before comparing.
        cards.sort();
        QCOMPARE(cards, QStringList({"afghani", "cheque_toman", "rial"}));
        auto *net = find<QLabel>(s.get(), "clientReportCurrency-afghani-net");
        // The minus sign comes after the digits in the stored text, and the digits are Persian
        // with a comma between thousands.
        QCOMPARE(net->text(), "۱,۲۵۰-");
        // A negative balance in the red of a withdrawal, the shade that reads on the card.
        QCOMPARE(net->palette().color(QPalette::WindowText),
                 AppColors::textShadeOf(QColor::fromRgba(0xFFEF4444), AppThemeApplier::current().brightness));
        // The commission label exists on the afghani card, although no row has a commission, but
        // not on the bank toman card.
        QVERIFY(find<QLabel>(s.get(), "clientReportCurrency-afghani-commission"));
        QVERIFY(!find<QLabel>(s.get(), "clientReportCurrency-rial-commission"));
        QVERIFY(find<QWidget>(s.get(), "clientReportPendingNotice")->isVisible());
        QVERIFY(find<QLabel>(s.get(), "clientReportPendingTitle")->text().startsWith("۱ معامله در انتظار"));
        // One row is pending and three exist in all: the badge for all transactions counts the
        // pending one too.
        QCOMPARE(s->findChild<QWidget *>("clientReportPendingTransactions")->property("badge"), "۱");
        QCOMPARE(s->findChild<QWidget *>("clientReportAllTransactions")->property("badge"), "۳");

        // Another client: no pending rows, so the pending card only warns.
        TestDatabase::wait(s->state().loadClientData(s->state().clients().at(1)));
        QVERIFY(!find<QWidget>(s.get(), "clientReportPendingNotice")->isVisible());
        // The card can still be clicked with nothing pending. It must answer with a warning and
        // must not open an empty list, which the last check confirms.
        QTest::mouseClick(find<QWidget>(s.get(), "clientReportPendingTransactions"), Qt::LeftButton);
        auto *bar = s->findChild<AppMessageBar *>("appMessageBar");
        QVERIFY(bar);
        QCOMPARE(bar->kind(), AppMessageKind::warning);
        QCOMPARE(bar->text(), "هیچ معامله در انتظاری وجود ندارد");
        QVERIFY(!openList());
    }

    // The clients load but their rows are refused, so opening still ends with a client chosen. The
    // script does hold a row, which shows that the empty statement comes from the failure and not
    // from missing data.
    void failingReadShowsNoRows()
    {
        Script script;
        script.rows = {storedRow("t1", {})};
        script.failPages = true;
        auto s = open(script, english());
        QTRY_VERIFY(s->findChild<AppMessageBar *>("appMessageBar"));
        QCOMPARE(s->findChild<AppMessageBar *>("appMessageBar")->text(),
                 "Could not load information.");
        QVERIFY(s->state().filteredTransactions().isEmpty());
        // The summary must equal a default one, so no totals are left standing beside an empty
        // list.
        QCOMPARE(s->state().transactionSummary(), StatementSummary());
    }

    void dateRangeAndBanner()
    {
        Script script;
        script.rows = {storedRow("t1", {{"date_time", "2024-03-10T10:00:00Z"}}),
                       storedRow("t2", {{"date_time", "2024-03-20T10:00:00Z"}}),
                       storedRow("t3", {{"date_time", ""}})};
        auto s = open(script, english());
        // A load drops the row without a readable date, with or without a range.
        QCOMPARE(s->state().filteredTransactions().size(), 2);
        // Of the two dated rows only the one of 20 March lies between the 15th and the 31st. It is
        // a default row of 1000, hence the deposits figure checked below.
        s->state().applyDateRange(QDateTime(QDate(2024, 3, 15), QTime(0, 0)),
                                  QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
        QVERIFY(find<QWidget>(s.get(), "clientReportDateBanner")->isVisible());
        QCOMPARE(s->state().filteredTransactions().size(), 1);
        QCOMPARE(find<QLabel>(s.get(), "clientReportCurrency-afghani-deposits")->text(), "۱,۰۰۰");
        // The range stays when another client is chosen.
        TestDatabase::wait(s->state().loadClientData(s->state().clients().at(1)));
        // Choosing a client reads the rows again but must leave the range alone. Ahmad is then
        // loaded once more so that the banner is cleared over his rows.
        QVERIFY(s->state().hasDateRange());
        TestDatabase::wait(s->state().loadClientData(s->state().clients().at(0)));
        QTest::mouseClick(find<QWidget>(s.get(), "clientReportDateBannerClear"), Qt::LeftButton);
        QVERIFY(!find<QWidget>(s.get(), "clientReportDateBanner")->isVisible());
        // One more than the two rows counted after loading: clearing the range brings the undated
        // row back from the rows already held, without a new read.
        QCOMPARE(s->state().filteredTransactions().size(), 3);
        // The undated row shows "Not recorded", never today.
        QCOMPARE(s->state().filteredTransactions().at(2).date, "Not recorded");
        // Loading again drops it again.
        TestDatabase::wait(s->state().loadClientData(s->state().clients().at(0)));
        QCOMPARE(s->state().filteredTransactions().size(), 2);
    }

    // The search is tried by name in another letter case, with text that matches nobody, and by
    // phone. "0799" fits Bahram's number only, as Ahmad's begins with 0700, so the first row that
    // is then clicked must be c2.
    void selectorSearch()
    {
        Script script;
        auto s = open(script, english());
        QTest::mouseClick(find<QWidget>(s.get(), "clientReportSelectorToggle"), Qt::LeftButton);
        QVERIFY(find<QWidget>(s.get(), "clientReportSearch")->isVisible());
        find<QLineEdit>(s.get(), "clientReportSearch")->setText("BAH");
        auto *list = find<QListView>(s.get(), "clientReportClientList");
        QCOMPARE(list->model()->rowCount(), 1);
        find<QLineEdit>(s.get(), "clientReportSearch")->setText("zzz");
        QVERIFY(find<QWidget>(s.get(), "clientReportNoClientMatch")->isVisible());
        find<QLineEdit>(s.get(), "clientReportSearch")->setText("0799");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        // Picking a client also closes the selector and empties the search, so the next opening
        // starts from the full list.
        QTRY_COMPARE(s->state().selectedClient()->id, QString("c2"));
        QVERIFY(!find<QWidget>(s.get(), "clientReportSearch")->isVisible());
        QVERIFY(find<QLineEdit>(s.get(), "clientReportSearch")->text().isEmpty());
    }

    // The opened list hangs right under the selector line, above the scope chooser; the line's
    // arrow sits at its end side, clear of the chosen name, in either direction.
    void selectorListAndArrowPlacement_data()
    {
        QTest::addColumn<bool>("dari");
        QTest::newRow("en") << false;
        QTest::newRow("fa") << true;
    }
    void selectorListAndArrowPlacement()
    {
        QFETCH(bool, dari);
        Script script;
        // The fetched flag hides the function of the same name, so the function has to be called
        // with the leading colons.
        auto s = open(script, dari ? ::dari() : english());
        auto *toggle = find<QPushButton>(s.get(), "clientReportSelectorToggle");
        QTest::mouseClick(toggle, Qt::LeftButton);
        auto *list = find<QWidget>(s.get(), "clientReportSelectorList");
        auto *scope = find<QWidget>(s.get(), "clientReportScope");
        QTRY_VERIFY(list->isVisible());
        // geometry() is measured from a widget's parent, so these comparisons hold only while the
        // toggle, the list and the scope chooser share one. The first is retried because the
        // layout may settle after the list is shown.
        QTRY_VERIFY(list->geometry().top() > toggle->geometry().bottom());
        QVERIFY(list->geometry().bottom() < scope->geometry().top());
        QTest::mouseClick(list->findChild<QListView *>()->viewport(), Qt::LeftButton, {},
                          list->findChild<QListView *>()->visualRect(
                              list->findChild<QListView *>()->model()->index(0, 0)).center());
        QTRY_VERIFY(s->state().selectedClient());
        auto *arrow = toggle->findChild<QLabel *>("clientReportArrow");
        QVERIFY(arrow->isVisible());
        const QRect inside = toggle->rect();
        QVERIFY(inside.contains(arrow->geometry()));
        // At the end side: left in Dari, right in English.
        QCOMPARE(arrow->geometry().center().x() < inside.center().x(), dari);
        // The text never reaches under the arrow: the padding on that side holds it.
        QStyleOptionButton option;
        // initFrom() copies the button's rectangle, state and direction but not its text, which is
        // therefore set by hand.
        option.initFrom(toggle);
        option.text = toggle->text();
        // The style's own answer for where the text may go, with the padding taken off. It must
        // not touch the arrow's rectangle; a failure prints the edges of both.
        const QRect text = toggle->style()->subElementRect(QStyle::SE_PushButtonContents, &option, toggle);
        QVERIFY2(!text.intersects(arrow->geometry()),
                 qPrintable(QString("text %1..%2, arrow %3..%4").arg(text.left()).arg(text.right())
                                .arg(arrow->geometry().left()).arg(arrow->geometry().right())));
    }

    void listFiltersAndPdf()
    {
        Script script;
        // The rows differ in currency and month: t1 is dollars in March, t2 counts as afghani in
        // March because that is what c1 received, and t3 is afghani in April.
        script.rows = {
            storedRow("t1", {{"sender_currency", "Dollar"}}),
            // Received by c1 in afghani although the sender paid dollars.
            storedRow("t2", {{"sender_id", "x"}, {"receiver_id", "c1"}, {"sender_currency", "Dollar"},
                             {"receiver_type", "Client"}, {"receiver_amount", 7000.0},
                             {"receiver_currency", "Afghani"}}),
            storedRow("t3", {{"date_time", "2024-04-20T10:00:00Z"}})};
        auto s = open(script, english());
        s->navigateToAllTransactions();
        EnhancedTransactionsListScreen *list = openList();
        QVERIFY(list);
        QCOMPARE(list->visibleRows().size(), 3);
        list->setCurrency(QString("Dollar"));
        // Only t1 is left. Were the filter to look at the sender's currency alone, t2 would be
        // found as well.
        QCOMPARE(list->visibleRows().size(), 1);
        QCOMPARE(list->visibleRows().first().id, "t1");
        list->applyDateRange(QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                             QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
        QVERIFY(find<QWidget>(list, "statementListBanner")->isVisible());
        QVERIFY(find<QLabel>(list, "statementListBannerText")->text().contains(" • Currency: "));
        // The sheet's clear keeps the currency; the banner's drops both.
        list->clearDateRange();
        QCOMPARE(list->selectedCurrency(), std::optional<QString>("Dollar"));
        // April holds only t3, which is in afghani, and the dollar filter is still on, so the two
        // filters together leave nothing and the empty state shows.
        list->applyDateRange(QDateTime(QDate(2024, 4, 1), QTime(0, 0)),
                             QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
        QCOMPARE(list->visibleRows().size(), 0);
        QVERIFY(find<QWidget>(list, "statementListEmpty")->isVisible());
        ClientReportPdfRequest seen;
        // Keeps the request for the checks below and then fails, so one export tests both what is
        // sent and how an error is shown.
        script.exporter = [&seen](QObject *, ClientReportPdfRequest r) -> QCoro::Task<void> {
            seen = r;
            throw std::runtime_error("Exception: PDF export is not allowed.");
            // Never reached, but its presence makes the lambda a coroutine. The exception then
            // travels inside the task to whoever awaits it, instead of leaving the call directly.
            co_return;
        };
        TestDatabase::wait(list->exportPdf());
        // The range began on 1 April 2024. The Persian year 1403 began on 20 March, so that day is
        // the 13th of its first month.
        QCOMPARE(seen.startDate, std::optional<QString>("۱۴۰۳/۰۱/۱۳"));
        QVERIFY(!seen.periodScopeLabel);
        // The bar shows the message without the leading "Exception: " that the exporter put in
        // front of it.
        QCOMPARE(list->findChild<AppMessageBar *>("appMessageBar")->text(), "PDF export is not allowed.");
        QTest::mouseClick(find<QWidget>(list, "statementListBannerClear"), Qt::LeftButton);
        QVERIFY(!list->selectedCurrency());
        QCOMPARE(list->visibleRows().size(), 3);

        // The statement's own export carries the scope and the visible rows.
        TestDatabase::wait(s->exportPdf());
        // The exporter still throws, but it stores the request first, so its contents can be
        // checked all the same.
        QCOMPARE(seen.rows.size(), 3);
        QCOMPARE(seen.clientFatherName, std::optional<QString>("Karim"));
        QCOMPARE(seen.periodScopeLabel, std::optional<QString>("Current period"));
        QCOMPARE(seen.accountantName, "Accountant");

        // The list's header is the shared bar; its back control closes the list.
        QVERIFY(qobject_cast<AppBar *>(find<QWidget>(list, "statementListAppBar")));
        // The pointer turns null when the list is destroyed, so the check below asks for the list
        // to be deleted and not merely hidden. It is retried because the deletion may come after
        // the click has returned.
        QPointer<EnhancedTransactionsListScreen> shown(list);
        QTest::mouseClick(find<QWidget>(list, "statementListBack"), Qt::LeftButton);
        QTRY_VERIFY(!shown);
    }

    void statementReceiptIsShared()
    {
        Script script;
        script.rows = {storedRow("t1", {{"sender_amount", 500.0}})};
        auto s = open(script, english());
        QString text;
        ReceiptImageData image;
        // Stands in for real sharing and keeps copies of the text and the image data. It writes to
        // local variables by reference, so it must be cleared before another test shares a
        // receipt, which cleanup() does.
        ClientReportsScreen::setReceiptSharer(
            [&](QWidget *, QString t, ReceiptImageData d) -> QCoro::Task<void> {
                text = t;
                image = d;
                co_return;
            });
        TestDatabase::wait(s->shareReceipt());
        // The receipt's label stays in Dari on an English screen, while the client's name line
        // follows the screen's language.
        QVERIFY(text.contains("*حساب:* Ahmad, child of Karim"));
        QVERIFY(text.contains("مشتری عزیز شما مبلغ ۵۰۰"));
        // A single confirmed deposit of 500 leaves a balance of 500. The comparison is exact, down
        // to the two spaces between the amount and the currency.
        QCOMPARE(image.balanceLines.at(1).text, "۵۰۰  افغانی");
    }

    // Over a real store: a receipt refused for an incomplete receiver side, and a deletion in
    // the list that reloads the statement.
    void deleteReloadsTheStatement()
    {
        SignedInStore store;
        PreferenceStore &prefs = PreferenceStore::instance();
        // The stored profile is read, two of its keys are set and the whole is written back, so
        // everything else the signed-in store put there is kept. This is done before the first
        // transaction is created.
        QVariantMap profile = JsonCodec::decodeObject(prefs.string("accountant").toUtf8());
        profile.insert("status", "active");
        profile.insert("access_level", "full");
        prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(profile)));
        prefs.setValue("userType", "accountant");
        const QString ahmad = store.addClient("Ahmad", "0700000001");
        const QString bahram = store.addClient("Bahram", "0700000002");
        // Stores a transaction through the offline store, waits for it and returns its id. As in
        // storedRow(), the changes replace defaults, and an empty map stores the plain deposit by
        // Ahmad.
        auto create = [&](const QVariantMap &changes) {
            QVariantMap form{{"date_time", "2024-03-20T10:15:00Z"}, {"type", "Deposit"},
                             {"sender_id", ahmad}, {"sender_name", "Ahmad"},
                             {"receiver_type", "Other"}, {"custom_receiver_name", "Rahim"},
                             {"sender_amount", 1000.0}, {"sender_currency", "Afghani"},
                             {"status", "Confirmed"}, {"locale_name", "en"},
                             {"money_route", "External"}};
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                form.insert(it.key(), it.value());
            return SignedInStore::wait(OfflineStore::createTransaction(form)).value("id").toString();
        };
        create({});
        // Bahram pays and Ahmad receives, but the receiver's amount is 0, which makes the receiver
        // side incomplete. The null value replaces the default "Rahim", as the receiver here is a
        // client and not a free name.
        create({{"type", "Withdrawal"},
                {"sender_id", bahram},
                {"sender_name", "Bahram"},
                {"receiver_type", "Client"},
                {"receiver_id", ahmad},
                {"receiver_name", "Ahmad"},
                {"custom_receiver_name", QVariant()},
                {"sender_amount", 100.0},
                {"receiver_amount", 0.0},
                {"receiver_currency", "Dollar"}});
        ClientReportsScreen s({}, ahmad);
        s.setLocale(english());
        s.resize(420, 900);
        s.show();
        // Ahmad has two rows, one as sender and one as receiver. No sources are passed to this
        // screen, so they come from the store.
        QTRY_COMPARE(s.state().filteredTransactions().size(), 2);
        s.navigateToAllTransactions();
        EnhancedTransactionsListScreen *list = openList();
        QVERIFY(list);

        bool shared = false;
        EnhancedTransactionsListScreen::setReceiptSharer(
            [&](QWidget *, QString, ReceiptImageData) -> QCoro::Task<void> {
                shared = true;
                co_return;
            });
        // The list may show the two rows in either order, so the received one is found by its flag
        // and not by position.
        StatementRow received;
        for (const StatementRow &r : list->visibleRows()) {
            if (r.isReceiver)
                received = r;
        }
        TestDatabase::wait(list->shareTransactionReceipt(received));
        // The refusal must come before the sharer is called, not merely be reported afterwards.
        QVERIFY(!shared);
        QCOMPARE(list->findChild<AppMessageBar *>("appMessageBar")->text(),
                 "جزئیات مبلغ یا ارز گیرنده کامل نیست. رسید ارسال نشد.");

        // A row without a stored id cannot be deleted: no dialog is even asked.
        int asked = 0;
        // Replaces the answerer from init(): it counts every dialog and accepts only the one that
        // confirms a deletion, so the number of questions can be checked as well as the result.
        setDialogAnswerer([&](QDialog *d) -> std::optional<int> {
            ++asked;
            return d->objectName() == "statementDeleteDialog" ? QDialog::Accepted
                                                              : QDialog::Rejected;
        });
        StatementRow unknown;
        unknown.id = "unknown";
        TestDatabase::wait(list->deleteTransaction(unknown));
        QCOMPARE(asked, 0);
        TestDatabase::wait(list->deleteTransaction(received));
        QCOMPARE(asked, 1);
        // The received row has gone from the open list itself, leaving Ahmad's own deposit.
        QCOMPARE(list->rows().size(), 1);
        // The earlier receipt bar may still be closing: look for the newest text among the bars.
        QTRY_VERIFY([&] {
            for (auto *bar : list->findChildren<AppMessageBar *>("appMessageBar")) {
                if (bar->text() == "معامله با موفقیت حذف شد")
                    return true;
            }
            return false;
        }());
        // The test never reloads the statement, so the drop from two rows to one shows that the
        // deletion in the list reached it. It is retried because that reload may finish later.
        QTRY_COMPARE(s.state().filteredTransactions().size(), 1);
        // Done here, while the statement and the store still exist; cleanup() runs only after both
        // are gone.
        closeLists();
    }

    void screenshots_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("tag");
        QTest::newRow("fa") << dari() << "fa";
        QTest::newRow("en") << english() << "en";
    }
    // Each language is drawn in two themes and two widths, which makes four pictures of the
    // statement and four of the list. cleanup() puts the light theme back afterwards.
    void screenshots()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, tag);
        Script script;
        // Chosen to vary the cards: a large amount with a commission and a long note, a second
        // currency, a row received from another client, and a pending one.
        script.rows = {
            storedRow("t1", {{"sender_amount", 125000.0}, {"commission_amount", 150.0},
                             {"note", "A note that is long enough to be cut at the card's end"}}),
            storedRow("t2", {{"type", "Withdrawal"}, {"sender_amount", 300.0},
                             {"sender_currency", "Dollar"}}),
            storedRow("t3", {{"sender_id", "x"}, {"receiver_id", "c1"}, {"sender_name", "Bahram"},
                             {"receiver_type", "Client"}, {"receiver_name", "Ahmad"},
                             {"receiver_amount", 7000.0}, {"receiver_currency", "Afghani"},
                             {"type", "Withdrawal"}, {"sender_currency", "Dollar"}}),
            storedRow("t4", {{"status", "Pending"}, {"sender_amount", 40.0}})};
        for (bool dark : {false, true}) {
            AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
            const QString theme = dark ? "dark" : "light";
            for (int width : {340, 900}) {
                auto s = open(script, locale, std::nullopt, width);
                // Taller than the 1000 that open() sets, so more of the statement fits in one
                // picture.
                s->resize(width, 1500);
                // The rows all keep the default date of 20 March, so the range removes none of
                // them and only brings the date banner into the picture.
                s->state().applyDateRange(QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                          QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
                QCoreApplication::processEvents();
                QVERIFY(!WidgetTestSupport::saveScreenshot(
                             s.get(), QString("client_report_%1_%2_%3").arg(tag, theme).arg(width))
                             .isEmpty());
                QWidget *body = find<QWidget>(s.get(), "clientReportBody");
                for (QWidget *w : body->findChildren<QWidget *>()) {
                    // Hidden widgets may have no settled place, and an unnamed one could not be
                    // identified in the failure message, so both are passed over.
                    if (!w->isVisible() || w->objectName().isEmpty())
                        continue;
                    // Positions are brought into the body's own coordinates, since a nested
                    // widget's geometry counts from its direct parent.
                    const QRect r(w->mapTo(body, QPoint(0, 0)), w->size());
                    // right() is the last pixel inside a rectangle: a widget exactly filling a
                    // body 340 wide ends at 339. The limit of 341 therefore forgives two pixels
                    // and reports anything that sticks out further.
                    QVERIFY2(r.right() <= body->width() + 1, qPrintable(w->objectName()));
                }
                s->navigateToAllTransactions();
                EnhancedTransactionsListScreen *list = openList();
                QVERIFY(list);
                list->resize(width, 900);
                // Leaves out t2, which is in dollars, but keeps t3: its sender paid dollars, yet
                // c1 received afghani.
                list->setCurrency(QString("Afghani"));
                QCoreApplication::processEvents();
                WidgetTestSupport::saveScreenshot(
                    list, QString("statement_list_%1_%2_%3").arg(tag, theme).arg(width));
                // openList() returns the first visible list it meets, so this one must be gone
                // before the next width opens its own.
                closeLists();
            }
        }
    }
};

QTEST_MAIN(tst_ClientReportsScreen)
#include "tst_client_reports_screen.moc"
