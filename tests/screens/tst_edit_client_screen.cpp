// The edit-client form over a real encrypted store: what it sends for each kind of sign-in
// name, the revision raised by one with one update operation, the refusal of a taken phone,
// its own field texts, and the rights guard.
#include "ledger/offline_store.h"
#include "screens/edit_client_screen.h"
#include "support/client_screen_fixture.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/screen_guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Types text key by key, any script (keyClicks knows only ASCII keys).
void typeText(QWidget *widget, const QString &text)
{
    // Each QChar goes out as its own press and release, and the editor takes the event's text
    // because Key_unknown names no key. Unlike setText, this passes through the editor's input
    // handling, so a read-only field would refuse it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Each test works on its own fixture, made in init and dropped in cleanup. The screens are locals
// of the tests, so they are gone before the fixture whose permissions they were given.
class tst_EditClientScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientScreenFixture> m_f;

    // Blocks until the coroutine has finished, so a test can check the store or the form on the
    // next line. The task is moved because a QCoro task cannot be copied.
    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return SignedInStore::wait(std::move(task));
    }
    // Reads the client back from the store rather than building one by hand, so call it after any
    // direct UPDATE of the row. The id must exist: value() is taken without a check.
    Client storedClient(const QString &id)
    {
        return Client::fromJson(wait(OfflineStore::client(id)).value());
    }
    // A client whose sign-in name the workspace generated (as new clients get).
    QString generatedClient(const QString &name, const QString &phone)
    {
        const QString id = m_f->store().addClient(name, phone);
        // Set straight in the table, and before storedClient reads the row, since the form decides
        // about the phone from the client it is given.
        m_f->store().execute("UPDATE client SET username_generated = 1 WHERE client_id = ?", {id});
        return id;
    }
    std::unique_ptr<EditClientScreen> screen(const Client &client,
                                             const QLocale &locale = QLocale::English)
    {
        // Screens read their texts when built, in the application's language.
        QLocale::setDefault(locale);
        // The form gets a pointer to the fixture's permissions, so the fixture has to outlive it.
        auto s = std::make_unique<EditClientScreen>(&m_f->permissions(), client);
        s->setLocale(locale);
        // Changing the default locale does not turn a layout round; Persian needs right-to-left
        // set on the widget itself.
        s->setLayoutDirection(locale.textDirection());
        s->resize(380, 820);
        s->show();
        return s;
    }
    // Gives null when the form has no line edit of that name. The tests use the result at once, so
    // a renamed editor crashes the test instead of failing a check.
    static QLineEdit *edit(QWidget *root, const char *name)
    {
        return root->findChild<QLineEdit *>(name);
    }
    static QString messageUnder(QWidget *root, const char *editorName)
    {
        // The message label is looked up below the editor's parent, because all fields name their
        // label alike and a search from the root could find another field's.
        QWidget *editor = root->findChild<QWidget *>(editorName);
        auto *label = editor->parentWidget()->findChild<QLabel *>("field-message");
        // A hidden label counts as no message, even if it still holds an old text.
        return label && !label->isHidden() ? label->text() : QString();
    }
    static QString shownMessage(QWidget *screen)
    {
        // The bar is searched from the window, as it need not be a child of the screen. No bar
        // reads the same as an empty message.
        auto *bar = screen->window()->findChild<AppMessageBar *>("appMessageBar");
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init() { m_f = std::make_unique<ClientScreenFixture>(); }
    void cleanup()
    {
        // The default locale belongs to the whole process, so a Persian test would otherwise pass
        // its language on to the next one.
        QLocale::setDefault(QLocale::English);
        m_f.reset();
    }

    void withoutASignInNameThePhoneWaits()
    {
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        // The name is removed in the table before the client is read, so the form is built for a
        // client without one.
        m_f->store().execute("UPDATE client SET username = NULL WHERE client_id = ?", {id});
        auto s = screen(storedClient(id));
        QVERIFY(!s->findChild<QLineEdit *>("edit-client-username"));
        QVERIFY(edit(s.get(), "edit-client-phone")->isReadOnly());
        // Takes the first label found beside the phone editor, as no object name is given; a label
        // added ahead of it would be compared instead.
        auto *phoneLabel = edit(s.get(), "edit-client-phone")->parentWidget()->findChild<QLabel *>();
        QCOMPARE(phoneLabel->text(), QString("Phone number (waiting for username)"));
        // setText works on a read-only editor too. An empty phone is refused when the phone can be
        // edited, so a save that passes here shows the field was left out of the check.
        edit(s.get(), "edit-client-phone")->setText("");
        edit(s.get(), "edit-client-national-id")->setText("12345");
        edit(s.get(), "edit-client-father-name")->setText("Karim");
        wait(s->submitForm());
        // Saved without the phone: the stored one stays.
        const auto row = m_f->store().query("SELECT phone_number, rev FROM client WHERE client_id = ?", {id});
        QCOMPARE(row.first().value("phone_number").toString(), QString("0700112233"));
        // Revision 2 proves that the save really happened; an unchanged phone alone would also fit
        // a refused form.
        QCOMPARE(row.first().value("rev").toInt(), 2);
    }

    // A sign-in name exists here, so its editor is present, but the phone stays locked because the
    // name is not marked as generated.
    void aUserNameNotGeneratedKeepsThePhone()
    {
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        m_f->store().execute("UPDATE client SET username_generated = 0 WHERE client_id = ?", {id});
        auto s = screen(storedClient(id));
        QVERIFY(s->findChild<QLineEdit *>("edit-client-username")->isReadOnly());
        QVERIFY(edit(s.get(), "edit-client-phone")->isReadOnly());
        QVERIFY(!s->canEditPhone());
    }

    void savesOnceWithRevisionPlusOne()
    {
        const QString id = generatedClient("Ahmad", "0700112233");
        auto s = screen(storedClient(id));
        QVERIFY(s->canEditPhone());
        edit(s.get(), "edit-client-father-name")->setText("Karim");
        edit(s.get(), "edit-client-national-id")->setText("123456");
        edit(s.get(), "edit-client-phone")->clear();
        // This first submit must stop at the empty phone. Were it to write anything, the revision
        // after the second submit would be 3 and not 2.
        wait(s->submitForm());
        QCOMPARE(messageUnder(s.get(), "edit-client-phone"), QString("Enter the phone number."));
        // Typed by keys to show that the field accepts input; had it been read-only, it would stay
        // empty and the save would be refused again.
        typeText(edit(s.get(), "edit-client-phone"), "0799887766");
        s->findChild<QPlainTextEdit *>("edit-client-address")->setPlainText("Herat");
        wait(s->submitForm());
        const auto row = m_f->store().query(
            "SELECT phone_number, rev, father_name, address FROM client WHERE client_id = ?", {id});
        QCOMPARE(row.first().value("rev").toInt(), 2);
        QCOMPARE(row.first().value("phone_number").toString(), QString("0799887766"));
        QCOMPARE(row.first().value("address").toString(), QString("Herat"));
        // Counts only the update operations logged for this client, so the entry for adding it
        // cannot disturb the count of one.
        QCOMPARE(m_f->store()
                     .query("SELECT 1 FROM change_log WHERE entity_id = ? AND change_type = 'update'",
                            {id})
                     .size(),
                 1);
    }

    void aTakenPhoneChangesNothing()
    {
        // The number has to belong to a different client in the store before the form is sent.
        m_f->store().addClient("Other", "0700000009");
        const QString id = generatedClient("Ahmad", "0700112233");
        auto s = screen(storedClient(id));
        // The other required fields are filled in, which leaves the taken phone as the one reason
        // to refuse.
        edit(s.get(), "edit-client-father-name")->setText("Karim");
        edit(s.get(), "edit-client-national-id")->setText("123456");
        edit(s.get(), "edit-client-phone")->setText("0700000009");
        // Taken after all the setup and just before the submit, so that any write made by the
        // refused save shows up as a difference.
        const QString before = m_f->store().dump();
        wait(s->submitForm());
        QCOMPARE(shownMessage(s.get()),
                 QString("This phone number is already registered for another client in this "
                         "account."));
        QCOMPARE(m_f->store().dump(), before);
        // The form must leave its submitting state after a refusal too, or the user could not
        // correct the phone and send it again.
        QVERIFY(!s->isSubmitting());
    }

    void itsOwnFieldTexts()
    {
        const QString id = generatedClient("Ahmad", "0700112233");
        auto s = screen(storedClient(id), QLocale(QLocale::Persian, QLocale::Afghanistan));
        // Four digits, one below the lower limit of five that the message names. The father's name
        // is emptied as well, so one submit has to report both fields.
        edit(s.get(), "edit-client-national-id")->setText("1234");
        edit(s.get(), "edit-client-father-name")->clear();
        wait(s->submitForm());
        QCOMPARE(messageUnder(s.get(), "edit-client-national-id"), QString("کد باید بین ۵ تا ۱۵ رقم باشد"));
        QCOMPARE(messageUnder(s.get(), "edit-client-father-name"), QString("لطفا نام پدر را وارد کنید"));
        WidgetTestSupport::saveScreenshot(s.get(), "edit_client_fa_messages");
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
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        // The rights are narrowed once the client is stored and before the screen is built. Only
        // the level differs between the two data rows.
        m_f->setRights("active", level);
        auto s = screen(storedClient(id));
        QVERIFY(!s->guard()->isShowingScreen());
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        // Two languages by two themes give four data rows, and each is saved at two widths, so
        // eight pictures in all.
        for (const char *language : {"en", "fa"})
            for (bool dark : {false, true})
                QTest::addRow("%s %s", language, dark ? "dark" : "light") << QString(language) << dark;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // The theme is applied before the form is built, so the form is made in the colours it is
        // pictured in.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        const QString id = generatedClient("Ahmad", "0700112233");
        const QLocale locale = language == "fa" ? QLocale(QLocale::Persian, QLocale::Afghanistan)
                                                : QLocale(QLocale::English);
        auto s = screen(storedClient(id), locale);
        for (int width : {320, 900}) {
            s->resize(width, 820);
            // Lets the new width reach the layout before the picture is taken.
            QCoreApplication::processEvents();
            // The two-argument arg fills %1 and %2 together and leaves %3 for the width, as in
            // edit_client_fa_dark_320.
            WidgetTestSupport::saveScreenshot(
                s.get(), QString("edit_client_%1_%2_%3").arg(language, dark ? "dark" : "light").arg(width));
        }
        // Puts the light theme back, as the tests share one application.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

QTEST_MAIN(tst_EditClientScreen)
#include "tst_edit_client_screen.moc"
