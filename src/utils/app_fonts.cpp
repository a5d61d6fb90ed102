#include "utils/app_fonts.h"

#include <QFontDatabase>

static void initFontResources()
{
    // The resource lives in a static library; it must be pulled in by name.
    Q_INIT_RESOURCE(fonts);
}

namespace AppFonts {

QStringList registerBundled()
{
    static QStringList families;
    if (!families.isEmpty())
        return families;
    initFontResources();
    // Every weight the text styles and painted controls ask for has its own face: a missing
    // one is drawn as the nearest bundled weight (500 as Regular, 600 as Bold).
    const char *files[] = {":/fonts/Vazirmatn-Regular.ttf",   ":/fonts/Vazirmatn-Medium.ttf",
                           ":/fonts/Vazirmatn-SemiBold.ttf",  ":/fonts/Vazirmatn-Bold.ttf",
                           ":/fonts/Vazirmatn-ExtraBold.ttf", ":/fonts/NotoNaskhArabic-Regular.ttf",
                           ":/fonts/NotoNaskhArabic-Bold.ttf"};
    for (const char *file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}

} // namespace AppFonts
