// The add-client form over a real encrypted store, tried as a new user would: a generated
// password and two opening rows create one client with its period, operation and opening
// transactions, and the dialog shows the store's sign-in name and exactly the password sent.
// Also the verifier prepared on the clock, a double press, refusals, the rights guard, the
// opening rows and their two layouts.
#include "screens/add_client_screen.h"
#include "security/client_password_generator.h"
#include "support/client_screen_fixture.h"
#include "support/task_watch.h"
#include "support/wheel_probe.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/screen_guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorosignal.h>

namespace {

// Counts verifier computations and answers them at once with the real hasher's format.
struct CountingHasher
{
    // The passwords in the order they were hashed, one entry for each computation, so a repeated
    // or missing computation shows in a plain list comparison.
    QStringList calls;
    // The lambda keeps a pointer to this object, which must outlive the screens using it. It never
    // suspends and a QCoro task starts at once, so its result is ready when the call returns. The
    // verifier does not depend on the password given.
    ClientPasswordPreparation::Hasher hasher()
    {
        return [this](QString password) -> QCoro::Task<QString> {
            calls << password;
            co_return SignedInStore::verifier();
        };
    }
};

} // namespace

namespace {

// Types text key by key, any script (keyClicks knows only ASCII keys).
void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the text of the event, so the editor's input rules meet it as they
    // would in real typing. Each UTF-16 unit is one event, which suits the scripts used here; a
    // character made of two units would arrive in halves.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Every test has its own ClientScreenFixture with its own store and clock. Screens are locals of
// the test, so they are gone before cleanup() drops the fixture whose permissions they point to.
// The quiet period before a verifier is prepared runs on the store's clock and ends only when a
// test advances it.
class tst_AddClientScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientScreenFixture> m_f;
    CountingHasher m_hasher;

