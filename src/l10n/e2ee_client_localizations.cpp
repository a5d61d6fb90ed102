/*
 * Generates one getter for each entry of the header's key list; each getter looks its own name up
 * as a key through the base class.
 */
#include "l10n/e2ee_client_localizations.h"

#include "l10n/app_localizations.h"

namespace {

const QString kSection = QStringLiteral("e2eeClient");

// The list is empty: no text of this group takes arguments, so keys() gets its names from the
// macro list alone.
const QList<std::pair<QString, QStringList>> &builders()
{
    static const QList<std::pair<QString, QStringList>> list = {

    };
    return list;
}

} // namespace

E2eeClientLocalizations::E2eeClientLocalizations(const AppLocalizations &catalogue)
    : LocalizationGroup(catalogue, kSection)
{
}

// #key turns the method name into the table key, so renaming an entry in the list also changes the
// key that is looked up.
#define VANDRIMEL_DEFINE_TEXT(key)                                                                 \
    QString E2eeClientLocalizations::key() const                                                   \
    {                                                                                              \
        return text(QStringLiteral(#key));                                                         \
    }
VANDRIMEL_E2EE_CLIENT_TEXTS(VANDRIMEL_DEFINE_TEXT)
#undef VANDRIMEL_DEFINE_TEXT

QStringList E2eeClientLocalizations::keys()
{
    QStringList all;
#define VANDRIMEL_KEY_NAME(key) all.append(QStringLiteral(#key));
    VANDRIMEL_E2EE_CLIENT_TEXTS(VANDRIMEL_KEY_NAME)
#undef VANDRIMEL_KEY_NAME
    for (const auto &builder : builders())
        all.append(builder.first);
    return all;
}

QList<std::pair<QString, QStringList>> E2eeClientLocalizations::builderArguments()
{
    return builders();
}
