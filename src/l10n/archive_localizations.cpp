/*
 * Turns the archive screens' keys into typed accessors over the "archive" table section. Plain
 * keys expand from one macro list and go through text(); sentences that carry a value go through
 * build(), which receives the argument's name beside the value. The builder keys and argument
 * names are repeated as data in builders(), from which keys() and builderArguments() report them.
 */
#include "l10n/archive_localizations.h"

#include "l10n/app_localizations.h"

namespace {

const QString kSection = QStringLiteral("archive");

// The compiler does not tie this list to the methods below: a new or renamed builder must be
// changed in both, with the same key and argument spelling, or keys() and builderArguments() will
// report something other than what build() is asked for.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {
        {QStringLiteral("clientLine"), {QStringLiteral("name")}},
        {QStringLiteral("affectedArchivedPeriod"), {QStringLiteral("date")}},
        {QStringLiteral("closedDateLine"), {QStringLiteral("date")}},
        {QStringLiteral("transactionCountLine"), {QStringLiteral("count")}},
        {QStringLiteral("closingBalanceLine"), {QStringLiteral("balances")}},
        {QStringLiteral("typeClientName"), {QStringLiteral("name")}},
    };
    return list;
}

} // namespace

ArchiveLocalizations::ArchiveLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

// For the key retry this expands to ArchiveLocalizations::retry(), which returns text("retry");
// the method name and the table key are therefore the same spelling.
#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString ArchiveLocalizations::key() const                                                      \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_ARCHIVE_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QString ArchiveLocalizations::clientLine(const QString &name) const
{
    return build(QStringLiteral("clientLine"), {{QStringLiteral("name"), name}});
}

QString ArchiveLocalizations::affectedArchivedPeriod(const QString &date) const
{
    return build(QStringLiteral("affectedArchivedPeriod"), {{QStringLiteral("date"), date}});
}

QString ArchiveLocalizations::closedDateLine(const QString &date) const
{
    return build(QStringLiteral("closedDateLine"), {{QStringLiteral("date"), date}});
}

// The count comes as finished text, so its digits and grouping are the caller's choice; the count
// builders in CoreLocalizations take a number and format it themselves.
QString ArchiveLocalizations::transactionCountLine(const QString &count) const
{
    return build(QStringLiteral("transactionCountLine"), {{QStringLiteral("count"), count}});
}

QString ArchiveLocalizations::closingBalanceLine(const QString &balances) const
{
    return build(QStringLiteral("closingBalanceLine"), {{QStringLiteral("balances"), balances}});
}

QString ArchiveLocalizations::typeClientName(const QString &name) const
{
    return build(QStringLiteral("typeClientName"), {{QStringLiteral("name"), name}});
}

QStringList ArchiveLocalizations::keys()
{
    QStringList all;
// The 31 plain keys come first, in list order, then the 6 builder keys, 37 in all.
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_ARCHIVE_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

QList<std::pair<QString, QStringList>> ArchiveLocalizations::builderArguments()
{
    return builders();
}
