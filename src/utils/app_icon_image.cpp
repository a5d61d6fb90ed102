#include "utils/app_icon_image.h"

#include <QtGlobal>

static void initIconResource()
{
    // Outside any namespace: the resource initialiser's name is global.
    Q_INIT_RESOURCE(icon);
}

namespace AppIconImage {

QString resourcePath()
{
    return QStringLiteral(":/assets/icon/icon.png");
}

QImage load()
{
    static const QImage image = [] {
        initIconResource();
        return QImage(resourcePath());
    }();
    return image;
}

} // namespace AppIconImage
