/*
 * Chooses a text language from a locale and then serves the interface texts in it. An object holds
 * a language and a locale name; a text is looked up in the shared LocalizationTables by language,
 * section and key. Plain texts get their methods from a macro list, while texts with a placeholder
 * go through build, which looks up the text and fills in the value. Callers obtain an object from
 * one of the static functions: lookup may answer nothing, the forLocale functions fall back to
 * English, and of throws. The static key lists at the end name the texts this catalogue expects.
 */
#include "l10n/app_localizations.h"

#include "l10n/archive_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"
#include "l10n/e2ee_client_localizations.h"
#include "l10n/localization_tables.h"
#include "l10n/report_localizations.h"
#include "l10n/transaction_localizations.h"
#include "models/ledger_amount.h"
#include "utils/single_line_text.h"

#include <QObject>
#include <QRegularExpression>
#include <QVariant>
#include <QtDebug>

#include <stdexcept>

namespace {

const QString kSection = QStringLiteral("catalogue");

// Pairs each key that is not in the macro list with the placeholder names its text carries; an
// empty list marks a text without any. The methods below repeat these keys and names as literals,
// so a renamed placeholder must be changed in both places and in the table text. The list is built
// once, on first use.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {
        {QStringLiteral("affectedCurrentPeriod"), {QStringLiteral("clientName")}},
        {QStringLiteral("amountTooLarge"), {QStringLiteral("maximum")}},
        {QStringLiteral("choosePasswordResetMethod"), {QStringLiteral("clientName")}},
        {QStringLiteral("closeAccountFor"), {QStringLiteral("clientName")}},
        {QStringLiteral("closeTransactionPeriodFor"), {QStringLiteral("clientName")}},
        {QStringLiteral("confirmedTransactionCount"), {QStringLiteral("count")}},
        {QStringLiteral("connectedAs"), {QStringLiteral("account")}},
        {QStringLiteral("deletedTransactionsRecoveryQueued"), {QStringLiteral("count")}},
        {QStringLiteral("enterCustomPasswordFor"), {QStringLiteral("clientName")}},
        {QStringLiteral("fatherValue"), {QStringLiteral("fatherName")}},
        {QStringLiteral("nameLengthHint"), {QStringLiteral("count")}},
        {QStringLiteral("nameTooLong"), {QStringLiteral("count")}},
        {QStringLiteral("finalBalance"), {QStringLiteral("balances")}},
        {QStringLiteral("noSearchResultFor"), {QStringLiteral("query")}},
        {QStringLiteral("openingConflicts"), {QStringLiteral("count")}},
        {QStringLiteral("pendingTransactionCount"), {QStringLiteral("count")}},
        {QStringLiteral("receiverAmountValue"), {QStringLiteral("amount")}},
        {QStringLiteral("receiverValueLabel"), {QStringLiteral("name")}},
        {QStringLiteral("recoverDeletedTransactionsQuestion"), {QStringLiteral("count")}},
        {QStringLiteral("safePendingNotice"), {QStringLiteral("count")}},
        {QStringLiteral("senderValueLabel"), {QStringLiteral("name")}},
        {QStringLiteral("someDeletedTransactionsRecoveryBlocked"), {QStringLiteral("count")}},
        {QStringLiteral("syncApprovedDeviceCount"), {QStringLiteral("count")}},
        {QStringLiteral("syncCompletedWithSetAside"), {QStringLiteral("count")}},
        {QStringLiteral("syncSetAsideTitle"), {QStringLiteral("count")}},
        // Read through SyncTexts (l10n/sync_texts.h), the plain ones among them too.
        {QStringLiteral("syncSetAsideAmountTooLarge"), {}},
        {QStringLiteral("syncSetAsideEntityOther"), {}},
        {QStringLiteral("syncSetAsideEntityTransaction"), {}},
        {QStringLiteral("syncSetAsideInvalidValue"), {}},
        {QStringLiteral("syncSetAsideMalformed"), {}},
        {QStringLiteral("syncSetAsideNegativeAmount"), {}},
        {QStringLiteral("syncSetAsideOtherWorkspace"), {}},
        {QStringLiteral("syncSetAsideRefused"), {}},
        {QStringLiteral("syncSetAsideUnknownClient"), {}},
        {QStringLiteral("syncSetAsideUnknownCurrency"), {}},
        {QStringLiteral("syncSetAsideUnknownType"), {}},
        {QStringLiteral("syncSetAsideUnsupported"), {}},
        {QStringLiteral("syncProgressSending"), {QStringLiteral("lot"), QStringLiteral("lots")}},
        {QStringLiteral("syncProgressReceiving"),
         {QStringLiteral("received"), QStringLiteral("length")}},
        {QStringLiteral("syncProgressReceived"), {QStringLiteral("received")}},
        {QStringLiteral("syncProgressApplying"),
         {QStringLiteral("applied"), QStringLiteral("total")}},
        {QStringLiteral("syncMegabytes"), {QStringLiteral("amount")}},
        {QStringLiteral("syncDiagnosticCode"), {QStringLiteral("code")}},
        {QStringLiteral("syncEncryptedStateTitle"), {QStringLiteral("state")}},
        {QStringLiteral("syncRetryScheduled"), {QStringLiteral("time")}},
        {QStringLiteral("totalClientsCount"), {QStringLiteral("count")}},
        {QStringLiteral("transactionCount"), {QStringLiteral("count")}},
        {QStringLiteral("unreadNotificationsCount"), {QStringLiteral("count")}},
    };
    return list;
}

