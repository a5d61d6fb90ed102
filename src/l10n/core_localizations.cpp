/*
 * Serves the general application texts from the "core" table section, with numbers turned into
 * text here before they reach build(). Plain accessors and the first part of keys() expand from
 * the same macro list, while builders are written out and mirrored in builders(). Province names
 * take a different path: they are looked up directly in the "provinces" section, with the stored
 * name as the key and as the fallback.
 */
#include "l10n/core_localizations.h"

#include "l10n/app_localizations.h"

namespace {

// Handed to the base class by the constructor, so text() and build() need only a key. It is a
// namespace-scope object, so a group should not be constructed during another source file's static
// initialisation, where the order is not fixed.
const QString kSection = QStringLiteral("core");

// One entry for each method below that calls build(); provinceName is left out because it has no
// key of its own in this section.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {
        {QStringLiteral("cannotOpenApp"), {QStringLiteral("appLabel")}},
        {QStringLiteral("dashboardForClients"), {QStringLiteral("count")}},
        {QStringLiteral("dashboardFromClients"), {QStringLiteral("count")}},
        {QStringLiteral("ledgerDamagedSetAside"), {QStringLiteral("file")}},
        {QStringLiteral("ledgerEmptySetAside"), {QStringLiteral("file")}},
        {QStringLiteral("ledgerPendingKept"), {QStringLiteral("count")}},
        {QStringLiteral("minutes"), {QStringLiteral("minutes")}},
        {QStringLiteral("waitSeconds"), {QStringLiteral("seconds")}},
        {QStringLiteral("welcomeMr"), {QStringLiteral("name")}},
    };
    return list;
}

} // namespace

CoreLocalizations::CoreLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

// The # operator makes the key string from the method name, so renaming an entry in the list also
// renames the table key it reads: X(unlock) reads "unlock".
#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString CoreLocalizations::key() const                                                         \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_CORE_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QString CoreLocalizations::cannotOpenApp(const QString &appLabel) const
{
    return build(QStringLiteral("cannotOpenApp"), {{QStringLiteral("appLabel"), appLabel}});
}

QString CoreLocalizations::dashboardForClients(qint64 count) const
{
    // QString::number ignores the locale and adds no separators, so 1250 goes in as "1250" in
    // every language.
    return build(QStringLiteral("dashboardForClients"),
                 {{QStringLiteral("count"), QString::number(count)}});
}

QString CoreLocalizations::dashboardFromClients(qint64 count) const
{
    return build(QStringLiteral("dashboardFromClients"),
                 {{QStringLiteral("count"), QString::number(count)}});
}

QString CoreLocalizations::ledgerDamagedSetAside(const QString &file) const
{
    return build(QStringLiteral("ledgerDamagedSetAside"), {{QStringLiteral("file"), file}});
}

QString CoreLocalizations::ledgerEmptySetAside(const QString &file) const
{
    return build(QStringLiteral("ledgerEmptySetAside"), {{QStringLiteral("file"), file}});
}

QString CoreLocalizations::ledgerPendingKept(qint64 count) const
{
    return build(QStringLiteral("ledgerPendingKept"),
                 {{QStringLiteral("count"), QString::number(count)}});
}

QString CoreLocalizations::minutes(qint64 minutes) const
{
    // The first "minutes" is the text's key, the second the argument's name inside that text; they
    // only happen to match, and the parameter hides the method's name in this body.
    return build(QStringLiteral("minutes"),
                 {{QStringLiteral("minutes"), QString::number(minutes)}});
}

QString CoreLocalizations::waitSeconds(qint64 seconds) const
{
    return build(QStringLiteral("waitSeconds"),
                 {{QStringLiteral("seconds"), QString::number(seconds)}});
}

QString CoreLocalizations::welcomeMr(const QString &name) const
{
    return build(QStringLiteral("welcomeMr"), {{QStringLiteral("name"), name}});
}

// The name itself is the lookup key, so it must match the table's spelling exactly. When find()
// yields nothing, value_or gives back the input, so an older or hand-typed province still shows
// instead of a blank.
QString CoreLocalizations::provinceName(const QString &name) const
{
    return LocalizationTables::instance()
        .find(textLanguage(), QStringLiteral("provinces"), name)
        .value_or(name);
}

// Covers the "core" section only; the province names that provinceName reads are not included.
QStringList CoreLocalizations::keys()
{
    QStringList all;
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_CORE_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

QList<std::pair<QString, QStringList>> CoreLocalizations::builderArguments()
{
    return builders();
}
