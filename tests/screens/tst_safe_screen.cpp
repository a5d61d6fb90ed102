// The safe screen over a signed-in store: figures equal the store's safe summary, manual
// entries round-trip through confirm, void and restore, the dialogs read Persian digits and
// separators, and the opening set-up stores every currency or none.
#include "l10n/app_localizations.h"
#include "ledger/offline_store.h"
#include "providers/safe_state.h"
#include "screens/safe_screen.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "utils/async_completion.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Drives a real safe screen in a hidden-from-user test window and compares what it shows with what
// the store holds. Most tests write rows to a new store, call show to build the window, act
// through the screen's tasks or its dialogs, and then poll the widgets found by object name.
// Dialogs are answered by one handler installed for the whole run, which is steered by shared
// members: m_fill and m_answer go in, m_refusal and m_kept come out. They have to be set before
// the dialog opens. Two tests replace the summary source instead, to control when a load ends or
// how it fails.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Lets queued work settle without waiting on a condition. It takes several rounds because handling
// one event may post others, such as a layout pass after a text change.
void drain(int rounds = 10)
{
    // Each round spends at most about 5 ms on events, so the default ten rounds stay near 50 ms.
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents alone does not deliver deleteLater requests made outside a running event
        // loop. Without this line, widgets already given up for deletion would still be found by
        // findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Reads the message the user would see at the moment. The null string returned when no bar is
// visible compares equal to an empty one, which tests use to check that nothing was said.
QString barText(QWidget *window)
{
    // A hidden bar can still exist as a child of the window, so its text must not count as a
    // message on display.
    for (auto *bar : window->findChildren<AppMessageBar *>())
        if (bar->isVisible())
            return bar->text();
    return {};
}

// Builds the row for a transaction routed through the safe. The type defaults to a deposit, but
// callers also pass "Withdrawal". Commission is zero, so the amount alone moves the balance and
// expected figures can be worked out by hand.
QVariantMap deposit(const QString &client, double amount, const QString &currency,
                    const QString &type = QStringLiteral("Deposit"),
                    const QString &status = QStringLiteral("Confirmed"))
{
    return {{"date_time", "2026-03-21T10:00:00Z"}, {"type", type}, {"sender_id", client},
            {"receiver_type", "Other"}, {"custom_receiver_name", "Shop"},
            {"sender_amount", amount}, {"sender_currency", currency}, {"commission_amount", 0.0},
            {"status", status}, {"note", ""}, {"money_route", "Safe"}};
}

} // namespace

