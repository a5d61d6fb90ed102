/*
 * Words the state of a sync for the screen. setAsideReason and setAsideEntity map identifiers to
 * texts and fall back to a general text for values they do not know. progress picks a sentence by
 * step, fills in the counts or sizes and passes the finished sentence through localDigits last.
 * The language comes from the catalogue passed in, so no state is kept between calls apart from
 * the fixed table of reasons.
 */
#include "l10n/sync_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_tables.h"
#include "models/sync_v2_status.h"

#include <QHash>

namespace SyncTexts {

namespace {

QString text(const AppLocalizations &l10n, const QString &key,
             const LocalizationTables::Arguments &arguments = {})
{
    const QString pattern =
        LocalizationTables::instance().text(l10n.textLanguage(), QStringLiteral("catalogue"), key);
    // Without arguments the pattern goes back unscanned, so braces in it would remain as written.
    return arguments.isEmpty() ? pattern : LocalizationTables::fill(pattern, arguments);
}

// A megabyte here is 1,000,000 bytes, shown with one decimal: 3,460,000 gives "3.5", or "3٫5"
// outside English. The digits are still Latin at this point; progress hands them to localDigits
// with the whole sentence.
QString megabytes(const AppLocalizations &l10n, qint64 bytes)
{
    QString amount = QString::number(double(bytes) / 1e6, 'f', 1);
    // Dari and Pashto write the decimal separator as their own sign.
    if (l10n.textLanguage() != TextLanguage::English)
        amount.replace(QLatin1Char('.'), QChar(0x066B));
    return text(l10n, QStringLiteral("syncMegabytes"), {{QStringLiteral("amount"), amount}});
}

} // namespace

QString setAsideReason(const AppLocalizations &l10n, const QString &reason)
{
    // The hash holds keys, not texts: it is built once, while the language may differ from call to
    // call.
    static const QHash<QString, QString> keys{
        {SyncSetAsideReason::amountTooLarge, QStringLiteral("syncSetAsideAmountTooLarge")},
        {SyncSetAsideReason::negativeAmount, QStringLiteral("syncSetAsideNegativeAmount")},
        {SyncSetAsideReason::unknownType, QStringLiteral("syncSetAsideUnknownType")},
        {SyncSetAsideReason::unknownCurrency, QStringLiteral("syncSetAsideUnknownCurrency")},
        {SyncSetAsideReason::unknownClient, QStringLiteral("syncSetAsideUnknownClient")},
        {SyncSetAsideReason::invalidValue, QStringLiteral("syncSetAsideInvalidValue")},
        {SyncSetAsideReason::otherWorkspace, QStringLiteral("syncSetAsideOtherWorkspace")},
        {SyncSetAsideReason::unsupported, QStringLiteral("syncSetAsideUnsupported")},
        {SyncSetAsideReason::malformed, QStringLiteral("syncSetAsideMalformed")},
    };
    return text(l10n, keys.value(reason, QStringLiteral("syncSetAsideRefused")));
}

QString setAsideEntity(const AppLocalizations &l10n, const QString &entity)
{
    if (entity == QLatin1String("client") || entity == QLatin1String("client_account_period"))
        return l10n.client();
    // A prefix is enough here, so any name that begins with "transaction" gets this text, whereas
    // the client names above must match in full.
    if (entity.startsWith(QLatin1String("transaction")))
        return text(l10n, QStringLiteral("syncSetAsideEntityTransaction"));
    if (entity.startsWith(QLatin1String("safe")))
        return l10n.safe();
    return text(l10n, QStringLiteral("syncSetAsideEntityOther"));
}

QString progress(const AppLocalizations &l10n, const WorkspaceSyncProgress &progress)
{
    using Step = WorkspaceSyncProgress::Step;
    QString shown;
    switch (progress.step) {
    case Step::idle:
        return {};
    case Step::pushing:
        shown = text(l10n, QStringLiteral("syncProgressSending"),
                     {{QStringLiteral("lot"), QString::number(progress.lot)},
                      {QStringLiteral("lots"), QString::number(progress.lots)}});
        break;
    case Step::receiving:
        // With a negative length there is no total to show, so the sentence gives the received
        // amount alone. A length of 0 still takes the form with both amounts.
        if (progress.length < 0)
            shown = text(l10n, QStringLiteral("syncProgressReceived"),
                         {{QStringLiteral("received"), megabytes(l10n, progress.received)}});
        else
            shown = text(l10n, QStringLiteral("syncProgressReceiving"),
                         {{QStringLiteral("received"), megabytes(l10n, progress.received)},
                          {QStringLiteral("length"), megabytes(l10n, progress.length)}});
        break;
    case Step::applying:
        shown = text(l10n, QStringLiteral("syncProgressApplying"),
                     {{QStringLiteral("applied"), QString::number(progress.applied)},
                      {QStringLiteral("total"), QString::number(progress.total)}});
        break;
    }
    return l10n.localDigits(shown);
}

} // namespace SyncTexts
