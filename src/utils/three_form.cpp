/*
 * Picks a literal by locale name in two steps: language classifies the prefix, then pick returns a
 * copy of the matching form.
 */
#include "utils/three_form.h"

namespace ThreeForm {

Language language(const QString &localeName)
{
    const QString lower = localeName.toLower();
    if (lower.startsWith(QLatin1String("fa")))
        return Language::dari;
    if (lower.startsWith(QLatin1String("ps")))
        return Language::pashto;
    return Language::english;
}

QString pick(const QString &localeName, const QString &en, const QString &fa, const QString &ps)
{
    switch (language(localeName)) {
    case Language::dari:
        return fa;
    case Language::pashto:
        return ps;
    case Language::english:
        return en;
    }
    // Reached just for a value outside the enumerators; it keeps a return on every path.
    return en;
}

} // namespace ThreeForm
