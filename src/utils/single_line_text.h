// Single-line texts (names, phone numbers, ids, user names, e-mail, titles, notes of one line):
// a pasted line break stored with a name cut it in lists, turned it around on receipts and
// ran it into file names. One rule for every form: each run of line breaks and tabs becomes
// one space and the ends are trimmed; any other control character is refused: a field drops
// it as it arrives and the stored value never holds one.
#pragma once

#include <QString>

namespace SingleLineText {

// Each run of line breaks (LF, CR, vertical tab, form feed, NEL, line and paragraph
// separators) and tabs becomes one space. Nothing else changes, so it suits a field while
// it is being typed in.
QString flatten(const QString &text);

// typedForm, then the ends trimmed: the value a form stores or sends.
QString clean(const QString &text);

// A control character that flatten leaves (NUL, escape, bell, ...). Joiners and direction
// marks are format characters, not control characters, and stay allowed.
bool hasControlCharacter(const QString &text);

// What a field shows after an edit: flattened, with the other control characters dropped.
QString typedForm(const QString &text);

// The longest single-line text a form takes where no shorter bound applies; longer texts
// no longer fit a card line or a PDF cell even elided in a useful way.
inline constexpr int kMaxLength = 120;

// The longest name of a person (client, accountant, father, receiver) in every form, the store
// and the console. The service keeps 127 characters; one bound below it means nothing the
// application sends is cut there, and a longer name is refused with this bound named.
inline constexpr int kMaxNameLength = 120;

// Whether a name, as it is stored (clean), keeps within kMaxNameLength.
inline bool nameFits(const QString &name)
{
    return clean(name).size() <= kMaxNameLength;
}

} // namespace SingleLineText