// QTest runs init and cleanup around each test function and around each row of its data, so a test
// never sees the entries of another. Only the dialog handler and the application set-up last for
// the whole run.
class tst_SafeScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;
    // Declared after m_store, so it is also destroyed before it if the object goes away without
    // cleanup. The screen must not outlive the store it reads.
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window's layout makes the screen a child of m_window, which deletes it.
    // The pointer is stale once the window is reset, until the next test sets it.
    SafeScreen *m_screen = nullptr;
    // Called with each dialog before it is answered. It stays set after the dialog closes, so a
    // later dialog in the same test gets the same filling unless it is replaced.
    std::function<void(QDialog *)> m_fill;
    // Any value other than Accepted makes the handler close the dialog without pressing save. Only
    // init puts it back, so a test that sets Rejected does so for all its remaining dialogs.
    int m_answer = QDialog::Accepted;
    // What the last dialog said when it refused the save and stayed open, and the amount
    // field's text it still held then (the test then cancels it).
    QString m_refusal;
    // Also written by a filling function that wants to report what the field held. That value
    // survives only when the answer is not Accepted, since the refusal watcher would otherwise
    // overwrite it.
    QString m_kept;

    // Builds the window and returns once the first load has ended. Entries written before the call
    // are therefore on screen, while later writes made straight to the store need a load.
    void show(int width = 1100, const QString &locale = QStringLiteral("en"), int height = 1600)
    {
        m_window = std::make_unique<QWidget>();
        // Locale and direction are set on the window before the screen is added, so the screen
        // inherits both from its parent and is laid out correctly from the start.
        m_window->setLocale(QLocale(locale));
        m_window->setLayoutDirection(locale.startsWith("en") ? Qt::LeftToRight : Qt::RightToLeft);
        m_window->resize(width, height);
        auto *layout = new QVBoxLayout(m_window.get());
        // Without margins the screen gets the full width asked for, so a width of 360 really tests
        // 360 pixels.
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new SafeScreen;
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Exposure of the window says nothing about the data, which arrives asynchronously, so the
        // loading state is polled as well.
        QTRY_VERIFY(!m_screen->state()->isLoading());
        drain();
    }
    // The store's summary as the screen reads it.
    SafeSummary summary()
    {
        // Goes past the screen and its state object and asks for a fresh summary, so it can serve
        // as the independent side of a comparison.
        const Reply<SafeSummary> read = m_store->wait(SafeState::storedSummary());
        // QVERIFY cannot be used in a function that returns a value, because it expands to a plain
        // return. There is no summary to hand back either, so a refusal aborts the whole run with
        // its message.
        if (!read.value)
            qFatal("The safe summary was refused: %s", qPrintable(read.message.value_or(QString())));
        return *read.value;
    }
    // Reads the figure from the amount widget's accessible name. A missing card gives a null
    // string, which never equals a formatted figure, so the comparison fails rather than the
    // lookup crashing.
    QString shownBalance(const QString &currency)
    {
        auto *card = m_screen->findChild<QWidget *>("safe-balance-" + currency);
        if (!card)
            return {};
        auto *amount = card->findChild<QWidget *>("safe-balance-amount");
        return amount ? amount->accessibleName() : QString();
    }
    // Runs an entry dialog filled by fill, then lets the screen reload.
    void runEntryDialog(const QString &kind, std::function<void(QDialog *)> fill)
    {
        // The dialog handler calls this while entryDialog is running, so it has to be stored
        // before the task starts.
        m_fill = std::move(fill);
        // Cleared first so that an empty value afterwards means this dialog was not refused, not
        // that an earlier message was left over.
        m_refusal.clear();
        m_kept.clear();
        awaitTask(m_screen->entryDialog(kind));
        // The dialog task and the reload that follows a save are separate, so the state is polled
        // until no load is running before figures are compared.
        QTRY_VERIFY(!m_screen->state()->isInFlight());
        drain();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends standard paths to test locations. It comes before any store is created, so the
        // user's real data folders are not used.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        WidgetTestSupport::prepareApplication();
        // Takes the place of a person at the dialog. Returning a number closes the dialog with
        // that result at once; returning nullopt lets it open, and the timers set up here then
        // press save and watch the outcome.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            if (m_fill)
                m_fill(dialog);
            // Entry dialogs and the opening set-up name their save buttons differently, so both
            // names are tried. A dialog with neither is simply answered with m_answer.
            QPushButton *save = dialog->findChild<QPushButton *>("safe-entry-save");
            if (!save)
                save = dialog->findChild<QPushButton *>("safe-opening-save");
            if (m_answer != QDialog::Accepted || !save)
                return m_answer;
            // Saved as a person would: the dialog shows and the button is pressed. A refusal
            // keeps the dialog open with its reason inside; then it is cancelled.
            auto pressed = std::make_shared<bool>(false);
            // The press is queued rather than made here, because the dialog is not yet showing.
            // The shared flag tells the watcher that the press has happened.
            QTimer::singleShot(0, save, [save, pressed] {
                *pressed = true;
                save->click();
            });
            // A child of the dialog, so a successful save that destroys the dialog also ends the
            // watching.
            auto *watch = new QTimer(dialog);
            connect(watch, &QTimer::timeout, dialog, [this, dialog, save, pressed, watch] {
                // An enabled save button means a refusal only after the press, as it is enabled
                // before it too. While a write runs the button is disabled, and after a success
                // the dialog is no longer visible, so in both cases the watcher does nothing.
                if (!*pressed || !save->isEnabled() || !dialog->isVisible())
                    return;
                watch->stop();
                QStringList said;
                // Collects the shown labels whose object name ends in "error". isHidden is asked
                // instead of isVisible, so only a label hidden explicitly is left out.
                for (QLabel *l : dialog->findChildren<QLabel *>())
                    if (l->objectName().endsWith("error") && !l->isHidden())
                        said << l->text();
                m_refusal = said.join('\n');
                // The opening set-up has no such field, so m_kept stays as it was there.
                if (auto *amount = dialog->findChild<QLineEdit *>("safe-entry-amount"))
                    m_kept = amount->text();
                // Ends the dialog, without which the awaited dialog task would never finish and
                // the test would hang.
                dialog->reject();
            });
            watch->start(5);
            return std::nullopt;
        });
    }
    // The handler captures this object, so it is removed before the object is destroyed.
    void cleanupTestCase() { setDialogAnswerer({}); }
    void init()
    {
        // A new signed-in store for each test and data row means that balances start at zero and
        // that no opening has been recorded.
        m_store = std::make_unique<SignedInStore>();
        m_fill = nullptr;
        m_answer = QDialog::Accepted;
        m_refusal.clear();
        m_kept.clear();
    }
    void cleanup()
    {
        // The window goes first, because the screen inside it may still read from the store while
        // it is being taken down.
        m_window.reset();
        m_store.reset();
        // The theme is shared by the whole application, so a test that chose the dark one would
        // otherwise hand it on to the next.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // Rows without a value expect nullopt, which keeps text that is no amount apart from a real
    // zero.
    void amountReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        using V = std::optional<double>;
        // Here the separator is the Arabic thousands mark, not the Latin comma of the next row.
        // Both readings must give 1250.
        QTest::newRow("persian digits and separator") << QString::fromUtf8("۱٬۲۵۰") << V(1250);
        QTest::newRow("comma") << "1,250" << V(1250);
        QTest::newRow("fraction") << "1250.5" << V(1250.5);
        QTest::newRow("empty") << "" << V();
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢") << V(12);
        QTest::newRow("persian decimal separator") << QString::fromUtf8("۱۲٫۵") << V(12.5);
        // A sign makes the whole text invalid. It is not dropped to give 5.
        QTest::newRow("no sign") << "-5" << V();
        // The leading digits do not rescue the text: reading 12 and ignoring the rest would store
        // an amount nobody entered.
        QTest::newRow("letters") << "12abc" << V();
        QTest::newRow("beyond what the ledger keeps") << "999999999999999999999" << V();
    }
    void amountReading()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QCOMPARE(SafeRules::readAmount(text), value);
    }

    // Checks which actions a row offers, which rows and currencies are listed, and how figures are
    // written, all without a store or a window.
    void entryRules()
    {
        auto entry = [](const QString &kind, const QString &status, const QString &currency = "Dollar") {
            SafeEntry e;
            e.kind = kind;
            e.status = status;
            e.currency = currency;
            return e;
        };
        const SafeEntry manualPending = entry("ManualAdd", "Pending");
        const SafeEntry manualConfirmed = entry("Correction", "Confirmed");
        // The status is still Confirmed, so this shows that the voided flag decides first: only
        // restore is offered.
        SafeEntry voided = entry("ManualRemove", "Confirmed");
        voided.voided = true;
        // The kind is a manual one, yet the source transaction id alone takes away all actions.
        // Such an entry follows its transaction and is not changed by hand.
        SafeEntry automatic = entry("ManualAdd", "Confirmed");
        automatic.sourceTxId = "tx-1";
        const SafeEntry opening = entry("Opening", "Confirmed");
        QCOMPARE(SafeRules::actionsFor(manualPending), QStringList({"confirm", "void"}));
        QCOMPARE(SafeRules::actionsFor(manualConfirmed), QStringList({"void"}));
        QCOMPARE(SafeRules::actionsFor(voided), QStringList({"restore"}));
        QVERIFY(SafeRules::actionsFor(automatic).isEmpty());
        QVERIFY(SafeRules::actionsFor(opening).isEmpty());
        const QList<SafeEntry> rows = {entry("ManualAdd", "Pending", "Rial"), entry("ManualAdd", "Pending", "Dollar"),
                                       entry("ManualAdd", "Pending", "Afghani")};
        // An empty filter means all listed currencies. Of the three rows the Rial one is dropped,
        // leaving Dollar and Afghani.
        QCOMPARE(SafeRules::visibleEntries(rows, {}).size(), 2);
        QCOMPARE(SafeRules::visibleEntries(rows, "Dollar").size(), 1);
        QVERIFY(SafeRules::visibleEntries(rows, "Euro").isEmpty());
        // Six currencies take an opening and Rial is not among them. Of the two named here only
        // Afghani reduces the list, so five remain.
        QCOMPARE(SafeRules::missingOpenings({"Rial", "Afghani"}).size(), 5);
        // The formatted figure carries no minus sign, so a negative balance has to be recognised
        // by its separate flag.
        QCOMPARE(SafeRules::format(-2500), QString::fromUtf8("۲,۵۰۰"));
        // Figures are rounded to whole units: 1234567.6 becomes 1,234,568, and -0.3 on the next
        // line becomes a plain zero.
        QCOMPARE(SafeRules::format(1234567.6), QString::fromUtf8("۱,۲۳۴,۵۶۸"));
        QCOMPARE(SafeRules::format(-0.3), QString::fromUtf8("۰"));
    }

    // The screen shows what the store's safe summary holds, after transactions and entries of
    // every kind.
    void figuresEqualTheStore()
    {
        const QString client = m_store->addClient("Ahmad", "0700000001");
        m_store->wait(OfflineStore::createTransaction(deposit(client, 5000, "Afghani")));
        m_store->wait(OfflineStore::createTransaction(deposit(client, 1200, "Afghani", "Withdrawal")));
        // Pending, so these 300 dollars must stay out of the balance and appear in the pending
        // notice instead.
        m_store->wait(OfflineStore::createTransaction(deposit(client, 300, "Dollar", "Deposit", "Pending")));
        m_store->wait(OfflineStore::createSafeEntry(700, "Euro", "Out", "ManualRemove", std::nullopt, "Confirmed"));
        // Voided two lines on, so the Euro balance stays at -700. If the 900 still counted it
        // would be +200 and the negative flag would be missing.
        const QVariantMap voided = m_store->wait(
            OfflineStore::createSafeEntry(900, "Euro", "In", "ManualAdd", std::nullopt, "Confirmed"));
        m_store->wait(OfflineStore::voidManualSafeEntry(voided.value("entry_id").toString()));
        m_store->wait(OfflineStore::createSafeEntry(40, "Rial", "In", "ManualAdd", std::nullopt, "Confirmed"));
        show();
        const SafeFigures stored = summary().balances;
        // Compares each listed currency, including those without movements, which must show a
        // zero.
        for (const QString &currency : SafeRules::currencies())
            QCOMPARE(shownBalance(currency), SafeRules::format(stored.of(currency)));
        // A fixed figure beside the comparison with the store, in case both sides were wrong
        // alike: 5000 in less 1200 out is 3,800.
        QCOMPARE(shownBalance("Afghani"), QString::fromUtf8("۳,۸۰۰"));
        // The Euro balance is negative and flagged.
        QVERIFY(m_screen->findChild<QWidget *>("safe-balance-Euro")->findChild<QLabel *>("safe-negative-flag"));
        QVERIFY(m_screen->findChild<QWidget *>("safe-pending-notice"));
        QCOMPARE(m_screen->findChild<QLabel *>("safe-pending-notice-title")->text(),
                 QStringLiteral("1 pending transactions are excluded from the Safe balance."));
        // Rial is never listed.
        for (QLabel *title : m_screen->findChildren<QLabel *>("safe-entry-title"))
            QVERIFY(!title->text().contains("Bank Toman"));
        // No Lira entry was written, so the filter leaves the list empty and the placeholder has
        // to appear.
        m_screen->setCurrencyFilter("Lira");
        drain();
        QVERIFY(m_screen->findChild<QWidget *>("safe-no-entries"));
    }

    void manualEntryRoundTrip()
    {
        // This copy is taken once, at creation, and passed to each action below. It still says
        // Pending after the entry has been confirmed.
        const SafeEntry entry = SafeEntry::fromRow(m_store->wait(
            OfflineStore::createSafeEntry(250, "Dollar", "In", "ManualAdd", QString("cash"), "Pending")));
        show();
        // The entry exists but is pending, so its 250 dollars do not count yet.
        QCOMPARE(shownBalance("Dollar"), QString::fromUtf8("۰"));
        awaitTask(m_screen->applyEntryAction(entry, "confirm"));
        QTRY_COMPARE(shownBalance("Dollar"), QString::fromUtf8("۲۵۰"));
        awaitTask(m_screen->applyEntryAction(entry, "void"));
        QTRY_COMPARE(shownBalance("Dollar"), QString::fromUtf8("۰"));
        QTRY_VERIFY(m_screen->findChild<QLabel *>("safe-entry-subtitle"));
        // The subtitle joins the note and the state. This is the only entry in the store, so the
        // first label found belongs to it.
        QCOMPARE(m_screen->findChild<QLabel *>("safe-entry-subtitle")->text(), QStringLiteral("cash • Voided"));
        awaitTask(m_screen->applyEntryAction(entry, "restore"));
        // Restoring brings back the confirmed state and not the original pending one, otherwise
        // the balance would stay at zero.
        QTRY_COMPARE(shownBalance("Dollar"), QString::fromUtf8("۲۵۰"));
        // Voiding twice is refused by the store and said so.
        awaitTask(m_screen->applyEntryAction(entry, "restore"));
        // The entry is already active again, so the repeated restore is refused and the message
        // bar reports it.
        QCOMPARE(barText(m_window.get()), QStringLiteral("Could not update the Safe entry."));
    }

    // A reload brings its figures and rows into the widgets already on screen: the balance card,
    // the movement card and the entry's row stay the same objects, and the reader keeps their
    // place in the list and the focused control.
    void reloadsUpdateInPlace_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("dollars");
        QTest::addColumn<QString>("rowSubtitle");
        QTest::addColumn<int>("rowsAdded");
        // The pending 250 does not count, so the balance is just the new 40. The watched row stays
        // pending and one row is added.
        QTest::newRow("new entry") << "new" << QString::fromUtf8("۴۰") << "cash • Pending" << 1;
        QTest::newRow("entry confirmed") << "confirm" << QString::fromUtf8("۲۵۰") << "cash • Confirmed" << 0;
        // Voiding acts on an entry that was never confirmed, so the balance is zero before and
        // after. The subtitle and the struck-out title show the change.
        QTest::newRow("entry voided") << "void" << QString::fromUtf8("۰") << "cash • Voided" << 0;
    }
    void reloadsUpdateInPlace()
    {
        QFETCH(QString, change);
        QFETCH(QString, dollars);
        QFETCH(QString, rowSubtitle);
        QFETCH(int, rowsAdded);
        const QVariantMap pending = m_store->wait(
            OfflineStore::createSafeEntry(250, "Dollar", "In", "ManualAdd", QString("cash"), "Pending"));
        // These rows make the page long enough to scroll. They are in another currency, so the
        // Dollar figures are not affected.
        for (int i = 0; i < 6; ++i)
            m_store->wait(OfflineStore::createSafeEntry(100 + i, "Afghani", "In", "ManualAdd", QString("till"),
                                                        "Confirmed"));
        show(408, "en", 700);
        const QString rowName = "safe-entry-" + pending.value("entry_id").toString();
        // A QPointer turns null when its widget is deleted. That reveals a rebuild even if a new
        // widget with the same name has taken its place.
        const QPointer<QWidget> balance = m_screen->findChild<QWidget *>("safe-balance-Dollar");
        const QPointer<QWidget> cashIn = m_screen->findChild<QWidget *>("safe-cash-in");
        const QPointer<QWidget> row = m_screen->findChild<QWidget *>(rowName);
        QVERIFY(balance && cashIn && row);
        const int rows = m_screen->findChildren<QLabel *>("safe-entry-title").size();
        auto *scroll = m_screen->findChild<QScrollArea *>("safeScroll");
        // setValue clamps to the maximum, so on a shorter page the position would not be 400 and
        // the final check would mean nothing.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 400);
        scroll->verticalScrollBar()->setValue(400);
        auto *add = m_screen->findChild<QWidget *>("safe-add-money");
        add->setFocus();
        // Asks the window for its focus widget, not the application, so the check holds even when
        // the test window is not the active one.
        QCOMPARE(m_window->focusWidget(), add);

        if (change == QLatin1String("new")) {
            // Written straight to the store, which the screen does not notice, so the load on the
            // next line is needed. The other changes go through the screen's own action.
            m_store->wait(OfflineStore::createSafeEntry(40, "Dollar", "In", "ManualAdd", QString("tip"), "Confirmed"));
            awaitTask(m_screen->load());
        } else {
            awaitTask(m_screen->applyEntryAction(SafeEntry::fromRow(pending), change));
        }
        QTRY_VERIFY(!m_screen->state()->isInFlight());
        drain();

        QCOMPARE(shownBalance("Dollar"), dollars);
        QCOMPARE(m_screen->findChildren<QLabel *>("safe-entry-title").size(), rows + rowsAdded);
        // Tested before the row is used below, as it would be null if the reload had replaced it.
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel *>("safe-entry-subtitle")->text(), rowSubtitle);
        // Only a voided entry has its title struck out, so for the other two changes the font must
        // be plain.
        QCOMPARE(row->findChild<QLabel *>("safe-entry-title")->font().strikeOut(), change == QLatin1String("void"));
        QCOMPARE(m_screen->findChild<QWidget *>("safe-balance-Dollar"), balance.data());
        QCOMPARE(m_screen->findChild<QWidget *>("safe-cash-in"), cashIn.data());
        QCOMPARE(m_screen->findChild<QWidget *>(rowName), row.data());
        QCOMPARE(m_screen->findChild<QScrollArea *>("safeScroll"), scroll);
        QCOMPARE(scroll->verticalScrollBar()->value(), 400);
        QCOMPARE(m_window->focusWidget(), add);
    }

    // A language, a theme and a width apply at once to the page on screen, without building it
    // anew: texts, colours and the arrangement change, the widgets and the scroll position stay.
    void lookChangesApplyInPlace()
    {
        // The only Euro entry takes money out, so the balance is -400 and the card carries a
        // negative flag whose text can be checked after the language change.
        const QVariantMap rent = m_store->wait(
            OfflineStore::createSafeEntry(400, "Euro", "Out", "ManualRemove", QString("Rent"), "Confirmed"));
        for (int i = 0; i < 6; ++i)
            m_store->wait(OfflineStore::createSafeEntry(100 + i, "Afghani", "In", "ManualAdd", QString("till"),
                                                        "Confirmed"));
        show(408, "en", 700);
        auto *row = m_screen->findChild<QWidget *>("safe-entry-" + rent.value("entry_id").toString());
        QVERIFY(row);
        // Held from before the changes, so the later checks read the original label and not one
        // found again by name.
        const QPointer<QLabel> title = row->findChild<QLabel *>("safe-entry-title");
        const QPointer<QWidget> euro = m_screen->findChild<QWidget *>("safe-balance-Euro");
        QVERIFY(title && euro);
        auto *scroll = m_screen->findChild<QScrollArea *>("safeScroll");
        scroll->verticalScrollBar()->setValue(300);

        // Changed on the window while the screen is showing. The screen has to pick both up from
        // the change events passed down to it, as no load is asked for.
        m_window->setLocale(QLocale(QStringLiteral("fa_AF")));
        m_window->setLayoutDirection(Qt::RightToLeft);
        drain();
        QVERIFY(title && euro);
        QCOMPARE(m_screen->findChild<QLabel *>("safeTitle")->text(), QString::fromUtf8("صندوق"));
        QCOMPARE(title->text(), QString::fromUtf8("۴۰۰ یورو"));
        QCOMPARE(euro->findChild<QLabel *>("safe-balance-currency")->text(), QString::fromUtf8("یورو"));
        QCOMPARE(euro->findChild<QLabel *>("safe-negative-flag")->text(), QString::fromUtf8("موجودی منفی"));

        // Read before the switch so the test can first prove that the two themes differ in text
        // colour. Otherwise an unchanged label would pass.
        const QColor lightText = AppThemeApplier::current().scheme.onSurface;
        AppThemeApplier::apply(ThemeProvider::darkTheme());
        drain();
        const QColor darkText = AppThemeApplier::current().scheme.onSurface;
        QVERIFY(darkText != lightText);
        QVERIFY(title);
        QCOMPARE(title->palette().color(QPalette::WindowText), darkText);

        // Wide: the movement cards side by side, the entries in two columns.
        m_window->resize(1100, 700);
        drain();
        auto *cashIn = m_screen->findChild<QWidget *>("safe-cash-in");
        auto *cashOut = m_screen->findChild<QWidget *>("safe-cash-out");
        // The same y and width mean the two cards share a row equally, where the narrow window may
        // stack them.
        QCOMPARE(cashIn->y(), cashOut->y());
        QCOMPARE(cashIn->width(), cashOut->width());
        QVERIFY2(cashIn->x() > cashOut->x(), "cash in at the start side, right to left");
        const QList<QLabel *> titles = m_screen->findChildren<QLabel *>("safe-entry-title");
        // Gathers the distinct left edges of the entry rows. Seven entries in two columns give
        // exactly two values; one column would give one.
        QSet<int> columns;
        for (QLabel *entryTitle : titles)
            columns.insert(entryTitle->parentWidget()->x());
        QCOMPARE(columns.size(), 2);

        QVERIFY(title && euro);
        QCOMPARE(m_screen->findChild<QScrollArea *>("safeScroll"), scroll);
        // The same position after the language, theme and width changes shows that the page was
        // not reset to its top.
        QCOMPARE(scroll->verticalScrollBar()->value(), 300);
    }

    // A chip chosen again stays chosen (a checkable button would uncheck itself), and the filter
    // with it.
    void choosingTheChosenChipKeepsIt()
    {
        show(408, "en", 700);
        QVERIFY(m_screen->findChild<QPushButton *>("safe-filter-all")->isChecked());
        // The first pass chooses the chip and the second presses it while it is already chosen,
        // which is the case under test.
        for (int i = 0; i < 2; ++i) {
            m_screen->findChild<QPushButton *>("safe-filter-Dollar")->click();
            drain();
            QCOMPARE(m_screen->currencyFilter(), QStringLiteral("Dollar"));
            QVERIFY(m_screen->findChild<QPushButton *>("safe-filter-Dollar")->isChecked());
            QVERIFY(!m_screen->findChild<QPushButton *>("safe-filter-all")->isChecked());
        }
    }

    // One balance is carried through the whole test, so the order of the steps matters: Afghani
    // goes to 1250, then -750, then 0.
    void entryDialogs()
    {
        show();
        // Returns a filling function for later use. It captures by value because it runs once the
        // dialog exists, after the arguments of this call are gone.
        auto fill = [](QString currency, QString amount, QString status = {}) {
            return [=](QDialog *d) {
                auto *c = d->findChild<QComboBox *>("safe-entry-currency");
                // Selects by the item's stored currency code and not by its label, so the step
                // does not depend on the language shown.
                c->setCurrentIndex(c->findData(currency));
                d->findChild<QLineEdit *>("safe-entry-amount")->setText(amount);
                // Without a status the dialog's own choice stands. The balances below move at
                // once, so that choice is a confirmed entry.
                if (!status.isEmpty()) {
                    auto *s = d->findChild<QComboBox *>("safe-entry-status");
                    s->setCurrentIndex(s->findData(status));
                }
            };
        };
        runEntryDialog("ManualAdd", fill("Afghani", QString::fromUtf8("۱٬۲۵۰")));
        QTRY_COMPARE(shownBalance("Afghani"), QString::fromUtf8("۱,۲۵۰"));
        runEntryDialog("ManualRemove", fill("Afghani", "2000"));
        // 1250 less 2000 is -750, shown without a sign, which is why the flag is checked next.
        QTRY_COMPARE(shownBalance("Afghani"), QString::fromUtf8("۷۵۰"));
        QVERIFY(m_screen->findChild<QWidget *>("safe-balance-Afghani")->findChild<QLabel *>("safe-negative-flag"));
        runEntryDialog("ManualAdd", fill("Afghani", ""));
        QCOMPARE(m_refusal, QStringLiteral("Enter a valid amount."));
        // Zero reads as a valid amount, so it passes the dialog's own check and is refused on
        // recording. The message therefore differs from the one for an empty field.
        runEntryDialog("ManualAdd", fill("Afghani", "0"));
        QCOMPARE(m_refusal, QStringLiteral("Could not record the Safe entry."));
        QCOMPARE(m_kept, QStringLiteral("0"));
        // setText puts the sign in directly, which typing does not allow, so this reaches the
        // check made on saving.
        runEntryDialog("Correction", fill("Afghani", "-3"));
        QCOMPARE(m_refusal, QStringLiteral("Enter a valid amount."));
        QCOMPARE(m_kept, QStringLiteral("-3"));
        // A correction states the balance wanted, not a difference: entering 0 lifts -750 to zero.
        runEntryDialog("Correction", fill("Afghani", "0"));
        QTRY_COMPARE(shownBalance("Afghani"), QString::fromUtf8("۰"));
        const int entries = summary().entries.size();
        // The balance is already zero, so there is nothing to correct. The attempt is refused and
        // the entry count stays the same.
        runEntryDialog("Correction", fill("Afghani", "0"));
        QCOMPARE(m_refusal, QStringLiteral("Could not record the Safe entry."));
        QCOMPARE(summary().entries.size(), entries);
        // A pending entry does not count until it is confirmed.
        runEntryDialog("ManualAdd", fill("Kaldar", "60", "Pending"));
        QCOMPARE(shownBalance("Kaldar"), QString::fromUtf8("۰"));
        QVERIFY(m_screen->findChild<QWidget *>("safe-pending-notice"));
        // Cancel writes nothing.
        m_answer = QDialog::Rejected;
        runEntryDialog("ManualAdd", fill("Euro", "10"));
        // The one entry more is the pending Kaldar one. The cancelled Euro entry adds nothing.
        QCOMPARE(summary().entries.size(), entries + 1);
    }

    // More than the ledger keeps exactly is refused in the dialog with the largest amount named,
    // which keeps the figure, and
    // the balance already in the safe stays as it was (7,200 vanished in rounding).
    void amountsBeyondTheLedgerAreRefusedInTheDialog()
    {
        // A balance that is small next to the refused amount, so any loss of precision in the sum
        // would show.
        m_store->wait(OfflineStore::createSafeEntry(7200, "Afghani", "In", "ManualAdd", std::nullopt, "Confirmed"));
        show();
        QCOMPARE(shownBalance("Afghani"), QString::fromUtf8("۷,۲۰۰"));
        const int entries = summary().entries.size();
        const QString huge = QString::fromUtf8("۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۹");
        // The currency is left alone. The dialog starts on Afghani, as the balance after the
        // accepted amount below shows.
        runEntryDialog("ManualAdd", [&huge](QDialog *d) {
            d->findChild<QLineEdit *>("safe-entry-amount")->setText(huge);
        });
        QCOMPARE(m_refusal,
                 QStringLiteral("The amount is too large: the largest amount is 999,999,999,999."));
        // The text stays exactly as entered, digits and separators included, so the user can
        // correct it.
        QCOMPARE(m_kept, huge);
        QCOMPARE(summary().entries.size(), entries);
        QCOMPARE(shownBalance("Afghani"), QString::fromUtf8("۷,۲۰۰"));
        // The largest amount goes through and is shown as typed.
        runEntryDialog("ManualAdd", [](QDialog *d) {
            d->findChild<QLineEdit *>("safe-entry-amount")->setText("999,999,999,999");
        });
        // 7,200 plus 999,999,999,999 is 1,000,000,007,199, so the sum may pass the limit that
        // holds for a single amount.
        QTRY_COMPARE(shownBalance("Afghani"), QString::fromUtf8("۱,۰۰۰,۰۰۰,۰۰۷,۱۹۹"));
        // Letters and signs never reach the field while typing.
        m_answer = QDialog::Rejected;
        runEntryDialog("ManualAdd", [this](QDialog *d) {
            auto *amount = d->findChild<QLineEdit *>("safe-entry-amount");
            // Uses real key events, because setText would go round the filtering done while
            // typing. Only 1 and 2 get through, and they appear as Persian digits.
            QTest::keyClicks(amount, "-12abc");
            m_kept = amount->text();
        });
        QCOMPARE(m_kept, QString::fromUtf8("۱۲"));
    }

    // Two presses of save before the first write ends store one entry.
    void aDoublePressSavesOnce()
    {
        show();
        const int entries = summary().entries.size();
        runEntryDialog("ManualAdd", [](QDialog *d) {
            d->findChild<QLineEdit *>("safe-entry-amount")->setText("500");
            auto *save = d->findChild<QPushButton *>("safe-entry-save");
            // This press is queued before the handler queues its own, so two presses reach the
            // button one after the other.
            QTimer::singleShot(0, save, [save] { save->click(); });
        });
        QTRY_COMPARE(shownBalance("Afghani"), QString::fromUtf8("۵۰۰"));
        // The balance alone would show a second entry as 1,000. The count also catches one that
        // did not change the balance.
        QCOMPARE(summary().entries.size(), entries + 1);
    }

    // One bad field stores no opening at all; a full set-up stores all six and the prompt goes.
    void openingSetUp()
    {
        show();
        QVERIFY(m_screen->findChild<QWidget *>("safe-opening-prompt"));
        // Afghani is valid and Kaldar is empty. An empty field is not taken as zero, so the whole
        // set-up is refused.
        m_fill = [](QDialog *d) {
            d->findChild<QLineEdit *>("safe-opening-Afghani")->setText("5000");
            d->findChild<QLineEdit *>("safe-opening-Kaldar")->setText("");
        };
        // The argument names the currencies whose opening is already recorded; the dialog asks for
        // the others. An empty list asks for all.
        awaitTask(m_screen->setupOpenings({}));
        drain();
        QCOMPARE(m_refusal,
                 QStringLiteral("The opening balance is invalid or has already been recorded."));
        QVERIFY(summary().openingCurrencies.isEmpty());

        m_fill = [](QDialog *d) { d->findChild<QLineEdit *>("safe-opening-Afghani")->setText("5,000"); };
        // Rial takes no opening, so naming it removes nothing and all six are still asked for. The
        // fields not filled here are stored with the values the dialog gave them.
        awaitTask(m_screen->setupOpenings({"Rial"}));
        QTRY_COMPARE(shownBalance("Afghani"), QString::fromUtf8("۵,۰۰۰"));
        QCOMPARE(summary().openingCurrencies.size(), 6);
        QTRY_VERIFY(!m_screen->findChild<QWidget *>("safe-opening-prompt"));
        // Nothing left to set up: no dialog.
        m_fill = [](QDialog *) { QFAIL("no dialog expected"); };
        awaitTask(m_screen->setupOpenings(SafeRules::currencies()));
    }

    // An entry amount the store holds as text: with a thousands comma it shows as that amount;
    // one that is no amount refuses the summary, said so, and what was shown stays.
    void storedTextAmounts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("thousands comma") << "1,250" << QString::fromUtf8("۱,۲۵۰ Dollar");
        // The expected title is still the 250 from before the update, because the refused summary
        // must not replace what is shown.
        QTest::newRow("no amount") << "12abc" << QString::fromUtf8("۲۵۰ Dollar");
    }
    void storedTextAmounts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, title);
        const QVariantMap entry = m_store->wait(
            OfflineStore::createSafeEntry(250, "Dollar", "In", "ManualAdd", QString("cash"), "Pending"));
        show();
        QCOMPARE(m_screen->findChild<QLabel *>("safe-entry-title")->text(), QString::fromUtf8("۲۵۰ Dollar"));
        // Changes the row directly in the database, since the ordinary call takes a number and
        // could not store such text.
        m_store->execute("UPDATE safe_entry SET amount = ? WHERE entry_id = ?", {stored, entry.value("entry_id")});
        awaitTask(m_screen->load());
        drain();
        // A title that still begins with the old 250 marks the refused case, so the expected
        // message follows from the data row and needs no column of its own.
        const bool refused = title.startsWith(QString::fromUtf8("۲۵۰"));
        QCOMPARE(barText(m_window.get()),
                 refused ? QStringLiteral("Could not open Safe information.") : QString());
        QCOMPARE(m_screen->findChild<QLabel *>("safe-entry-title")->text(), title);
    }

    // A load asked for while one runs is run again afterwards, so the later write shows.
    void loadDuringLoadRunsAgain()
    {
        // One gate for each time the summary is asked for. The list size therefore counts the
        // reads started, and setting a gate's value ends that read.
        QList<AsyncCompletion<Reply<SafeSummary>>> gates;
        SafeState::Sources sources = SafeState::Sources::standard();
        sources.summary = [&gates]() -> QCoro::Task<Reply<SafeSummary>> {
            gates.emplaceBack();
            // Copied out because the list may move its elements when another gate is added. The
            // copy shares its result with the one in the list, so setting gates[0] wakes the
            // waiting read.
            const AsyncCompletion<Reply<SafeSummary>> gate = gates.last();
            co_return co_await gate;
        };
        auto pending = [](int count) {
            SafeSummary s;
            s.pendingCount = count;
            return Reply<SafeSummary>::agreed(s);
        };
        SafeState state(sources);
        // The calls are watched and not awaited, because none can finish until the test opens a
        // gate.
        auto first = watchTask(state.load());
        auto second = watchTask(state.load());
        auto third = watchTask(state.load());
        // Three calls have been made but only one read has started; the second and third are
        // waiting for it.
        QCOMPARE(gates.size(), 1);
        gates[0].setValue(pending(1));
        drain();
        // The read that just ended began before the second call was made, so it cannot answer that
        // call.
        QVERIFY(!second->done);
        QCOMPARE(gates.size(), 2); // one more run for both waiting calls
        gates[1].setValue(pending(2));
        drain();
        QVERIFY(first->done && second->done && third->done);
        QCOMPARE(state.loadsRun(), 2);
        // The state keeps the result of the later read, 2, and not the 1 delivered first.
        QCOMPARE(state.summary()->pendingCount, 2);
        QVERIFY(!state.isInFlight());
    }

    void firstLoadFailureShowsEmptyFigures_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("the store throws") << true;
        QTest::newRow("the summary is refused") << false;
    }
    // Builds the window itself because show creates the screen with the standard sources, and the
    // failing source has to be there before the first load.
    void firstLoadFailureShowsEmptyFigures()
    {
        QFETCH(bool, throws);
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 1200);
        auto *layout = new QVBoxLayout(m_window.get());
        SafeState::Sources sources = SafeState::Sources::standard();
        sources.summary = [throws]() -> QCoro::Task<Reply<SafeSummary>> {
            // The function is a coroutine, so the exception reaches the caller when it awaits the
            // task, as an error from the store would. Both rows must lead to the same screen.
            if (throws)
                throw std::runtime_error("locked");
            co_return Reply<SafeSummary>::refused(QStringLiteral("Field \"balances\" must be a map"));
        };
        m_screen = new SafeScreen(sources);
        layout->addWidget(m_screen);
        m_window->show();
        QTRY_VERIFY(!m_screen->state()->isLoading());
        drain();
        QCOMPARE(barText(m_window.get()), QStringLiteral("Could not open Safe information."));
        // With no earlier summary to keep, the cards show zero instead of staying blank.
        QCOMPARE(shownBalance("Dollar"), QString::fromUtf8("۰"));
        QVERIFY(m_screen->findChild<QWidget *>("safe-opening-prompt"));
        QVERIFY(m_screen->findChild<QWidget *>("safe-no-entries"));
    }

    // Three balance cards share a phone-wide row: each currency's name shows whole (on two
    // lines where it needs them), never cut to "تومان …" or "Chequ…".
    void currencyNamesShowWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        // Two widths and three languages give six rows.
        for (int width : {360, 408})
            for (const char *locale : {"en", "fa_AF", "ps_AF"})
                QTest::addRow("%s %d", locale, width) << QString::fromLatin1(locale) << width;
    }
    void currencyNamesShowWhole()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        show(width, locale);
        const QList<QLabel *> names = m_screen->findChildren<QLabel *>("safe-balance-currency");
        QCOMPARE(names.size(), 6);
        for (QLabel *name : names) {
            // An empty shownText property is required first: the full text is measured below, and
            // that proves nothing if the label displays something else.
            QVERIFY2(name->property("shownText").toString().isEmpty(), qPrintable(name->text()));
            // Lays the text out at the label's own width with ample height. A word too long makes
            // the result wider than the label, and too many lines make it taller, so both kinds of
            // cutting are caught.
            const QRect needed = name->fontMetrics().boundingRect(
                QRect(0, 0, name->width(), 1000), Qt::TextWordWrap, name->text());
            QVERIFY2(needed.width() <= name->width() && needed.height() <= name->height(),
                     qPrintable(QStringLiteral("%1 needs %2x%3 in %4x%5")
                                    .arg(name->text())
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(name->width())
                                    .arg(name->height())));
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dark");
        // Two widths, two languages and two themes give eight rows, each saved under its own file
        // name.
        for (int width : {360, 1100})
            for (const char *locale : {"en", "fa_AF"})
                for (bool dark : {false, true})
                    QTest::addRow("%d-%s-%s", width, locale, dark ? "dark" : "light")
                        << width << QString::fromLatin1(locale) << dark;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(bool, dark);
        // Applied before the window is built, so the screen is drawn in the chosen theme from the
        // start.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        const QString client = m_store->addClient("Ahmad", "0700000001");
        m_store->wait(OfflineStore::createSafeOpenings({{"Afghani", 150000}, {"Dollar", 2500}}));
        m_store->wait(OfflineStore::createTransaction(deposit(client, 12500, "Afghani")));
        m_store->wait(OfflineStore::createSafeEntry(400, "Euro", "Out", "ManualRemove", QString("Rent"), "Confirmed"));
        m_store->wait(OfflineStore::createSafeEntry(75, "Dollar", "In", "ManualAdd", QString("Fee"), "Pending"));
        show(width, locale, 2000);
        drain(20);
        auto *chips = m_screen->findChild<QWidget *>("safe-filter-chips");
        // Checks that nothing runs out past the right edge, which a saved picture alone would not
        // fail on.
        for (QWidget *child : m_screen->findChildren<QWidget *>()) {
            // The filter chips scroll sideways by design.
            if (!child->isVisible() || (chips && chips->isAncestorOf(child)))
                continue;
            const QRect inWindow(child->mapTo(m_window.get(), QPoint(0, 0)), child->size());
            // A widget that exactly fills a 360 pixel window ends at 359, as right() is the last
            // pixel inside. Up to 361 is accepted, which leaves two pixels of tolerance.
            QVERIFY2(inWindow.right() <= m_window->width() + 1,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(child->metaObject()->className()),
                                                               child->objectName(), child->property("text").toString())));
        }
        // An empty result means that no picture was saved, and that fails the test.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_window.get(), QStringLiteral("safe-%1-%2-%3").arg(width).arg(locale, dark ? "dark" : "light"))
                     .isEmpty());
    }

    // Scrolling the cards leaves no pieces of their shadows behind (grey corners under the
    // cards): after every step the screen (the window's backing store, which the scroll area
    // moves by copying) shows what the window drawn anew shows.
    void scrollingLeavesNoShadowTraces_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("step");
        // Small steps move the page by less than a shadow's surroundings at a time, while the
        // larger ones in the next row jump further. Each uses a different theme.
        QTest::newRow("light, small steps") << false << 7;
        QTest::newRow("dark, wheel steps") << true << 40;
    }
    void scrollingLeavesNoShadowTraces()
    {
        QFETCH(bool, dark);
        QFETCH(int, step);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        const QString client = m_store->addClient("Ahmad", "0700000001");
        m_store->wait(OfflineStore::createSafeOpenings({{"Afghani", 150000}, {"Dollar", 2500}}));
        m_store->wait(OfflineStore::createTransaction(deposit(client, 12500, "Afghani")));
        m_store->wait(OfflineStore::createSafeEntry(400, "Euro", "Out", "ManualRemove", QString("Rent"), "Confirmed"));
        show(408, "fa_AF", 700);
        drain(20);
        auto *scroll = m_screen->findChild<QScrollArea *>("safeScroll");
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // Ensures that all six steps really scroll: with steps of 40 the page needs more than 240
        // pixels of travel, otherwise the last ones would compare an unmoved page.
        QVERIFY(bar->maximum() > 6 * step);
        for (int i = 0; i < 6; ++i) {
            bar->setValue(bar->value() + step);
            drain(2);
            // Takes the pixels actually on display, including those moved by copying, while grab
            // on the window below paints everything again.
            const QImage onScreen = m_window->screen()->grabWindow(m_window->winId()).toImage()
                                        .convertToFormat(QImage::Format_RGB32);
            // Both pictures are brought to the same format, so a difference in pixels comes from
            // the drawing and not from how the images are stored.
            const QImage fresh = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Must hold before the loops, which use the size of one picture to read from both.
            QCOMPARE(onScreen.size(), fresh.size());
            // A shade apart is no trace: an antialiased corner the window paints in pieces can
            // come out one level from the same corner painted whole.
            const auto apart = [](QRgb a, QRgb b) {
                // Takes the largest difference among the three colour channels. A channel at 100
                // against 102 passes, while 100 against 103 counts as a trace.
                return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))}) > 2;
            };
            int differing = 0;
            // Counts all differing pixels instead of stopping at the first, so the failure message
            // shows how large the trace is and at which step it appeared.
            for (int y = 0; y < fresh.height(); ++y)
                for (int x = 0; x < fresh.width(); ++x)
                    differing += apart(onScreen.pixel(x, y), fresh.pixel(x, y));
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("step %1: %2 pixels").arg(i).arg(differing)));
        }
    }
};

// Supplies main with a widget application. The moc include below is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(tst_SafeScreen)
#include "tst_safe_screen.moc"
