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

} // namespace SingleLineGuard
