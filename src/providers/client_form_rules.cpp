/*
 * Turns the raw text of the client forms into a message to show or a record to save, and answers
 * what the opening-balance rows and the client list ask. The checks return a message or none and
 * leave the text as it was. newClient and correction clean the text but check nothing, so a form
 * has to run the checks first. When a save is refused, creationError or updateError picks the text
 * to show. The functions work on their arguments alone and share nothing but fixed currency
 * tables.
 */
#include "providers/client_form_rules.h"

#include "l10n/app_localizations.h"
#include "models/ledger_amount.h"
#include "utils/persian_number_utils.h"
#include "utils/phone_utils.h"
#include "utils/search_folding.h"
#include "utils/single_line_text.h"
#include "utils/value_readers.h"

#include <cmath>

namespace {

// The result is a reference, while callers pass temporary strings that die at the end of the
// statement. Copy it into a QString at once, as the returns below do; do not bind it to a
// reference.
const QString &t(TextLanguage language, const QString &en, const QString &fa, const QString &ps)
{
    return pickText(language, en, fa, ps);
}

// Compares with '0' to '9' rather than asking for any Unicode digit, so Persian digits fail. An
// empty text passes, which is why checkNationalId tests the length first.
bool allAsciiDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// --- Field messages ------------------------------------------------------------------------

ClientFieldMessages ClientFieldMessages::addForm(const AppLocalizations &l10n)
{
    // Filled by position, and each member is a QString, so two swapped entries would still compile
    // and show the wrong message. Keep this order and that of editForm in step with the struct.
    return {l10n.fullNameRequired(),     l10n.fatherNameRequired(), l10n.nationalIdRequired(),
            l10n.nationalIdDigitsOnly(), l10n.nationalIdLength(),   l10n.phoneRequired(),
            l10n.phoneFormatError(),     l10n.nameTooLong()};
}

// Seven texts are written out here; the last, the name bound, comes from the catalogue of the same
// language so that both forms state the same limit.
ClientFieldMessages ClientFieldMessages::editForm(TextLanguage language)
{
    return {
        t(language, QStringLiteral("Enter the full name."),
          QStringLiteral("لطفا نام کامل را وارد کنید"), QStringLiteral("بشپړ نوم ولیکئ.")),
        t(language, QStringLiteral("Enter the father’s name."),
          QStringLiteral("لطفا نام پدر را وارد کنید"), QStringLiteral("د پلار نوم ولیکئ.")),
        t(language, QStringLiteral("Enter the national ID number."),
          QStringLiteral("لطفا شماره تذکره را وارد کنید"), QStringLiteral("د تذکرې شمېره ولیکئ.")),
        t(language, QStringLiteral("The national ID must contain digits only."),
          QStringLiteral("شماره تذکره باید فقط شامل عدد باشد."),
          QStringLiteral("د تذکرې شمېره باید یوازې شمېرې ولري.")),
        t(language, QStringLiteral("The number must contain 5–15 digits."),
          QStringLiteral("کد باید بین ۵ تا ۱۵ رقم باشد"),
          QStringLiteral("شمېره باید له ۵ تر ۱۵ عددونو وي.")),
        t(language, QStringLiteral("Enter the phone number."),
          QStringLiteral("شماره تلفن را وارد کنید."), QStringLiteral("د تلیفون شمېره ولیکئ.")),
        t(language, QStringLiteral("Enter a valid Afghanistan or Iran phone number."),
          QStringLiteral("شماره معتبر افغانستان یا ایران وارد کنید."),
          QStringLiteral("د افغانستان یا ایران معتبره شمېره ولیکئ.")),
        AppLocalizations::forLocaleName(t(language, QStringLiteral("en"), QStringLiteral("fa"),
                                          QStringLiteral("ps")))
            .nameTooLong(),
    };
}

// Reads the text anew on each call and drops the reason of a failed reading. checkOpeningAmount
// reads the text itself because it needs that reason.
std::optional<double> OpeningBalanceDraft::amount() const
{
    return LedgerAmount::read(amountText).value;
}

// --- Field checks --------------------------------------------------------------------------

namespace ClientFormRules {

std::optional<QString> checkFullName(const QString &text, const ClientFieldMessages &m)
{
    // Emptiness is judged on the cleaned text because that is what newClient and correction store;
    // a text that cleans to nothing would otherwise be saved as an empty name.
    if (SingleLineText::clean(text).isEmpty())
        return m.fullNameRequired;
    if (!SingleLineText::nameFits(text))
        return m.nameTooLong;
    return std::nullopt;
}

std::optional<QString> checkFatherName(const QString &text, const ClientFieldMessages &m)
{
    if (SingleLineText::clean(text).isEmpty())
        return m.fatherNameRequired;
    if (!SingleLineText::nameFits(text))
        return m.nameTooLong;
    return std::nullopt;
}

// The length is judged before the characters: "12a" gets the length message, "1234a" the digits
// message, and "12345" passes. The text is not trimmed here, so a space counts towards the length
// and then fails as a non-digit.
std::optional<QString> checkNationalId(const QString &text, const ClientFieldMessages &m)
{
    if (text.isEmpty())
        return m.nationalIdRequired;
    if (text.size() >= 5 && text.size() <= 15)
        return allAsciiDigits(text) ? std::nullopt : std::optional<QString>(m.nationalIdDigitsOnly);
    return m.nationalIdLength;
}

std::optional<QString> checkPhone(const QString &text, const ClientFieldMessages &m)
{
    if (text.isEmpty())
        return m.phoneRequired;
    if (!PhoneUtils::isValidPhone(text))
        return m.phoneFormat;
    return std::nullopt;
}

// Length is counted in UTF-16 units on the untrimmed text: "abcde" is refused and "abcdef" passes.
// newClient stores the password just as it is given, so what was measured here is what gets saved.
std::optional<QString> checkCustomPassword(const QString &text, const AppLocalizations &l10n)
{
    if (text.isEmpty())
        return l10n.passwordRequired();
    if (text.size() < 6)
        return l10n.passwordMinimumSix();
    return std::nullopt;
}

namespace {

// Goes from the language back to a locale name, for callers that hold only a TextLanguage but need
// a catalogue text.
AppLocalizations catalogueFor(TextLanguage language)
{
    return AppLocalizations::forLocaleName(
        pickText(language, QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("ps")));
}

} // namespace

std::optional<QString> checkOpeningAmount(const OpeningBalanceDraft &draft, TextLanguage language)
{
    // Each reading that fails says its own reason; only a readable amount of zero or less
    // is told to be greater than zero.
    const LedgerAmount::Reading reading = LedgerAmount::read(draft.amountText);
    // The two named problems go first because a failed reading may carry no value, and the test
    // below would then answer with the greater-than-zero text instead of the real reason.
    if (reading.problem == LedgerAmount::Problem::TooLarge)
        return catalogueFor(language).amountTooLarge();
    if (reading.problem == LedgerAmount::Problem::NotANumber)
        return catalogueFor(language).invalidAmount();
    const std::optional<double> amount = reading.value;
    // The test for a missing value must stay on the left, since it guards the dereference. An
    // amount of 0 is refused, 0.5 passes.
    if (!amount || *amount <= 0) {
        return t(language, QStringLiteral("Enter an amount greater than zero."),
                 QStringLiteral("مبلغ بیشتر از صفر وارد کنید."),
                 QStringLiteral("له صفر څخه لوړه اندازه ولیکئ."));
    }
    return std::nullopt;
}

// --- Records ----------------------------------------------------------------------------------

NewClient newClient(const ClientFields &fields, const QString &password,
                    const QList<OpeningBalanceDraft> &drafts)
{
    NewClient client;
    client.fullName = SingleLineText::clean(fields.fullName);
    client.fatherName = SingleLineText::clean(fields.fatherName);
    client.nationalId = SingleLineText::clean(fields.nationalId);
    client.phoneNumber = SingleLineText::clean(fields.phoneNumber);
    // The address is the one text field stored as typed, without cleaning. When it is empty the
    // member keeps its default, so an empty string is not recorded as an address.
    if (!fields.address.isEmpty())
        client.address = fields.address;
    client.password = password;
    // A draft whose amount cannot be read is still appended, with no amount, rather than skipped.
    // Run checkOpeningAmount on each row before building the record.
    for (const OpeningBalanceDraft &draft : drafts)
        client.openingBalances.append({draft.amount(), draft.currency, draft.type});
    return client;
}

ClientCorrection correction(const ClientFields &fields, bool canEditPhone)
{
    ClientCorrection c;
    c.fullName = SingleLineText::clean(fields.fullName);
    c.fatherName = SingleLineText::clean(fields.fatherName);
    c.nationalId = SingleLineText::clean(fields.nationalId);
    if (!fields.address.isEmpty())
        c.address = fields.address;
    // Without permission the member stays unset even if the form holds a phone text, so the
    // correction carries no phone change.
    if (canEditPhone)
        c.phoneNumber = SingleLineText::clean(fields.phoneNumber);
    return c;
}

// All three conditions are needed: a username exists, it is not blank, and it was generated. A
// username of spaces fails even when it is marked as generated.
bool canEditPhone(const Client &client)
{
    return client.username && !client.username->trimmed().isEmpty() && client.usernameGenerated;
}

// --- Refusal texts -------------------------------------------------------------------------

QString creationError(const SaveRefusal &refusal, const AppLocalizations &l10n)
{
    // The language is taken from the catalogue passed in, so the texts written here and those from
    // l10n come out in the same language.
    const TextLanguage language = textLanguageForLocaleName(l10n.localeName());
    // A missing code becomes an empty string, which equals none of the codes below, so control
    // falls through to the message and then to the general text.
    const QString code = refusal.code.value_or(QString());
    if (code == QLatin1String("offline_client_phone_already_in_workspace"))
        return l10n.phoneAlreadyRegisteredGuidance();
    if (code == QLatin1String("offline_client_validation")) {
        return t(language,
                 QStringLiteral("Check the client information. The password must contain at "
                                "least 6 characters."),
                 QStringLiteral("اطلاعات مشتری را بررسی کنید. رمز عبور باید حداقل ۶ نویسه باشد."),
                 QStringLiteral("د مشتری معلومات وګورئ. پټنوم باید لږ تر لږه ۶ توري ولري."));
    }
    if (code == QLatin1String("offline_client_username_exhausted")) {
        return t(language,
                 QStringLiteral("A unique username could not be created. Please try again in "
                                "one minute."),
                 QStringLiteral("نام کاربری یکتا ساخته نشد. یک دقیقه بعد دوباره تلاش کنید."),
                 QStringLiteral("ځانګړی کارننوم جوړ نه شو. یوه دقیقه وروسته بیا هڅه وکړئ."));
    }
    if (code == QLatin1String("offline_workspace_unavailable")) {
        return t(language,
                 QStringLiteral("This device is missing the account workspace. Sign out once "
                                "and sign in again."),
                 QStringLiteral("اطلاعات حساب در این دستگاه کامل نیست. یکبار خارج شوید و دوباره "
                                "وارد شوید."),
                 QStringLiteral("په دې وسیله کې د حساب معلومات بشپړ نه دي. یو ځل ووځئ او بیا "
                                "ننوځئ."));
    }
    if (code == QLatin1String("offline_secure_storage_unavailable")) {
        return t(language,
                 QStringLiteral("Secure storage is unavailable. Check the device security "
                                "settings and reopen the app."),
                 QStringLiteral("ذخیره\u200Cسازی امن در دسترس نیست. تنظیمات امنیتی دستگاه را "
                                "بررسی و برنامه را دوباره باز کنید."),
                 QStringLiteral("خوندي زېرمه شتون نه لري. د وسیلې امنیتي امستنې وګورئ او برنامه "
                                "بیا پرانیزئ."));
    }
    if (code == QLatin1String("offline_storage_full")) {
        return t(language,
                 QStringLiteral("The device does not have enough storage. Free some space and "
                                "try again."),
                 QStringLiteral("فضای ذخیره\u200Cسازی دستگاه کافی نیست. مقداری فضا آزاد کرده و "
                                "دوباره تلاش کنید."),
                 QStringLiteral("په وسیله کې کافي زېرمه نشته. لږ ځای خالي کړئ او بیا هڅه وکړئ."));
    }
    if (code == QLatin1String("permission_denied"))
        return l10n.clientRegistrationNotAllowed();
    // Comes after the known codes on purpose: their translated texts win over the message that
    // came with the refusal, which is used only for other codes or for none.
    if (refusal.message)
        return *refusal.message;
    return l10n.clientCreateFailed();
}

// Follows the same order as creationError: known code, then the given message, then a general
// text. The code for a phone already in the workspace is shared by both, but each has its own
// wording for it.
QString updateError(const SaveRefusal &refusal, TextLanguage language)
{
    const QString code = refusal.code.value_or(QString());
    // The refusal that matches canEditPhone, for a phone change sent for a client without a
    // generated username.
    if (code == QLatin1String("client_phone_requires_username")) {
        return t(language,
                 QStringLiteral("The phone number can be edited only after this client receives "
                                "a system-generated username."),
                 QStringLiteral("شماره تلفن تنها پس از دریافت نام کاربری ساخته\u200Cشده توسط "
                                "سیستم قابل ویرایش است."),
                 QStringLiteral("د تلیفون شمېره یوازې د سیسټم له خوا د کارننوم تر جوړېدو وروسته "
                                "سمېدای شي."));
    }
    if (code == QLatin1String("offline_client_phone_already_in_workspace")) {
        return t(language,
                 QStringLiteral("This phone number is already registered for another client in "
                                "this account."),
                 QStringLiteral("این شماره تلفن برای مشتری دیگری در همین حساب ثبت شده است."),
                 QStringLiteral("دا د تلیفون شمېره په همدې حساب کې د بل مشتری لپاره ثبت شوې ده."));
    }
    if (code == QLatin1String("client_not_found")) {
        return t(language, QStringLiteral("The client could not be found."),
                 QStringLiteral("مشتری مورد نظر یافت نشد."), QStringLiteral("مشتری ونه موندل شو."));
    }
    if (refusal.message)
        return *refusal.message;
    return t(language, QStringLiteral("Could not update the client."),
             QStringLiteral("خطا در بروزرسانی مشتری"), QStringLiteral("مشتری تازه نه شو."));
}

// --- Opening balances ----------------------------------------------------------------------

const QStringList &currencyOrder()
{
    static const QStringList order{QStringLiteral("Rial"),   QStringLiteral("ChequeToman"),
                                   QStringLiteral("Afghani"), QStringLiteral("Dollar"),
                                   QStringLiteral("Kaldar"), QStringLiteral("Euro"),
                                   QStringLiteral("Lira")};
    return order;
}

QString currencyName(const QString &wireName, TextLanguage language)
{
    struct Names
    {
        const char16_t *wire, *en, *fa, *ps;
    };
    static const Names names[] = {
        {u"Rial", u"Bank Toman", u"تومان بانکی", u"بانکي تومان"},
        {u"ChequeToman", u"Cheque Toman", u"تومان چک", u"چک تومان"},
        {u"Afghani", u"Afghani", u"افغانی", u"افغانۍ"},
        {u"Dollar", u"US dollar", u"دالر", u"ډالر"},
        {u"Kaldar", u"Pakistani rupee", u"کلدار", u"کلدارې"},
        {u"Euro", u"Euro", u"یورو", u"یورو"},
        {u"Lira", u"Lira", u"لیره", u"لیره"},
    };
    // The match is exact, including case: "ChequeToman" gives "Cheque Toman" in English, while
    // "chequetoman" finds no row and comes back unchanged.
    for (const Names &n : names) {
        if (wireName == QString::fromUtf16(n.wire)) {
            return t(language, QString::fromUtf16(n.en), QString::fromUtf16(n.fa),
                     QString::fromUtf16(n.ps));
        }
    }
    return wireName;
}

// With drafts in Rial and Afghani the answer is ChequeToman, the first gap in the order, not the
// one after the last used. With no drafts it is Rial.
std::optional<QString> nextFreeCurrency(const QList<OpeningBalanceDraft> &drafts)
{
    for (const QString &currency : currencyOrder()) {
        const bool used = std::any_of(drafts.begin(), drafts.end(), [&](const auto &draft) {
            return draft.currency == currency;
        });
        if (!used)
            return currency;
    }
    return std::nullopt;
}

QStringList currencyChoices(const QList<OpeningBalanceDraft> &drafts, int row)
{
    QStringList choices;
    for (const QString &currency : currencyOrder()) {
        bool takenByOther = false;
        for (int i = 0; i < drafts.size(); ++i) {
            // The row's own currency is skipped so that its menu still offers the current choice.
            // With row 0 on Rial and row 1 on Dollar, row 0 gets all but Dollar. If two rows hold
            // the same currency, neither is offered it.
            if (i != row && drafts.at(i).currency == currency)
                takenByOther = true;
        }
        if (!takenByOther)
            choices.append(currency);
    }
    return choices;
}

// Only the exact text "Deposit" reads as received; any other type, an empty one included, reads as
// paid.
QString openingTypeName(const QString &type, TextLanguage language)
{
    if (type == QLatin1String("Deposit"))
        return t(language, QStringLiteral("Received"), QStringLiteral("رسید"), QStringLiteral("ترلاسه"));
    return t(language, QStringLiteral("Paid"), QStringLiteral("برد"), QStringLiteral("ورکړه"));
}

QString previewAmount(const QVariant &value, TextLanguage language)
{
    std::optional<double> number;
    if (ValueReaders::isNumber(value)) {
        number = value.toDouble();
    } else {
        bool ok = false;
        const QString text = ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value);
        const double parsed = text.toDouble(&ok);
        if (ok)
            number = parsed;
    }
    // Texts such as "inf" and "nan" parse as doubles, so a successful parse is not enough; values
    // that are not finite go to the plain text return below.
    if (number && std::isfinite(*number)) {
        const QString grouped = PersianNumberUtils::formatNumber(*number);
        return language == TextLanguage::English ? PersianNumberUtils::convertToEnglishDigits(grouped)
                                                 : grouped;
    }
    return ValueReaders::isNull(value) ? QString() : ValueReaders::textForm(value);
}

} // namespace ClientFormRules

