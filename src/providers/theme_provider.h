// The user's choice between the light and the dark appearance, kept across runs under
// "theme_preference", and the two complete themes built from it. The stored number is the
// index of the mode: system 0, light 1, dark 2.
#pragma once

#include "utils/app_theme.h"

#include <QObject>

class PreferenceStore;
class SystemAppearance;

enum class ThemeMode { system = 0, light = 1, dark = 2 };

class ThemeProvider : public QObject
{
    Q_OBJECT
public:
    // Starts as light and loads the stored mode once control returns to the event loop.
    // store and appearance default to the process-wide ones.
    explicit ThemeProvider(QObject *parent = nullptr, PreferenceStore *store = nullptr,
                           SystemAppearance *appearance = nullptr);

    ThemeMode themeMode() const { return m_mode; }
    // Light or dark as shown now: the system mode follows the operating system.
    Brightness brightness() const;
    bool isDarkMode() const { return brightness() == Brightness::dark; }
    // The theme that applies now.
    AppTheme activeTheme() const;

    // Dark when isDark, else light; saves the choice and notifies. Never chooses the system mode.
    void toggleTheme(bool isDark);

    static AppTheme lightTheme();
    static AppTheme darkTheme();

    static inline const QString kPreferenceKey = QStringLiteral("theme_preference");

Q_SIGNALS:
    // The mode changed, or the system setting changed while the mode is system.
    void themeChanged();

private:
    void loadThemePreference();
    void saveThemePreference();
    PreferenceStore &store() const;

    ThemeMode m_mode = ThemeMode::light;
    PreferenceStore *m_store = nullptr;
    SystemAppearance *m_appearance = nullptr;
};
