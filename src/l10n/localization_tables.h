// The translators' tables: one JSON file per language (assets/l10n/<code>.json), compiled in as
// a resource and read once. Each file holds sections ("catalogue", "core", "report", ...) of
// key -> text; a parameterised text names its arguments in braces ("Clients: {count}").
// Every language has every key; nothing here falls back to another language.
#pragma once

#include "utils/text_language.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class LocalizationTables
{
public:
    static const LocalizationTables &instance();

    // The text, or a null QString when the table lacks the key.
    QString text(TextLanguage language, const QString &section, const QString &key) const;
    // The same without complaint, for tables that are looked up by outside values.
    std::optional<QString> find(TextLanguage language, const QString &section,
                                const QString &key) const;
    QStringList keys(TextLanguage language, const QString &section) const;
    QStringList sections(TextLanguage language) const;

    using Arguments = QList<std::pair<QString, QString>>;
    // Replaces each {name} of the pattern by its argument in one pass, so an argument that
    // itself contains braces is inserted exactly as given. Unknown names stay as written.
    static QString fill(const QString &pattern, const Arguments &arguments);
    // The argument names of a pattern, in order of appearance.
    static QStringList placeholders(const QString &pattern);

private:
    LocalizationTables();
    using Section = QHash<QString, QString>;
    QHash<QString, Section> m_tables[3];
};
