/*
 * Resolves the chosen mode to light or dark and builds the complete theme for it. The mode starts
 * as light, is replaced by the stored one on a later turn of the event loop, and changes again
 * through toggleTheme(), which stores it before it notifies. brightness() settles the mode, asking
 * the system appearance in system mode, and activeTheme() picks the theme from that answer. Themes
 * are returned by value and built anew on each call, so a listener to themeChanged() has to fetch
 * the theme again.
 */
#include "providers/theme_provider.h"

#include "platform/preference_store.h"
#include "platform/system_appearance.h"
#include "utils/app_fonts.h"
#include "utils/app_text_theme.h"

#include <QTimer>

// A null store stays null and is resolved by store() at each use, while a null appearance is
// replaced at once because the connection below needs an object.
ThemeProvider::ThemeProvider(QObject *parent, PreferenceStore *store, SystemAppearance *appearance)
    : QObject(parent), m_store(store),
      m_appearance(appearance ? appearance : &SystemAppearance::instance())
{
    // In a fixed light or dark mode the system setting does not affect brightness(), so its
    // changes are passed on in system mode only.
    connect(m_appearance, &SystemAppearance::changed, this, [this] {
        if (m_mode == ThemeMode::system)
            Q_EMIT themeChanged();
    });
    // The delay lets the creator connect to themeChanged() before the stored mode is announced.
    // With this as the receiver, the call is dropped if the object dies first.
    QTimer::singleShot(0, this, &ThemeProvider::loadThemePreference);
}

PreferenceStore &ThemeProvider::store() const
{
    return m_store ? *m_store : PreferenceStore::instance();
}

Brightness ThemeProvider::brightness() const
{
    switch (m_mode) {
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::system:
        return m_appearance->brightness();
    }
    // Reached only with a value outside the three modes, which the range check in
    // loadThemePreference() keeps out.
    return Brightness::light;
}

AppTheme ThemeProvider::activeTheme() const
{
    return brightness() == Brightness::dark ? darkTheme() : lightTheme();
}

void ThemeProvider::toggleTheme(bool isDark)
{
    // Set before saving, because saveThemePreference() writes m_mode. A system mode ends here and
    // a fixed one takes its place.
    m_mode = isDark ? ThemeMode::dark : ThemeMode::light;
    saveThemePreference();
    Q_EMIT themeChanged();
}

void ThemeProvider::loadThemePreference()
{
    const QVariant stored = store().value(kPreferenceKey);
    // Nothing stored yet: the mode stays as it is and nobody is notified.
    if (!stored.isValid())
        return;
    bool ok = false;
    const int index = stored.toInt(&ok);
    // A stored 2 becomes dark, while 3, -1 or text that is not a number falls back to light. The
    // upper bound is the last index of ThemeMode and has to grow with it.
    if (!ok || index < 0 || index > 2) {
        // Unreadable or out of range: light, silently, and the stored value stays as it is.
        m_mode = ThemeMode::light;
        return;
    }
    m_mode = static_cast<ThemeMode>(index);
    Q_EMIT themeChanged();
}

void ThemeProvider::saveThemePreference()
{
    // A failed write is dropped: the choice holds for this run.
    store().setValue(kPreferenceKey, static_cast<int>(m_mode));
}

namespace {

AppTheme baseTheme(Brightness brightness)
{
    AppTheme t;
    t.brightness = brightness;
    t.fontFamily = QString::fromLatin1(AppFonts::kInterfaceFamily);
    // The scheme carries its own brightness, which must agree with the theme's.
    t.scheme.brightness = brightness;
    t.textTheme = appTextTheme(brightness);
    return t;
}

} // namespace

