// The common part of the text extension groups: each group is a named section of the text
// tables whose language is chosen from the catalogue's locale name by the group rule
// (textLanguageForLocaleName), whatever the catalogue's own class of texts.
#pragma once

#include "l10n/localization_tables.h"
#include "utils/text_language.h"

#include <QString>
#include <QStringList>

class AppLocalizations;

class LocalizationGroup
{
public:
    TextLanguage textLanguage() const { return m_language; }

protected:
    LocalizationGroup(const AppLocalizations &catalogue, const QString &section);

    QString text(const QString &key) const;
    QString build(const QString &key, const LocalizationTables::Arguments &arguments) const;

private:
    TextLanguage m_language;
    QString m_section;
};
