#include "l10n/localization_tables.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtDebug>

static void initLocalizationResources()
{
    // The resource lives in a static library; it must be pulled in by name.
    Q_INIT_RESOURCE(l10n);
}

namespace {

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

} // namespace

LocalizationTables::LocalizationTables()
{
    initLocalizationResources();
    for (TextLanguage language :
         {TextLanguage::English, TextLanguage::Dari, TextLanguage::Pashto}) {
        QFile file(fileFor(language));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Text table %s is missing", qPrintable(file.fileName()));
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject()) {
            qWarning("Text table %s is not valid JSON: %s", qPrintable(file.fileName()),
                     qPrintable(error.errorString()));
            continue;
        }
        auto &table = m_tables[static_cast<int>(language)];
        const QJsonObject root = document.object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (!it.value().isObject())
                continue; // the file's own description
            Section &section = table[it.key()];
            const QJsonObject entries = it.value().toObject();
            for (auto entry = entries.begin(); entry != entries.end(); ++entry)
                section.insert(entry.key(), entry.value().toString());
        }
    }
}

const LocalizationTables &LocalizationTables::instance()
{
    static const LocalizationTables tables;
    return tables;
}

std::optional<QString> LocalizationTables::find(TextLanguage language, const QString &section,
                                                const QString &key) const
{
    const auto &table = m_tables[static_cast<int>(language)];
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
    return m_tables[static_cast<int>(language)].value(section).keys();
}

QStringList LocalizationTables::sections(TextLanguage language) const
{
    return m_tables[static_cast<int>(language)].keys();
}

QString LocalizationTables::fill(const QString &pattern, const Arguments &arguments)
{
    QString result;
    result.reserve(pattern.size() + 32);
    qsizetype last = 0;
    auto matches = placeholderPattern().globalMatch(pattern);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(pattern).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        bool found = false;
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
    QStringList names;
    auto matches = placeholderPattern().globalMatch(pattern);
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}
