// The client forms' rules: field checks, the maps sent to the store, the refusal texts,
// the opening-balance rows and the client list's search and count.
#include "l10n/app_localizations.h"
#include "providers/client_form_rules.h"

#include <QTest>

namespace {

// Empty arguments leave their optional fields unset instead of setting them to an empty string, so
// a client without a phone differs from one with a blank phone. The id repeats the name, which is
// enough for these tests.
Client client(const QString &name, const QString &phone = {}, const QString &nationalId = {},
              const QString &father = {}, const QString &address = {},
              const QString &username = {})
{
    Client c;
    c.id = name;
    c.fullName = name;
    if (!phone.isEmpty())
        c.phoneNumber = phone;
    if (!nationalId.isEmpty())
        c.nationalId = nationalId;
    if (!father.isEmpty())
        c.fatherName = father;
    if (!address.isEmpty())
        c.address = address;
    if (!username.isEmpty())
        c.username = username;
    return c;
}

// Dereferences the lookup directly, which relies on English being in the catalogue.
AppLocalizations en()
{
    return *AppLocalizations::lookup(QStringLiteral("en"));
}

// Builds a refusal as the store would give it: a code, with a message only where a row needs one.
ClientFormRules::SaveRefusal refused(const QString &code,
                                     std::optional<QString> message = std::nullopt)
{
    return {code, std::move(message)};
}

} // namespace