// Latin digits, a minus sign where negative, no grouping: QString::number ignores locales.
QString integer(qint64 value)
{
    return QString::number(value);
}

} // namespace

AppLocalizations::AppLocalizations(TextLanguage language, const QString &localeName)
    : m_language(language), m_localeName(localeName)
{
}

// Accepts either a separate language and country or a whole locale name in languageCode. The
// answer is nothing when the language is none of English, Persian and Pashto.
std::optional<AppLocalizations> AppLocalizations::lookup(const QString &languageCode,
                                                         const QString &countryCode)
{
    // The system and stored settings give whole names ("fa_AF", "ps-AF", "en_US.UTF-8"); the
    // territory is the last two-letter part after the language, if there is one.
    QString language = languageCode.toLower();
    // A country passed by the caller wins; one found inside the name is used just when this is
    // empty.
    QString country = countryCode.toUpper();
    static const QRegularExpression separators(QStringLiteral("[_\\-.@]"));
    if (const QStringList parts = languageCode.split(separators); parts.size() > 1) {
        language = parts.first().toLower();
        if (country.isEmpty()) {
            // Read from the end and stopping before index 0, so the language code itself is not
            // taken for a territory. "en_US.UTF-8" splits into en, US, UTF and 8; "8" and "UTF" do
            // not have two letters, so US is taken.
            for (qsizetype i = parts.size() - 1; i > 0; --i) {
                if (parts.at(i).size() == 2) {
                    country = parts.at(i).toUpper();
                    break;
                }
            }
        }
    }
    // The AF pairs must come before the bare language tests below, which would otherwise catch
    // them and lose the territory. Both forms read the same Dari texts and differ in the locale
    // name: "fa-AF" gives "fa_AF", while "fa_IR" falls through to "fa".
    if (language == QLatin1String("fa") && country == QLatin1String("AF"))
        return AppLocalizations(TextLanguage::Dari, QStringLiteral("fa_AF"));
    if (language == QLatin1String("ps") && country == QLatin1String("AF"))
        return AppLocalizations(TextLanguage::Pashto, QStringLiteral("ps_AF"));
    // The territory is dropped for English, so "en_GB" and "en_US" both become "en".
    if (language == QLatin1String("en"))
        return AppLocalizations(TextLanguage::English, QStringLiteral("en"));
    if (language == QLatin1String("fa"))
        return AppLocalizations(TextLanguage::Dari, QStringLiteral("fa"));
    if (language == QLatin1String("ps"))
        return AppLocalizations(TextLanguage::Pashto, QStringLiteral("ps"));
    // Prints the codes as they were passed in, not as split above, with the underscore just when a
    // country was given.
    qWarning("No text catalogue for the locale %s%s%s", qPrintable(languageCode),
             countryCode.isEmpty() ? "" : "_", qPrintable(countryCode));
    return std::nullopt;
}