    // Lets a test read the result of a coroutine in sequence. The task is moved in, so a named
    // task is spent after the call.
    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return SignedInStore::wait(std::move(task));
    }
    std::unique_ptr<AddClientScreen> screen(const QLocale &locale = QLocale::English)
    {
        // Screens read their texts when built, in the application's language.
        QLocale::setDefault(locale);
        // The counting hasher goes in here, so each verifier the form prepares ahead of time is
        // recorded in m_hasher.
        auto s = std::make_unique<AddClientScreen>(&m_f->permissions(), nullptr, m_hasher.hasher());
        s->setLocale(locale);
        s->setLayoutDirection(locale.textDirection());
        s->resize(420, 900);
        s->show();
        return s;
    }
    // A line edit is cleared and then typed into, so its formatter sees every character. A plain
    // text edit gets its text in one step, and a widget of another type is left as it is.
    static void type(QWidget *root, const char *name, const QString &text)
    {
        QWidget *w = root->findChild<QWidget *>(name);
        QVERIFY2(w, name);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->clear();
            typeText(edit, text);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->setPlainText(text);
        }
    }
    // These values pass the form's checks: six digits lie within the 5 to 15 allowed for the
    // National ID, and the phone has ten digits beginning with 07. A test can then spoil just the
    // one thing it is about.
    static void fillIdentity(QWidget *root, const QString &phone = "0700112233")
    {
        type(root, "add-client-full-name", "Ahmad Zai");
        type(root, "add-client-father-name", "Karim");
        type(root, "add-client-national-id", "123456");
        type(root, "add-client-phone", phone);
    }
    // The message label is searched among the editor's siblings and what they contain. An empty
    // result means there is no label or it is hidden. The editor itself must exist.
    static QString messageUnder(QWidget *root, const char *editorName)
    {
        QWidget *editor = root->findChild<QWidget *>(editorName);
        auto *label = editor->parentWidget()->findChild<QLabel *>("field-message");
        return label && !label->isHidden() ? label->text() : QString();
    }
    int clientCount() { return m_f->store().query("SELECT 1 FROM client").size(); }
    // The bar belongs to the top-level window, so the search starts there. Its text is returned
    // without asking whether the bar is still visible.
    static QString shownMessage(QWidget *screen)
    {
        auto *bar = screen->window()->findChild<AppMessageBar *>("appMessageBar");
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init()
    {
        m_f = std::make_unique<ClientScreenFixture>();
        // The hasher lives as long as the test object, so calls from an earlier test would
        // otherwise be counted again.
        m_hasher.calls.clear();
    }
    void cleanup()
    {
        // The default locale applies to the whole process, and screen() may have changed it.
        QLocale::setDefault(QLocale::English);
        // Answerers capture locals of their test by reference, so none may stay registered after
        // the test returns.
        setDialogAnswerer({});
        m_f.reset();
    }

    void opensWithAGeneratedPassword()
    {
        auto s = screen();
        QVERIFY(s->autoGeneratePassword());
        QCOMPARE(s->password().size(), 6);
        for (QChar c : s->password())
            QVERIFY(ClientPasswordGenerator::alphabet().contains(c));
        QVERIFY(s->findChild<QLineEdit *>("add-client-custom-password")->isHidden() ||
                !s->findChild<QLineEdit *>("add-client-custom-password")->isVisible());
        // Its verifier starts after the quiet period.
        QVERIFY(m_hasher.calls.isEmpty());
        // The clock moves instead of a real wait. The hasher answers at once, so the call can be
        // checked directly afterwards.
        m_f->store().clock().advance(250);
        QCOMPARE(m_hasher.calls, QStringList{s->password()});
    }

    // An editor sat in three frames (its card, the field's frame, a box of its own): the field's
    // frame is the only one around it now, in either theme.
    void fieldsAreFramedOnce_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void fieldsAreFramedOnce()
    {
        QFETCH(bool, dark);
        // The theme is applied before the screen is built, so the editors are painted in it from
        // the start.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        auto s = screen();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        for (const char *name : {"add-client-full-name", "add-client-phone"}) {
            auto *edit = s->findChild<QLineEdit *>(name);
            QVERIFY(edit);
            // The grabbed image is measured in device pixels. The comparison row is therefore
            // scaled: three pixels down becomes row 6 at a ratio of 2.
            const QImage shown = edit->grab().toImage();
            const int x = shown.width() / 2;
            // Its top edge shows what a row further in shows: no border line of its own.
            QCOMPARE(shown.pixelColor(x, 0), shown.pixelColor(x, int(3 * shown.devicePixelRatio())));
        }
        // The applied theme is shared by the whole process, so light is put back for the tests
        // that follow.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void customPasswordRules()
    {
        auto s = screen();
        fillIdentity(s.get());
        const QString generated = s->password();
        s->findChild<QCheckBox *>("add-client-generate-password")->setChecked(false);
        // With the box off, password() reads the custom field, which is still empty. The generated
        // password is not carried over.
        QCOMPARE(s->password(), QString());
        auto *custom = s->findChild<QLineEdit *>("add-client-custom-password");
        QVERIFY(custom->isVisible());
        wait(s->submitForm());
        QCOMPARE(messageUnder(s.get(), "add-client-custom-password"), QString("Enter your password."));
        // Five characters are one short of the minimum of six, so the second message replaces the
        // one for an empty field.
        typeText(custom, "abcde");
        wait(s->submitForm());
        QCOMPARE(messageUnder(s.get(), "add-client-custom-password"),
                 QString("The password must contain at least 6 characters."));
        QCOMPARE(clientCount(), 0);
        // Switching generation back on gives a six-character password again and hides the custom
        // field, though "abcde" had been typed there.
        s->findChild<QCheckBox *>("add-client-generate-password")->setChecked(true);
        QCOMPARE(s->password().size(), 6);
        QVERIFY(s->password() != generated || s->password() != "abcde");
        QVERIFY(!custom->isVisible());
    }

    void fieldMessagesStopTheCreation()
    {
        auto s = screen();
        // Four digits are one below the minimum. The phone on the next line has the right length,
        // ten digits, but begins with 08.
        type(s.get(), "add-client-national-id", "1234");
        type(s.get(), "add-client-phone", "0812345678");
        wait(s->submitForm());
        // One submission reports all the faulty fields together, so the user need not find them
        // one by one.
        QCOMPARE(messageUnder(s.get(), "add-client-full-name"), QString("Enter the full name."));
        QCOMPARE(messageUnder(s.get(), "add-client-national-id"),
                 QString("The National ID must contain 5 to 15 digits."));
        QVERIFY(messageUnder(s.get(), "add-client-phone").startsWith("Enter an Afghanistan number"));
        QCOMPARE(clientCount(), 0);
        // The formatters: Persian digits become ASCII, a 16th digit and an 11th after "07" stay out.
        type(s.get(), "add-client-national-id", "۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶");
        // Sixteen digits were typed. The last one, ۶, is dropped and the other fifteen are kept in
        // ASCII.
        QCOMPARE(s->findChild<QLineEdit *>("add-client-national-id")->text(),
                 QString("123456789012345"));
        // Eleven digits are typed and the first ten stay, so the final 4 is refused.
        type(s.get(), "add-client-phone", "07001122334");
        QCOMPARE(s->findChild<QLineEdit *>("add-client-phone")->text(), QString("0700112233"));
    }

    // The whole road: store rows, the operation, the opening transactions, and the dialog.
    void createsTheClientWithOpeningBalances()
    {
        auto s = screen();
        QSignalSpy created(s.get(), &AddClientScreen::clientCreated);
        fillIdentity(s.get());
        s->addOpeningBalance();
        s->addOpeningBalance();
        type(s.get(), "opening-balance-amount-0", "1000");
        // The amount is grouped while it is typed and shown in Persian digits, even on this
        // English screen.
        QCOMPARE(s->findChild<QLineEdit *>("opening-balance-amount-0")->text(), QString("۱,۰۰۰"));
        auto *currency = s->findChild<QComboBox *>("opening-balance-currency-1");
        // The entry is found by its stored code, which does not change with the language of the
        // menu.
        const int dollar = currency->findData("Dollar");
        currency->setCurrentIndex(dollar);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test sends it itself.
        Q_EMIT currency->activated(dollar);
        QCoreApplication::processEvents();
        // The rows were rebuilt: the amount comes back as it was shown, separator included.
        QCOMPARE(s->findChild<QLineEdit *>("opening-balance-amount-0")->text(), QString("۱,۰۰۰"));
        type(s.get(), "opening-balance-amount-1", "50");
        // Looked up only now, because choosing the currency rebuilt the rows; widgets found before
        // that must not be used.
        auto *kind = s->findChild<QComboBox *>("opening-balance-type-1");
        kind->setCurrentIndex(1);
        Q_EMIT kind->activated(1);
        // Read before submitting, so that the dialog can be compared with the password the form
        // held when it was sent.
        const QString sent = s->password();
        // The quiet period ends here and the verifier is prepared before the form is submitted.
        // The hasher check further down depends on this.
        m_f->store().clock().advance(250);

        QStringList shown;
        // A returned value closes the dialog with that result. The texts are copied out here, in
        // the order the checks below index them: name, user name, password, then title and amount
        // for each opening row.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            for (const char *name :
                 {"client-created-name", "client-created-username", "client-created-password",
                  "client-created-opening-title-0", "client-created-opening-amount-0",
                  "client-created-opening-title-1", "client-created-opening-amount-1"})
                shown << dialog->findChild<QLabel *>(name)->text();
            WidgetTestSupport::saveScreenshot(dialog, "add_client_en_success_dialog");
            return QDialog::Accepted;
        });
        wait(s->submitForm());

        const auto clients = m_f->store().query(
            "SELECT client_id, rev, username, username_generated, current_period_id FROM client");
        QCOMPARE(clients.size(), 1);
        const QVariantMap row = clients.first();
        const QString id = row.value("client_id").toString();
        QCOMPARE(row.value("rev").toInt(), 1);
        QCOMPARE(row.value("username_generated").toInt(), 1);
        // The first period's id is derived from the client's: a client "c1" would have
        // "period:c1:initial".
        QCOMPARE(row.value("current_period_id").toString(), "period:" + id + ":initial");
        // The creation must leave exactly one operation in the change log, not merely a client
        // row.
        QCOMPARE(m_f->store()
                     .query("SELECT 1 FROM change_log WHERE entity = 'client' AND entity_id = ? "
                            "AND change_type = 'create'",
                            {id})
                     .size(),
                 1);
        // TRANSACTION is an SQL keyword, so the table name is quoted. The descending order puts
        // Rial before Dollar, which fixes the two positions used below.
        const auto opening = m_f->store().query(
            "SELECT type, sender_amount, sender_currency, status FROM \"transaction\" WHERE "
            "money_route = 'OpeningBalance' AND sender_id = ? ORDER BY sender_currency DESC",
            {id});
        QCOMPARE(opening.size(), 2);
        QCOMPARE(opening.at(0).value("sender_currency").toString(), QString("Rial"));
        QCOMPARE(opening.at(0).value("sender_amount").toDouble(), 1000.0);
        // The first row's type was never touched, so Deposit is the default. The dialog calls it
        // Received and the Withdrawal of the second row Paid.
        QCOMPARE(opening.at(0).value("type").toString(), QString("Deposit"));
        QCOMPARE(opening.at(1).value("type").toString(), QString("Withdrawal"));
        QCOMPARE(opening.at(1).value("status").toString(), QString("Confirmed"));

        QCOMPARE(shown.at(0), QString("Ahmad Zai"));
        QCOMPARE(shown.at(1), row.value("username").toString());
        QCOMPARE(shown.at(2), sent);
        QCOMPARE(shown.at(3), QString("Received"));
        QCOMPARE(shown.at(4), QString("1,000 Bank Toman")); // in the screen's digits
        QCOMPARE(shown.at(5), QString("Paid"));
        QCOMPARE(shown.at(6), QString("50 US dollar"));
        // The prepared verifier was used: no second computation for the same text.
        QCOMPARE(m_hasher.calls, QStringList{sent});
        // The signal comes once and carries the client under the id found in the store.
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().first().value<Client>().id, id);
    }

    // Submitting before the quiet period ends still creates; a double press creates once.
    void submittingEarlyAndTwice()
    {
        auto s = screen();
        fillIdentity(s.get());
        s->findChild<QCheckBox *>("add-client-generate-password")->setChecked(false);
        // The trailing space makes this seven characters. The clock is not advanced afterwards, so
        // nothing has been prepared when the form is submitted.
        typeText(s->findChild<QLineEdit *>("add-client-custom-password"), "abcdef ");
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        // A QCoro task runs until its first suspension as soon as it is called, so the second call
        // meets a creation already under way.
        auto first = s->submitForm();
        auto second = s->submitForm();
        QVERIFY(s->isSubmitting());
        wait(std::move(first));
        // The second task must finish as well, since it is the one that could add another client.
        wait(std::move(second));
        QCOMPARE(clientCount(), 1);
        // The client exists although the injected hasher was never asked: an early submission does
        // not depend on the prepared verifier.
        QVERIFY(m_hasher.calls.isEmpty());
    }

    void aTakenPhoneCreatesNothing()
    {
        // The other client is put straight into the store, so the form has no knowledge of it and
        // the clash appears only on creation.
        m_f->store().addClient("Other", "0700112233");
        auto s = screen();
        fillIdentity(s.get());
        wait(s->submitForm());
        // The single client is the one added above.
        QCOMPARE(clientCount(), 1);
        QCOMPARE(shownMessage(s.get()),
                 QString("The phone number is already registered. Open that client’s menu, "
                         "delete the unsynchronized registration, and register again with "
                         "another number."));
        // After the refusal the form can be used again and keeps what was typed, so the phone
        // alone has to be corrected.
        QVERIFY(!s->isSubmitting());
        QCOMPARE(s->findChild<QLineEdit *>("add-client-full-name")->text(), QString("Ahmad Zai"));
    }

    // A collapsed row with no amount goes to the store, which refuses the whole creation.
    void aCollapsedEmptyRowIsRefusedByTheStore()
    {
        auto s = screen();
        fillIdentity(s.get());
        s->addOpeningBalance();
        // While the section is collapsed the form does not complain about the empty amount. The
        // submission gets through to the store and comes back with a general message.
        s->setOpeningBalancesExpanded(false);
        wait(s->submitForm());
        QCOMPARE(clientCount(), 0);
        QCOMPARE(shownMessage(s.get()),
                 QString("Check the client information. The password must contain at least 6 "
                         "characters."));
        // Once the section is open the same row is checked by the form, and the message stands
        // under the amount itself.
        s->setOpeningBalancesExpanded(true);
        wait(s->submitForm());
        QCOMPARE(messageUnder(s.get(), "opening-balance-amount-0"),
                 QString("Enter an amount greater than zero."));
    }

    void leavingWaitsForARunningCreation()
    {
        auto s = screen();
        QSignalSpy left(s.get(), &AddClientScreen::left);
        fillIdentity(s.get());
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        // The task is held, not waited for, so the creation is still running when leaving is tried
        // by the method and by the Escape key.
        auto run = s->submitForm();
        s->leave();
        QTest::keyClick(s.get(), Qt::Key_Escape);
        // Neither attempt may emit left, and the creation must still complete afterwards.
        QCOMPARE(left.size(), 0);
        wait(std::move(run));
        QCOMPARE(clientCount(), 1);
    }

    void restrictedRightsSeeTheNotice_data()
    {
        QTest::addColumn<QString>("level");
        QTest::newRow("limited") << "limited";
        QTest::newRow("view_only") << "view_only";
    }
    void restrictedRightsSeeTheNotice()
    {
        QFETCH(QString, level);
        // The rights are set before the screen is built. The status stays active, so the access
        // level alone causes the notice.
        m_f->setRights("active", level);
        auto s = screen();
        QVERIFY(!s->guard()->isShowingScreen());
        QCOMPARE(s->findChild<QLabel *>("screen-guard-text")->text(),
                 QString("Access to this page is restricted."));
    }

    void openingRows()
    {
        auto s = screen();
        // Each new row takes a currency that no other row uses. Seven rows exhaust the list, which
        // is why the add button is disabled.
        for (int i = 0; i < 7; ++i)
            s->addOpeningBalance();
        QCoreApplication::processEvents();
        QVERIFY(!s->findChild<QPushButton *>("opening-balance-add")->isEnabled());
        // A menu offers its own currency and the unused ones. With none left, only the row's own
        // remains.
        QCOMPARE(s->findChild<QComboBox *>("opening-balance-currency-3")->count(), 1);
        // Removing the first row frees its currency and moves the others up, so the former second
        // row, ChequeToman, becomes the first.
        s->removeOpeningBalance(0);
        QCoreApplication::processEvents();
        QCOMPARE(s->openingBalanceDrafts().first().currency, QString("ChequeToman"));
        // The object names follow the new positions: six rows are numbered 0 to 5 and number 6 is
        // gone.
        QVERIFY(s->findChild<QLineEdit *>("opening-balance-amount-5"));
        QVERIFY(!s->findChild<QLineEdit *>("opening-balance-amount-6"));
        s->addOpeningBalance();
        // Rial was the currency of the removed row and is the only one free, so the new row at the
        // end gets it.
        QCOMPARE(s->openingBalanceDrafts().last().currency, QString("Rial"));
    }

    // A notch over an opening balance's currency or type while scrolling the form changes
    // neither the menu nor the balance that would be created.
    void wheelChangesNoValue()
    {
        auto s = screen(QLocale(QLocale::Pashto, QLocale::Afghanistan));
        for (int i = 0; i < 3; ++i)
            s->addOpeningBalance();
        QCoreApplication::processEvents();
        // The window is made low so that the form has to scroll; otherwise the last check could
        // not hold.
        s->resize(420, 480);
        // The focus is put in a text field, so that no menu has it when the wheel passes over.
        s->findChild<QLineEdit *>("add-client-full-name")->setFocus();
        QCoreApplication::processEvents();
        // Each row becomes text such as "Rial/Deposit", so the balances can be compared as one
        // list before and after the sweep.
        const auto drafts = [&] {
            QStringList all;
            for (const auto &d : s->openingBalanceDrafts())
                all << d.currency + "/" + d.type;
            return all;
        };
        const QStringList before = drafts();
        const WheelProbe::Sweep sweep = WheelProbe::sweep(s.get());
        QVERIFY2(sweep.changed.isEmpty(), qPrintable(sweep.changed.join("; ")));
        // Three rows with a currency and a type menu each make at least six controls. A sweep that
        // found fewer would prove nothing.
        QVERIFY2(sweep.controls >= 6, qPrintable(QString::number(sweep.controls)));
        QCOMPARE(drafts(), before);
        // The menus must pass the wheel on to the page, not simply swallow it.
        QVERIFY(sweep.pageScrolled);
    }

    void rowsStackBelow560_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("dark");
        // One width lies above the limit of 560 and two lie below it, for a left-to-right and a
        // right-to-left language.
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s 600", language) << QString(language) << 600 << false;
            QTest::addRow("%s 500", language) << QString(language) << 500 << false;
            QTest::addRow("%s 360 dark", language) << QString(language) << 360 << true;
        }
    }
    void rowsStackBelow560()
    {
        QFETCH(QString, language);
        QFETCH(int, contentWidth);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        const QLocale locale = language == "fa" ? QLocale(QLocale::Persian, QLocale::Afghanistan)
                                                : QLocale(QLocale::English);
        auto s = screen(locale);
        s->addOpeningBalance();
        s->addOpeningBalance();
        // The form has 16 pixels on each side and the card 12 more.
        s->resize(contentWidth + 2 * 16 + 2 * 13, 1400);
        // One layout pass can post events for another, so several rounds are run before positions
        // are read.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        auto *amount = s->findChild<QLineEdit *>("opening-balance-amount-0");
        auto *currency = s->findChild<QComboBox *>("opening-balance-currency-0");
        const QPoint a = amount->mapTo(s.get(), QPoint(0, 0));
        const QPoint c = currency->mapTo(s.get(), QPoint(0, 0));
        // At 600 the two controls share a line, with up to 9 pixels allowed between their tops. At
        // 500 and 360 the currency must begin below the bottom of the amount.
        if (contentWidth >= 560)
            QCOMPARE(qAbs(a.y() - c.y()) < 10, true);
        else
            QVERIFY(c.y() > a.y() + amount->height());
        // Nothing sticks out of the window.
        QVERIFY(amount->mapTo(s.get(), QPoint(amount->width(), 0)).x() <= s->width());
        // The helper returns an empty value when no picture was written, and that fails the test.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     s.get(), QString("add_client_%1_%2%3").arg(language).arg(contentWidth)
                                  .arg(dark ? "_dark" : ""))
                     .isEmpty());
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // The form filled and submitted by key events alone: Tab walks it in reading order,
    // opening rows built later included (they used to come after the create button), and
    // Space presses the buttons.
    void keyboardAloneCreatesTheClient()
    {
        auto s = screen(QLocale(QLocale::Persian, QLocale::Afghanistan));
        // focusWidget() gives nothing unless a window of the application is active, and every key
        // below is sent to the focused widget.
        QApplication::setActiveWindow(s.get());
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        QStringList visited;
        // Sends the key to whatever has the focus, or to the screen when nothing has, and records
        // where the focus is afterwards. The visited list is thus the path the user would follow.
        const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at ? at : s.get(), Qt::Key(k), modifiers);
            visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                    : QString());
        };
        // At least one key is pressed even if the focus is already on the target. The limit of 40
        // ends the search when the control cannot be reached.
        const auto tabTo = [&](const QString &name, int k = Qt::Key_Tab) {
            for (int i = 0; i < 40; ++i) {
                key(k);
                if (visited.last() == name)
                    return true;
            }
            return false;
        };
        const auto typeHere = [](const QString &text) {
            typeText(QApplication::focusWidget(), text);
        };
        QVERIFY2(tabTo("add-client-full-name"), qPrintable(visited.join(", ")));
        typeHere(QString::fromUtf8("احمد زی"));
        key(Qt::Key_Tab);
        QCOMPARE(visited.last(), QString("add-client-father-name"));
        typeHere(QString::fromUtf8("کریم"));
        key(Qt::Key_Tab);
        QCOMPARE(visited.last(), QString("add-client-national-id"));
        typeHere(QString::fromUtf8("۱۲۳۴۵۶"));
        key(Qt::Key_Tab);
        QCOMPARE(visited.last(), QString("add-client-phone"));
        typeHere("0700112233");
        QVERIFY2(tabTo("opening-balance-header"), qPrintable(visited.join(", ")));
        // Space on the header opens the collapsed section, which brings the add button into the
        // Tab order.
        key(Qt::Key_Space);
        QVERIFY(tabTo("opening-balance-add"));
        key(Qt::Key_Space);
        QVERIFY(s->findChild<QLineEdit *>("opening-balance-amount-0"));
        // Back from the add button: the new row's controls, last first.
        QVERIFY2(tabTo("opening-balance-amount-0", Qt::Key_Backtab), qPrintable(visited.join(", ")));
        // The trail is measured when the focus has reached the amount, so mid(backs, 5) begins
        // with the next stop after it.
        const int backs = int(visited.size());
        typeHere(QString::fromUtf8("۲۵۰"));
        QVERIFY2(tabTo("add-client-submit"), qPrintable(visited.join(", ")));
        // Forward from the row: currency, type, remove, add, then the create button.
        QCOMPARE(visited.mid(backs, 5),
                 (QStringList{"opening-balance-currency-0", "opening-balance-type-0",
                              "opening-balance-remove-0", "opening-balance-add",
                              "add-client-submit"}));
        // Another currency by the arrow key: the row is built anew and keeps the focus.
        QVERIFY(tabTo("opening-balance-currency-0", Qt::Key_Backtab));
        const QString firstCurrency = s->openingBalanceDrafts().first().currency;
        // The arrow key changes the menu's choice as a user would, with no signal sent by the
        // test.
        key(Qt::Key_Down);
        QTRY_VERIFY(s->openingBalanceDrafts().first().currency != firstCurrency);
        // The focused menu was destroyed with its row, so the focus must be given to the new
        // widget of the same name.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     QString("opening-balance-currency-0"));
        // Read after the change, since this is the currency the stored transaction must have.
        const QString chosenCurrency = s->openingBalanceDrafts().first().currency;
        QVERIFY(tabTo("add-client-submit"));
        m_f->store().clock().advance(250);
        // The answerer has to be in place before Space is pressed, because that press starts the
        // creation that opens the dialog.
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Accepted; });
        key(Qt::Key_Space);
        // No task is at hand when a button starts the creation, so the test polls the store until
        // the client appears.
        QTRY_COMPARE(clientCount(), 1);
        const QVariantMap row =
            m_f->store().query("SELECT full_name, father_name, national_id FROM client").first();
        QCOMPARE(row.value("full_name").toString(), QString::fromUtf8("احمد زی"));
        QCOMPARE(row.value("father_name").toString(), QString::fromUtf8("کریم"));
        const QVariantMap opening =
            m_f->store()
                .query("SELECT sender_amount, sender_currency FROM \"transaction\" WHERE "
                       "money_route = 'OpeningBalance'")
                .value(0);
        // The amount was typed as ۲۵۰ and must be stored as a plain number. Had no transaction
        // been written, value(0) would give an empty map and this comparison would fail.
        QCOMPARE(opening.value("sender_amount").toDouble(), 250.0);
        QCOMPARE(opening.value("sender_currency").toString(), chosenCurrency);
    }

    // A name gets one bound, said beside the field: 300 pasted characters stay whole in the
    // field and are refused with the bound named, nothing stored; a name at the bound without
    // a blank is created and the dialog keeps the user name and password in view and
    // selectable, however narrow the window.
    void aLongNameNeverHidesTheCredentials_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tooLong");
        QTest::newRow("en") << "en" << "A name can have at most 120 characters.";
        QTest::newRow("fa") << "fa" << QString::fromUtf8("نام حداکثر ۱۲۰ حرف می\u200cتواند داشته باشد.");
    }
    void aLongNameNeverHidesTheCredentials()
    {
        QFETCH(QString, language);
        QFETCH(QString, tooLong);
        const QLocale locale = language == "fa" ? QLocale(QLocale::Persian, QLocale::Afghanistan)
                                                : QLocale(QLocale::English);
        auto s = screen(locale);
        s->resize(408, 900);
        fillIdentity(s.get());
        auto *name = s->findChild<QLineEdit *>("add-client-full-name");
        auto *note = name->parentWidget()->findChild<QLabel *>("field-note");
        // The note naming the bound is on show before anything is wrong, with its digits in the
        // screen's language.
        QVERIFY(note && note->isVisible());
        QVERIFY2(note->text().contains(language == "fa" ? QString::fromUtf8("۱۲۰") : "120"),
                 qPrintable(note->text()));
        name->clear();
        // insert() adds the text in one step, like a paste. The single letter repeated without a
        // blank leaves the layout no place between words to break the line.
        name->insert(QString(300, QChar(0x0646)));
        QCOMPARE(name->text().size(), 300);
        m_f->store().clock().advance(250);
        wait(s->submitForm());
        QCOMPARE(messageUnder(s.get(), "add-client-full-name"), tooLong);
        QCOMPARE(clientCount(), 0);

        name->clear();
        name->insert(QString(120, QChar(0x0646)));
        // The refused attempt came before this, so the password read here is the one the
        // successful submission sends.
        const QString sent = s->password();
        QString username, password;
        bool inView = false, selectable = false;
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            // The dialog gets its preferred size, limited to the window less 32 pixels each way:
            // at most 376 by 868.
            dialog->resize(dialog->sizeHint().boundedTo(QSize(408 - 32, 900 - 32)));
            // Pending layout requests are delivered at once, so the labels have their final
            // geometry before they are measured.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto *user = dialog->findChild<QLabel *>("client-created-username");
            auto *secret = dialog->findChild<QLabel *>("client-created-password");
            username = user->text();
            password = secret->text();
            inView = dialog->width() <= 408 - 32;
            for (QLabel *l : {user, secret}) {
                // The label's rectangle is expressed in the dialog's coordinates, which lets
                // contains() detect any part lying outside.
                const QRect shown(l->mapTo(dialog, QPoint(0, 0)), l->size());
                // A label squeezed almost to nothing would still lie inside the dialog, so it must
                // also be wide enough for its first six characters, which is the whole of a
                // generated password.
                inView = inView && dialog->rect().contains(shown) &&
                         l->width() >= l->fontMetrics().horizontalAdvance(l->text().left(6));
            }
            selectable = user->textInteractionFlags().testFlag(Qt::TextSelectableByMouse) &&
                         secret->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
            WidgetTestSupport::saveScreenshot(dialog, "add_client_" + language + "_long_name_created");
            return QDialog::Accepted;
        });
        wait(s->submitForm());
        QCOMPARE(clientCount(), 1);
        const QVariantMap row = m_f->store().query("SELECT full_name, username FROM client").first();
        // All 120 characters are stored: the bound itself is allowed and nothing is cut.
        QCOMPARE(row.value("full_name").toString(), QString(120, QChar(0x0646)));
        QCOMPARE(username, row.value("username").toString());
        QCOMPARE(password, sent);
        QVERIFY(inView);
        QVERIFY(selectable);
    }

    // The created-client dialog is as tall as what it shows: nothing of it scrolls and no
    // empty room stands under its last line, at 408 px and wide, in either direction. In a
    // window too short for it, it keeps inside the window and its middle scrolls.
    void createdDialogFitsItsContent_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("fits");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s 408", language) << QString(language) << QSize(408, 900) << true;
            QTest::addRow("%s 1200", language) << QString(language) << QSize(1200, 900) << true;
            // At a height of 420 the dialog may be 388 pixels high at most, which is too little
            // for its content, so this case expects scrolling.
            QTest::addRow("%s 408 short", language) << QString(language) << QSize(408, 420) << false;
        }
    }
    void createdDialogFitsItsContent()
    {
        QFETCH(QString, language);
        QFETCH(QSize, window);
        QFETCH(bool, fits);
        const QLocale locale = language == "fa" ? QLocale(QLocale::Persian, QLocale::Afghanistan)
                                                : QLocale(QLocale::English);
        auto s = screen(locale);
        s->resize(window);
        fillIdentity(s.get());
        s->addOpeningBalance();
        s->addOpeningBalance();
        type(s.get(), "opening-balance-amount-0", "1000");
        type(s.get(), "opening-balance-amount-1", "50");
        m_f->store().clock().advance(250);
        // A QPointer turns null if the dialog is destroyed, so the checks below cannot touch a
        // dead one.
        QPointer<QDialog> dialog;
        setDialogAnswerer([&](QDialog *shown) -> std::optional<int> {
            dialog = shown;
            // An empty answer leaves the dialog open for the test to measure and close.
            return std::nullopt; // shown as a user sees it
        });
        // The submission cannot finish while the dialog is open, so it is watched here and not
        // waited for. Waiting now would block before the button is clicked.
        auto created = watchTask(s->submitForm());
        QTRY_VERIFY(dialog && dialog->isVisible());
        QCoreApplication::processEvents();
        auto *middle = dialog->findChild<QScrollArea *>();
        auto *note = dialog->findChild<QLabel *>("client-created-note");
        QVERIFY(middle && note);
        // The room left under the last line. With a viewport 300 high and the note ending at 298
        // it is 2; a negative value means the note is cut off.
        const int below = middle->viewport()->height() - note->mapTo(middle->viewport(),
                                                                     QPoint(0, note->height())).y();
        QVERIFY(dialog->height() <= window.height() - 32);
        QVERIFY(dialog->width() <= window.width() - 32);
        // Centred over the window in either language (an English one sat at its top).
        const QRect area(s->mapToGlobal(QPoint(0, 0)), s->size());
        // Halving odd sizes can shift a centre by a pixel in each direction, so a total distance
        // of 2 is allowed.
        QVERIFY2((dialog->geometry().center() - area.center()).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2 in %3,%4 %5x%6").arg(dialog->x()).arg(dialog->y())
                                .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        if (fits) {
            // A maximum of 0 means that the whole content fits, and the next check then rules out
            // spare room under it.
            QCOMPARE(middle->verticalScrollBar()->maximum(), 0);
            QVERIFY2(below >= 0 && below <= 4, qPrintable(QString::number(below)));
        } else {
            QVERIFY(middle->verticalScrollBar()->maximum() > 0);
        }
        WidgetTestSupport::saveScreenshot(dialog, QString("add_client_%1_%2x%3_created")
                                                      .arg(language)
                                                      .arg(window.width())
                                                      .arg(window.height()));
        // The dialog is closed by its own button, which lets the submission go on to its end.
        QTest::mouseClick(dialog->findChild<QPushButton *>("client-created-understood"),
                          Qt::LeftButton);
        // The submission must be over before the store is read and before the screen is destroyed
        // at the end of the test.
        settle(created);
        QCOMPARE(clientCount(), 1);
    }
};

QTEST_MAIN(tst_AddClientScreen)
#include "tst_add_client_screen.moc"
