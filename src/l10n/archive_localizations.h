// Texts of the client archive screens; those screens add their keys to the "archive"
// section of the text tables and to the key list here.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_ARCHIVE_TEXTS(X) \
    X(retry)
// clang-format on

class ArchiveLocalizations : public LocalizationGroup
{
public:
    explicit ArchiveLocalizations(const AppLocalizations &catalogue);

#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_ARCHIVE_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    static QList<std::pair<QString, QStringList>> builderArguments();
};