// An unspecified territory is passed on as an empty text, which the other overload takes as no
// country.
std::optional<AppLocalizations> AppLocalizations::lookup(const QLocale &locale)
{
    const QString country = locale.territory() == QLocale::AnyTerritory
                                ? QString()
                                : QLocale::territoryToCode(locale.territory());
    return lookup(QLocale::languageToCode(locale.language()), country);
}

// Answers for any locale: one without a catalogue gets English, after lookup has logged its
// warning.
AppLocalizations AppLocalizations::forLocale(const QLocale &locale)
{
    if (auto catalogue = lookup(locale))
        return *catalogue;
    return AppLocalizations(TextLanguage::English, QStringLiteral("en"));
}

// The whole name goes in as the language code, and lookup splits it: "ps-AF" gives the Afghan
// Pashto catalogue. An empty or unknown name ends in English.
AppLocalizations AppLocalizations::forLocaleName(const QString &localeName)
{
    if (auto catalogue = lookup(localeName))
        return *catalogue;
    return AppLocalizations(TextLanguage::English, QStringLiteral("en"));
}

// Looks at the language alone, so Persian or Pashto of any territory passes; lookup has a bare
// "fa" and "ps" answer for these.
bool AppLocalizations::isSupported(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::English || language == QLocale::Persian ||
           language == QLocale::Pashto;
}

// These are the locale names that lookup can give an object, one for each of its successful
// returns.
QStringList AppLocalizations::supportedLocaleNames()
{
    return {QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("fa_AF"),
            QStringLiteral("ps"), QStringLiteral("ps_AF")};
}

// Walks from context up through its parents, and the nearest object with a QLocale in its "locale"
// property decides. An unsupported locale found there ends in the exception; the walk does not go
// on to look for a better one. With a null context, or no such property on the way, the
// application's default locale is used.
AppLocalizations AppLocalizations::of(const QObject *context)
{
    QLocale locale;
    for (const QObject *object = context; object; object = object->parent()) {
        const QVariant value = object->property("locale");
        // An object without the property returns an invalid QVariant, which does not convert, so
        // the walk moves on to its parent.
        if (value.canConvert<QLocale>()) {
            locale = value.value<QLocale>();
            break;
        }
    }
    // Tested before lookup so that an unsupported locale goes to the exception without the extra
    // warning in the log.
    if (isSupported(locale)) {
        if (auto catalogue = lookup(locale))
            return *catalogue;
    }
    throw std::logic_error("AppLocalizations::of: no localization scope for the locale " +
                           locale.name().toStdString());
}

// The plain and the built texts both pass through here, so the language and section are set in
// this one place.
QString AppLocalizations::text(const QString &key) const
{
    return LocalizationTables::instance().text(m_language, kSection, key);
}

// Fills a single placeholder. The name must match the one in the table text; texts with two
// placeholders, such as "syncProgressSending", have no method built on this.
QString AppLocalizations::build(const QString &key, const QString &name, const QString &value) const
{
    return LocalizationTables::fill(text(key), {{name, value}});
}

