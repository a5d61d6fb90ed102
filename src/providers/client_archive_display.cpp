/*
 * Builds the display texts of the client archive from stored values and the active catalogue. Both
 * balance lines follow one path: sort into a fixed currency order, drop amounts that are zero or
 * not a number, write figure and label, join, and use the catalogue's zero text when no part is
 * left. They differ in the figures, which come from PersianNumberUtils in one and from the
 * catalogue's locale in the other. The row texts replace blank or missing values, and failureText
 * turns a caught exception into a message.
 */
#include "providers/client_archive_display.h"
#include "utils/display_dates.h"

#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "l10n/client_report_localizations.h"
#include "sync/client_archive_service.h"
#include "sync/workspace_sync_exception.h"
#include "utils/accounting_time_service.h"
#include "utils/persian_number_utils.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Arithmetic on doubles can leave a tiny remainder; amounts this close to zero count as settled
// and stay out of both balance lines.
constexpr double kZeroTolerance = 0.000001;

bool isEnglish(const AppLocalizations &catalogue)
{
    // Only the prefix is compared, so regional names such as "en_US" count as English too.
    return catalogue.localeName().toLower().startsWith(QLatin1String("en"));
}

// The balances in the ledger's currency order (bank toman under either key first, then cheque
// toman, afghani, dollar, kaldar, euro, lira), any other key after them in the service's order:
// a line reads the same whatever order the service wrote its map in.
QList<ClosingBalance> inCurrencyOrder(QList<ClosingBalance> entries)
{
    // The position in this list is the rank. Rial and Toman stand side by side, as both are
    // labelled bank toman.
    static const QStringList order = {QStringLiteral("Rial"),    QStringLiteral("Toman"),
                                      QStringLiteral("ChequeToman"), QStringLiteral("Afghani"),
                                      QStringLiteral("Dollar"),  QStringLiteral("Kaldar"),
                                      QStringLiteral("Euro"),    QStringLiteral("Lira")};
    // The sort must be stable: unlisted keys all get rank 8, the list's size, and only stability
    // keeps them in the order they came.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ClosingBalance &a, const ClosingBalance &b) {
                         const auto rank = [](const QString &key) {
                             const qsizetype at = order.indexOf(key);
                             return at < 0 ? order.size() : at;
                         };
                         return rank(a.currency) < rank(b.currency);
                     });
    return entries;
}

} // namespace

namespace ClientArchiveDisplay {

QString currencyLabel(const QString &key, const AppLocalizations &catalogue)
{
    if (key == QLatin1String("Afghani"))
        return catalogue.afghani();
    if (key == QLatin1String("Rial") || key == QLatin1String("Toman"))
        return catalogue.bankToman();
    if (key == QLatin1String("Dollar"))
        return catalogue.dollar();
    if (key == QLatin1String("Kaldar"))
        return catalogue.kaldar();
    if (key == QLatin1String("Euro"))
        return catalogue.euro();
    if (key == QLatin1String("Lira"))
        return catalogue.lira();
    return key;
}

QString formatArchiveBalances(const QList<ClosingBalance> &balances,
                              const AppLocalizations &catalogue)
{
    QStringList parts;
    for (const ClosingBalance &balance : inCurrencyOrder(balances)) {
        const double amount = balance.amount;
        // NaN needs its own test: a comparison with it is false, so the tolerance check alone
        // would let it through.
        if (std::isnan(amount) || std::fabs(amount) <= kZeroTolerance)
            continue;
        // The sign is written separately and the formatter gets the magnitude, so the minus comes
        // first in the text.
        parts << (amount < 0 ? QStringLiteral("-") : QString()) +
                     PersianNumberUtils::formatNumber(std::fabs(amount)) + QLatin1Char(' ') +
                     currencyLabel(balance.currency, catalogue);
    }
    return parts.isEmpty() ? catalogue.zero() : parts.join(QStringLiteral(" • "));
}

QString formatBalances(const QList<ClosingBalance> &balances, const AppLocalizations &catalogue)
{
    // Grouping and decimal signs follow the catalogue's language, not the system's.
    const QLocale locale(catalogue.localeName());
    QStringList parts;
    for (const ClosingBalance &balance : inCurrencyOrder(balances)) {
        const double amount = balance.amount;
        if (std::isnan(amount) || std::fabs(amount) <= kZeroTolerance)
            continue;
        // "#,##0.##": grouped, up to two decimals, no trailing zeros.
        const double rounded = std::round(amount * 100.0) / 100.0;
        // Finds the fewest decimals that lose nothing: 12.34 times 10 is 123.4, not whole, so two;
        // 12.5 times 10 is whole but 12.5 is not, so one; 12 gets none. The 1e-9 margin absorbs
        // binary rounding noise.
        int decimals = 0;
        if (std::fabs(rounded * 10.0 - std::round(rounded * 10.0)) > 1e-9)
            decimals = 2;
        else if (std::fabs(rounded - std::round(rounded)) > 1e-9)
            decimals = 1;
        parts << locale.toString(rounded, 'f', decimals) + QLatin1Char(' ') +
                     currencyLabel(balance.currency, catalogue);
    }
    return parts.isEmpty() ? catalogue.zero() : parts.join(QStringLiteral(" • "));
}

QString formatDateTime(const std::optional<QDateTime> &stamp, const AppLocalizations &catalogue)
{
    if (!stamp || !stamp->isValid())
        return catalogue.clientReport().notRecorded();
    // The archive's moments keep the Gregorian calendar; their digits follow the language.
    return DisplayDates::moment(*stamp, isEnglish(catalogue) ? TextLanguage::English : TextLanguage::Dari,
                                DisplayDates::Calendar::Gregorian);
}

QString formatCount(qint64 count, const AppLocalizations &catalogue)
{
    const QString text = QString::number(count);
    return isEnglish(catalogue) ? text : PersianNumberUtils::toPersianDigits(text);
}

QString formatReason(const QString &reason, const AppLocalizations &catalogue)
{
    const QString trimmed = reason.trimmed();
    return trimmed.isEmpty() ? catalogue.archive().noReason() : trimmed;
}

QString actorName(const ArchiveRowFacts &row, const AppLocalizations &catalogue)
{
    const QString name = row.actorName.trimmed();
    return name.isEmpty() ? catalogue.clientReport().accountantFallback() : name;
}

QString deviceName(const ArchiveRowFacts &row, const AppLocalizations &catalogue)
{
    const QString name = row.actorDeviceName.trimmed();
    return name.isEmpty() ? catalogue.archive().approvedDevice() : name;
}

QString failureText(std::exception_ptr failure, const AppLocalizations &catalogue)
{
    // Rethrowing reveals the type behind the exception_ptr. The handlers run from specific to
    // general, as the first match wins.
    try {
        // rethrow_exception must not be given a null pointer; without a failure the text at the
        // end is returned.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ClientArchiveException &e) {
        return e.message();
    } catch (const WorkspaceSyncException &e) {
        return catalogue.syncFailed() + QLatin1Char(' ') +
               catalogue.syncDiagnosticCode(e.diagnosticCode());
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        if (!text.isEmpty())
            return text;
    } catch (...) {
    }
    // Reached with no failure, a blank what() or a thrown value that is no std::exception.
    return ClientArchiveException::notDoneMessage();
}

} // namespace ClientArchiveDisplay
