#include "utils/app_fonts.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VandriMel"));
    QApplication::setOrganizationName(QStringLiteral("VandriMel"));
    AppFonts::registerBundled();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VandriMel"));
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