// Defines a method named after the key. #key makes the lookup text from the same word, so the
// method and its key cannot drift apart.
#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString AppLocalizations::key() const                                                          \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
// Adding a key to this list gives it both a method here and an entry in keys().
VANDRIMEL_CATALOGUE_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QString AppLocalizations::deleteLabel() const
{
    // "delete" is a reserved word in C++ and cannot name a method, so this text stays outside the
    // macro list and keys() adds it by hand.
    return text(QStringLiteral("delete"));
}

// The pattern for the methods with a text argument: the value goes in as the caller passes it,
// with no trimming or check for an empty one.
QString AppLocalizations::affectedCurrentPeriod(const QString &clientName) const
{
    return build(QStringLiteral("affectedCurrentPeriod"), QStringLiteral("clientName"), clientName);
}

QString AppLocalizations::choosePasswordResetMethod(const QString &clientName) const
{
    return build(QStringLiteral("choosePasswordResetMethod"), QStringLiteral("clientName"),
                 clientName);
}

QString AppLocalizations::closeAccountFor(const QString &clientName) const
{
    return build(QStringLiteral("closeAccountFor"), QStringLiteral("clientName"), clientName);
}

QString AppLocalizations::closeTransactionPeriodFor(const QString &clientName) const
{
    return build(QStringLiteral("closeTransactionPeriodFor"), QStringLiteral("clientName"),
                 clientName);
}

