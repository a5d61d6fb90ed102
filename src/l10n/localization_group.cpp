/*
 * Fixes the language and section at construction, so later lookups need only a key; build fetches
 * the pattern through text and then fills in its arguments.
 */
#include "l10n/localization_group.h"

#include "l10n/app_localizations.h"

LocalizationGroup::LocalizationGroup(const AppLocalizations &catalogue, const QString &section)
    : m_language(textLanguageForLocaleName(catalogue.localeName())), m_section(section)
{
}

QString LocalizationGroup::text(const QString &key) const
{
    return LocalizationTables::instance().text(m_language, m_section, key);
}

QString LocalizationGroup::build(const QString &key,
                                 const LocalizationTables::Arguments &arguments) const
{
    return LocalizationTables::fill(text(key), arguments);
}
