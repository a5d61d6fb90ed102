/*
 * Decides between light and dark from the first source that answers: Qt's colour scheme, the
 * Windows registry, the window colour of the starting palette, then plain light. brightness()
 * reads afresh on each call, while an application-wide event filter compares a new reading with
 * m_last and emits changed() when they differ. The real reader is built by the first instance()
 * call without an override, so that call has to come before the application sets its own palette.
 */
#include "platform/system_appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QStyleHints>

namespace {
SystemAppearance *g_override = nullptr;
}

SystemAppearance &SystemAppearance::instance()
{
    if (g_override)
        return *g_override;
    static PlatformSystemAppearance real;
    return real;
}

void SystemAppearance::setInstance(SystemAppearance *appearance)
{
    g_override = appearance;
}

PlatformSystemAppearance::PlatformSystemAppearance()
{
    // The application replaces the palette with its own theme later; remember the platform's.
    if (qGuiApp)
        m_initialWindowLightness = QGuiApplication::palette().color(QPalette::Window).lightness();
    // Comes after the lightness is stored, because read() may fall back on it.
    m_last = read();
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

Brightness PlatformSystemAppearance::brightness() const
{
    return read();
}

Brightness PlatformSystemAppearance::read() const
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp) {
        switch (QGuiApplication::styleHints()->colorScheme()) {
        case Qt::ColorScheme::Dark:
            return Brightness::dark;
        case Qt::ColorScheme::Light:
            return Brightness::light;
        default:
            break;
        }
    }
#endif
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid())
        return light.toInt() == 0 ? Brightness::dark : Brightness::light;
#endif
    // Lightness runs from 0 to 255, so 127 gives dark and 128 light; -1 means there was no
    // application to ask.
    if (m_initialWindowLightness >= 0)
        return m_initialWindowLightness < 128 ? Brightness::dark : Brightness::light;
    return Brightness::light;
}

bool PlatformSystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // The platform announces a changed desktop theme with a theme-change event to the windows.
    if (event->type() == QEvent::ThemeChange && watched->isWindowType()) {
        const Brightness now = read();
        // Several windows can get the same event; the first updates m_last, so the rest emit
        // nothing.
        if (now != m_last) {
            m_last = now;
            Q_EMIT changed();
        }
    }
    return false;
}
