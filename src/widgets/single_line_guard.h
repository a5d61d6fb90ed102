// Every one-line field of every window keeps one line: a pasted line break or tab becomes one
// space and other control characters are dropped as they arrive, and a field nobody bounded
// takes at most SingleLineText::kMaxLength characters. Password fields are left as typed:
// their text is compared, never shown. One filter on the application, like the wheel guard.
#pragma once

class QLineEdit;

namespace SingleLineGuard {

// Installs the filter on the running QApplication; a second call changes nothing.
void install();

// Applies the rule to one field at once (the filter does it when the field is first polished).
void guard(QLineEdit *field);

// Set to true on a field whose form refuses a too-long text with its reason (names): the guard
// leaves its length alone, so a pasted text is neither cut mid-word nor cut without a word.
inline constexpr const char *kLengthCheckedProperty = "vandrimelLengthChecked";

} // namespace SingleLineGuard
