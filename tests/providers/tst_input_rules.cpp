// Every form's amounts and one-line texts under the same hostile rows, written through the real
// store: refused with the form's own message and nothing stored, or stored as shown.
#include "admin/models/accountant_rules.h"
#include "admin/models/announcement_rules.h"
#include "admin/models/console_input_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/transaction_localizations.h"
#include "ledger/offline_store.h"
#include "models/ledger_amount.h"
#include "models/transaction_form.h"
#include "providers/client_form_rules.h"
#include "providers/safe_state.h"
#include "providers/transaction_form_checks.h"
#include "support/signed_in_store.h"
#include "utils/single_line_text.h"

#include <QTest>

namespace {

// Too big for a 64-bit integer, whose unsigned limit is about 1.8e19. As an amount it is refused
// as too large, yet consoleValues expects it to pass as a number setting, where the amount limit
// does not apply.
const QString kTwentyDigits = QStringLiteral("99999999999999999999");
// Well over the 120 characters a name may have, but stored whole as an announcement title.
const QString kLong = QString(300, QLatin1Char('n'));

Client client(const QString &id, const QString &name)
{
    Client c;
    c.id = id;
    c.fullName = name;
    return c;
}

AppLocalizations english()
{
    return AppLocalizations(TextLanguage::English, QStringLiteral("en"));
}

AppLocalizations dari()
{
    return AppLocalizations(TextLanguage::Dari, QStringLiteral("fa_AF"));
}

// The forms that take an amount, and whether an empty field is allowed (it then stores 0).
const QList<std::pair<QString, bool>> &amountForms()
{
    // The names double as keys: typeAmount picks the form by comparing them and amounts_data picks
    // the expected wording. A name added here without a branch of its own would fall into the
    // received amount, if it starts with transaction, or into the safe opening.
    static const QList<std::pair<QString, bool>> forms = {
        {QStringLiteral("transaction amount"), false},
        {QStringLiteral("transaction commission"), true},
        {QStringLiteral("transaction received amount"), true},
        {QStringLiteral("client opening balance"), false},
        {QStringLiteral("safe add money"), false},
        {QStringLiteral("safe opening"), false},
    };
    return forms;
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so a row starts with a new store holding
// one client. That is why the helpers can take the first row of a table as the one just written.
class tst_InputRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<SignedInStore> m_store;
    // Id of the client that init() adds; form() uses it as the sender, and the store test updates
    // it.
    QString m_ahmad;

    QList<QVariantMap> transactions()
    {
        // Oldest row first. The table name is quoted because TRANSACTION is an SQL keyword.
        return m_store->query("SELECT * FROM \"transaction\" ORDER BY rowid");
    }
    QList<QVariantMap> safeEntries()
    {
        // Entries that point to a transaction through source_tx_id are left out, so the first row
        // is the one made by the safe call under test.
        return m_store->query("SELECT * FROM safe_entry WHERE source_tx_id IS NULL ORDER BY rowid");
    }
    TransactionForm form()
    {
        // Gives a form whose date, sender and status are already filled in, so that a refusal can
        // come from the field under test. The amount is left for the caller to set.
        TransactionForm f(QDateTime(QDate(2024, 3, 20), QTime(9, 30)));
        f.setLocaleName("en");
        f.clientsLoaded({client(m_ahmad, "Ahmad Karimi")});
        f.chooseSender(client(m_ahmad, "Ahmad Karimi"));
        f.chooseStatus(Status::Confirmed);
        return f;
    }

    // Types text into the named form's amount field and saves as the form does, in Dari. Gives
    // the message the form showed (empty when it saved) and the amount stored (none when
    // nothing).
    std::pair<QString, std::optional<double>> typeAmount(const QString &name, const QString &text)
    {
        const AppLocalizations l10n = dari();
        const TransactionLocalizations tx = l10n.transaction();
        // Three of the six names share the transaction form and differ in the field that takes the
        // text and in the column read back. The two safe names are handled together at the end.
        if (name.startsWith("transaction")) {
            TransactionForm f = form();
            QString key = "sender_amount";
            // A valid amount comes first, so that a test of the commission or the received amount
            // is not refused for a missing amount. For the transaction amount itself it is
            // overwritten.
            f.amount = "100";
            if (name == "transaction amount") {
                f.amount = text;
            } else if (name == "transaction commission") {
                f.commission = text;
                key = "commission_amount";
            } else {
                // The received amount is tried with a receiver that is not a stored client, which
                // needs a name typed in; receiverNameError is not consulted here.
                f.chooseReceiverTypeOther();
                f.receiverName = "Shop";
                f.receiverAmount = text;
                key = "receiver_amount";
            }
            // The three checks are joined without a separator. With one bad field the result is
            // that field's message alone; a second complaint would lengthen the text and fail the
            // exact comparison in amounts().
            const QString message = TransactionFormChecks::senderAmountError(f, tx) +
                                    TransactionFormChecks::commissionError(f, tx) +
                                    TransactionFormChecks::receiverAmountError(f, tx);
            if (!message.isEmpty())
                return {message, std::nullopt};
            m_store->wait(OfflineStore::createTransaction(f.createDraft("x").toStoreForm()));
            const QVariant stored = transactions().value(0).value(key);
            // A null column counts as 0, which is what the table expects for an optional field
            // left empty.
            return {QString(), stored.isNull() ? 0.0 : stored.toDouble()};
        }
        if (name == "client opening balance") {
            const OpeningBalanceDraft draft{text, QStringLiteral("Afghani")};
            if (const auto message = ClientFormRules::checkOpeningAmount(draft, TextLanguage::Dari))
                return {*message, std::nullopt};
            // An opening balance is stored as a transaction of the new client. init() adds a
            // client but no transaction, so the first row read back is this balance.
            m_store->wait(OfflineStore::createClient(
                ClientFormRules::newClient({"Nadia Sultani", "Rahim", "12345", "0700000077", ""},
                                           "secret1", {draft})
                    .toStoreForm()));
            return {QString(), transactions().value(0).value("sender_amount").toDouble()};
        }
        // The safe's dialogs read the amount before they hand it on.
        const QString unreadable =
            name == "safe add money" ? l10n.invalidAmount() : l10n.safeOpeningInvalid();
        // The same check as the dialogs, given each dialog's own wording for text that is not a
        // number. A refusal ends here, before a SafeState is made.
        if (const QString why = SafeRules::amountError(text, l10n, unreadable); !why.isEmpty())
            return {why, std::nullopt};
        SafeState state;
        // Both calls get the text as typed, not a parsed number, so SafeState reads it once more
        // and can refuse it on its own.
        const PageOutcome outcome =
            name == "safe add money"
                ? m_store->wait(state.createEntry("ManualAdd", "Afghani", text, "Confirmed", ""))
                : m_store->wait(state.createOpenings({"Afghani"}, {text}));
        // A refusal by the state arrives as a code. invalid_amount is turned into the dialog's
        // words; another code is passed on as it is, so that a failing comparison shows it.
        if (!outcome.ok)
            return {outcome.code == "invalid_amount" ? l10n.invalidAmount() : outcome.code,
                    std::nullopt};
        return {QString(), safeEntries().value(0).value("amount").toDouble()};
    }

private Q_SLOTS:
    void init()
    {
        // Assigning a new store drops one that might be left over, and the client is added before
        // the row runs, so the dumps taken in the tests already include it.
        m_store = std::make_unique<SignedInStore>();
        m_ahmad = m_store->addClient("Ahmad Karimi", "0700000001");
    }
    // Runs after a failed row too, so nothing written by one row is seen by the next.
    void cleanup() { m_store.reset(); }

    // Each refusal gives its exact reason in Dari: too large names the largest amount in
    // Persian digits, anything else unreadable gets the form's own words.
    void amounts_data()
    {
        // Each of the six forms gets the same eleven inputs, 66 rows in all. For a refused row
        // value is a filler and reason the exact text; for a stored row reason is empty.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("reason");
        const QString tooLarge = QString::fromUtf8(
            "مبلغ بیش از حد بزرگ است: بیشترین مبلغ ۹۹۹,۹۹۹,۹۹۹,۹۹۹ است.");
        // The limit is exactly 999,999,999,999: that figure is stored, while 999,999,999,999.99
        // and 1,000,000,000,000 are too large. Digits may be Latin, Persian or Arabic-Indic, so
        // ۱۲٫۵ reads as 12.5. Text is read as a whole or not at all: 12abc does not become 12, and
        // a line break between 1 and 2 does not make 12.
        for (const auto &entry : amountForms()) {
            const QString form = entry.first;
            const bool emptyAllowed = entry.second;
            const QString unreadable =
                form.startsWith("transaction") ? QString::fromUtf8("لطفاً یک عدد معتبر وارد کنید.")
                : form == "safe opening"
                    ? QString::fromUtf8("موجودی آغازین معتبر نیست یا قبلاً ثبت شده است.")
                    : QString::fromUtf8("مبلغ معتبر وارد کنید.");
            // An empty field has its own wording in two forms: the transaction amount asks for an
            // amount, the opening balance for one above zero. The safe's two dialogs treat it like
            // any unreadable text, and the optional fields accept it, so they have no reason.
            const QString empty =
                emptyAllowed ? QString()
                : form == "transaction amount" ? QString::fromUtf8("لطفاً مبلغ را وارد کنید.")
                : form == "client opening balance" ? QString::fromUtf8("مبلغ بیشتر از صفر وارد کنید.")
                                                   : unreadable;
            // newRow returns a reference to an object that cannot be copied, and a lambda with a
            // deduced return type would try to copy it, so the address is returned and the callers
            // dereference it. QtTest copies the tag, so the temporary behind qPrintable may go.
            auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(form + QStringLiteral(": ") + QLatin1String(what)));
            };
            *row("20-digit amount") << form << kTwentyDigits << false << 0.0 << tooLarge;
            *row("one more than the largest") << form << QStringLiteral("1,000,000,000,000") << false << 0.0 << tooLarge;
            *row("a hundredth over the largest") << form << QStringLiteral("999,999,999,999.99") << false << 0.0 << tooLarge;
            *row("the largest") << form << QStringLiteral("999,999,999,999") << true << 999999999999.0 << QString();
            *row("minus five") << form << QStringLiteral("-5") << false << 0.0 << unreadable;
            *row("letters") << form << QStringLiteral("12abc") << false << 0.0 << unreadable;
            *row("arabic letters") << form << QString::fromUtf8("۱۲ك") << false << 0.0 << unreadable;
            *row("persian digits and separator") << form << QString::fromUtf8("۱۲٫۵") << true << 12.5 << QString();
            *row("arabic-indic digits") << form << QString::fromUtf8("١٢٣٫٤٥") << true << 123.45 << QString();
            *row("a pasted line break") << form << QStringLiteral("1\n2") << false << 0.0 << unreadable;
            *row("empty") << form << QString() << emptyAllowed << 0.0 << empty;
        }
    }
    void amounts()
    {
        QFETCH(QString, form);
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        QFETCH(double, value);
        QFETCH(QString, reason);
        // A dump of the whole store, compared again after a refusal, also catches a write to a
        // table that typeAmount does not read.
        const QString before = m_store->dump();
        const auto [message, amount] = typeAmount(form, typed);
        if (!stored) {
            QCOMPARE(message, reason);
            QVERIFY(!amount);
            QCOMPARE(m_store->dump(), before);
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // Has to come before the dereference: QVERIFY leaves the function when there is no amount.
        QVERIFY(amount);
        QCOMPARE(*amount, value);
        // Stored as shown: the figure the field showed reads back as the stored number.
        if (!typed.isEmpty())
            QCOMPARE(LedgerAmount::read(TransactionForm::formatAmountForField(*amount)).value, amount);
    }

    // One-line texts of the forms, in Dari: a pasted break or tab is one space, the ends
    // trimmed; an empty required text is refused with the form's message; a name over the one
    // bound is refused with the bound named; marks, emoji and Arabic letters are kept as typed.
    void oneLineTexts_data()
    {
        // Ten inputs for each of five fields. An empty stored column marks a refusal, and an empty
        // reason beside it means that some message must appear but its words are not fixed here.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("reason"); // the refusal's exact words, where pinned
        // The bound appears in Persian digits, and the zero-width non-joiner inside the verb is
        // written as an escape because it cannot be seen in the source.
        const QString tooLong = QString::fromUtf8("نام حداکثر ۱۲۰ حرف می\u200cتواند داشته باشد.");
        // 120 times U+0645, a letter of two bytes in UTF-8. The text is 240 bytes long and still
        // has to pass, so the bound counts characters and not bytes.
        const QString bound(120, QChar(0x0645));
        // U+200F at the front is not visible but is no blank either, so trimming the ends must
        // leave it in place.
        const QString rtlMark = QString::fromUtf8("\u200Fکریمی");
        const QString emoji = QString::fromUtf8("Ahmad 🌟");
        // Written with the Arabic kaf and yeh, where the line for the right-to-left mark has the
        // Persian ones. They must come back unchanged and not be converted to the Persian letters.
        const QString arabic = QString::fromUtf8("كريمي");
        for (const QString which : {"client name", "client father name", "receiver name",
                                   "console accountant name", "announcement title"}) {
            // The 120 bound belongs to names. A title of 121 or 300 characters is expected to be
            // stored whole, so the long rows swap refusal for storage here.
            const bool name = which != "announcement title";
            auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(which + QStringLiteral(": ") + QLatin1String(what)));
            };
            *row("a pasted line break") << which << QStringLiteral("Ahmad\nKarimi") << QStringLiteral("Ahmad Karimi") << QString();
            *row("a tab") << which << QStringLiteral("Ahmad\tKarimi") << QStringLiteral("Ahmad Karimi") << QString();
            *row("blanks and breaks only") << which << QStringLiteral(" \n\t ") << QString() << QString();
            *row("empty") << which << QString() << QString() << QString();
            *row("300 characters") << which << kLong << (name ? QString() : kLong) << (name ? tooLong : QString());
            *row("exactly the bound") << which << bound << bound << QString();
            *row("one over the bound") << which << bound + "n" << (name ? QString() : bound + "n") << (name ? tooLong : QString());
            *row("a right-to-left mark") << which << rtlMark << rtlMark << QString();
            *row("an emoji") << which << emoji << emoji << QString();
            *row("arabic letters") << which << arabic << arabic << QString();
        }
    }
    void oneLineTexts()
    {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        const AppLocalizations l10n = dari();
        const QString before = m_store->dump();
        QString message;
        QString written;
        if (which.startsWith("client")) {
            const bool name = which == "client name";
            // The text goes into one of the two name fields and the other gets a valid name, so
            // the single check below is about the typed text.
            const ClientFormRules::ClientFields fields{name ? typed : QStringLiteral("Nadia Sultani"),
                                      name ? QStringLiteral("Rahim") : typed, "12345",
                                      "0700000077", ""};
            const ClientFieldMessages messages = ClientFieldMessages::addForm(l10n);
            const auto problem = name ? ClientFormRules::checkFullName(fields.fullName, messages)
                                      : ClientFormRules::checkFatherName(fields.fatherName, messages);
            message = problem.value_or(QString());
            if (!problem) {
                const QVariantMap created = m_store->wait(OfflineStore::createClient(
                    ClientFormRules::newClient(fields, "secret1", {}).toStoreForm()));
                // Looked up by the id the store returned, because the client from init() is in the
                // same table.
                const QVariantMap row = m_store->query("SELECT * FROM client WHERE client_id = ?",
                                                       {created.value("id")}).value(0);
                written = row.value(name ? "full_name" : "father_name").toString();
            }
        } else if (which == "receiver name") {
            TransactionForm f = form();
            f.amount = "100";
            f.chooseReceiverTypeOther();
            f.receiverName = typed;
            message = TransactionFormChecks::receiverNameError(f, l10n.transaction());
            if (message.isEmpty()) {
                m_store->wait(OfflineStore::createTransaction(f.createDraft("x").toStoreForm()));
                written = transactions().value(0).value("custom_receiver_name").toString();
            }
        } else if (which == "console accountant name") {
            // The console's field shows what its one-line guard makes of the paste.
            admin::AccountantRules::Registration form{
                SingleLineText::typedForm(typed), "Rahim", "1234567890", "Karimi Exchange",
                "Karte Char, Kabul", "0700000088", QString::fromUtf8("کابل"), "secret1", "secret1"};
            // The errors cover the whole registration, but just the one for the full name is
            // reported. The body is read only when there are none, so an error in another field
            // would leave written empty and fail the comparison at the end.
            const QMap<QString, QString> errors = admin::AccountantRules::registrationErrors(form);
            message = errors.value("full_name");
            if (errors.isEmpty())
                for (const auto &[key, value] : admin::AccountantRules::registrationBody(form))
                    if (key == "full_name")
                        written = value;
        } else {
            admin::AnnouncementRules::EditorInput in;
            // The message is filled in so that the title is the one part that can be at fault.
            // Like the accountant's name, the title is taken from the request body built from the
            // input, not read back from the store.
            in.title = typed;
            in.message = "M";
            const auto problem = admin::AnnouncementRules::check(in);
            message = admin::AnnouncementRules::problemText(problem);
            if (problem == admin::AnnouncementRules::EditorProblem::none)
                written = admin::AnnouncementRules::body(in).value("title").toString();
        }
        if (stored.isEmpty()) {
            QVERIFY2(!message.isEmpty(), "refused without a message");
            if (!reason.isEmpty())
                QCOMPARE(message, reason);
            // Reached for refusals alone: the field's text must not have left a partial record
            // behind.
            QCOMPARE(m_store->dump(), before);
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(written, stored);
    }

    // The store keeps the forms' bound of a name itself: a longer one is refused there too.
    void theStoreRefusesANameOverTheBound()
    {
        // newClient is called here without checkFullName, so the 300 characters reach the store
        // unchecked by the form. The store has to throw and leave its contents as they were.
        const QString before = m_store->dump();
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 m_store->wait(OfflineStore::createClient(
                                     ClientFormRules::newClient(
                                         {kLong, "Rahim", "12345", "0700000077", ""}, "secret1", {})
                                         .toStoreForm())));
        QCOMPARE(m_store->dump(), before);
        // A change of an existing client is bound in the same way, even when the map holds nothing
        // but the name.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 m_store->wait(OfflineStore::updateClient(
                                     m_ahmad, QVariantMap{{"full_name", kLong}})));
        QCOMPARE(m_store->dump(), before);
    }

    // The console's values: an e-mail has a local part and a domain, a user name no blank, a
    // setting its kind.
    void consoleValues_data()
    {
        // The kinds email and username have checks of their own; number, boolean, json and string
        // are passed on as setting kinds. A number may have Persian digits but may not be empty, a
        // boolean takes false but not yes, JSON must parse, so a list without its closing bracket
        // fails, and a string must stay on one line.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("e-mail") << "email" << "root@example.com" << true;
        QTest::newRow("e-mail without a domain") << "email" << "bad@" << false;
        QTest::newRow("e-mail without a local part") << "email" << "@bad" << false;
        QTest::newRow("e-mail with a blank") << "email" << "a b@example.com" << false;
        QTest::newRow("e-mail with two at signs") << "email" << "a@b@example.com" << false;
        QTest::newRow("user name") << "username" << "root.admin" << true;
        QTest::newRow("user name with a blank") << "username" << "root admin" << false;
        QTest::newRow("user name with a pasted break") << "username" << "root\nadmin" << false;
        QTest::newRow("number") << "number" << "500" << true;
        QTest::newRow("number in persian digits") << "number" << QString::fromUtf8("۵۰۰") << true;
        QTest::newRow("letters as a number") << "number" << "abc" << false;
        QTest::newRow("20 digits as a number") << "number" << kTwentyDigits << true;
        QTest::newRow("empty number") << "number" << "" << false;
        QTest::newRow("boolean") << "boolean" << "false" << true;
        QTest::newRow("yes as a boolean") << "boolean" << "yes" << false;
        QTest::newRow("json list") << "json" << "[\"AFN\"]" << true;
        QTest::newRow("broken json") << "json" << "[\"AFN\"" << false;
        QTest::newRow("text with a break") << "string" << "info\ndebug" << false;
        QTest::newRow("text") << "string" << "debug" << true;
    }
    void consoleValues()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        using namespace admin::ConsoleInputRules;
        // settingValueProblem returns a problem, or nothing when the value is fine, so its result
        // is negated to match the accepted column.
        if (kind == "email")
            QCOMPARE(isEmail(typed), accepted);
        else if (kind == "username")
            QCOMPARE(isUserName(typed), accepted);
        else
            QCOMPARE(!settingValueProblem(kind, typed).has_value(), accepted);
    }
};

int main(int argc, char **argv)
{
    // The application object comes before the test object and so outlives it. The stores are made
    // later still, in init(), when the application already exists.
    QCoreApplication app(argc, argv);
    tst_InputRules t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_input_rules.moc"
