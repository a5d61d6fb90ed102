// The add-transaction page over a real store: cards shown per type and route, checks on
// submission, the Safe warning, the created dialog, a single write however often the button
// is pressed or whatever fails after the write, and screenshots in Dari and English.
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "ledger/offline_store.h"
#include "platform/preference_store.h"
#include "providers/theme_provider.h"
#include "screens/add_transaction_screen.h"
#include "support/signed_in_store.h"
#include "support/wheel_probe.h"
#include "support/widget_test_support.h"
#include "utils/json_codec.h"
#include "widgets/app_bar.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/searchable_dropdown.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The screens take their layout direction from this locale's textDirection(), so a Dari screen
// runs right to left and the English one left to right.
QLocale dari()
{
    return QLocale(QLocale::Persian, QLocale::Afghanistan);
}

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Types text key by key in any script (keyClicks knows only Latin-1 keys).
void typeText(QWidget *widget, const QString &text)
{
    // Each character travels as the text of a key event whose key code is Key_unknown, so an
    // editor inserts it but nothing that matches on key codes reacts. "۱۲۵۰٫۵" arrives as six
    // clicks, each a press and a release. Return, Tab and Space therefore have to be sent as real
    // keys instead.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Drives a real AddTransactionScreen over a store that init() builds afresh for each test. A test
// opens the page with screen(), works it through choose(), type(), tap() and setCombo(), submits,
// and then reads the outcome from rows(), from the page's own form and state, and from m_dialogs.
// Dialogs never wait for a person: the answerer installed in init() logs each one and replies from
// m_answers. cleanup() takes the process-wide hooks down again, so no test may count on anything
// an earlier one left behind.
class tst_AddTransactionScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    // Ids returned by addClient(), renewed in init(); tests compare them with sender_id and
    // receiver_id in the stored rows.
    QString m_ahmad, m_bahram;
    QStringList m_dialogs;        // object names of the dialogs presented, in order
    // A name without an entry is answered Rejected, so a test needs an entry only where it wants
    // another answer or wants to spell this one out.
    QMap<QString, int> m_answers; // answer per dialog name
    // Runs while the dialog still exists, which makes it the place to read its labels or take its
    // picture. Tests let it capture their locals by reference, so init() empties it before the
    // next test.
    std::function<void(QDialog *)> m_onDialog;

    // Locale and direction are set before the page is shown, and the wait lets the clients finish
    // loading. choose() picks by row number, so it must not run before the lists are filled.
    std::unique_ptr<AddTransactionScreen> screen(const QLocale &locale, int width = 420)
    {
        auto s = std::make_unique<AddTransactionScreen>(nullptr);
        s->setLocale(locale);
        s->setLayoutDirection(locale.textDirection());
        s->resize(width, 900);
        s->show();
        QTest::qWaitFor([&] { return !s->form().isLoadingClients; }, 10000);
        return s;
    }
    template <typename T> static T *child(QWidget *w, const QString &name)
    {
        // The search covers all descendants of w. Both choosers use the same inner object names,
        // such as searchableDropdownField, so a caller has to pass the chooser itself to reach the
        // right one. A missing name ends the whole run through qFatal, because QVERIFY does a bare
        // return and cannot be used in a function that returns a value.
        T *found = w->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    // Opens the list with a real click but picks by emitting itemClicked, so the row need not be
    // scrolled into view. The row counts within the list as it stands now: the receiver list
    // leaves out a sender already chosen, which shifts its rows.
    static void choose(QWidget *screen, const QString &dropdown, int row)
    {
        auto *dd = child<SearchableDropdown>(screen, dropdown);
        QTest::mouseClick(child<QWidget>(dd, "searchableDropdownField"), Qt::LeftButton);
        auto *list = child<QListWidget>(dd, "searchableDropdownList");
        // Inside a helper a failed QVERIFY leaves only the helper; the test is marked as failed
        // but carries on with its next line.
        QVERIFY(row < list->count());
        Q_EMIT list->itemClicked(list->item(row));
    }
    // The field is cleared first, so a second call replaces the amount instead of adding to it.
    // keyClicks limits the text to Latin-1, which is why amounts are given in Western digits even
    // on a Dari screen.
    static void type(QWidget *screen, const QString &field, const QString &text)
    {
        auto *edit = child<QLineEdit>(screen, field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void tap(QWidget *screen, const QString &name)
    {
        QTest::mouseClick(child<QAbstractButton>(screen, name), Qt::LeftButton);
    }
    // Matches the data stored with an item, not its label, so the same value works in every
    // language. An unknown value gives index -1, which leaves the box with nothing selected.
    static void setCombo(QWidget *screen, const QString &name, const QString &wire)
    {
        auto *box = child<QComboBox>(screen, name);
        box->setCurrentIndex(box->findData(wire));
    }
    // The newest message bar (an older one may still be on its way out).
    static AppMessageBar *lastBar(QWidget *w)
    {
        const auto bars = w->findChildren<AppMessageBar *>("appMessageBar");
        return bars.isEmpty() ? nullptr : bars.last();
    }
    // The table name is quoted because TRANSACTION is an SQL keyword. Ordering by rowid puts the
    // earliest write first, which is what first() relies on.
    QList<QVariantMap> rows()
    {
        return m_store->query("SELECT * FROM \"transaction\" ORDER BY rowid");
    }
    // Calls the page's coroutine directly, not through the button, so it can also try a submission
    // while the button is disabled.
    void submitAndWait(AddTransactionScreen *s)
    {
        QCoro::Task<void> submit = s->submitForm();
        SignedInStore::wait(std::move(submit));
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void init()
    {
        // The store must exist before the profile is read and before clients can be added to it.
        m_store = std::make_unique<SignedInStore>();
        PreferenceStore &prefs = PreferenceStore::instance();
        // Decodes the saved profile and overwrites only status and access_level, so its other
        // fields stay as they were. It is written back before any page is opened.
        QVariantMap profile = JsonCodec::decodeObject(prefs.string("accountant").toUtf8());
        profile.insert("status", "active");
        profile.insert("access_level", "full");
        prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(profile)));
        prefs.setValue("userType", "accountant");
        // Tests depend on this pair: in the sender list Ahmad is row 0 and Bahram is row 1.
        m_ahmad = m_store->addClient("Ahmad", "0700000001");
        m_bahram = m_store->addClient("Bahram", "0700000002");
        m_dialogs.clear();
        m_answers.clear();
        m_onDialog = nullptr;
        // The name is logged before the hook runs, so m_dialogs holds the true order of
        // presentation. The returned optional is filled in every case, with Rejected as the
        // fallback.
        setDialogAnswerer([this](QDialog *d) -> std::optional<int> {
            m_dialogs << d->objectName();
            if (m_onDialog)
                m_onDialog(d);
            return m_answers.value(d->objectName(), QDialog::Rejected);
        });
        AddTransactionScreen::setReceiptSharer({});
    }
    // Runs after a failed test as well. The answerer captures this object and a sharer may capture
    // a test's locals, so both must go before the next test. The light theme is restored because
    // screenshots() can stop halfway through its dark pass.
    void cleanup()
    {
        setDialogAnswerer({});
        AddTransactionScreen::setReceiptSharer({});
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        m_store.reset();
    }

    // A new page starts as a withdrawal paid from the Safe. The steps below build on each other:
    // each one begins in the state the one before it left.
    void cardsFollowTypeAndRoute()
    {
        auto s = screen(english());
        QCOMPARE(child<QLabel>(s.get(), "addTransactionTitle")->text(), "New transaction");
        // The header is the bar every page wears, not one of its own.
        QVERIFY(qobject_cast<AppBar *>(child<QWidget>(s.get(), "addTransactionAppBar")));
        QVERIFY(child<QWidget>(s.get(), "receiverCard")->isVisible());
        QCOMPARE(child<QLabel>(s.get(), "amountTitle")->text(), "Paid amount *");
        QVERIFY(child<QPlainTextEdit>(s.get(), "noteField")->toPlainText().contains("pending"));
        // A payment from the Safe needs the received amount, and says so like every required title.
        QCOMPARE(child<QComboBox>(s.get(), "moneyRouteChooser")->currentData().toString(), "Safe");
        QCOMPARE(child<QLabel>(s.get(), "receivedAmountTitle")->text(), "Received amount *");
        // Leaving the Safe and coming back shows that the star follows the route at that moment
        // and is not just set once at the start.
        setCombo(s.get(), "moneyRouteChooser", "External");
        QCOMPARE(child<QLabel>(s.get(), "receivedAmountTitle")->text(), "Received amount");
        setCombo(s.get(), "moneyRouteChooser", "Safe");
        QCOMPARE(child<QLabel>(s.get(), "receivedAmountTitle")->text(), "Received amount *");

        // The route is still Safe when the type changes, so the External found below shows that
        // the page moved it by itself.
        tap(s.get(), "typeDeposit");
        QVERIFY(!child<QWidget>(s.get(), "receiverCard")->isVisible());
        QVERIFY(!child<QWidget>(s.get(), "receivedAmountCard")->isVisible());
        QCOMPARE(child<QLabel>(s.get(), "amountTitle")->text(), "Received amount *");
        QCOMPARE(child<QComboBox>(s.get(), "moneyRouteChooser")->currentData().toString(),
                 "External");

        // The type is still deposit here, yet the receiver card returns: an internal transfer
        // needs a receiver, while a deposit from outside does not.
        setCombo(s.get(), "moneyRouteChooser", "InternalTransfer");
        QVERIFY(child<QWidget>(s.get(), "receiverCard")->isVisible());
        QVERIFY(child<QWidget>(s.get(), "internalTransferWarning")->isVisible());
        QVERIFY(!child<QWidget>(s.get(), "selfReceiverButton")->isVisible());
        // The tap is refused: a message explains why and the client option stays checked.
        tap(s.get(), "receiverTypeOther");
        auto *bar = lastBar(s.get());
        QVERIFY(bar);
        QCOMPARE(bar->text(), "The receiver of an internal transfer must be a client.");
        QVERIFY(child<QAbstractButton>(s.get(), "receiverTypeClient")->isChecked());
        // The sender chooser says nothing in red on an untouched form, and what is missing once
        // a submission was tried.
        const auto shownUnderSender = [&] {
            QStringList shown;
            // Hidden labels are skipped, since a chooser may hold the error text in a label it is
            // not showing.
            for (QLabel *l : child<QWidget>(s.get(), "senderDropdown")->findChildren<QLabel *>())
                if (l->isVisible())
                    shown << l->text();
            return shown;
        };
        QVERIFY2(!shownUnderSender().contains("Select a sender."),
                 qPrintable(shownUnderSender().join('|')));
        // Nothing has been filled in, so this submission fails its checks; it serves only to make
        // the page mark what is missing.
        submitAndWait(s.get());
        QVERIFY2(shownUnderSender().contains("Select a sender."),
                 qPrintable(shownUnderSender().join('|')));
    }

    // A notch over a control while scrolling the form once switched the paid currency and the
    // status: the wheel scrolls the form and changes no value, in every shape of the form.
    void wheelChangesNoValue_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("deposit");
        QTest::newRow("external withdrawal") << "External" << false;
        QTest::newRow("internal transfer") << "InternalTransfer" << false;
        QTest::newRow("deposit") << "External" << true;
    }
    void wheelChangesNoValue()
    {
        QFETCH(QString, route);
        QFETCH(bool, deposit);
        auto s = screen(QLocale(QLocale::Persian, QLocale::Afghanistan));
        // The type comes before the route because switching to deposit can itself change the
        // route, as it does from Safe to External. In this order the route of the data row is the
        // one that stands.
        if (deposit)
            tap(s.get(), "typeDeposit");
        setCombo(s.get(), "moneyRouteChooser", route);
        // The window is cut to 420 pixels high so that the form overflows it; the sweep could not
        // show the page scrolling if everything fitted.
        s->resize(420, 420);
        child<QLineEdit>(s.get(), "amountField")->setFocus();
        QApplication::processEvents();
        const WheelProbe::Sweep sweep = WheelProbe::sweep(s.get());
        QVERIFY2(sweep.changed.isEmpty(), qPrintable(sweep.changed.join("; ")));
        // Guards against an empty pass: a sweep that met no controls would also report no changes.
        QVERIFY2(sweep.controls >= 3, qPrintable(QString::number(sweep.controls)));
        QVERIFY(sweep.pageScrolled);
    }

    // Each round mends only the fault just reported, which fixes the order of the checks: amount,
    // then sender, then the received amount that the default Safe route asks for. The single look
    // at rows() near the end covers all three refusals.
    void checksStopBeforeAnyWrite()
    {
        auto s = screen(english());
        submitAndWait(s.get());
        QVERIFY(child<QLabel>(s.get(), "amountError")->isVisible());
        QCOMPARE(child<QLabel>(s.get(), "amountError")->text(), "Enter an amount.");
        type(s.get(), "amountField", "100");
        submitAndWait(s.get());
        QCOMPARE(lastBar(s.get())->text(), "Select a sender.");
        choose(s.get(), "senderDropdown", 0);
        choose(s.get(), "receiverDropdown", 0);
        submitAndWait(s.get());
        QCOMPARE(lastBar(s.get())->text(), "Enter the received amount for a Safe payment.");
        QVERIFY(rows().isEmpty());
        QVERIFY(child<AppButton>(s.get(), "createTransactionButton")->isEnabled());
    }

    void typingFormatsAmounts()
    {
        auto s = screen(english());
        // The English page shows Persian digits too: 12345 becomes ۱۲,۳۴۵. The form keeps this
        // formatted text and not a number, so code that reads form().amount has to parse it.
        type(s.get(), "amountField", "12345");
        QCOMPARE(child<QLineEdit>(s.get(), "amountField")->text(), "۱۲,۳۴۵");
        QCOMPARE(s->form().amount, "۱۲,۳۴۵");
    }

    // A 20-digit amount is refused beside the field with the largest amount named and nothing
    // is written; the largest amount the ledger keeps is stored as typed.
    void amountsBeyondTheLedgerAreRefused()
    {
        auto s = screen(english());
        choose(s.get(), "senderDropdown", 0);
        tap(s.get(), "typeDeposit");
        // Twenty nines are grouped as two digits and then six groups of three. The refused text
        // must remain in the field so it can be corrected.
        type(s.get(), "amountField", "99999999999999999999");
        submitAndWait(s.get());
        QVERIFY(child<QLabel>(s.get(), "amountError")->isVisible());
        QCOMPARE(child<QLabel>(s.get(), "amountError")->text(),
                 "The amount is too large: the largest amount is 999,999,999,999.");
        QVERIFY(rows().isEmpty());
        QCOMPARE(child<QLineEdit>(s.get(), "amountField")->text(),
                 QString::fromUtf8("۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۹"));
        // Twelve nines are exactly the limit named in the message, so the limit itself is allowed.
        // The comparison below is exact because a double holds whole numbers of this size without
        // rounding.
        type(s.get(), "amountField", "999999999999");
        m_answers.insert("transactionCreatedDialog", QDialog::Rejected);
        submitAndWait(s.get());
        QTRY_COMPARE(rows().size(), 1);
        QCOMPARE(rows().first().value("sender_amount").toDouble(), 999999999999.0);
    }

    // Escape in a chooser closes its list only; the form and what was typed stay. Leaving
    // with typed input asks first; "Keep editing" stays, "Discard" leaves.
    void escapeClosesTheInnermostThingOnly()
    {
        auto s = screen(english(), 1200);
        QSignalSpy finished(s.get(), &TransactionFormScreen::finished);
        type(s.get(), "amountField", "500");
        auto *sender = child<SearchableDropdown>(s.get(), "senderDropdown");
        QTest::mouseClick(child<QWidget>(sender, "searchableDropdownField"), Qt::LeftButton);
        QVERIFY(sender->isOpen());
        auto *search = child<QLineEdit>(sender, "searchableDropdownSearch");
        // Focus may reach the search box only after events have run. Escape is sent once it is
        // there, so that it is the open list that receives it.
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(!sender->isOpen());
        QVERIFY(finished.isEmpty());
        QCOMPARE(s->form().amount, QString::fromUtf8("۵۰۰"));
        QVERIFY(m_dialogs.isEmpty());

        // Escape on the form: the question, answered "Keep editing".
        QTest::keyClick(child<QLineEdit>(s.get(), "amountField"), Qt::Key_Escape);
        QTRY_COMPARE(m_dialogs, QStringList({"discardTypedInput"}));
        // The answer reaches the page once the question has gone.
        QTRY_VERIFY(!s->findChild<QDialog *>("discardTypedInput"));
        QVERIFY(finished.isEmpty());
        QCOMPARE(s->form().amount, QString::fromUtf8("۵۰۰"));
        // The back arrow, answered "Discard".
        m_answers.insert("discardTypedInput", QDialog::Accepted);
        tap(s.get(), "addTransactionBack");
        QTRY_VERIFY2(finished.size() == 1, qPrintable(m_dialogs.join(", ")));
        // One question from Escape and one from the back arrow; Escape inside the chooser added
        // none.
        QCOMPARE(m_dialogs.size(), 2);
    }

    // A transaction recorded by key events alone: Tab walks the form in reading order (right
    // to left in Dari), the choosers open by Space or Enter, pick by typing or by the arrows
    // and Enter, and the create button saves once however often it is pressed again.
    void keyboardAloneRecordsOnce_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<Qt::Key>("opener");
        QTest::addColumn<QString>("senderQuery");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("stored");
        // The two rows differ in every respect that matters: Space against Return as the opener,
        // Latin against Persian letters in the search, and a whole amount against one with the
        // Persian decimal sign, where ۱۲۵۰٫۵ must be stored as 1250.5.
        QTest::newRow("English") << english() << Qt::Key_Space << "ahm" << "1250" << 1250.0;
        QTest::newRow("Dari, Persian digits")
            << dari() << Qt::Key_Return << QString::fromUtf8("کری")
            << QString::fromUtf8("۱۲۵۰٫۵") << 1250.5;
    }
    void keyboardAloneRecordsOnce()
    {
        QFETCH(QLocale, locale);
        QFETCH(Qt::Key, opener);
        QFETCH(QString, senderQuery);
        QFETCH(QString, amount);
        QFETCH(double, stored);
        // Added before the page opens, because the page loads its clients on opening. The Dari run
        // searches for this client and the English run for Ahmad.
        const QString karimi = m_store->addClient(QString::fromUtf8("کریمی"), "0700000003");
        auto s = screen(locale);
        // QApplication::focusWidget() is null while no window of the application is active, and
        // every key below is aimed at the focused widget.
        QApplication::setActiveWindow(s.get());
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        m_answers.insert("transactionCreatedDialog", QDialog::Rejected);

        const auto nameOf = [](QWidget *w) {
            if (!w)
                return QString();
            // A chooser is named by the dropdown that holds its field.
            if (w->objectName() == "searchableDropdownField")
                return w->parentWidget()->objectName();
            return w->objectName();
        };
        QStringList visited;
        // Keys go to whatever holds the focus, as they would from a real keyboard. The test never
        // names a target, so a wrong focus shows up as a failure.
        const auto key = [&](Qt::Key k) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at ? at : s.get(), k);
        };
        const auto tabTo = [&](const QString &name) {
            // The cap of 60 turns a focus loop that misses the target into a failure instead of a
            // hang. Each stop is added to visited across all calls, which supplies both the
            // failure message and the order check further down.
            for (int i = 0; i < 60; ++i) {
                key(Qt::Key_Tab);
                visited << nameOf(QApplication::focusWidget());
                if (visited.last() == name)
                    return true;
            }
            return false;
        };

        QVERIFY2(tabTo("senderDropdown"), qPrintable(visited.join(", ")));
        key(opener);
        // The opened chooser moves the focus to its search box, so the focused widget is no longer
        // the field that was opened. Return then takes the match without an arrow key; the
        // receiver below is picked with Down and Return, to cover both ways.
        typeText(QApplication::focusWidget(), senderQuery);
        key(Qt::Key_Return);
        QVERIFY(s->form().selectedSender);
        const QString senderId = s->form().selectedSender->id;
        QCOMPARE(senderId, locale == dari() ? karimi : m_ahmad);

        QVERIFY2(tabTo("receiverDropdown"), qPrintable(visited.join(", ")));
        key(opener);
        typeText(QApplication::focusWidget(), "bah");
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QVERIFY(s->form().selectedReceiver);
        QCOMPARE(s->form().selectedReceiver->id, m_bahram);

        QVERIFY(tabTo("amountField"));
        typeText(QApplication::focusWidget(), amount);
        QVERIFY(tabTo("receivedAmountField"));
        typeText(QApplication::focusWidget(), amount);
        QVERIFY2(tabTo("createTransactionButton"), qPrintable(visited.join(", ")));

        // Tab took the cards as they stand, each card's controls as they read.
        const QStringList order = {"moneyRouteChooser", "typeDeposit",      "typeWithdrawal",
                                   "senderDropdown",    "receiverTypeClient", "receiverDropdown",
                                   "amountField",       "senderCurrency",   "commissionField",
                                   "receivedAmountField", "statusChooser",  "noteField",
                                   "createTransactionButton"};
        // indexOf gives the first visit, and these positions must rise strictly. A control that
        // Tab never reached gives -1, which is not greater than last even at the start, so a
        // skipped control fails as well as a misplaced one. Other stops may lie between the listed
        // ones.
        qsizetype last = -1;
        for (const QString &name : order) {
            const qsizetype at = visited.indexOf(name);
            QVERIFY2(at > last, qPrintable(name + ": " + visited.join(", ")));
            last = at;
        }
        const auto left = [&](const char *name) {
            QWidget *w = child<QWidget>(s.get(), name);
            return w->mapTo(s.get(), QPoint(0, 0)).x();
        };
        // Tab reaches deposit before withdrawal in both languages, so deposit must stand to the
        // right in Dari and to the left in English.
        QCOMPARE(left("typeDeposit") > left("typeWithdrawal"),
                 locale.textDirection() == Qt::RightToLeft);

        // Pressed twice at once, and again once it is saved: one row.
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        QTRY_COMPARE(rows().size(), 1);
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        // Gives a stray second write a chance to happen before the rows are counted again.
        QApplication::processEvents();
        QCOMPARE(rows().size(), 1);
        const QVariantMap row = rows().first();
        QCOMPARE(row.value("sender_id").toString(), senderId);
        QCOMPARE(row.value("receiver_id").toString(), m_bahram);
        QCOMPARE(row.value("sender_amount").toDouble(), stored);
        QCOMPARE(m_dialogs, QStringList{"transactionCreatedDialog"});
    }

    // An empty form leaves at once, without a question.
    void anEmptyFormLeavesWithoutAQuestion()
    {
        auto s = screen(english());
        QSignalSpy finished(s.get(), &TransactionFormScreen::finished);
        tap(s.get(), "addTransactionBack");
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(m_dialogs.isEmpty());
    }

    // A chooser low on a short window opens its list in view: the page scrolls to it.
    void aChooserNearTheBottomOpensInView()
    {
        auto s = screen(english(), 1200);
        s->resize(1200, 500);
        QApplication::processEvents();
        auto *receiver = child<SearchableDropdown>(s.get(), "receiverDropdown");
        QTest::mouseClick(child<QWidget>(receiver, "searchableDropdownField"), Qt::LeftButton);
        QVERIFY(receiver->isOpen());
        auto *search = child<QLineEdit>(receiver, "searchableDropdownSearch");
        QTRY_VERIFY(search->isVisible());
        // Where the search box stands once the page has scrolled and laid the panel out.
        auto inWindow = [&] { return QRect(search->mapTo(s.get(), QPoint(0, 0)), search->size()); };
        QTRY_VERIFY2(!inWindow().isEmpty() && s->rect().contains(inWindow()),
                     qPrintable(QString("%1,%2 %3x%4").arg(inWindow().x()).arg(inWindow().y())
                                    .arg(inWindow().width()).arg(inWindow().height())));
    }

    // Over the Safe's balance the warning asks; "Go back" keeps the form and writes nothing.
    void negativeSafeWarning()
    {
        auto s = screen(english());
        choose(s.get(), "senderDropdown", 0);
        choose(s.get(), "receiverDropdown", 0);
        type(s.get(), "amountField", "100");
        // The Safe route demands a received amount, so without this the submission would stop at
        // that check and never reach the warning.
        type(s.get(), "receivedAmountField", "1");
        setCombo(s.get(), "statusChooser", "Confirmed");
        m_answers["negativeSafeDialog"] = QDialog::Rejected;
        submitAndWait(s.get());
        QCOMPARE(m_dialogs, QStringList{"negativeSafeDialog"});
        QVERIFY(rows().isEmpty());
        // Going back must release the submitting state, or the second submission below could not
        // get through.
        QVERIFY(!s->state().isSubmitting());
        QVERIFY(child<AppButton>(s.get(), "createTransactionButton")->isEnabled());

        // Pending never reads the Safe: no warning, one row.
        setCombo(s.get(), "statusChooser", "Pending");
        submitAndWait(s.get());
        QCOMPARE(m_dialogs, (QStringList{"negativeSafeDialog", "transactionCreatedDialog"}));
        QCOMPARE(rows().size(), 1);
    }

    // A deposit typed in Dari: the accountant's account as receiver, no receiver amount.
    void dariDepositIsStoredForTheAccountant()
    {
        auto s = screen(dari());
        QSignalSpy finished(s.get(), &AddTransactionScreen::finished);
        choose(s.get(), "senderDropdown", 1);
        // Typed while the page is still a withdrawal; the switch to deposit then hides this field.
        // The 50 left in it must not reach the row, which is why receiver_amount is checked for
        // null.
        type(s.get(), "receivedAmountField", "50");
        tap(s.get(), "typeDeposit");
        type(s.get(), "amountField", "250");
        QCOMPARE(child<QLineEdit>(s.get(), "amountField")->text(), "۲۵۰");
        setCombo(s.get(), "senderCurrency", "Rial");
        QString amountLine;
        // The line is copied here because the dialog may be gone by the time submitAndWait()
        // returns.
        m_onDialog = [&](QDialog *d) {
            if (auto *line = d->findChild<QLabel *>("createdAmountLine"))
                amountLine = line->text();
        };
        submitAndWait(s.get());
        QCOMPARE(rows().size(), 1);
        const QVariantMap row = rows().first();
        QCOMPARE(row.value("sender_id").toString(), m_bahram);
        QCOMPARE(row.value("receiver_type").toString(), "Other");
        QCOMPARE(row.value("custom_receiver_name").toString(), "به حساب صراف");
        QVERIFY(row.value("receiver_amount").isNull());
        // For Rial the words count in thousands: 250 is written out as two hundred and fifty
        // thousand toman, while the brackets keep the plain ۲۵۰.
        QCOMPARE(amountLine, "دویست و پنجاه هزار تومان بانکی (۲۵۰)");
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
    }

    // Once stored, nothing writes again: not a second press, not a failing share.
    void oneRowWhateverHappensAfterTheWrite()
    {
        auto s = screen(english());
        QSignalSpy finished(s.get(), &AddTransactionScreen::finished);
        choose(s.get(), "senderDropdown", 0);
        tap(s.get(), "typeDeposit");
        type(s.get(), "amountField", "1000");
        setCombo(s.get(), "statusChooser", "Confirmed");
        m_answers["transactionCreatedDialog"] = QDialog::Accepted; // share
        int shares = 0;
        QString shared;
        std::optional<ReceiptImageData> picture;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore stored in the returned task and surfaces when the page awaits it,
        // as a share that fails midway would. The counter and copies are captured by reference, so
        // cleanup() has to remove this sharer.
        AddTransactionScreen::setReceiptSharer([&](QWidget *, QString text, ReceiptImageData data) -> QCoro::Task<void> {
            ++shares;
            shared = text;
            picture = data;
            throw std::runtime_error("share sheet unavailable");
            co_return;
        });
        // Both submissions are started before either is waited for, so the second call is made
        // without waiting for the first to finish.
        QCoro::Task<void> first = s->submitForm();
        QCoro::Task<void> second = s->submitForm(); // the double press
        SignedInStore::wait(std::move(first));
        SignedInStore::wait(std::move(second));
        QCOMPARE(rows().size(), 1);
        QCOMPARE(shares, 1);
        // U+200F is the right-to-left mark; the shared text opens with it even though this page is
        // in English.
        QVERIFY(shared.startsWith(QChar(0x200F)));
        QVERIFY(shared.contains("*Account:* Ahmad"));
        QVERIFY(picture && picture->isDeposit);
        QCOMPARE(picture->accountName, "Ahmad");
        QCOMPARE(picture->amount, "۱,۰۰۰");
        QVERIFY(!picture->balanceLines.isEmpty());
        // The page reports success once, although the share threw: the row is already stored by
        // then.
        QCOMPARE(finished.count(), 1);
        QVERIFY(finished.first().first().toBool());
        // After a refusal the button is enabled again, but after a stored row it stays off. The
        // direct call below gets past the button and must still add nothing.
        QVERIFY(!child<AppButton>(s.get(), "createTransactionButton")->isEnabled());
        submitAndWait(s.get());
        QCOMPARE(rows().size(), 1);
        // The summary came from the store's answer.
        QCOMPARE(s->state().receiptBalanceSummary().net(Currency::Rial), 1000.0);
    }

    void sameClientTransferKeepsTheForm()
    {
        auto s = screen(english());
        setCombo(s.get(), "moneyRouteChooser", "InternalTransfer");
        // The order matters: the receiver list leaves out a chosen sender, so picking the sender
        // first would make Ahmad unavailable here. The sender list does not leave out the
        // receiver, which is how the same client can end up on both sides.
        choose(s.get(), "receiverDropdown", 0); // Ahmad first ...
        choose(s.get(), "senderDropdown", 0);   // ... then Ahmad as sender too
        type(s.get(), "amountField", "10");
        submitAndWait(s.get());
        QVERIFY(rows().isEmpty());
        QVERIFY(m_dialogs.isEmpty());
        auto *bar = lastBar(s.get());
        QVERIFY(bar && bar->kind() == AppMessageKind::error);
        QCOMPARE(child<QLineEdit>(s.get(), "amountField")->text(), "۱۰");
        QVERIFY(child<AppButton>(s.get(), "createTransactionButton")->isEnabled());
    }

    void languageSwitchRewritesTheNote()
    {
        auto s = screen(english());
        setCombo(s.get(), "moneyRouteChooser", "InternalTransfer");
        choose(s.get(), "senderDropdown", 0);
        // Row 0 is Bahram here, because Ahmad is already the sender and is left out of this list.
        choose(s.get(), "receiverDropdown", 0);
        auto *note = child<QPlainTextEdit>(s.get(), "noteField");
        QVERIFY(note->toPlainText().startsWith("From Ahmad to Bahram account"));
        s->setLocale(dari());
        // The note is built anew from the form: the sentence changes language while the clients'
        // names stay as stored. The next check makes sure no English wording is left behind.
        QTRY_VERIFY(note->toPlainText().startsWith("از طرف Ahmad به حساب Bahram"));
        QVERIFY(!note->toPlainText().contains("pending"));
        QCOMPARE(child<QLabel>(s.get(), "addTransactionTitle")->text(), "معامله جدید");
    }

    void screenshots_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("tag");
        QTest::newRow("fa") << dari() << "fa";
        QTest::newRow("en") << english() << "en";
    }
    void screenshots()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, tag);
        for (bool dark : {false, true}) {
            AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
            const QString theme = dark ? "dark" : "light";
            for (int width : {340, 900}) {
                auto s = screen(locale, width);
                // At 2000 pixels high the page has room to show the whole form in one picture
                // without scrolling.
                s->resize(width, 2000);
                QCoreApplication::processEvents();
                const QString size = QString::number(width);
                tap(s.get(), "typeDeposit");
                QTest::qWait(20); // hidden cards give their room back
                QVERIFY(!WidgetTestSupport::saveScreenshot(
                             s.get(), "add_transaction_deposit_" + tag + "_" + theme + "_" + size)
                             .isEmpty());
                // The same page goes on from one picture to the next, so each block undoes or
                // builds on the one before: deposit, then withdrawal to another person, then
                // internal transfer between two clients.
                tap(s.get(), "typeWithdrawal");
                tap(s.get(), "receiverTypeOther");
                type(s.get(), "receiverNameField", "Rahim");
                QTest::qWait(20);
                WidgetTestSupport::saveScreenshot(s.get(), "add_transaction_other_" + tag + "_" +
                                                               theme + "_" + size);
                setCombo(s.get(), "moneyRouteChooser", "InternalTransfer");
                choose(s.get(), "senderDropdown", 0);
                choose(s.get(), "receiverDropdown", 0);
                QTest::qWait(20); // closed panels give their room back
                WidgetTestSupport::saveScreenshot(s.get(), "add_transaction_internal_" + tag + "_" +
                                                               theme + "_" + size);
                // No widget may be pushed past the page's right edge.
                for (QWidget *w : s->findChildren<QWidget *>()) {
                    // Only named, visible widgets are measured, in the state the last picture
                    // left. QRect::right() is x + width - 1, so on a 340-pixel page a widget that
                    // fits exactly ends at 339, and the limit of 341 allows two pixels more.
                    if (!w->isVisible() || w->objectName().isEmpty())
                        continue;
                    const QRect r(w->mapTo(s.get(), QPoint(0, 0)), w->size());
                    QVERIFY2(r.right() <= s->width() + 1,
                             qPrintable(w->objectName() + " clipped at " + size));
                }
            }
        }
        // The loop ends on the dark theme, so the dialog's picture needs the light one put back.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        // The created dialog.
        auto s = screen(locale, 380);
        choose(s.get(), "senderDropdown", 0);
        tap(s.get(), "typeDeposit");
        type(s.get(), "amountField", "1250");
        m_onDialog = [&](QDialog *d) {
            d->setLocale(locale);
            d->setLayoutDirection(locale.textDirection());
            // The height is taken from the size hint after locale and direction are set, so it
            // matches the text being photographed.
            d->resize(360, d->sizeHint().height());
            WidgetTestSupport::saveScreenshot(d, "add_transaction_created_" + tag);
        };
        submitAndWait(s.get());
        QCOMPARE(m_dialogs.last(), "transactionCreatedDialog");
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include below it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_AddTransactionScreen)
#include "tst_add_transaction_screen.moc"
