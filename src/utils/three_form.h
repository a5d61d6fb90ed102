// Choosing among the three literal forms (English, Dari, Pashto) that a shared control carries
// itself, by the locale name of the active text catalogue ("fa_AF", "ps_AF", "en").
#pragma once

#include <QString>

namespace ThreeForm {

enum class Language { english, dari, pashto };

// Lower-cased locale name beginning "fa": Dari; "ps": Pashto; anything else: English.
Language language(const QString &localeName);
QString pick(const QString &localeName, const QString &en, const QString &fa, const QString &ps);

} // namespace ThreeForm
