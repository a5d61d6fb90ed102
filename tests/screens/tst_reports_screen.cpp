// The period report screen against fake ledger sources: the unavailable state, amounts and the
// pending notice in Dari, the chosen currencies, the pending dialog's delete question and a
// refused delete, the export's confirmation without a profile, and screenshots.
#include "providers/theme_provider.h"
#include "screens/reports_screen.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// One ledger row with the keys that Transaction::fromJson() reads. Date, sender and the commission
// of 10 are the same for all rows, so tests vary just id, type, amount, currency and status.
QVariantMap tx(const QString &id, const QString &type, double amount, const QString &currency,
               const QString &status)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("date_time"), QStringLiteral("2024-03-21T08:00:00Z")},
            {QStringLiteral("created_at"), QStringLiteral("2024-03-21T08:00:00Z")},
            {QStringLiteral("type"), type},
            {QStringLiteral("sender_id"), QStringLiteral("c1")},
            {QStringLiteral("sender_name"), QStringLiteral("Karim")},
            {QStringLiteral("sender_amount"), amount},
            {QStringLiteral("sender_currency"), currency},
            {QStringLiteral("commission_amount"), 10},
            {QStringLiteral("status"), status}};
}

// Stands in for the server behind ReportsState. The sources read the members when they are called,
// so a test can change them while the page is open and the next load sees it. They capture this,
// so the object must stay at its address as long as a screen uses it.
struct Ledger
{
    // Acts on the report query alone; the list of all transactions and the delete answer as
    // before.
    bool fail = false;
    // Differs on purpose from the single Pending entry in rows: a 3 on the page comes from the
    // report's totals, a 1 from the list of transactions.
    int pendingCount = 3;
    QVariantList rows{tx(QStringLiteral("1"), QStringLiteral("Deposit"), 1500, QStringLiteral("Afghani"),
                         QStringLiteral("Pending")),
                      tx(QStringLiteral("2"), QStringLiteral("Withdrawal"), 1234.6, QStringLiteral("Dollar"),
                         QStringLiteral("Confirmed"))};

    ReportsState::Sources sources()
    {
        ReportsState::Sources p;
        // The range, scope and fourth argument are ignored, so any filter gets the same report.
        // Nothing is awaited inside, so the reply is ready when the call returns.
        p.reportsData = [this](std::optional<QString>, std::optional<QString>,
                               AccountingPeriodScope,
                               std::optional<int>) -> QCoro::Task<Reply<ReportData>> {
            // A refusal without a message from the server, which makes the page fall back on a
            // text of its own.
            if (fail)
                co_return Reply<ReportData>::refused(std::nullopt);
            // The totals cover the confirmed withdrawal of 1234.6 dollars and not the pending
            // deposit of 1500 Afghani, which appears only among the transactions.
            co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(
                 QVariantMap{{QStringLiteral("total_deposit_afghani"), 0},
                             {QStringLiteral("total_withdrawal_afghani"), 0},
                             {QStringLiteral("total_deposit_rial"), 0},
                             {QStringLiteral("total_withdrawal_rial"), 0},
                             {QStringLiteral("total_deposit_cheque_toman"), 0},
                             {QStringLiteral("total_withdrawal_cheque_toman"), 0},
                             // the store's totals of the confirmed row
                             {QStringLiteral("total_withdrawal_dollar"), 1234.6},
                             {QStringLiteral("total_commission_afghani"), 10},
                             {QStringLiteral("total_transactions"), 1},
                             {QStringLiteral("pending_transactions"), pendingCount},
                             {QStringLiteral("transactions"), rows}}));
        };
        // Builds its list from the same rows as the report, so the pending list holds exactly the
        // one row with status Pending.
        p.fetchAllTransactions = [this]() -> QCoro::Task<Reply<QList<Transaction>>> {
            QList<Transaction> read;
            for (const QVariant &row : rows)
                read.append(Transaction::fromJson(row.toMap()));
            co_return Reply<QList<Transaction>>::agreed(read);
        };
        // Refuses each delete with a reason that deleteQuestionAndRefusal() expects not to see on
        // the page.
        p.deleteTransaction = [](QString) -> QCoro::Task<Reply<Done>> {
            co_return Reply<Done>::refused(QStringLiteral("denied"));
        };
        return p;
    }
};

} // namespace