// The pattern for the methods with a count: the number becomes plain digits through integer, so
// 1250 goes in as "1250" in every language.
QString AppLocalizations::confirmedTransactionCount(qint64 count) const
{
    return build(QStringLiteral("confirmedTransactionCount"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::connectedAs(const QString &account) const
{
    return build(QStringLiteral("connectedAs"), QStringLiteral("account"), account);
}

QString AppLocalizations::deletedTransactionsRecoveryQueued(qint64 count) const
{
    return build(QStringLiteral("deletedTransactionsRecoveryQueued"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::enterCustomPasswordFor(const QString &clientName) const
{
    return build(QStringLiteral("enterCustomPasswordFor"), QStringLiteral("clientName"),
                 clientName);
}

// The limit is read from LedgerAmount rather than written into the texts, so the message follows a
// change of the maximum. localDigits is applied after filling, to the whole sentence and not just
// to the number.
QString AppLocalizations::amountTooLarge() const
{
    return localDigits(build(QStringLiteral("amountTooLarge"), QStringLiteral("maximum"),
                             LedgerAmount::maximumText()));
}

QString AppLocalizations::nameTooLong() const
{
    return localDigits(build(QStringLiteral("nameTooLong"), QStringLiteral("count"),
                             integer(SingleLineText::kMaxNameLength)));
}

// Takes the same constant as nameTooLong, so the hint and the error state the same limit.
QString AppLocalizations::nameLengthHint() const
{
    return localDigits(build(QStringLiteral("nameLengthHint"), QStringLiteral("count"),
                             integer(SingleLineText::kMaxNameLength)));
}

QString AppLocalizations::fatherValue(const QString &fatherName) const
{
    return build(QStringLiteral("fatherValue"), QStringLiteral("fatherName"), fatherName);
}

// The balances arrive as one finished text; joining and formatting the currencies is up to the
// caller.
QString AppLocalizations::finalBalance(const QString &balances) const
{
    return build(QStringLiteral("finalBalance"), QStringLiteral("balances"), balances);
}

QString AppLocalizations::noSearchResultFor(const QString &query) const
{
    return build(QStringLiteral("noSearchResultFor"), QStringLiteral("query"), query);
}

QString AppLocalizations::openingConflicts(qint64 count) const
{
    return build(QStringLiteral("openingConflicts"), QStringLiteral("count"), integer(count));
}

QString AppLocalizations::pendingTransactionCount(qint64 count) const
{
    return build(QStringLiteral("pendingTransactionCount"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::receiverAmountValue(const QString &amount) const
{
    return build(QStringLiteral("receiverAmountValue"), QStringLiteral("amount"), amount);
}

QString AppLocalizations::receiverValueLabel(const QString &name) const
{
    return build(QStringLiteral("receiverValueLabel"), QStringLiteral("name"), name);
}

QString AppLocalizations::recoverDeletedTransactionsQuestion(qint64 count) const
{
    return build(QStringLiteral("recoverDeletedTransactionsQuestion"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::safePendingNotice(qint64 count) const
{
    return build(QStringLiteral("safePendingNotice"), QStringLiteral("count"), integer(count));
}

QString AppLocalizations::senderValueLabel(const QString &name) const
{
    return build(QStringLiteral("senderValueLabel"), QStringLiteral("name"), name);
}

QString AppLocalizations::someDeletedTransactionsRecoveryBlocked(qint64 count) const
{
    return build(QStringLiteral("someDeletedTransactionsRecoveryBlocked"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::syncApprovedDeviceCount(qint64 count) const
{
    return build(QStringLiteral("syncApprovedDeviceCount"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::syncCompletedWithSetAside(qint64 count) const
{
    return build(QStringLiteral("syncCompletedWithSetAside"), QStringLiteral("count"),
                 integer(count));
}

QString AppLocalizations::syncSetAsideTitle(qint64 count) const
{
    return build(QStringLiteral("syncSetAsideTitle"), QStringLiteral("count"), integer(count));
}

QString AppLocalizations::syncDiagnosticCode(const QString &code) const
{
    return build(QStringLiteral("syncDiagnosticCode"), QStringLiteral("code"), code);
}

QString AppLocalizations::syncEncryptedStateTitle(const QString &state) const
{
    return build(QStringLiteral("syncEncryptedStateTitle"), QStringLiteral("state"), state);
}

// The time is a finished text too, so its format and digits are the caller's choice.
QString AppLocalizations::syncRetryScheduled(const QString &time) const
{
    return build(QStringLiteral("syncRetryScheduled"), QStringLiteral("time"), time);
}

QString AppLocalizations::totalClientsCount(qint64 count) const
{
    return build(QStringLiteral("totalClientsCount"), QStringLiteral("count"), integer(count));
}

QString AppLocalizations::transactionCount(qint64 count) const
{
    return build(QStringLiteral("transactionCount"), QStringLiteral("count"), integer(count));
}

QString AppLocalizations::unreadNotificationsCount(qint64 count) const
{
    return build(QStringLiteral("unreadNotificationsCount"), QStringLiteral("count"),
                 integer(count));
}

// This and the five methods below build a new object on each call from this catalogue, so their
// texts follow its language; nothing is cached here.
CoreLocalizations AppLocalizations::core() const
{
    return CoreLocalizations(*this);
}

ReportLocalizations AppLocalizations::report() const
{
    return ReportLocalizations(*this);
}

ClientReportLocalizations AppLocalizations::clientReport() const
{
    return ClientReportLocalizations(*this);
}

E2eeClientLocalizations AppLocalizations::e2eeClient() const
{
    return E2eeClientLocalizations(*this);
}

ArchiveLocalizations AppLocalizations::archive() const
{
    return ArchiveLocalizations(*this);
}

TransactionLocalizations AppLocalizations::transaction() const
{
    return TransactionLocalizations(*this);
}

// Lists the plain keys first, then "delete", then the keys from builders(). A key must stand in
// either the macro list or builders(), not both, or it would appear twice here.
QStringList AppLocalizations::keys()
{
    QStringList all;
// Expands the same list that defined the methods, this time into one append for each key; the
// semicolon belongs to the macro because the entries follow each other without one.
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_CATALOGUE_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    all.append(QStringLiteral("delete"));
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

// Returned by value, so a caller that changes its list leaves the shared one as it was. The entry
// for "syncProgressSending", for example, holds "lot" and "lots".
QList<std::pair<QString, QStringList>> AppLocalizations::builderArguments()
{
    return builders();
}