AppTheme ThemeProvider::lightTheme()
{
    AppTheme t = baseTheme(Brightness::light);
    // QColor ignores the alpha byte of such a number and makes the colour opaque, so translucent
    // shadows go through withOpacity().
    const QColor ink(0xFF0F172A);
    AppColorScheme &s = t.scheme;
    s.primary = QColor(0xFF004AAD);
    s.onPrimary = Qt::white;
    s.secondary = QColor(0xFFFF6B35);
    s.onSecondary = Qt::white;
    s.tertiary = QColor(0xFF16A34A);
    s.error = QColor(0xFFDC2626);
    s.onError = Qt::white;
    s.surface = Qt::white;
    s.onSurface = ink;
    s.background = Qt::white;
    s.onBackground = Qt::black;

    t.primaryColor = QColor(0xFF004AAD);
    t.primaryColorLight = QColor(0xFF1A5AC4);
    t.primaryColorDark = QColor(0xFF003A92);
    t.scaffoldBackground = QColor(0xFFF1F5FB);
    // These braces fill the members by position. Several neighbours are plain numbers, so two
    // swapped values would still compile.
    t.appBar = {QColor(0xFF004AAD), Qt::white, 4, withOpacity(ink, 0.28), 16, 20, 700};
    t.card = {Qt::white, 5, withOpacity(ink, 0.2), 16, QColor(0xFFD9E2F0)};
    t.divider = {QColor(0xFFE2E8F0), 1, 1};
    t.input = {Qt::white,
               8,
               QColor(0xFFE2E8F0),
               QColor(0xFF004AAD),
               1.5,
               QColor(0xFFDC2626),
               QColor(0xFF64748B),
               500,
               QColor(0xFF94A3B8),
               12};
    t.dialog = {24, withOpacity(ink, 0.32), 16, QColor(0xFFD9E2F0)};
    t.raisedButton = {6, 2, withOpacity(ink, 0.24), 12};
    t.filledButton = {4, 1, withOpacity(ink, 0.22), 12};
    t.menu = {12, 12, QColor(0xFFD9E2F0)};
    t.bottomSheet = {16, withOpacity(ink, 0.28), 16};
    t.messageBar = {QColor(0xFF1E293B), QColor(0xFFBFDBFE), Qt::white};
    return t;
}

AppTheme ThemeProvider::darkTheme()
{
    // Follows lightTheme() member by member, so a member set in one needs its counterpart in the
    // other. The shadows are black and more opaque here, for example 0.58 against 0.28 for the app
    // bar.
    AppTheme t = baseTheme(Brightness::dark);
    const QColor slate(0xFF1E293B);
    const QColor black(Qt::black);
    AppColorScheme &s = t.scheme;
    s.primary = QColor(0xFF1A5AC4);
    s.onPrimary = Qt::white;
    s.secondary = QColor(0xFFFF6B35);
    s.onSecondary = Qt::white;
    s.tertiary = QColor(0xFF16A34A);
    s.error = QColor(0xFFDC2626);
    s.onError = Qt::black;
    s.surface = slate;
    s.onSurface = QColor(0xFFE6EBF3);
    s.background = QColor(0xFF121212);
    s.onBackground = Qt::white;

    t.primaryColor = QColor(0xFF1A5AC4);
    t.primaryColorLight = QColor(0xFF6B9AE6);
    t.primaryColorDark = QColor(0xFF004AAD);
    t.scaffoldBackground = QColor(0xFF0B1220);
    t.appBar = {slate, Qt::white, 4, withOpacity(black, 0.58), 16, 20, 700};
    t.card = {slate, 6, withOpacity(black, 0.52), 16, QColor(0xFF334155)};
    t.divider = {QColor(0xFF334155), 1, 1};
    t.input = {slate,
               8,
               QColor(0xFF334155),
               QColor(0xFF1A5AC4),
               1.5,
               QColor(0xFFDC2626),
               QColor(0xFF94A3B8),
               500,
               QColor(0xFF64748B),
               12};
    t.dialog = {24, withOpacity(black, 0.62), 16, QColor(0xFF3B4A60)};
    t.raisedButton = {6, 2, withOpacity(black, 0.5), 12};
    t.filledButton = {4, 1, withOpacity(black, 0.46), 12};
    t.menu = {14, 12, QColor(0xFF3B4A60)};
    t.bottomSheet = {18, withOpacity(black, 0.62), 16};
    t.messageBar = {QColor(0xFF334155), QColor(0xFFBFDBFE), Qt::white};
    return t;
}