// Tests of the page prepare m_ledger, call show() and then await the screen's own tasks. Dialogs
// opened on the way are answered through m_answer, and exports end up in m_exported.
class TestReportsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout, so it dangles once the window is reset and is set to
    // null right after.
    ReportsScreen *m_screen = nullptr;
    Ledger m_ledger;
    // Gets the dialog before the page has its result: a number is taken as that result, nullopt
    // leaves the dialog open on screen. While this is empty, dialogs are rejected.
    std::function<std::optional<int>(QDialog *)> m_answer;
    // One entry for each call of the exporter with the rows it was given; empty means the export
    // never got that far.
    QList<QList<Transaction>> m_exported;

    void show(const QString &locale = QStringLiteral("en"), int width = 420, bool dark = false)
    {
        m_window = std::make_unique<QWidget>();
        // Set on the window before the page exists, so the page inherits language and direction
        // when it is added.
        m_window->setLocale(QLocale(locale));
        m_window->setLayoutDirection(locale.startsWith("en") ? Qt::LeftToRight : Qt::RightToLeft);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        m_window->resize(width, 1400);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ReportsScreen::Environment env;
        env.sources = m_ledger.sources();
        // Notes the rows and then fails the way a refused export does. The page is expected to
        // show the message without its "Exception: " prefix.
        env.exportPdf = [this](QWidget *, QList<Transaction> rows, QString, QString, QString, QString,
                               std::optional<QString>, QString, std::optional<QString>) -> QCoro::Task<void> {
            m_exported.append(rows);
            throw std::runtime_error("Exception: Accountant PDF export is not available for your account.");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of the awaited task.
            co_return;
        };
        m_screen = new ReportsScreen(false, env);
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The page starts loading by itself; tests begin when that first load has ended, well or
        // badly.
        QTRY_VERIFY(!m_screen->state()->isLoading());
        // Lets the widgets built from the result get their layout before a test looks for them.
        QCoreApplication::processEvents();
    }
    // Empty for a hidden label as well, which is how a dismissed warning is recognised.
    QString text(const char *name)
    {
        auto *label = m_screen->findChild<QLabel *>(QLatin1String(name));
        return label && label->isVisible() ? label->text() : QString();
    }