// The rules are called directly with plain values, with no store or window. Where a rule returns
// an optional, an empty one means the input passes, and the tables write that as an empty string.
class tst_ClientFormRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // An empty query keeps all clients in their given order; nothing is sorted.
        QTest::newRow("empty query keeps all")
            << "" << QStringList{"Ahmad Zai", "karim", "Mina", "Persian Phone",
                                 QString::fromUtf8("کریمی")};
        // The query folds to 07001, the start of 0700112233. The next row goes the other way, so
        // both the query and the stored number are folded before the comparison.
        QTest::newRow("Persian digits find an ASCII phone") << "۰۷۰۰۱" << QStringList{"Ahmad Zai"};
        QTest::newRow("ASCII digits find a Persian phone") << "0799" << QStringList{"Persian Phone"};
        // 5551 is found inside 55512: a part of the number is enough.
        QTest::newRow("Persian digits find an ASCII national id")
            << "۵۵۵۱" << QStringList{"karim"};
        QTest::newRow("upper case finds lower case name") << "KARIM" << QStringList{"karim"};
        QTest::newRow("father's name, any case") << "RAHIM" << QStringList{"Mina"};
        QTest::newRow("address") << "herat" << QStringList{"Mina"};
        // Two of the clients carry a sign-in name that contains this text, so an empty result
        // shows that the field is left out of the search.
        QTest::newRow("sign-in name alone finds nothing") << "vm0042" << QStringList{};
        // A Windows keyboard or a pasted text gives Arabic kaf and yeh.
        QTest::newRow("arabic kaf and yeh find the persian name")
            << QString::fromUtf8("كريمي") << QStringList{QString::fromUtf8("کریمی")};
        QTest::newRow("alef maksura as yeh") << QString::fromUtf8("كريمى")
                                             << QStringList{QString::fromUtf8("کریمی")};
        // Tatweel only stretches a word and the non-joiner has no width. Both are dropped before
        // the comparison, which leaves the bare letters of the stored name.
        QTest::newRow("tatweel and a zero-width non-joiner are no letters")
            << QString::fromUtf8("کـری\u200Cمی") << QStringList{QString::fromUtf8("کریمی")};
        // The query lacks the last letter of the stored name, so it also shows that part of a name
        // matches once the mark is removed.
        QTest::newRow("a right-to-left mark is no letter")
            << QString::fromUtf8("\u200Fکریم") << QStringList{QString::fromUtf8("کریمی")};
        QTest::newRow("arabic-indic digits find a persian phone")
            << QString::fromUtf8("٠٧٩٩") << QStringList{"Persian Phone"};
        // Here the stored text has the Arabic yeh, in the father's name. The stored side must be
        // folded as well, not only what the user types.
        QTest::newRow("persian letters find the name stored with arabic ones")
            << QString::fromUtf8("پدر ی") << QStringList{QString::fromUtf8("کریمی")};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        // Each client differs in the field its rows aim at, so a hit points to one field. A new
        // client that happens to match an existing query would change the expected lists.
        const QList<Client> clients{
            client("Ahmad Zai", "0700112233", {}, {}, {}, "VM0042"),
            client("karim", {}, "55512", {}, {}, "VM0042b"),
            client("Mina", {}, {}, "Rahim", "Herat, district 3"),
            client("Persian Phone", "۰۷۹۹۱۲۳۴۵۶"),
            client(QString::fromUtf8("کریمی"), {}, {}, QString::fromUtf8("پدر ي")),
        };
        QStringList names;
        for (const Client &c : ClientSearch::filter(clients, query))
            names << c.fullName;
        // Comparing whole lists checks the order of the hits as well as which clients were found.
        QCOMPARE(names, found);
    }

    void count_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("shown");
        // Without a query the larger of the two numbers is shown: 12 known against 10 loaded gives
        // 12.
        QTest::newRow("no query, total larger") << "" << 12 << 10 << 10 << 12;
        // A total that lags behind the list must not show fewer clients than are visible: 3
        // against 10 gives 10.
        QTest::newRow("no query, list larger") << "" << 3 << 10 << 10 << 10;
        // With a query only the matches count, so 4 is shown although 12 clients exist.
        QTest::newRow("query counts matches") << "a" << 12 << 10 << 4 << 4;
    }
    void count()
    {
        QFETCH(QString, query);
        QFETCH(int, total);
        QFETCH(int, loaded);
        QFETCH(int, matches);
        QFETCH(int, shown);
        QCOMPARE(ClientSearch::displayedCount(query, total, loaded, matches), shown);
    }

    void fieldRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: passes
        // The four length rows test both limits: 5 and 15 digits pass, 4 and 16 do not.
        QTest::newRow("national id 4 digits")
            << "nationalId" << "1234" << "The National ID must contain 5 to 15 digits.";
        QTest::newRow("national id 5 digits") << "nationalId" << "12345" << "";
        QTest::newRow("national id 15 digits") << "nationalId" << "123456789012345" << "";
        QTest::newRow("national id 16 digits")
            << "nationalId" << "1234567890123456" << "The National ID must contain 5 to 15 digits.";
        // The length is fine, but this check takes ASCII digits only, unlike the search, and it
        // gives a message of its own.
        QTest::newRow("national id with Persian digits")
            << "nationalId" << "۱۲۳۴۵" << "The National ID must contain digits only.";
        QTest::newRow("national id empty") << "nationalId" << "" << "Enter the National ID.";
        // Each prefix has its own length: 07 with 8 more digits makes 10, and 09 with 9 more makes
        // 11.
        QTest::newRow("phone 07 + 8") << "phone" << "0712345678" << "";
        QTest::newRow("phone 09 + 9") << "phone" << "09123456789" << "";
        // Ten digits would be the right length, so it is the prefix 08 that fails.
        QTest::newRow("phone 08")
            << "phone" << "0812345678"
            << "Enter an Afghanistan number starting with 07 (10 digits) or an Iran number "
               "starting with 09 (11 digits).";
        QTest::newRow("phone empty") << "phone" << "" << "Enter your phone number.";
        // A name is judged after its blanks and line breaks are removed; nothing remains here, so
        // it fails like an empty one.
        QTest::newRow("full name of blanks and a line break") << "fullName" << " \n " << "Enter the full name.";
        QTest::newRow("full name empty") << "fullName" << "" << "Enter the full name.";
        QTest::newRow("password of 5")
            << "password" << "abcde" << "The password must contain at least 6 characters.";
        // Six characters is the shortest password that passes, and the row above is one short of
        // it.
        QTest::newRow("password of 6") << "password" << "abcdef" << "";
        QTest::newRow("password empty") << "password" << "" << "Enter your password.";
    }
    void fieldRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The messages are handed to the checks, so the same rule can speak with the add form's or
        // the edit form's words.
        const ClientFieldMessages m = ClientFieldMessages::addForm(en());
        std::optional<QString> got;
        // Any field name other than these three goes to the password check, so a misspelt name in
        // a row would test the wrong rule.
        if (field == "nationalId")
            got = ClientFormRules::checkNationalId(text, m);
        else if (field == "phone")
            got = ClientFormRules::checkPhone(text, m);
        else if (field == "fullName")
            got = ClientFormRules::checkFullName(text, m);
        else
            got = ClientFormRules::checkCustomPassword(text, en());
        QCOMPARE(got.value_or(QString()), message);
    }

    void editFormMessagesAreItsOwn()
    {
        // The rule is the same as in the add form, since four digits fail here too; only the text
        // differs.
        const auto m = ClientFieldMessages::editForm(TextLanguage::Dari);
        QCOMPARE(ClientFormRules::checkNationalId("1234", m).value(),
                 QString("کد باید بین ۵ تا ۱۵ رقم باشد"));
        const auto e = ClientFieldMessages::editForm(TextLanguage::English);
        // The add form says "Enter your phone number." for the same empty field, which shows that
        // the two sets of messages are separate.
        QCOMPARE(ClientFormRules::checkPhone("", e).value(), QString("Enter the phone number."));
    }

    void openingAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("amount"); // invalid: none
        QTest::newRow("grouped Persian digits") << "۱,۲۳۴,۵۶۷" << QVariant(1234567.0);
        QTest::newRow("Arabic-Indic with blanks") << " ٤٥ " << QVariant(45.0);
        QTest::newRow("decimal separator") << "۱۲٫۵" << QVariant(12.5);
        // The sign is the Arabic group separator, and one digit follows it where three belong. The
        // text is refused rather than read as 125 or 12.5.
        QTest::newRow("a misplaced group separator leaves no number") << "١٢٬٥" << QVariant();
        // The same separator in its proper place, before three digits, gives 12500.
        QTest::newRow("Arabic group separator") << "١٢٬٥٠٠" << QVariant(12500.0);
        // Twenty nines form a valid number, but one above the limit, so the draft reports no
        // amount instead of an imprecise one.
        QTest::newRow("beyond what the ledger keeps") << "99999999999999999999" << QVariant();
        // A sign makes the text unreadable as an amount; the direction of a balance is carried by
        // the draft's type.
        QTest::newRow("a sign") << "-5" << QVariant();
        QTest::newRow("empty") << "" << QVariant();
        QTest::newRow("not a number") << "abc" << QVariant();
    }
    void openingAmounts()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, amount);
        OpeningBalanceDraft draft{text, "Rial"};
        const std::optional<double> got = draft.amount();
        // Whether there is an amount is compared first, so an unreadable text cannot pass as zero.
        // The value is read only when there is one.
        QCOMPARE(got.has_value(), amount.isValid());
        if (got)
            QCOMPARE(*got, amount.toDouble());
    }

    void openingAmountRule()
    {
        // "000" is readable and gives zero, but an opening amount must be greater than zero, so
        // the rule returns its text.
        QCOMPARE(ClientFormRules::checkOpeningAmount({"000", "Rial"}, TextLanguage::Pashto).value(),
                 QString("له صفر څخه لوړه اندازه ولیکئ."));
        QVERIFY(!ClientFormRules::checkOpeningAmount({"۱,۰۰۰", "Rial"}, TextLanguage::English));
    }

    void currenciesFollowTheOrder()
    {
        QList<OpeningBalanceDraft> drafts;
        // Each new draft takes the first currency not yet used, so the list fills in the fixed
        // order. If one ran out before the seventh row, value() would throw and the test would
        // fail.
        for (int i = 0; i < 7; ++i)
            drafts.append({"", ClientFormRules::nextFreeCurrency(drafts).value()});
        QCOMPARE(drafts.first().currency, QString("Rial"));
        QCOMPARE(drafts.at(1).currency, QString("ChequeToman"));
        // Seven drafts use up all the currencies, so there is none for an eighth row.
        QVERIFY(!ClientFormRules::nextFreeCurrency(drafts));
        // All taken: every menu offers only its own currency.
        QCOMPARE(ClientFormRules::currencyChoices(drafts, 3), QStringList{"Dollar"});
        // Removing the first draft frees Rial, which is offered again at once. The draft now at
        // index 0 holds ChequeToman, so its menu has the free Rial and its own currency, in the
        // fixed order.
        drafts.removeFirst();
        QCOMPARE(ClientFormRules::nextFreeCurrency(drafts).value(), QString("Rial"));
        // The brackets around the list are needed: the macro would otherwise split its arguments
        // at the comma inside the braces.
        QCOMPARE(ClientFormRules::currencyChoices(drafts, 0), (QStringList{"Rial", "ChequeToman"}));
    }

    void currencyNames_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QStringList>("names"); // en, fa, ps
        QTest::newRow("Rial") << "Rial" << QStringList{"Bank Toman", "تومان بانکی", "بانکي تومان"};
        QTest::newRow("Dollar") << "Dollar" << QStringList{"US dollar", "دالر", "ډالر"};
        QTest::newRow("Kaldar") << "Kaldar" << QStringList{"Pakistani rupee", "کلدار", "کلدارې"};
        QTest::newRow("Lira") << "Lira" << QStringList{"Lira", "لیره", "لیره"};
        // A currency without a translation shows its own key in all three languages rather than an
        // empty name.
        QTest::newRow("unknown") << "Yen" << QStringList{"Yen", "Yen", "Yen"};
    }
    void currencyNames()
    {
        QFETCH(QString, wire);
        QFETCH(QStringList, names);
        QCOMPARE(ClientFormRules::currencyName(wire, TextLanguage::English), names.at(0));
        QCOMPARE(ClientFormRules::currencyName(wire, TextLanguage::Dari), names.at(1));
        QCOMPARE(ClientFormRules::currencyName(wire, TextLanguage::Pashto), names.at(2));
    }

    void newClientCarriesOneLineTextsAndEveryDraft()
    {
        // The blanks around the name and the empty address are deliberate: the first must be
        // trimmed, the second must become a missing value.
        ClientFormRules::ClientFields fields{" Ahmad ", "Karim", "12345", "0700112233", ""};
        const NewClient created = ClientFormRules::newClient(
            fields, "Ab3xyz", {{"۱,۰۰۰", "Rial", "Deposit"}, {"", "Dollar", "Withdrawal"}});
        // Names go as one trimmed line.
        QCOMPARE(created.fullName, QString("Ahmad"));
        QVERIFY(!created.address);
        QCOMPARE(created.password, QString("Ab3xyz"));
        // The second draft has no amount and is still kept, so dropping incomplete rows is not the
        // task of newClient.
        QCOMPARE(created.openingBalances.size(), 2);
        QCOMPARE(created.openingBalances.at(0).amount, std::optional<double>(1000.0));
        QCOMPARE(created.openingBalances.at(0).currency, QString("Rial"));
        QVERIFY(!created.openingBalances.at(1).amount);
        QCOMPARE(created.openingBalances.at(1).type, QString("Withdrawal"));
        // The store's form: the address and a missing amount as null, the drafts in order.
        const QVariantMap map = created.toStoreForm();
        // Asking contains() is necessary because value() gives a null for an absent key as well.
        // The key has to be there with a null in it.
        QVERIFY(map.contains("address") && map.value("address").isNull());
        const QVariantList balances = map.value("opening_balances").toList();
        QCOMPARE(balances.size(), 2);
        QCOMPARE(balances.at(0).toMap().value("amount").toDouble(), 1000.0);
        QVERIFY(balances.at(1).toMap().value("amount").isNull());
        QCOMPARE(balances.at(1).toMap().value("type").toString(), QString("Withdrawal"));
    }

    void updateMapSendsThePhoneOnlyWhenEditable()
    {
        ClientFormRules::ClientFields fields{"A", "B", "12345", "0700112233", ""};
        // The key is left out altogether when the phone may not be edited, so the map says nothing
        // about the phone. This differs from the address, which is sent as null when empty.
        QVERIFY(!ClientFormRules::correction(fields, false).toMap().contains("phone_number"));
        const QVariantMap map = ClientFormRules::correction(fields, true).toMap();
        QCOMPARE(map.value("phone_number").toString(), QString("0700112233"));
        QVERIFY(map.contains("address") && map.value("address").isNull());

        // The user name is set but not marked as generated, so the phone stays locked; the blanks
        // around it do not matter in the next check.
        Client c = client("A", {}, {}, {}, {}, " VM1 ");
        QVERIFY(!ClientFormRules::canEditPhone(c));
        c.usernameGenerated = true;
        QVERIFY(ClientFormRules::canEditPhone(c));
        // The generated mark alone is not enough: a user name of blanks counts as none and locks
        // the phone again.
        c.username = "  ";
        QVERIFY(!ClientFormRules::canEditPhone(c));
    }

    void creationErrors_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // A known code has its own catalogue text, which wins over the message "x" that came with
        // it.
        QTest::newRow("phone in workspace")
            << QVariant::fromValue(refused("offline_client_phone_already_in_workspace", "x")) << "en"
            << "The phone number is already registered. Open that client’s menu, delete the "
               "unsynchronized registration, and register again with another number.";
        QTest::newRow("validation, Dari")
            << QVariant::fromValue(refused("offline_client_validation")) << "fa"
            << "اطلاعات مشتری را بررسی کنید. رمز عبور باید حداقل ۶ نویسه باشد.";
        QTest::newRow("secure storage, Dari")
            << QVariant::fromValue(refused("offline_secure_storage_unavailable")) << "fa"
            << "ذخیره\u200Cسازی امن در دسترس نیست. تنظیمات امنیتی دستگاه را بررسی و برنامه را "
               "دوباره باز کنید.";
        QTest::newRow("username exhausted, Pashto")
            << QVariant::fromValue(refused("offline_client_username_exhausted")) << "ps"
            << "ځانګړی کارننوم جوړ نه شو. یوه دقیقه وروسته بیا هڅه وکړئ.";
        // When a client is created, this code is explained in the catalogue's words and the
        // message is ignored. The update errors below treat the same code differently.
        QTest::newRow("permission denied")
            << QVariant::fromValue(refused("permission_denied", "پیام")) << "en"
            << "The server did not permit client registration for this account. Check the "
               "account access and device approval.";
        // A code without a text of its own shows the message it came with, unchanged.
        QTest::newRow("other code shows the message")
            << QVariant::fromValue(refused("profile_unavailable", "پیام دروازه")) << "en" << "پیام دروازه";
        // With neither a known code nor a message, a general sentence is the last resort, so the
        // user does not see an empty error.
        QTest::newRow("nothing known")
            << QVariant::fromValue(ClientFormRules::SaveRefusal{}) << "en"
            << "Could not create the client.";
    }
    void creationErrors()
    {
        QFETCH(QVariant, result);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The refusal travels through the table inside a QVariant and is unpacked here with the
        // type it was stored as; another type would give an empty refusal.
        QCOMPARE(ClientFormRules::creationError(result.value<ClientFormRules::SaveRefusal>(),
                                                *AppLocalizations::lookup(locale)),
                 text);
    }

    void updateErrors_data()
    {
        QTest::addColumn<QVariant>("result");
        // The language is stored as an int and cast back in the test, so the rows must use values
        // of TextLanguage.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone needs user name, Dari")
            << QVariant::fromValue(refused("client_phone_requires_username", "x")) << int(TextLanguage::Dari)
            << "شماره تلفن تنها پس از دریافت نام کاربری ساخته\u200Cشده توسط سیستم قابل ویرایش است.";
        QTest::newRow("phone taken")
            << QVariant::fromValue(refused("offline_client_phone_already_in_workspace"))
            << int(TextLanguage::English)
            << "This phone number is already registered for another client in this account.";
        QTest::newRow("not found, Pashto") << QVariant::fromValue(refused("client_not_found"))
                                           << int(TextLanguage::Pashto) << "مشتری ونه موندل شو.";
        // An update has no text of its own for this code, so the message is shown as received,
        // although creation replaces it.
        QTest::newRow("gate message as it comes")
            << QVariant::fromValue(refused("permission_denied", "پیام")) << int(TextLanguage::English)
            << "پیام";
        // The general text for updates differs from the one for creation and follows the language
        // passed in.
        QTest::newRow("nothing known, Dari")
            << QVariant::fromValue(ClientFormRules::SaveRefusal{}) << int(TextLanguage::Dari)
            << "خطا در بروزرسانی مشتری";
    }
    void updateErrors()
    {
        QFETCH(QVariant, result);
        QFETCH(int, language);
        QFETCH(QString, text);
        QCOMPARE(ClientFormRules::updateError(result.value<ClientFormRules::SaveRefusal>(),
                                              TextLanguage(language)),
                 text);
    }

    void previewAmounts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        const int dari = int(TextLanguage::Dari);
        // Previews show whole numbers: 1234.6 rounds to 1235 and is then grouped.
        QTest::newRow("number") << QVariant(1234.6) << dari << "۱,۲۳۵";
        QTest::newRow("numeric text") << QVariant("50") << dari << "۵۰";
        // Text that is not a number passes through untouched, so the preview shows it as it was
        // entered.
        QTest::newRow("other text") << QVariant("n/a") << dari << "n/a";
        // A missing value gives an empty text and not a zero, which would look like a real amount.
        QTest::newRow("none") << QVariant() << dari << "";
        // The screen's digits: an English dialog showed "۱,۰۰۰ Bank Toman".
        QTest::newRow("English") << QVariant(1000.0) << int(TextLanguage::English) << "1,000";
        // Numeric text is grouped like a number, here with the digits that Pashto shares with
        // Dari.
        QTest::newRow("Pashto") << QVariant("1000") << int(TextLanguage::Pashto) << "۱,۰۰۰";
    }
    void previewAmounts()
    {
        QFETCH(QVariant, value);
        QFETCH(int, language);
        QFETCH(QString, text);
        // The amount is compared without a currency name; previewAmount returns the number's text
        // alone.
        QCOMPARE(ClientFormRules::previewAmount(value, TextLanguage(language)), text);
    }
};

QTEST_GUILESS_MAIN(tst_ClientFormRules)
#include "tst_client_form_rules.moc"
