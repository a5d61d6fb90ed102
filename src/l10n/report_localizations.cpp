/*
 * Serves the report's texts: plain ones through generated getters, and those with arguments
 * through methods that pass name and value pairs to build. The key names have to agree between the
 * macro list, the methods, the list in builders and the table section. keys and builderArguments
 * expose the names, so that they can be compared with the tables.
 */
#include "l10n/report_localizations.h"

#include "l10n/app_localizations.h"

namespace {

const QString kSection = QStringLiteral("report");

// Each entry pairs a key with the placeholder names its method below supplies. A new method with
// arguments needs its entry here too, because nothing derives this list from the methods.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {
        {QStringLiteral("reportAccountantName"), {QStringLiteral("name")}},
        {QStringLiteral("reportBetween"), {QStringLiteral("from"), QStringLiteral("to")}},
        {QStringLiteral("reportDateRange"), {QStringLiteral("range")}},
        {QStringLiteral("reportFrom"), {QStringLiteral("date")}},
        {QStringLiteral("reportPendingNotice"), {QStringLiteral("count")}},
        {QStringLiteral("reportShopName"), {QStringLiteral("name")}},
        {QStringLiteral("reportTransactionsCount"), {QStringLiteral("count")}},
        {QStringLiteral("reportUntil"), {QStringLiteral("date")}},
    };
    return list;
}

} // namespace

ReportLocalizations::ReportLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

// The key's own spelling becomes both the method name and the string looked up, so the two cannot
// drift apart.
#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString ReportLocalizations::key() const                                                       \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_REPORT_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QString ReportLocalizations::reportAccountantName(const QString &name) const
{
    return build(QStringLiteral("reportAccountantName"), {{QStringLiteral("name"), name}});
}

QString ReportLocalizations::reportBetween(const QString &from, const QString &to) const
{
    // The names must match the braces in the table: with from "1" and to "9", a pattern "{from} -
    // {to}" becomes "1 - 9". A placeholder spelled otherwise would stay visible in its braces.
    return build(QStringLiteral("reportBetween"),
                 {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
}

QString ReportLocalizations::reportDateRange(const QString &range) const
{
    return build(QStringLiteral("reportDateRange"), {{QStringLiteral("range"), range}});
}

QString ReportLocalizations::reportFrom(const QString &date) const
{
    return build(QStringLiteral("reportFrom"), {{QStringLiteral("date"), date}});
}

QString ReportLocalizations::reportPendingNotice(qint64 count) const
{
    // QString::number ignores the locale, so 12500 is given as "12500".
    return build(QStringLiteral("reportPendingNotice"),
                 {{QStringLiteral("count"), QString::number(count)}});
}

QString ReportLocalizations::reportShopName(const QString &name) const
{
    return build(QStringLiteral("reportShopName"), {{QStringLiteral("name"), name}});
}

QString ReportLocalizations::reportTransactionsCount(qint64 count) const
{
    return build(QStringLiteral("reportTransactionsCount"),
                 {{QStringLiteral("count"), QString::number(count)}});
}

QString ReportLocalizations::reportUntil(const QString &date) const
{
    return build(QStringLiteral("reportUntil"), {{QStringLiteral("date"), date}});
}

// The comparison is exact, so an empty scope or "Current" with a capital also takes the text for
// all periods.
QString ReportLocalizations::reportPeriodScope(const QString &scope) const
{
    if (scope == QLatin1String("current"))
        return text(QStringLiteral("reportPeriodScopeCurrent"));
    if (scope == QLatin1String("archived"))
        return text(QStringLiteral("reportPeriodScopeArchived"));
    return text(QStringLiteral("reportPeriodScopeAll"));
}

// The three scope keys are added by hand, since reportPeriodScope picks among them and they stand
// in neither the macro list nor builders.
QStringList ReportLocalizations::keys()
{
    QStringList all;
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_REPORT_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    all.append(QStringLiteral("reportPeriodScopeCurrent"));
    all.append(QStringLiteral("reportPeriodScopeArchived"));
    all.append(QStringLiteral("reportPeriodScopeAll"));
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

QList<std::pair<QString, QStringList>> ReportLocalizations::builderArguments()
{
    return builders();
}