private slots:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        // Installed once, but it looks at m_answer for each dialog, so a test can set its answer
        // after the page is open.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            return m_answer ? m_answer(dialog) : std::optional<int>(QDialog::Rejected);
        });
    }
    // The answerer captures this and is kept outside the class, so it is removed before the test
    // object goes.
    void cleanupTestCase() { setDialogAnswerer({}); }
    void init()
    {
        // Assigned into the same member, which keeps the address the sources refer to and restores
        // rows and flags a test has changed.
        m_ledger = Ledger();
        m_answer = {};
        m_exported.clear();
    }
    // Some tests also call this between two pages, even with no window open, so it must stay
    // harmless when repeated. It leaves m_ledger and m_answer as they are.
    void cleanup()
    {
        m_window.reset();
        m_screen = nullptr;
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void amounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        // 1234.6 rounds to 1235, is grouped by a comma and written in Persian digits after a true
        // minus sign (U+2212), not a hyphen.
        QTest::newRow("negative, rounded up") << -1234.6 << QStringLiteral("−۱,۲۳۵");
        // The sign is decided before rounding: -0.4 is below zero and keeps it although the digits
        // round to 0.
        QTest::newRow("negative rounding to zero keeps its sign") << -0.4 << QStringLiteral("−۰");
        QTest::newRow("millions") << 1234567.0 << QStringLiteral("۱,۲۳۴,۵۶۷");
        // Negative zero compares equal to zero, so unlike -0.4 it gets no sign.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("۰");
    }
    void amounts()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        // No locale is passed in: the digits are Persian in the English page too.
        QCOMPARE(ReportsScreen::formatNumber(amount), shown);
    }

    void failingFirstLoadShowsTheUnavailableState()
    {
        // Has to be set before show(), because the load begins while the page is built.
        m_ledger.fail = true;
        show();
        QVERIFY(m_screen->findChild<QWidget *>("reports-unavailable"));
        QVERIFY(m_screen->findChild<QWidget *>("reports-controls"));
        // findChild() also finds hidden widgets, so export button and summary must not exist at
        // all in this state.
        QVERIFY(!m_screen->findChild<QWidget *>("reports-export-pdf"));
        QVERIFY(!m_screen->findChild<QWidget *>("reports-summary"));
        WidgetTestSupport::saveScreenshot(m_window.get(), QStringLiteral("reports-unavailable-en"));
        // The page keeps using this same ledger, so the retry now gets a report without being
        // built anew.
        m_ledger.fail = false;
        m_screen->findChild<QPushButton *>("reports-retry")->click();
        QTRY_VERIFY(m_screen->findChild<QWidget *>("reports-summary"));
    }

    void dariNoticeAndFigures()
    {
        show(QStringLiteral("fa_AF"));
        // The notice keeps the Latin count; the card shows it in Persian digits.
        QVERIFY2(text("reports-pending-notice-title").startsWith(QLatin1Char('3')),
                 qPrintable(text("reports-pending-notice-title")));
        auto *pending = m_screen->findChild<QWidget *>("reports-stat-pending");
        QVERIFY(pending);
        QCOMPARE(pending->findChild<QLabel *>("stat-value")->text(), QStringLiteral("۳"));
        // The report gives 1234.6 dollars withdrawn and no dollar deposit, so the net is 0 -
        // 1234.6, shown rounded as minus 1,235.
        auto *dollar = m_screen->findChild<QWidget *>("currency-section-dollar");
        QCOMPARE(dollar->findChild<QLabel *>("currency-withdrawals")->text(), QStringLiteral("۱,۲۳۵"));
        QCOMPARE(dollar->findChild<QLabel *>("currency-net")->text(), QStringLiteral("−۱,۲۳۵"));
        for (const bool dark : {false, true}) {
            for (const int width : {340, 900}) {
                // Destroys the page, so the widget pointers taken above must not be used from here
                // on.
                cleanup();
                show(QStringLiteral("fa_AF"), width, dark);
                WidgetTestSupport::saveScreenshot(
                    m_window.get(), QStringLiteral("reports-fa-%1-%2").arg(width).arg(dark ? "dark" : "light"));
            }
        }
        cleanup();
        show(QStringLiteral("en"), 900);
        WidgetTestSupport::saveScreenshot(m_window.get(), QStringLiteral("reports-en-900-light"));
    }

    // The pending dialog lists the pending transaction with its amount; grabbed in both
    // languages, and the unavailable state in Dari.
    void pendingDialogAndUnavailableScreenshots()
    {
        for (const QString locale : {QStringLiteral("fa_AF"), QStringLiteral("en")}) {
            cleanup();
            show(locale, 360);
            // The list is filled separately from the totals, so it is awaited before the dialog
            // that shows it is opened.
            QTRY_COMPARE(m_screen->state()->pendingList().size(), 1);
            QString amount;
            // Sizes and shows the dialog itself, so that it is laid out when the amount is read
            // and the picture taken, and then rejects it. It refers to locals of this round, so no
            // dialog may be opened with it afterwards.
            m_answer = [&](QDialog *dialog) -> std::optional<int> {
                dialog->resize(360, 500);
                dialog->show();
                QCoreApplication::processEvents();
                auto *card = dialog->findChild<QWidget *>("pendingCard");
                amount = card ? card->findChild<QLabel *>("pending-amount")->text() : QString();
                WidgetTestSupport::saveScreenshot(dialog, QStringLiteral("reports-pending-dialog-") + locale);
                return QDialog::Rejected;
            };
            awaitTask(m_screen->showPendingTransactions());
            // The same text in both rounds: amounts keep Persian digits and the Dari currency name
            // in English as well.
            QCOMPARE(amount, QStringLiteral("۱,۵۰۰ افغانی"));
        }
        cleanup();
        // cleanup() does not touch the ledger, so the flag set here holds for the next show();
        // init() clears it for the following test.
        m_ledger.fail = true;
        show(QStringLiteral("fa_AF"), 340);
        QVERIFY(m_screen->findChild<QWidget *>("reports-unavailable"));
        WidgetTestSupport::saveScreenshot(m_window.get(), QStringLiteral("reports-unavailable-fa"));
    }

    void chosenCurrencies()
    {
        show();
        m_answer = [](QDialog *dialog) -> std::optional<int> {
            // Starts from nothing ticked, whatever the page's default choice is, and then ticks
            // Lira before Kaldar.
            for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
                box->setChecked(false);
            dialog->findChild<QCheckBox *>("currency-check-lira")->setChecked(true);
            dialog->findChild<QCheckBox *>("currency-check-kaldar")->setChecked(true);
            return QDialog::Accepted;
        };
        awaitTask(m_screen->showCurrencyFilterDialog());
        QTRY_VERIFY(!m_screen->state()->isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(text("reports-currencies"), QStringLiteral("Lira، Kaldar"));
        auto *summary = m_screen->findChild<QWidget *>("reports-summary");
        QStringList sections;
        // Looks at direct children only, which come in the order they were added, so the list
        // gives the sequence of the sections.
        for (QWidget *child : summary->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName().startsWith(QLatin1String("currency-section-")))
                sections.append(child->objectName());
        }
        // The sections have Kaldar first although the line above the report names Lira first, so
        // the two orders are not to be derived from each other.
        QCOMPARE(sections, QStringList({"currency-section-kaldar", "currency-section-lira"}));
        QVERIFY(!summary->findChild<QWidget *>("reports-divider"));
        QVERIFY(!summary->findChild<QWidget *>("currency-commission"));
    }

    // The window closed while one of the page's dialogs is open: the dialog goes with it and
    // the page's task ends without touching it.
    void closingTheWindowUnderADialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("currencies") << "currencies";
        QTest::newRow("pending") << "pending";
        QTest::newRow("export") << "export";
    }
    void closingTheWindowUnderADialog()
    {
        QFETCH(QString, dialog);
        show();
        // nullopt leaves the dialog open, so the page's task is really waiting when the window
        // goes.
        m_answer = [](QDialog *) -> std::optional<int> { return std::nullopt; };
        // The watcher keeps the task's outcome apart from the page, so it can still be read when
        // the page is gone.
        auto running =
            watchTask(dialog == QLatin1String("currencies") ? m_screen->showCurrencyFilterDialog()
                      : dialog == QLatin1String("pending")  ? m_screen->showPendingTransactions()
                                                            : m_screen->exportToPdf());
        // Turns null when the dialog is destroyed, which makes the check after the reset possible
        // without touching freed memory.
        QPointer<QDialog> shown;
        QTRY_VERIFY((shown = m_window->findChild<QDialog *>()) && shown->isVisible());
        // Deletes page and open dialog at once, without returning to the event loop; the task
        // learns of it only afterwards.
        m_window.reset();
        m_screen = nullptr;
        QVERIFY(!shown);
        settle(running);
        QVERIFY(!running->error);
        // Gives a continuation that comes late a chance to run before the exporter is checked.
        QTest::qWait(10);
        QVERIFY(m_exported.isEmpty());
    }

    void deleteQuestionAndRefusal()
    {
        show();
        QTRY_COMPARE(m_screen->state()->pendingList().size(), 1);
        QString question;
        m_answer = [&question](QDialog *dialog) -> std::optional<int> {
            question = dialog->findChild<QLabel *>("reports-delete-text")->text();
            return QDialog::Accepted;
        };
        awaitTask(m_screen->deleteTransaction(m_screen->state()->pendingList().first()));
        // Skips the first line of the question and compares all that follows, so the amount must
        // be the one line after it.
        QCOMPARE(question.section(QLatin1Char('\n'), 1), QStringLiteral("Amount: ۱,۵۰۰ افغانی"));
        AppMessageBar *bar = nullptr;
        QTRY_VERIFY((bar = m_window->findChild<AppMessageBar *>()));
        // The source refused with "denied"; the bar shows the page's own sentence instead.
        QCOMPARE(bar->text(), QStringLiteral("Could not delete the transaction."));
        // A refused delete must leave the row in the list.
        QCOMPARE(m_screen->state()->pendingList().size(), 1);
    }

    void exportConfirmationAndRefusal()
    {
        show();
        QString lines;
        m_answer = [&lines](QDialog *dialog) -> std::optional<int> {
            lines = dialog->findChild<QLabel *>("reports-pdf-confirm-text")->text();
            return QDialog::Accepted;
        };
        awaitTask(m_screen->exportToPdf());
        // value() gives an empty string for a line that is missing, so a shorter text fails the
        // comparison and does not stop the run.
        const QStringList parts = lines.split(QLatin1Char('\n'));
        QCOMPARE(parts.value(0), QStringLiteral("Accountant: Unknown"));
        QCOMPARE(parts.value(1), QStringLiteral("Business: Exchange"));
        QCOMPARE(parts.value(2), QStringLiteral("Date range: All dates"));
        // Counts both rows, pending one included, and not the report's total_transactions, which
        // is 1.
        QCOMPARE(parts.value(3), QStringLiteral("Transactions: 2"));
        QCOMPARE(m_exported.size(), 1);
        QCOMPARE(m_exported.first().size(), 2);
        // The exporter's exception ends up in the warning card, and awaiting the task above does
        // not throw.
        QTRY_COMPARE(text("reports-warning-text"),
                     QStringLiteral("Accountant PDF export is not available for your account."));
        m_screen->findChild<QPushButton *>("reports-dismiss-warning")->click();
        QTRY_VERIFY(text("reports-warning-text").isEmpty());
    }

    // The export's own query fails: no PDF of the report on screen under this range's heading,
    // the warning card says the report could not be loaded.
    void exportWithAFailingQueryExportsNothing()
    {
        show();
        bool asked = false;
        m_answer = [&asked](QDialog *) -> std::optional<int> {
            asked = true;
            return QDialog::Accepted;
        };
        // Set after show(), so a good report is on screen and the query made for the export is the
        // first to fail.
        m_ledger.fail = true;
        awaitTask(m_screen->exportToPdf());
        // The query runs before the confirmation, so its failure must end the export without a
        // question.
        QVERIFY(!asked);
        QVERIFY(m_exported.isEmpty());
        QTRY_COMPARE(text("reports-warning-text"), QStringLiteral("Could not load reports from the server."));
        QVERIFY(m_screen->state()->reportData()); // the report on screen stays
    }
};

// Creates the application object and runs the slots; the moc output below is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestReportsScreen)
#include "tst_reports_screen.moc"
