// Helpers for widget tests (header only: the support library itself links no widgets).
// saveScreenshot writes QWidget::grab to a PNG under build/test-env/screenshots, or under
// $VANDRIMEL_SCREENSHOT_DIR when set, so a person can look at what a test drove.
#pragma once

#include "providers/theme_provider.h"
#include "utils/app_fonts.h"
#include "widgets/app_theme_applier.h"
#include "widgets/wheel_focus_guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

// The dialog of type T shown over window, once it shows (the event loop runs meanwhile), or
// nullptr when none does within timeoutMs.
template <typename T> T *visibleDialog(QWidget *window, int timeoutMs = 2000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        auto *dialog = window->findChild<T *>();
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline QImage grabImage(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Relative luminance and contrast ratio as WCAG defines them.
inline double luminance(const QColor &c)
{
    const auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
inline double contrast(const QColor &a, const QColor &b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
// The colour most of a region shows, as drawn in its window.
inline QColor dominantColour(QWidget *widget, const QRect &region)
{
    const QImage image = grabImage(widget->window());
    const QRect r(widget->mapTo(widget->window(), region.topLeft()), region.size());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.rect().contains(x, y))
                ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    }
    return QColor::fromRgb(best);
}
// How well a text reads where it is drawn: its ink against what most of it shows (the
// ground), as the window paints it. The ink is the drawn pixel farthest from the ground.
inline double drawnTextContrast(QWidget *label)
{
    const QImage image = grabImage(label->window());
    const QRect r(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    const QColor ground = dominantColour(label, label->rect());
    double best = 1.0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.rect().contains(x, y))
                best = std::max(best, contrast(QColor::fromRgb(image.pixel(x, y)), ground));
    return best;
}

} // namespace WidgetTestSupport
