// The toolkit's own control texts (standard dialog buttons, text-field menus) in the active
// language. The toolkit ships no Pashto set, so Pashto keeps its default English texts while
// every catalogue text is Pashto.
#pragma once

class QLocale;

namespace ToolkitTranslations {

// Replaces the installed toolkit texts by those of the locale's language; true when a set
// was found and installed, false when the toolkit's default English texts apply.
bool install(const QLocale &locale);

} // namespace ToolkitTranslations
