#include "l10n/archive_localizations.h"

#include "l10n/app_localizations.h"

namespace {

const QString kSection = QStringLiteral("archive");

const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {

    };
    return list;
}

} // namespace

ArchiveLocalizations::ArchiveLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString ArchiveLocalizations::key() const                                                      \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_ARCHIVE_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QStringList ArchiveLocalizations::keys()
{
    QStringList all;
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
