// Registers the fonts compiled into the program, so every machine shows the same faces
// (Vazirmatn for the interface, Noto Naskh Arabic for documents).
#pragma once

#include <QStringList>

namespace AppFonts {

// Adds the bundled fonts to the application's font database; answers the families
// registered. Safe to call more than once.
QStringList registerBundled();

inline constexpr const char *kInterfaceFamily = "Vazirmatn";
inline constexpr const char *kDocumentFamily = "Noto Naskh Arabic";

} // namespace AppFonts