// --- Search --------------------------------------------------------------------------------

namespace ClientSearch {

bool matches(const Client &client, const QString &query)
{
    if (query.isEmpty())
        return true;
    // Query and fields go through the same folding, or the comparison would miss matches that
    // differ only in form. The query is folded once here, before the fields are tried.
    const QString q = SearchFolding::fold(query);
    // A field the client lacks counts as no match. The folded query may stand anywhere in a field,
    // and one matching field is enough, but a query is not split across fields.
    const auto has = [&q](const std::optional<QString> &text) {
        return text && SearchFolding::fold(*text).contains(q);
    };
    return has(client.fullName) || has(client.phoneNumber) || has(client.nationalId) ||
           has(client.fatherName) || has(client.address);
}

// Keeps the order of the list given. An empty query returns the list itself, which Qt's implicit
// sharing makes cheap, without testing each client.
QList<Client> filter(const QList<Client> &clients, const QString &query)
{
    if (query.isEmpty())
        return clients;
    QList<Client> result;
    for (const Client &client : clients) {
        if (matches(client, query))
            result.append(client);
    }
    return result;
}

int displayedCount(const QString &query, int totalCount, int loadedCount, int matchCount)
{
    if (!query.isEmpty())
        return matchCount;
    // Taking the larger keeps the count from falling below what is on screen: a total of 120 with
    // 50 loaded gives 120, and a total of 0 with 50 loaded gives 50.
    return std::max(totalCount, loadedCount);
}

} // namespace ClientSearch
