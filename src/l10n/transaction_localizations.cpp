/*
 * Serves the transaction texts from one section of a catalogue, through the text and build calls
 * of its base group. Plain texts come from a macro list that generates one method per key, while
 * texts with inserted values go to build with named arguments. The key and argument lists repeat
 * names used by the handwritten methods, so a change to one of those must be made in both places.
 */
#include "l10n/transaction_localizations.h"

#include "l10n/app_localizations.h"
#include "models/ledger_amount.h"
#include "utils/single_line_text.h"

namespace {

const QString kSection = QStringLiteral("transaction");

// Built on the first call and then shared by reference. The argument names have to match those the
// methods below pass to build.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {
        {QStringLiteral("txAmountTooLarge"), {QStringLiteral("maximum")}},
        {QStringLiteral("txNameTooLong"), {QStringLiteral("count")}},
        {QStringLiteral("txPersonWithFather"),
         {QStringLiteral("name"), QStringLiteral("fatherName")}},
        {QStringLiteral("txReceiptDescriptionReceived"),
         {QStringLiteral("amount"), QStringLiteral("currency")}},
        {QStringLiteral("txReceiptDescriptionPaid"),
         {QStringLiteral("amount"), QStringLiteral("currency")}},
    };
    return list;
}

} // namespace

TransactionLocalizations::TransactionLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

// The key serves as both method name and catalogue key, so renaming an entry in the list also
// changes which text is looked up.
#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString TransactionLocalizations::key() const                                                  \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_TRANSACTION_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QString TransactionLocalizations::txAmountForType(bool received, bool requiredField) const
{
    const QString base =
        text(received ? QStringLiteral("txAmountReceived") : QStringLiteral("txAmountPaid"));
    return requiredField ? base + QStringLiteral(" *") : base;
}

QString TransactionLocalizations::txFormAmountForType(bool received) const
{
    // Only the received form borrows the general text with its star; the paid one is returned just
    // as the catalogue gives it.
    return received ? txAmountForType(true, true) : text(QStringLiteral("txFormAmountPaid"));
}

QString TransactionLocalizations::txAmountTooLarge() const
{
    // Digits are converted after the build, so those of the inserted maximum change together with
    // the rest of the sentence.
    return localDigits(textLanguage(), build(QStringLiteral("txAmountTooLarge"),
                                             {{QStringLiteral("maximum"),
                                               LedgerAmount::maximumText()}}));
}

QString TransactionLocalizations::txNameTooLong() const
{
    return localDigits(textLanguage(),
                       build(QStringLiteral("txNameTooLong"),
                             {{QStringLiteral("count"),
                               QString::number(SingleLineText::kMaxNameLength)}}));
}

QString TransactionLocalizations::txPersonWithFather(const QString &name,
                                                     const QString &fatherName) const
{
    return build(QStringLiteral("txPersonWithFather"),
                 {{QStringLiteral("name"), name}, {QStringLiteral("fatherName"), fatherName}});
}

QString TransactionLocalizations::txReceiptDescription(const QString &amount,
                                                       const QString &currency, bool received) const
{
    // The direction selects a whole sentence, and both sentences take the same two arguments, so
    // one argument list fits either.
    return build(received ? QStringLiteral("txReceiptDescriptionReceived")
                          : QStringLiteral("txReceiptDescriptionPaid"),
                 {{QStringLiteral("amount"), amount}, {QStringLiteral("currency"), currency}});
}

QStringList TransactionLocalizations::keys()
{
    // The macro list lacks the keys chosen by a flag or filled with arguments. They are appended
    // by hand below, or the result would miss them.
    QStringList all;
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_TRANSACTION_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    all.append(QStringLiteral("txAmountReceived"));
    all.append(QStringLiteral("txAmountPaid"));
    all.append(QStringLiteral("txFormAmountPaid"));
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

QList<std::pair<QString, QStringList>> TransactionLocalizations::builderArguments()
{
    return builders();
}
