/*
 * Runs the accountant's profile screen against a FakeService, with the clipboard and the clock
 * faked as well. init() registers an account and installs a dialog answerer; a test then usually
 * signs in, which stores a profile, scripts the service's answers and opens the screen, whose
 * first loads must finish before anything is checked. Forms are driven through m_fill: the
 * answerer lets it fill the dialog, presses confirm and gathers the error texts if the dialog did
 * not accept. Results are read from the visible labels, from the stored profile, from the
 * service's records and from the requests it recorded. The page can be rebuilt at any load or
 * save, so the helpers skip hidden widgets of a replaced page.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/clipboard.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "providers/session_provider.h"
#include "providers/two_factor_provider.h"
#include "screens/accountant_profile_screen.h"
#include "screens/accountant_profile_security_card.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_receipt_desktop_io.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/wheel_probe.h"
#include "support/widget_test_support.h"
#include "utils/service_reply.h"
#include "widgets/dashboard_embedded_destination.h"
#include "widgets/dialog_presenter.h"
#include "widgets/plain_message_bar.h"
#include "widgets/single_line_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Registered in init() and used again by signIn(). The digit tests write out this same number in
// the other digits, so the two have to change together.
const QString kPhone = QStringLiteral("0799123456");
const QString kPassword = QStringLiteral("s3cret-pass");

// Overwrites the stack below the caller, where the frames of a handler that has returned were:
// whatever still reads that handler's locals then reads zeros instead of stale copies that
// happen to work.
Q_NEVER_INLINE void wipeStackBelow()
{
    // The array takes 262144 bytes in this function's own frame. That is why inlining is ruled
    // out: merged into the caller, the array would be part of the caller's frame and not lie below
    // it.
    volatile char area[256 * 1024];
    for (char &c : const_cast<char(&)[sizeof area]>(area))
        c = 0;
}
} // namespace

// The accountant's profile against the test service.
class tst_AccountantProfileScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FakeService> m_service;
    // Screens get a plain pointer to it, so it has to outlive them. Each test's screen is a local
    // and is gone before cleanup() resets this.
    std::unique_ptr<AuthProvider> m_auth;
    // This and the two-factor provider are made once with the test object and shared by all tests,
    // unlike the members that init() remakes.
    SessionProvider m_sessions;
    TwoFactorProvider m_twoFactor;
    FakeClipboard m_clipboard;
    // No refresh tick or bar timer runs unless a test moves the clock.
    FakeClock m_clock;
    // The id the service gave the account, used to reach its record, devices and two-factor state
    // directly.
    QString m_accountant;
    // Fills a presented dialog, clicks its confirm button and reports what it showed.
    std::function<void(QDialog *)> m_fill;
    // Texts of the filled error labels in dialogs that did not accept. They add up over several
    // dialogs, so a test that checks a second one clears the list in between.
    QStringList m_dialogErrors;

    // Returns the screen to the caller, who owns it, or null if the window did not come up.
    // QVERIFY cannot be used here because it returns without a value. The caller still has to wait
    // for the first loads.
    std::unique_ptr<AccountantProfileScreen> open(const QLocale &locale = QLocale(QLocale::English),
                                                  int width = 420)
    {
        auto screen = std::make_unique<AccountantProfileScreen>(m_auth.get(), &m_sessions, &m_twoFactor);
        screen->setLocale(locale);
        // Setting a widget's locale does not turn its layout, so the direction is set from the
        // locale separately.
        screen->setLayoutDirection(locale.textDirection());
        screen->resize(width, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen;
    }
    // Collects the texts of all labels with this name that would show if root were shown. Pending
    // events run first so that a finished load has reached the labels. isVisibleTo() leaves out a
    // replaced page that is hidden but not yet deleted, and it also works for a dialog that is not
    // on the screen.
    static QStringList texts(QWidget *root, const QString &name)
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (QLabel *l : root->findChildren<QLabel *>(name)) {
            if (l->isVisibleTo(root))
                out.append(l->text());
        }
        return out;
    }
    // The status rows share one object name and are told apart by their "field" property. A
    // missing row and an empty value both give an empty text, so the number of rows is checked
    // separately.
    static QString statusValue(QWidget *root, const QString &field)
    {
        QCoreApplication::processEvents();
        for (QLabel *l : root->findChildren<QLabel *>("profileStatusValue")) {
            if (l->isVisibleTo(root) && l->property("field") == field)
                return l->text();
        }
        return {};
    }
    // Searches the whole window, because the bar need not lie inside the screen. It goes from the
    // last bar found to the first, so an earlier message still present does not hide a later one.
    static QString barText(QWidget *screen)
    {
        const auto bars = screen->window()->findChildren<PlainMessageBar *>();
        for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
            if (!(*it)->isHidden())
                return (*it)->text();
        }
        return {};
    }
    // Signs in through the provider, which then holds the account's profile. Tests that leave this
    // out start with nothing stored.
    void signIn()
    {
        const LoginResult login = awaitTask(m_auth->accountantLogin(kPhone, kPassword));
        QVERIFY(login.success);
        QVERIFY(m_auth->profile().has_value());
    }
    QList<RecordedRequest> to(const QString &path) const { return m_service->requestsTo(path); }

private Q_SLOTS:
    // English is the default locale for the whole run, so the expected texts do not depend on the
    // machine's language.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        QLocale::setDefault(QLocale(QLocale::English));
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
        m_service->useAsApiHost();
        // Some values are chosen for the tests: two_factor_enabled is a text and not a boolean,
        // there is no last_login, and the father's name and the address are left out so that they
        // count as unrecorded.
        m_accountant = m_service->addAccountant(
            kPhone, kPassword,
            {{"full_name", "Ahmad Karimi"}, {"shop_name", "Karimi Exchange"}, {"province", "کابل"},
             {"national_id", "1234567890"}, {"created_at", "2025-03-21T10:00:00Z"},
             {"two_factor_enabled", "true"}});
        m_auth = std::make_unique<AuthProvider>();
        // The clipboard is a member that lives through all tests, so it is emptied here by
        // assigning a new one.
        m_clipboard = FakeClipboard();
        Clipboard::setInstance(&m_clipboard);
        // Installed before any screen exists, so the screen's timers run on this clock and fire
        // only when a test advances it.
        Clock::setInstance(&m_clock);
        m_dialogErrors.clear();
        m_fill = {};
        // Stands in for the user at every dialog. Without m_fill the dialog is rejected untouched;
        // with it, the dialog is filled and confirmed through its real button, so the dialog's own
        // checks run.
        setDialogAnswerer([this](QDialog *dialog) -> std::optional<int> {
            if (!m_fill)
                return QDialog::Rejected;
            m_fill(dialog);
            auto *confirm = dialog->findChild<QPushButton *>("dialogConfirm");
            if (confirm && confirm->isEnabled())
                confirm->click();
            // Only a dialog whose checks passed has closed itself as accepted. Otherwise it is
            // still open, its error labels are read and it is then given up as rejected, so a
            // refused form does not hang the test.
            if (dialog->result() == QDialog::Accepted)
                return QDialog::Accepted;
            for (QLabel *l : dialog->findChildren<QLabel *>()) {
                if (l->objectName().endsWith("Error") && !l->text().isEmpty())
                    m_dialogErrors << l->text();
            }
            return QDialog::Rejected;
        });
    }
    // The answerer and the fakes are taken out of their global places first, then the provider and
    // the service are dropped, and last the shared state is reset, so nothing carries over to the
    // next test.
    void cleanup()
    {
        setDialogAnswerer({});
        Clipboard::setInstance(nullptr);
        Clock::setInstance(nullptr);
        m_auth.reset();
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // --- Frame ---------------------------------------------------------------------------

    void storedProfileFirstThenFresh()
    {
        // Sign-in stores the name Ahmad Karimi. The profile route set below answers with another
        // name, so a header reading Fresh Name proves that the load replaced the stored one.
        signIn();
        m_service->account(m_accountant); // the service's record changes after sign-in
        m_service->on("GET", "/api/accountant/profile", [this](const RecordedRequest &, const QStringList &) {
            QVariantMap record = m_service->account(m_accountant)->record;
            record.insert("full_name", "Fresh Name");
            return FakeReply::json(QVariantMap{{"success", true}, {"data", QVariantMap{{"accountant", record}}}});
        });
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_COMPARE(texts(screen.get(), "profileName"), QStringList{"Fresh Name"});
        // The fresh record also reaches the signed-in profile.
        QCOMPARE(m_auth->profile()->value("full_name").toString(), "Fresh Name");
        // The creation date is shown in both calendars: 21 March 2025 is the first day of 1404 in
        // the solar calendar.
        QCOMPARE(statusValue(screen.get(), "created"), "2025/03/21 - 1404/01/01");
        QCOMPARE(statusValue(screen.get(), "twoFactor"), "Disabled"); // the text "true" is off
        QCOMPARE(statusValue(screen.get(), "lastLogin"), QString());  // no row without last_login
        // The record has no last_login, so four status rows remain; an account with one has five.
        QCOMPARE(texts(screen.get(), "profileStatusValue").size(), 4);
    }

    // A profile answer that leaves fields out changes none of what sign-in stored for them.
    void aShortProfileAnswerKeepsWhatSignInStored()
    {
        signIn();
        // Puts in values of their real types, a boolean and a number, that the short answer will
        // not mention. They must come through the merge unchanged, type included.
        m_auth->updateAccountantUserData(
            {{"two_factor_enabled", true}, {"toman_receipt_scale", 1000000}});
        m_service->on(
            "GET", "/api/accountant/profile", [](const RecordedRequest &, const QStringList &) {
                return FakeReply::json(QVariantMap{
                    {"success", true},
                    {"data",
                     QVariantMap{{"accountant", QVariantMap{{"full_name", "Short Answer"}}}}}});
            });
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_COMPARE(texts(screen.get(), "profileName"), QStringList{"Short Answer"});
        const QVariantMap stored = *m_auth->profile();
        // The one field that was answered is replaced, and the fields that were left out keep
        // their stored values.
        QCOMPARE(stored.value("full_name").toString(), "Short Answer");
        QCOMPARE(stored.value("shop_name").toString(), "Karimi Exchange");
        QCOMPARE(stored.value("two_factor_enabled"), QVariant(true));
        QCOMPARE(stored.value("toman_receipt_scale").toLongLong(), 1000000);
    }

    void nothingStoredAndServiceDown()
    {
        // The stalled answer holds the screen in its loading state for as long as the service
        // lives. The device list is answered at once, so only the profile is waited for.
        m_service->on("GET", "/api/accountant/profile", FakeReply::stalled());
        m_service->on("GET", "/api/accountant/profile/devices",
                      FakeReply::json(QVariantMap{
                          {"success", true}, {"data", QVariantMap{{"devices", QVariantList{}}}}}));
        auto screen = open();
        QTest::qWait(100);
        // Without a sign-in there is no stored profile to show meanwhile, so the screen must still
        // count as not initialized and show its loading text.
        QVERIFY(!screen->isInitialized());
        QTRY_COMPARE(texts(screen.get(), "profileLoadingText").size(), 1);
        // Destroying the service breaks the request that was waiting. The first loads then count
        // as finished, though failed, and the screen shows an error text instead of a profile.
        m_service.reset(); // the profile request fails now
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QCOMPARE(texts(screen.get(), "profileErrorText"), QStringList{"Please sign in first."});
    }

    // The first row gives names that are blank or empty, plus a last login, hence five status
    // rows. The second has a status the badge has no word for, which reads as Unknown, and four
    // rows.
    void headerAndStatus_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<int>("rows");
        QTest::newRow("blanks and inactive")
            << QVariantMap{{"full_name", "   "}, {"shop_name", ""}, {"status", "inactive"},
                           {"last_login", "2025-03-07T09:00:00Z"}}
            << "● Disabled" << 5;
        QTest::newRow("blocked") << QVariantMap{{"status", "blocked"}} << "● Unknown" << 4;
    }
    void headerAndStatus()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, badge);
        QFETCH(int, rows);
        m_service->on("GET", "/api/accountant/profile",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"accountant", record}}}}));
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_COMPARE(texts(screen.get(), "profileStatusBadge"), QStringList{badge});
        QCOMPARE(texts(screen.get(), "profileStatusValue").size(), rows);
        // Picks out the first data row. A name of three spaces, an empty shop name and a missing
        // phone number must each fall back to their Unknown text.
        if (record.value("full_name") == "   ") {
            QCOMPARE(texts(screen.get(), "profileName"), QStringList{"Unknown"});
            QCOMPARE(texts(screen.get(), "profileShopLine"), QStringList{"Unknown business name"});
            QCOMPARE(texts(screen.get(), "profilePhoneLine"), QStringList{"Unknown phone number"});
            // The last login shows the Gregorian date alone, unlike the creation date with its two
            // calendars.
            QCOMPARE(statusValue(screen.get(), "lastLogin"), "2025/03/07");
        }
    }

    // The phone and the identity card's number read in the language's digits, in the header
    // and in the card, so a Dari card never mixes two sets of digits.
    void numbersInTheLanguageDigits_data()
    {
        // Dari and Pashto expect the same digit characters. The phone number keeps its leading
        // zero in each of them, since it is treated as a text and not as a number.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("nationalId");
        QTest::newRow("en") << QLocale(QLocale::English) << kPhone << "1234567890";
        QTest::newRow("fa") << QLocale(QLocale::Persian, QLocale::Afghanistan)
                            << QString::fromUtf8("۰۷۹۹۱۲۳۴۵۶") << QString::fromUtf8("۱۲۳۴۵۶۷۸۹۰");
        QTest::newRow("ps") << QLocale(QLocale::Pashto, QLocale::Afghanistan)
                            << QString::fromUtf8("۰۷۹۹۱۲۳۴۵۶") << QString::fromUtf8("۱۲۳۴۵۶۷۸۹۰");
    }
    void numbersInTheLanguageDigits()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, phone);
        QFETCH(QString, nationalId);
        signIn();
        auto screen = open(locale);
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_COMPARE(texts(screen.get(), "profilePhoneLine"), QStringList{phone});
        // Every row names its value label alike, so the label is looked up inside the row's own
        // frame. A row that is missing gives an empty text and fails the comparison.
        const auto rowValue = [&](const char *row) {
            auto *frame = screen->findChild<QWidget *>(row);
            return frame ? frame->findChild<QLabel *>("profileRowValue")->text() : QString();
        };
        QCOMPARE(rowValue("profileRowPhone"), phone);
        QCOMPARE(rowValue("profileRowNationalId"), nationalId);
        // A row without digits stays as recorded in every language.
        QCOMPARE(rowValue("profileRowFullName"), QStringLiteral("Ahmad Karimi"));
    }

    void headerFormByWidth()
    {
        signIn();
        auto screen = open(QLocale(QLocale::English), 651); // a 619-pixel card
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        // Asks the visible header for its form. A header left over from a replaced page is hidden
        // and must not answer in its place.
        auto wide = [&] {
            QCoreApplication::processEvents();
            for (QWidget *w : screen->findChildren<QWidget *>("profileHeader"))
                if (w->isVisibleTo(screen.get()))
                    return w->property("wide").toBool();
            return false;
        };
        QVERIFY(!wide());
        // The card is 32 pixels narrower than the screen. At 651 it measures 619 and keeps the
        // narrow form; one pixel more brings it to 620, where the wide form begins.
        screen->resize(652, 900);
        QTRY_VERIFY(wide());
    }

    // --- Editing --------------------------------------------------------------------------

    void fieldDialogs()
    {
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());

        // The rule measures the trimmed text.
        m_fill = [](QDialog *d) { d->findChild<QLineEdit *>("profileFieldEdit")->setText("  Ab  "); };
        awaitTask(screen->editField(AccountantProfileRules::Field::fullName));
        // "  Ab  " is six characters long but only two after trimming, so it fails the minimum of
        // three. The refusal comes from the dialog, before any request.
        QCOMPARE(m_dialogErrors, QStringList{"The full name must contain at least 3 characters."});
        // Counts the saves by method and path together, because loading the profile uses the same
        // path with GET.
        const int puts = [&] {
            int n = 0;
            for (const auto &r : m_service->requests())
                n += r.method == "PUT" && r.path == "/api/accountant/profile";
            return n;
        }();
        QCOMPARE(puts, 0);

        // The same name with blanks around it changes nothing.
        m_fill = [](QDialog *d) { d->findChild<QLineEdit *>("profileFieldEdit")->setText("  Ahmad Karimi "); };
        awaitTask(screen->editField(AccountantProfileRules::Field::fullName));
        // After trimming, the name equals the one held, so the dialog accepts and the screen
        // reports that nothing changed.
        QCOMPARE(barText(screen.get()), "No changes were made.");

        // A province alone sends six keys in their order, the others as held.
        m_fill = [](QDialog *d) {
            auto *box = d->findChild<QComboBox *>("profileProvince");
            // The entry is chosen by the data behind it, which is the value that gets sent, and
            // not by the text on display.
            box->setCurrentIndex(box->findData("هرات"));
        };
        awaitTask(screen->editProvince());
        // Keeps the last save among all requests. If there were none, the request would stay empty
        // and the comparison of its body would fail.
        RecordedRequest put;
        for (const auto &r : m_service->requests())
            if (r.method == "PUT" && r.path == "/api/accountant/profile")
                put = r;
        // The raw body is compared, so the order of the keys counts as well as their values. The
        // father's name and the address are not recorded and go out as empty texts; only the
        // province differs from what was held.
        QCOMPARE(QString::fromUtf8(put.body),
                 QString::fromUtf8(R"({"full_name":"Ahmad Karimi","father_name":"","national_id":"1234567890","shop_name":"Karimi Exchange","address":"","province":"هرات"})"));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(m_service->account(m_accountant)->record.value("province").toString(), "هرات");
        QCOMPARE(barText(screen.get()), "Information updated successfully.");
    }

    // Saving the address sent the father's name as an empty text, which then read blank instead
    // of "Unknown", and the reload after the save put the page back at its top.
    void aSaveKeepsThePlaceAndTheUnrecordedRows()
    {
        signIn();
        auto screen = open(QLocale(QLocale::English), 420);
        // A low window makes the page longer than its view, so that there is something to scroll.
        screen->resize(420, 420);
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        // A save rebuilds the page; the replaced one waits hidden for its deletion.
        auto rowValue = [&](const char *row) {
            for (auto *r : screen->findChildren<QWidget *>(row))
                if (r->isVisibleTo(screen.get()))
                    return r->findChild<QLabel *>("profileRowValue")->text();
            return QString();
        };
        QTRY_COMPARE(rowValue("profileRowFatherName"), "Unknown");
        auto *scroll = screen->findChild<QScrollArea *>("profileScroll");
        QVERIFY(scroll);
        // A scroll bar cuts a value down to its maximum. Unless the maximum is above 200 first,
        // the place set next would not be 200 and the check at the end would mean little.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 200);
        scroll->verticalScrollBar()->setValue(200);

        // The address may be edited in a field of several lines or of one; the fill takes
        // whichever the dialog has.
        m_fill = [](QDialog *d) { d->findChild<QPlainTextEdit *>()
                                      ? d->findChild<QPlainTextEdit *>()->setPlainText("Karte Char, Street 12, Kabul")
                                      : d->findChild<QLineEdit *>("profileFieldEdit")->setText("Karte Char, Street 12, Kabul"); };
        awaitTask(screen->editField(AccountantProfileRules::Field::address));
        QTRY_VERIFY(!screen->isLoading());
        // The save did store an empty father's name at the service. The row must nevertheless read
        // Unknown and not blank.
        QCOMPARE(m_service->account(m_accountant)->record.value("father_name").toString(), "");
        QTRY_COMPARE(rowValue("profileRowAddress"), "Karte Char, Street 12, Kabul");
        QTRY_COMPARE(rowValue("profileRowFatherName"), "Unknown");
        // Looked up again, because the save replaced the page together with its scroll area and
        // the earlier pointer belongs to the old one.
        scroll = screen->findChild<QScrollArea *>("profileScroll");
        QVERIFY(scroll);
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), 200);
    }

    // The personal dialog checks all three fields and sends them even when nothing changed.
    void personalDialog()
    {
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        m_fill = [](QDialog *d) {
            // Two faults at once: a name of two characters, and ten digits that are not Latin
            // ones. Both errors must be reported together, in the order of the fields, and the
            // dialog must not accept.
            d->findChild<QLineEdit *>("profileEdit_father_name")->setText("Ab");
            d->findChild<QLineEdit *>("profileEdit_national_id")->setText("۱۲۳۴۵۶۷۸۹۰");
        };
        awaitTask(screen->showPersonalInfoEdit());
        QCOMPARE(m_dialogErrors, (QStringList{"Father's name must contain at least 3 characters.",
                                              "The national ID number must contain digits only."}));
        // The errors add up, so the two from the first dialog have to go before the second is
        // checked for having none.
        m_dialogErrors.clear();
        m_fill = [](QDialog *d) {
            d->findChild<QLineEdit *>("profileEdit_father_name")->setText(" Rahim ");
        };
        awaitTask(screen->showPersonalInfoEdit());
        QVERIFY(m_dialogErrors.isEmpty());
        RecordedRequest put;
        for (const auto &r : m_service->requests())
            if (r.method == "PUT" && r.path == "/api/accountant/profile")
                put = r;
        // Only the father's name was typed, with blanks that are trimmed away. The other fields of
        // the form and the province go along as they were held.
        const QVariantMap body = put.jsonObject();
        QCOMPARE(body.value("full_name").toString(), "Ahmad Karimi");
        QCOMPARE(body.value("father_name").toString(), "Rahim");
        QCOMPARE(body.value("national_id").toString(), "1234567890");
        QCOMPARE(body.value("province").toString(), "کابل");
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(m_service->account(m_accountant)->record.value("father_name").toString(), "Rahim");
    }

    // A name in the profile keeps the one bound of a name: said under the field, a pasted
    // 300 characters stay whole (the field used to cut them at 120 without a word) and are
    // refused with the bound named, nothing sent.
    void aLongNameIsRefusedWithTheBound_data()
    {
        // The bound is written in the digits of the language, so the Dari reason has 120 in its
        // own digits. The two rows also cover both ways to a name field: the single-field dialog
        // and the personal one.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full name, English") << QLocale(QLocale::English) << false << "profileFieldEdit"
                                            << "A name can have at most 120 characters.";
        QTest::newRow("father's name, Dari")
            << QLocale(QLocale::Persian, QLocale::Afghanistan) << true << "profileEdit_father_name"
            << QString::fromUtf8("نام حداکثر ۱۲۰ حرف می\u200cتواند داشته باشد.");
    }
    void aLongNameIsRefusedWithTheBound()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, personal);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        SingleLineGuard::install(); // as the application runs
        signIn();
        auto screen = open(locale);
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        QString note;
        int kept = 0;
        // Runs while the dialog is open and carries the results out through references, because
        // the dialog is gone by the time they are compared.
        m_fill = [&](QDialog *d) {
            // Polishing normally comes with showing a widget. It is forced here so that whatever
            // the application attaches at that moment is in place before the text goes in.
            d->ensurePolished();
            auto *edit = d->findChild<QLineEdit *>(field);
            edit->ensurePolished();
            edit->clear();
            // insert() puts the text in at the cursor and obeys the field's length limit. A limit
            // of 120 would leave kept at 120, so 300 shows that nothing was cut.
            edit->insert(QString(300, QChar(0x0646)));
            kept = int(edit->text().size());
            // The note under a field is named after the field, for example profileFieldEditNote
            // for profileFieldEdit. If there is no such label, note stays empty and the check
            // below fails.
            if (auto *line = d->findChild<QLabel *>(field + "Note"))
                note = line->text();
        };
        if (personal)
            awaitTask(screen->showPersonalInfoEdit());
        else
            awaitTask(screen->editField(AccountantProfileRules::Field::fullName));
        QCOMPARE(kept, 300);
        QVERIFY2(note.contains(locale.language() == QLocale::English ? QString("120") : QString::fromUtf8("۱۲۰")),
                 qPrintable(note));
        QCOMPARE(m_dialogErrors, QStringList{reason});
        // The refused name must not have reached the service under any of the requests.
        for (const auto &r : m_service->requests())
            QVERIFY(!(r.method == "PUT" && r.path == "/api/accountant/profile"));
    }

    // Each entry of the edit menu opens its form once the menu has closed, however long after
    // the click that opened the menu.
    void editMenuOpensTheChosenForm_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("form");
        QTest::newRow("personal") << "profileEditPersonal" << "profilePersonalDialog";
        QTest::newRow("business") << "profileEditShop" << "profileShopDialog";
        QTest::newRow("password") << "profileEditPassword" << "profilePasswordDialog";
    }
    void editMenuOpensTheChosenForm()
    {
        QFETCH(QString, option);
        QFETCH(QString, form);
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        QStringList presented;
        // Replaces the answerer from init(). Returning no value leaves the menu open as a real
        // dialog, while the form that follows is noted and rejected.
        setDialogAnswerer([&presented, option](QDialog *dialog) -> std::optional<int> {
            presented << dialog->objectName();
            if (dialog->objectName() != QLatin1String("profileEditOptions"))
                return QDialog::Rejected;
            // The user picks an entry later, from the event loop.
            QTimer::singleShot(0, dialog, [dialog, option] {
                // Runs after the answerer has returned, so the dialog and the option are captured
                // by value. The timer is bound to the dialog and does not fire if the dialog is
                // gone.
                dialog->findChild<QPushButton *>(option)->click();
            });
            return std::nullopt;
        });
        QToolButton *edit = nullptr;
        // The button is looked up anew at each try, since the page that holds it may just have
        // been replaced.
        QTRY_VERIFY((edit = screen->findChild<QToolButton *>("profileEdit")) && edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        // The click has returned and only the menu was presented, so the choice and the form still
        // lie ahead in the event loop.
        QCOMPARE(presented, QStringList{"profileEditOptions"});
        // The frames of the click handler are dead by now. Wiping them makes a reference to one of
        // its locals show itself when the menu's choice is handled below.
        wipeStackBelow();
        // The form must come after the menu, exactly once, and the menu itself must be gone by
        // then.
        QTRY_COMPARE(presented, (QStringList{"profileEditOptions", form}));
        QVERIFY(!screen->findChild<QDialog *>("profileEditOptions"));
    }

    // A save from the stand-by profile while the service cannot be reached sends nothing.
    void standBySaveSendsNothing()
    {
        signIn();
        // The profile request is refused with 503, so the screen stands on what sign-in stored.
        m_service->on("GET", "/api/accountant/profile",
                      FakeReply::json(QVariantMap{{"success", false}, {"message", "down"}}, 503));
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        awaitTask(screen->updateProfileField("shop_name", "New Shop"));
        for (const auto &r : m_service->requests())
            QVERIFY(r.method != "PUT");
        // The bar shows the message of the service's refusal. With no PUT sent, the record keeps
        // its national ID.
        QCOMPARE(barText(screen.get()), "down");
        QCOMPARE(m_service->account(m_accountant)->record.value("national_id").toString(), "1234567890");
    }

    // --- Receipt unit ---------------------------------------------------------------------

    void receiptUnit()
    {
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        auto *box = screen->findChild<QComboBox *>("profileReceiptUnit");
        // The account has no unit on record, and the box then stands at 1000.
        QCOMPARE(box->currentData().toLongLong(), 1000);
        // The service echoes another unit: that one is kept in both profiles.
        m_service->on("PUT", "/api/accountant/profile/receipt-settings",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"data", QVariantMap{{"accountant", QVariantMap{{"toman_receipt_scale", "1000000"}}}}}}));
        awaitTask(screen->updateTomanReceiptScale(1000000));
        // The choice is sent as a number, while the answer gives it back as a text. Both the
        // signed-in profile and the screen's own data must end up with the number 1000000.
        QCOMPARE(to("/api/accountant/profile/receipt-settings").at(0).jsonObject().value("toman_receipt_scale").toLongLong(),
                 1000000);
        QCOMPARE(m_auth->profile()->value("toman_receipt_scale").toLongLong(), 1000000);
        QCOMPARE(screen->accountantData()->receiptScale(), 1000000);
        QCOMPARE(barText(screen.get()), "Receipt Toman unit saved.");
        QCoreApplication::processEvents();
        // Saving can rebuild the page, so the box found earlier may belong to the replaced one.
        // The visible box is looked up again and must show the saved unit.
        box = nullptr;
        for (auto *b : screen->findChildren<QComboBox *>("profileReceiptUnit"))
            if (b->isVisibleTo(screen.get()))
                box = b;
        QCOMPARE(box->currentData().toLongLong(), 1000000);
    }

    // A notch over the receipt unit while scrolling the profile once changed the unit and
    // saved it to the service at once: the wheel scrolls the page and nothing is sent.
    void wheelChangesNoValue()
    {
        signIn();
        auto screen = open(QLocale(QLocale::Persian, QLocale::Afghanistan));
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        // The height is cut so that the page can scroll, which the sweep needs for its last
        // finding.
        screen->resize(420, 480);
        QCoreApplication::processEvents();
        const WheelProbe::Sweep sweep = WheelProbe::sweep(screen.get());
        QVERIFY2(sweep.changed.isEmpty(), qPrintable(sweep.changed.join("; ")));
        // An empty list of changes proves something only if the sweep met at least one control and
        // the wheel really moved the page.
        QVERIFY(sweep.controls >= 1);
        QVERIFY(sweep.pageScrolled);
        // A save set off by the wheel would go out through the event loop, so it gets a moment to
        // appear before its absence is checked.
        QTest::qWait(50);
        QVERIFY(to("/api/accountant/profile/receipt-settings").isEmpty());
    }

    // The activity log and the sessions opened from the profile inside the dashboard once
    // ignored their back button and Escape: each goes back to the profile.
    void linkedPagesGoBack_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("back");
        QTest::addColumn<bool>("escape");
        QTest::newRow("activity log, back button") << "profileLinkActivity" << "auditLogsBack" << false;
        QTest::newRow("activity log, Escape") << "profileLinkActivity" << "auditLogsBack" << true;
        QTest::newRow("sessions, back button") << "profileLinkSessions" << "sessionsBack" << false;
        QTest::newRow("sessions, Escape") << "profileLinkSessions" << "sessionsBack" << true;
    }
    void linkedPagesGoBack()
    {
        QFETCH(QString, link);
        QFETCH(QString, back);
        QFETCH(bool, escape);
        signIn();
        // Counts how often the area reports that the profile itself was left. Going back from a
        // linked page must not count as that.
        int leftProfile = 0;
        DashboardEmbeddedDestination area(
            "profile",
            [this](const QString &, const QVariant &) -> QWidget * {
                return new AccountantProfileScreen(m_auth.get(), &m_sessions, &m_twoFactor);
            },
            [&leftProfile] { ++leftProfile; });
        area.resize(420, 900);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Key presses need a focus widget, and the application has one only while a window of its
        // own is active.
        area.activateWindow();
        auto *profile = area.findChild<AccountantProfileScreen *>();
        QTRY_VERIFY(profile->hasFinishedFirstLoads());
        QTRY_VERIFY(!profile->isLoading());
        // The page may just have been made anew: its rows show on the next turn.
        QWidget *row = nullptr;
        // Takes the visible row and clears the earlier find first, so a row from a replaced page
        // is not clicked.
        const auto findRow = [&] {
            row = nullptr;
            for (QWidget *w : profile->findChildren<QWidget *>(link))
                if (w->isVisible())
                    row = w;
            return row != nullptr;
        };
        QTRY_VERIFY(findRow());
        QTest::mouseClick(row, Qt::LeftButton);
        // The link puts its page on top of the profile: the depth goes from 1 to 2, and the way
        // back must bring it to 1 again.
        QTRY_COMPARE(area.depth(), 2);
        QWidget *page = area.currentPage();
        if (escape) {
            // Escape goes to the widget that has the focus, so the test waits until the focus is
            // on the new page or inside it. Sent earlier, the key would reach the profile.
            QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()) || page == QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            auto *button = page->findChild<QToolButton *>(back);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_COMPARE(area.depth(), 1);
        // The profile must be the very screen that was there before, not a new one made on the way
        // back.
        QVERIFY(area.currentPage()->isAncestorOf(profile));
        QTest::qWait(10);
        QCOMPARE(leftProfile, 0);
    }

    // --- Devices --------------------------------------------------------------------------

    void deviceRefreshEveryFiveSeconds()
    {
        FakeClock &clock = m_clock;
        signIn();
        // The first device is registered under this installation's own id, which is how the list
        // comes to mark it as the current device.
        const QString thisDevice = awaitTask(DeviceIdentityService::getDeviceId());
        m_service->addDevice(m_accountant, thisDevice, "This PC", true);
        m_service->addDevice(m_accountant, "laptop", "Laptop", false);
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoadingDevices());
        QCOMPARE(texts(screen.get(), "profileDeviceName"),
                 (QStringList{"This PC (current device)", "Laptop"}));
        const int before = to("/api/accountant/profile/devices").size();
        // The clock is moved by one interval, and exactly one more request has to follow. It is
        // counted from the state after the first loads.
        clock.advance(5000);
        QTRY_COMPARE(to("/api/accountant/profile/devices").size(), before + 1);
        QTRY_VERIFY(!screen->isLoadingDevices());

        // No tick while an action runs.
        m_service->on("POST", "/api/accountant/profile/devices/{id}/approve", FakeReply::stalled());
        // The stalled answer keeps the approval running. It is watched and not awaited, since
        // waiting for it would block the test.
        auto approving = watchTask(screen->securityCard()->approveDevice(screen->devices().at(1)));
        QVERIFY(screen->isDeviceActionInProgress());
        // A full interval passes during the action, and the request count must stay where it was.
        clock.advance(5000);
        QTest::qWait(100);
        QCOMPARE(to("/api/accountant/profile/devices").size(), before + 1);

        // Closing stops the refresh.
        screen.reset();
        const int atClose = to("/api/accountant/profile/devices").size();
        // Three intervals pass after the screen is gone; a timer still running would add requests.
        clock.advance(15000);
        QTest::qWait(100);
        QCOMPARE(to("/api/accountant/profile/devices").size(), atClose);
        Q_UNUSED(approving);
    }

    // The refresh once rebuilt the whole page every five seconds: the scroll went back to the
    // top, focus and an open dialog were lost, and a click landed on another row. Now an
    // unchanged answer touches nothing and a changed one changes the device rows in place.
    void deviceRefreshKeepsThePage()
    {
        // Sets up four things that a rebuild would destroy: the scroll position, the focus, the
        // focused box itself and an open dialog. Each of them is checked after an unchanged answer
        // and again after a changed one.
        FakeClock &clock = m_clock;
        signIn();
        const QString thisDevice = awaitTask(DeviceIdentityService::getDeviceId());
        m_service->addDevice(m_accountant, thisDevice, "This PC", true);
        auto screen = open(QLocale(QLocale::English), 420);
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoadingDevices());
        screen->resize(420, 500);
        QCoreApplication::processEvents();
        QScrollArea *scroll = nullptr;
        for (auto *area : screen->findChildren<QScrollArea *>())
            if (area->isVisibleTo(screen.get()))
                scroll = area;
        QVERIFY(scroll);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 200);
        scroll->verticalScrollBar()->setValue(200);
        // A QPointer turns null when its widget is deleted, so a value that is still set after a
        // tick proves that the very same box survived.
        QPointer<QWidget> focused;
        const auto findUnit = [&] {
            for (auto *w : screen->findChildren<QWidget *>("profileReceiptUnit"))
                if (w->isVisible())
                    focused = w;
            return !focused.isNull();
        };
        QTRY_VERIFY(findUnit());
        focused->setFocus();
        // A dialog the accountant has open stays open across the refresh.
        QPointer<QDialog> dialog;
        // Without a value the dialog stays open. The edit ends only when the dialog does, so it is
        // watched here and finished at the end of the test.
        setDialogAnswerer([&dialog](QDialog *presented) -> std::optional<int> {
            dialog = presented;
            return std::nullopt;
        });
        auto editing = watchTask(screen->editField(AccountantProfileRules::Field::fullName));
        QTRY_VERIFY(dialog && dialog->isVisible());
        // The dialog has taken the focus when it opened, so the focus is given back to the box
        // before the ticks.
        focused->setFocus();

        // One refresh from start to end: move the clock by the interval, see exactly one more
        // request, wait for its answer, then let the changes reach the page.
        const auto tick = [&] {
            const int before = to("/api/accountant/profile/devices").size();
            clock.advance(AccountantProfileScreen::kDeviceRefreshMs);
            QTRY_COMPARE(to("/api/accountant/profile/devices").size(), before + 1);
            QTRY_VERIFY(!screen->isLoadingDevices());
            QCoreApplication::processEvents();
        };
        // The service's list has not changed since the first load, so this refresh must touch
        // nothing.
        tick();
        QVERIFY(focused);
        QCOMPARE(screen->focusWidget(), focused.data());
        QCOMPARE(scroll->verticalScrollBar()->value(), 200);
        QVERIFY(dialog && dialog->isVisible());

        // A new device: its row appears, the rest of the page stays where it was.
        m_service->addDevice(m_accountant, "laptop", "Laptop", false);
        // Now the answer holds one device more. The new row must appear while the box, its focus,
        // the scroll position and the dialog stay.
        tick();
        QCOMPARE(texts(screen.get(), "profileDeviceName"),
                 (QStringList{"This PC (current device)", "Laptop"}));
        QVERIFY(focused);
        QCOMPARE(screen->focusWidget(), focused.data());
        QCOMPARE(scroll->verticalScrollBar()->value(), 200);
        QVERIFY(dialog && dialog->isVisible());
        // Closes the form so that its task finishes while the screen still exists.
        dialog->reject();
        QTRY_VERIFY(editing->done);
    }

    // The count line writes its two numbers in Latin digits in every language.
    void deviceCountLineKeepsLatinDigits_data()
    {
        // One approved device gives the 1. Only a single device is registered, so the 3 is not a
        // count of known devices. Both numbers keep Latin digits, unlike the phone and ID numbers
        // in the Dari and Pashto pages.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("line");
        QTest::newRow("en") << QLocale(QLocale::English) << "Approved devices (1 of 3)";
        QTest::newRow("fa") << QLocale(QLocale::Persian)
                            << QString::fromUtf8("دستگاه‌های تاییدشده (1 از 3)");
        QTest::newRow("ps") << QLocale(QLocale::Pashto)
                            << QString::fromUtf8("تایید شوې وسیلې (1 له 3 څخه)");
    }
    void deviceCountLineKeepsLatinDigits()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, line);
        signIn();
        const QString thisDevice = awaitTask(DeviceIdentityService::getDeviceId());
        m_service->addDevice(m_accountant, thisDevice, "This PC", true);
        auto screen = open(locale);
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoadingDevices());
        QTRY_COMPARE(texts(screen.get(), "profileDeviceCount"), QStringList{line});
    }

    // The status picks the explanation, and the last line names it. A code is trimmed, put in
    // capitals and joined on: " device_access_denied " with 403 becomes 403-DEVICE_ACCESS_DENIED.
    // If the code is missing or empty, the status stands alone without a dash.
    void deviceLoadFailures_data()
    {
        QTest::addColumn<QVariantMap>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("denied") << QVariantMap{{"success", false}, {"code", " device_access_denied "}}
                                << 403
                                << "This installation is not approved for this account. Sign in again "
                                   "to register it, then approve it from a trusted device.\nDiagnostic "
                                   "code: 403-DEVICE_ACCESS_DENIED";
        QTest::newRow("session") << QVariantMap{{"success", false}} << 401
                                 << "Your sign-in session is missing or expired. Sign in again to load "
                                    "connected devices.\nDiagnostic code: 401";
        QTest::newRow("server") << QVariantMap{{"success", false}, {"code", ""}} << 500
                                << "Connected devices could not be loaded. Check the connection and "
                                   "retry.\nDiagnostic code: 500";
    }
    // The screen must finish its first loads even though the device list fails, and show the text
    // in the device section.
    void deviceLoadFailures()
    {
        QFETCH(QVariantMap, reply);
        QFETCH(int, status);
        QFETCH(QString, text);
        signIn();
        m_service->on("GET", "/api/accountant/profile/devices", FakeReply::json(reply, status));
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_COMPARE(texts(screen.get(), "profileDeviceErrorText"), QStringList{text});
    }

    void removingTheLastApprovedDeviceAsks()
    {
        signIn();
        const QString office = m_service->addDevice(m_accountant, "office", "Office", true);
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoadingDevices());
        QString question;
        // Only reads the question; the answerer then presses confirm, so the removal goes ahead.
        m_fill = [&](QDialog *d) { question = d->findChild<QLabel *>("dialogBody")->text(); };
        awaitTask(screen->securityCard()->removeDevice(screen->devices().at(0)));
        // The device is the only one, so the question has to carry the extra warning about sign-in
        // as well as its name.
        QCOMPARE(question, "Remove access for “Office”? Removing the last device disables "
                           "device-restricted sign-in.");
        QTRY_VERIFY(m_service->devices(m_accountant).isEmpty());
        Q_UNUSED(office);
    }

    // --- Two-factor and password ---------------------------------------------------------

    void disablingTwoFactor()
    {
        signIn();
        // Switched on at the service directly and after sign-in, so the login itself is not asked
        // for a second step.
        m_service->enableTwoFactor(m_accountant, "JBSWY3DPEHPK3PXP", {"11111111"});
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());

        // An empty confirmation sends nothing.
        m_fill = [](QDialog *) {};
        // The fill does nothing, but it is set, so confirm is still pressed on the empty field.
        // With no fill at all the dialog would just be rejected and give no error.
        awaitTask(screen->securityCard()->showDisable2FADialog());
        QCOMPARE(m_dialogErrors, QStringList{"Enter your password."});
        QVERIFY(to("/api/accountant/change-password").isEmpty());

        // Empties the record so that the order below starts with the first request of this dialog.
        m_service->clearRequests();
        m_fill = [](QDialog *d) { d->findChild<QLineEdit *>("profileConfirmPassword")->setText(kPassword); };
        awaitTask(screen->securityCard()->showDisable2FADialog());
        QStringList order;
        for (const auto &r : m_service->requests())
            order << r.path;
        // The password is checked first, two-factor is switched off only after that, and then the
        // profile is loaded again. Other requests may follow, so only the first three are
        // compared.
        QCOMPARE(order.mid(0, 3), (QStringList{"/api/accountant/change-password",
                                               "/api/auth/two-factor/disable",
                                               "/api/accountant/profile"}));
        // The check sends the same password as the current and the new one: the service refuses a
        // wrong one, and a right one stays as it was.
        const QVariantMap check = to("/api/accountant/change-password").at(0).jsonObject();
        QCOMPARE(check.value("current_password").toString(), kPassword);
        QCOMPARE(check.value("new_password").toString(), kPassword);
        QCOMPARE(to("/api/auth/two-factor/disable").at(0).jsonObject().value("user_id").toString(),
                 m_accountant);
        QVERIFY(m_service->account(m_accountant)->twoFactorSecret.isEmpty());
        QTRY_VERIFY(!screen->isLoading());
    }

    void passwordCheckWithServiceDown()
    {
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        // The service disappears after the page has loaded, so the password check is the request
        // that fails.
        m_service.reset();
        awaitTask(screen->securityCard()->performRegenerateBackupCodes("whatever"));
        const QString shown = barText(screen.get());
        // Which of the two texts appears depends on how the lost connection is noticed, so both
        // are accepted.
        QVERIFY(shown == ServiceReply::offlineMessage() ||
                shown == ServiceReply::connectionErrorMessage());
    }

    void backupCodesCopyOneCode()
    {
        signIn();
        m_service->enableTwoFactor(m_accountant, "JBSWY3DPEHPK3PXP", {"11111111"});
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        QStringList shown;
        m_fill = [&](QDialog *d) {
            shown = texts(d, "backupCode");
            // Presses the second copy button. Only the second code may land on the clipboard,
            // neither the first nor both.
            d->findChildren<QToolButton *>("backupCodeCopy").value(1)->click();
        };
        awaitTask(screen->securityCard()->showBackupCodes(QStringList{"12345678", "87654321"}));
        QCOMPARE(shown, (QStringList{"12345678", "87654321"}));
        QCOMPARE(m_clipboard.text, "87654321");
    }

    void passwordDialog()
    {
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        // Starts as the opposite of what is expected, so the check below passes only if the fill
        // really ran. The screen is in English, yet this dialog is laid out right to left.
        Qt::LayoutDirection direction = Qt::LeftToRight;
        m_fill = [&](QDialog *d) {
            direction = d->layoutDirection();
            d->findChild<QLineEdit *>("profileCurrentPassword")->setText(kPassword);
            // Five characters are too few, where the six below pass, and the repeat differs by its
            // trailing blank. That makes two errors, so the repeat is compared without trimming.
            d->findChild<QLineEdit *>("profileNewPassword")->setText("12345");
            d->findChild<QLineEdit *>("profileRepeatPassword")->setText("12345 ");
        };
        awaitTask(screen->securityCard()->showPasswordChangeDialog());
        QCOMPARE(direction, Qt::RightToLeft);
        QCOMPARE(m_dialogErrors.size(), 2);
        QVERIFY(to("/api/accountant/change-password").isEmpty());

        m_fill = [&](QDialog *d) {
            d->findChild<QLineEdit *>("profileCurrentPassword")->setText(kPassword);
            d->findChild<QLineEdit *>("profileNewPassword")->setText("123456");
            d->findChild<QLineEdit *>("profileRepeatPassword")->setText("123456");
        };
        awaitTask(screen->securityCard()->showPasswordChangeDialog());
        QCOMPARE(barText(screen.get()), "Password changed successfully.");
        QCOMPARE(m_service->account(m_accountant)->password, "123456");
    }

    // The page is made anew while the security card's dialog is open: the card, its dialog
    // and the act it started carry on, and the rebuilt page shows that same card.
    void passwordChangeOutlivesAPageRebuild()
    {
        signIn();
        auto screen = open();
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!screen->isLoading());
        // Turns null once the old page is deleted, which is how the test knows that the rebuild
        // really took place.
        QPointer<QScrollArea> oldPage = screen->findChild<QScrollArea *>("profileScroll");
        QVERIFY(oldPage);
        m_fill = [&](QDialog *d) {
            // Turning the layout makes the screen build its page anew, here while the password
            // dialog is open and waiting.
            screen->setLayoutDirection(Qt::RightToLeft);
            // Deletions put off with deleteLater() are carried out at once, so the old page is
            // gone before the dialog is filled. Anything still tied to it would break here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!oldPage);
            d->findChild<QLineEdit *>("profileCurrentPassword")->setText(kPassword);
            d->findChild<QLineEdit *>("profileNewPassword")->setText("654321");
            d->findChild<QLineEdit *>("profileRepeatPassword")->setText("654321");
        };
        awaitTask(screen->securityCard()->showPasswordChangeDialog());
        QVERIFY(!oldPage);
        QCOMPARE(m_service->account(m_accountant)->password, "654321");
        QCOMPARE(barText(screen.get()), "Password changed successfully.");
        // There must be one card in the whole screen, and it must be the one that started the
        // change: moved to the new page, not made a second time.
        const auto cards = screen->findChildren<AccountantProfileSecurityCard *>();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first(), screen->securityCard());
        QTRY_VERIFY(cards.first()->isVisible());
        // A page replaced after the change may still wait for its deletion; only the live one
        // is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(screen->findChild<QScrollArea *>("profileScroll")->isAncestorOf(cards.first()));
        // A title that appeared twice would mean that the card's content was built again on top of
        // the old.
        QCOMPARE(texts(cards.first(), "profileTwoFactorTitle").size(), 1);
    }

    void screenshots()
    {
        signIn();
        m_service->addDevice(m_accountant, "laptop", "Laptop", false);
        m_service->addDevice(m_accountant, "office", "Office PC", true);
        // Two languages at two widths give four pictures of the window, each with a second one of
        // the whole scrolling content.
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("fa_AF")}) {
            for (int width : {360, 900}) {
                auto screen = open(QLocale(lang), width);
                QTRY_VERIFY(screen->hasFinishedFirstLoads());
                QTRY_VERIFY(!screen->isLoadingDevices());
                QTest::qWait(50);
                QVERIFY(!WidgetTestSupport::saveScreenshot(screen.get(),
                                                           QStringLiteral("profile-%1-%2").arg(lang).arg(width))
                             .isEmpty());
                // The whole scrolling content, down to the device section and the status card.
                for (auto *scroll : screen->findChildren<QScrollArea *>("profileScroll")) {
                    // The content widget is pictured in place of the scroll area, so the parts
                    // below the visible edge are included. Hidden pages are skipped, as they would
                    // overwrite the picture under the same name.
                    if (scroll->isVisibleTo(screen.get()))
                        QVERIFY(!WidgetTestSupport::saveScreenshot(
                                     scroll->widget(), QStringLiteral("profile-%1-%2-content").arg(lang).arg(width))
                                     .isEmpty());
                }
            }
        }
        // Set after the loop, so only this last screen gets the failing device list and shows its
        // error text.
        m_service->on("GET", "/api/accountant/profile/devices",
                      FakeReply::json(QVariantMap{{"success", false}}, 500));
        auto screen = open(QLocale("fa_AF"), 360);
        QTRY_VERIFY(screen->hasFinishedFirstLoads());
        QTRY_VERIFY(!texts(screen.get(), "profileDeviceErrorText").isEmpty());
        QTest::qWait(50);
        for (auto *scroll : screen->findChildren<QScrollArea *>("profileScroll")) {
            if (scroll->isVisibleTo(screen.get()))
                QVERIFY(!WidgetTestSupport::saveScreenshot(scroll->widget(), "profile-fa_AF-360-device-error")
                             .isEmpty());
        }
    }
};

// As the class is declared in this .cpp file, the moc output must be included below it.
QTEST_MAIN(tst_AccountantProfileScreen)
#include "tst_accountant_profile_screen.moc"
