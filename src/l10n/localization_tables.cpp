/*
 * Reads a language's JSON file into a hash of sections on its first lookup and serves later
 * lookups from memory. find, text, keys and sections all go through loaded, which runs the parse
 * once for each language and then hands back the same table. instance is the one way to the
 * object, and its constructor registers the resource before a file can be opened. fill and
 * placeholders are static, touch no table and share one placeholder pattern, so they agree on what
 * counts as an argument name.
 */
#include "l10n/localization_tables.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtDebug>

#include <mutex>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the unnamed
// one.
static void initLocalizationResources()
{
    // The resource lives in a static library; it must be pulled in by name.
    Q_INIT_RESOURCE(l10n);
}

namespace {

// A name starts with a letter and goes on with letters or digits: {count} matches, {0} and
// {first_name} stay plain text.
const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z][A-Za-z0-9]*)\\}"));
    return pattern;
}

QString fileFor(TextLanguage language)
{
    switch (language) {
    case TextLanguage::Dari:
        return QStringLiteral(":/l10n/fa.json");
    case TextLanguage::Pashto:
        return QStringLiteral(":/l10n/ps.json");
    case TextLanguage::English:
        break;
    }
    return QStringLiteral(":/l10n/en.json");
}

using Table = QHash<QString, QHash<QString, QString>>;

// A language's file is read when its first text is asked for, once: a page in one language
// never pays for parsing the other two.
const Table &loaded(const Table (&tables)[3], TextLanguage language)
{
    // One flag per language, picked by the enum's value, which must therefore be 0, 1 or 2. An
    // early return below also counts as done: after a failed read the table stays empty and the
    // file is not tried again.
    static std::once_flag once[3];
    const int index = static_cast<int>(language);
    std::call_once(once[index], [&] {
        QFile file(fileFor(language));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Text table %s is missing", qPrintable(file.fileName()));
            return;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject()) {
            qWarning("Text table %s is not valid JSON: %s", qPrintable(file.fileName()),
                     qPrintable(error.errorString()));
            return;
        }
        // The one instance is not a const object (see instance()).
        Table &table = const_cast<Table &>(tables[index]);
        const QJsonObject root = document.object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (!it.value().isObject())
                continue; // the file's own description
            auto &section = table[it.key()];
            const QJsonObject entries = it.value().toObject();
            // A value that is not a string is stored as a null QString, so find still reports its
            // key as present.
            for (auto entry = entries.begin(); entry != entries.end(); ++entry)
                section.insert(entry.key(), entry.value().toString());
        }
    });
    return tables[index];
}

} // namespace

LocalizationTables::LocalizationTables()
{
    initLocalizationResources();
}

const LocalizationTables &LocalizationTables::instance()
{
    // Not a const object: each language's table is filled in place when first asked for.
    static LocalizationTables tables;
    return tables;
}

std::optional<QString> LocalizationTables::find(TextLanguage language, const QString &section,
                                                const QString &key) const
{
    const auto &table = loaded(m_tables, language);
    const auto sectionIt = table.constFind(section);
    if (sectionIt == table.constEnd())
        return std::nullopt;
    const auto it = sectionIt->constFind(key);
    if (it == sectionIt->constEnd())
        return std::nullopt;
    return *it;
}

QString LocalizationTables::text(TextLanguage language, const QString &section,
                                 const QString &key) const
{
    if (auto found = find(language, section, key))
        return *found;
    qWarning("No text for %s/%s", qPrintable(section), qPrintable(key));
    return {};
}

QStringList LocalizationTables::keys(TextLanguage language, const QString &section) const
{
    // A missing section gives an empty list; the order is the hash's, not the file's.
    return loaded(m_tables, language).value(section).keys();
}

QStringList LocalizationTables::sections(TextLanguage language) const
{
    return loaded(m_tables, language).keys();
}

QString LocalizationTables::fill(const QString &pattern, const Arguments &arguments)
{
    QString result;
    result.reserve(pattern.size() + 32);
    qsizetype last = 0;
    auto matches = placeholderPattern().globalMatch(pattern);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // For "Clients: {count}" with count 12 the match spans 9 to 16: the first 9 characters are
        // copied, then "12", and last becomes 16.
        result += QStringView(pattern).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        bool found = false;
        // When a name is given twice, the first pair wins.
        for (const auto &[argName, value] : arguments) {
            if (argName == name) {
                result += value;
                found = true;
                break;
            }
        }
        if (!found)
            result += match.captured(0);
        last = match.capturedEnd();
    }
    result += QStringView(pattern).mid(last);
    return result;
}

QStringList LocalizationTables::placeholders(const QString &pattern)
{
    // A name used twice in the pattern is listed twice.
    QStringList names;
    auto matches = placeholderPattern().globalMatch(pattern);
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}
