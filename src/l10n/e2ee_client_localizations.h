// Texts of the encrypted client access screens.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_E2EE_CLIENT_TEXTS(X) \
    X(e2eeDeviceAccessTitle) \
    X(e2eeDeviceFeatureDisabled)
// clang-format on

class E2eeClientLocalizations : public LocalizationGroup
{
public:
    explicit E2eeClientLocalizations(const AppLocalizations &catalogue);

#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_E2EE_CLIENT_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    static QList<std::pair<QString, QStringList>> builderArguments();
};
