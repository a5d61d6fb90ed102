#include "app/app_launch.h"
#include "app/my_app.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The toolkit's binding to the platform comes before any platform service is used.
    QApplication app(argc, argv);
    QString error;
    bool anotherCopyRuns = false;
    const std::unique_ptr<MyApp> root = AppLaunch::start(&error, &anotherCopyRuns);
    if (!root) {
        if (anotherCopyRuns)
            return 0;
        std::fprintf(stderr, "vandrimel: %s\n", qPrintable(error));
        return 2;
    }
    return QApplication::exec();
}
