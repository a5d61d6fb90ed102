// The letter an avatar shows for a name: its first visible character. A pasted name may begin
// with a direction mark, a joiner or a blank, which drawn alone leave the avatar empty; an
// emoji or an accented letter is kept whole.
#pragma once

#include <QString>

namespace NameInitial {

// The first character of name that is neither blank nor an invisible mark (a whole grapheme),
// or fallback when there is none.
QString of(const QString &name, const QString &fallback = QString());

} // namespace NameInitial
