// Helpers for widget tests (header only: the support library itself links no widgets).
// saveScreenshot writes QWidget::grab to a PNG under build/test-env/screenshots, or under
// $VANDRIMEL_SCREENSHOT_DIR when set, so a person can look at what a test drove.
#pragma once

#include "providers/theme_provider.h"
#include "utils/app_fonts.h"
#include "widgets/app_theme_applier.h"
#include "widgets/wheel_focus_guard.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace WidgetTestSupport {

// Fonts, the light theme and the wheel rule for value controls, as the application starts.
inline void prepareApplication()
{
    AppFonts::registerBundled();
    AppThemeApplier::apply(ThemeProvider::lightTheme());
    WheelFocusGuard::install();
}

inline QString screenshotDir()
{
    QString dir = qEnvironmentVariable("VANDRIMEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        const QString home = qEnvironmentVariable("VANDRIMEL_TEST_HOME");
        dir = home.isEmpty() ? QDir::temp().filePath(QStringLiteral("vandrimel-screenshots"))
                             : QDir(home).filePath(QStringLiteral("../../screenshots"));
    }
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Grabs the widget (laid out and painted now) and answers the file written, or an empty
// text when writing failed.
inline QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    return widget->grab().save(path, "PNG") ? path : QString();
}

inline QImage grabImage(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace WidgetTestSupport
