// The application icon ("assets/icon/icon.png"), bundled as a resource so every build has it.
#pragma once

#include <QImage>
#include <QString>

namespace AppIconImage {

// ":/assets/icon/icon.png"
QString resourcePath();
// The icon; a null image only if the resource is missing from the build.
QImage load();

} // namespace AppIconImage
