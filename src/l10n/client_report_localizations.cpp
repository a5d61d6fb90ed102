/*
 * Provides the wording of client statements and receipts from the "clientReport" table section.
 * Besides plain accessors and builders, two methods take a received flag and choose between a pair
 * of keys, so callers never name the direction-specific keys themselves. Those pairs have no
 * accessor of their own, and keys() has to gather them from three sources: the macro list, two
 * hand-written entries and builders().
 */
#include "l10n/client_report_localizations.h"

#include "l10n/app_localizations.h"

namespace {

const QString kSection = QStringLiteral("clientReport");

// Both directions of transactionDescription are listed separately with identical arguments,
// because the one method can ask for either key. The list is built on the first call and shared
// afterwards.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {
        {QStringLiteral("allTransactionsFor"), {QStringLiteral("clientName")}},
        {QStringLiteral("pendingTransactionsFor"), {QStringLiteral("clientName")}},
        {QStringLiteral("transactionDescriptionReceived"),
         {QStringLiteral("amountInWords"), QStringLiteral("amount"), QStringLiteral("currency")}},
        {QStringLiteral("transactionDescriptionPaid"),
         {QStringLiteral("amountInWords"), QStringLiteral("amount"), QStringLiteral("currency")}},
    };
    return list;
}

} // namespace

ClientReportLocalizations::ClientReportLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString ClientReportLocalizations::key() const                                                 \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_CLIENT_REPORT_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QString ClientReportLocalizations::allTransactionsFor(const QString &clientName) const
{
    return build(QStringLiteral("allTransactionsFor"),
                 {{QStringLiteral("clientName"), clientName}});
}

QString ClientReportLocalizations::pendingTransactionsFor(const QString &clientName) const
{
    return build(QStringLiteral("pendingTransactionsFor"),
                 {{QStringLiteral("clientName"), clientName}});
}

// No value is inserted, so this uses text() although it takes a parameter: true reads
// "transactionAmountReceived", false "transactionAmountPaid".
QString ClientReportLocalizations::transactionAmount(bool received) const
{
    return text(received ? QStringLiteral("transactionAmountReceived")
                         : QStringLiteral("transactionAmountPaid"));
}

// Only the key depends on received; the three arguments are the same either way. All three texts
// are QStrings, so passing them in the wrong order compiles and puts, say, the currency where the
// amount belongs.
QString ClientReportLocalizations::transactionDescription(const QString &amountInWords,
                                                          const QString &amount,
                                                          const QString &currency,
                                                          bool received) const
{
    // The values go in as the caller formatted them; the sign or direction is not derived from
    // amount, so received must agree with it.
    return build(received ? QStringLiteral("transactionDescriptionReceived")
                          : QStringLiteral("transactionDescriptionPaid"),
                 {{QStringLiteral("amountInWords"), amountInWords},
                  {QStringLiteral("amount"), amount},
                  {QStringLiteral("currency"), currency}});
}

// The two transactionAmount keys are added by hand since they are neither in the macro list nor
// builders. A further key chosen by a flag needs the same treatment, or it will be absent from the
// result.
QStringList ClientReportLocalizations::keys()
{
    QStringList all;
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_CLIENT_REPORT_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    all.append(QStringLiteral("transactionAmountReceived"));
    all.append(QStringLiteral("transactionAmountPaid"));
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

// Returned by value, so a caller may change its list without touching the shared one; the two
// transactionAmount keys do not appear here, having no arguments.
QList<std::pair<QString, QStringList>> ClientReportLocalizations::builderArguments()
{
    return builders();
}
