/*
 * Checks how ThemeProvider picks, stores and announces the theme mode, using a real
 * PreferenceStore in a temporary directory and a scripted system appearance. A new provider starts
 * as light and reads the stored mode on a later turn of the event loop, so a test must process
 * events before it looks at the result. Toggling writes to the store at once, and in system mode
 * the brightness follows the appearance's signal. The last test compares fixed colours and
 * measures of the light and dark themes, and what the palette and style sheet make of them.
 */
#include "platform/preference_store.h"
#include "platform/system_appearance.h"
#include "providers/theme_provider.h"
#include "utils/theme_style.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Assigning "value" changes the brightness silently, for use before a provider exists; set() also
// announces it.
class FakeAppearance final : public SystemAppearance
{
public:
    Brightness value = Brightness::light;
    Brightness brightness() const override { return value; }
    void set(Brightness b)
    {
        // Stored before the signal, because a listener may ask for brightness() while handling it.
        // The signal goes out even when the value is the same.
        value = b;
        Q_EMIT changed();
    }
};

} // namespace

class tst_ThemeProvider : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of the class, so the preference file outlives a single test; init
    // removes its keys for that reason.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    FakeAppearance m_appearance;

    // Returns a provider that has already taken the stored mode. Without the turn of the loop it
    // would still show the starting mode, light.
    std::unique_ptr<ThemeProvider> makeLoaded()
    {
        auto provider = std::make_unique<ThemeProvider>(nullptr, m_store.get(), &m_appearance);
        QCoreApplication::processEvents(); // the stored mode loads on the next turn of the loop
        return provider;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<PreferenceStore>(m_dir.filePath("prefs.ini"));
        for (const QString &key : m_store->keys())
            m_store->remove(key);
        m_appearance.value = Brightness::light;
    }

    void storedModeIsLoaded_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        // How often the load notifies. A stored valid mode notifies once even when it is light,
        // which the provider already shows; an absent or unusable one does not notify.
        QTest::addColumn<int>("notifications");
        QTest::newRow("absent: light, silent") << QVariant() << 1 << 0;
        QTest::newRow("0: system") << QVariant(0) << 0 << 1;
        QTest::newRow("1: light") << QVariant(1) << 1 << 1;
        QTest::newRow("2: dark") << QVariant(2) << 2 << 1;
        QTest::newRow("7: light, silent") << QVariant(7) << 1 << 0;
        QTest::newRow("-1: light, silent") << QVariant(-1) << 1 << 0;
        QTest::newRow("text: light, silent") << QVariant("dark") << 1 << 0;
    }
    void storedModeIsLoaded()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        QFETCH(int, notifications);
        if (stored.isValid())
            m_store->setValue(ThemeProvider::kPreferenceKey, stored);
        ThemeProvider provider(nullptr, m_store.get(), &m_appearance);
        QCOMPARE(provider.themeMode(), ThemeMode::light); // before the load
        // Attached after construction but before the loop turns, so it catches the notification of
        // the load.
        QSignalSpy spy(&provider, &ThemeProvider::themeChanged);
        QCoreApplication::processEvents();
        QCOMPARE(int(provider.themeMode()), mode);
        QCOMPARE(spy.count(), notifications);
        // A value outside the range is left in the store until the next toggle.
        QCOMPARE(m_store->value(ThemeProvider::kPreferenceKey), stored);
    }

    void toggleSavesAndSurvivesRestart()
    {
        {
            // The inner block destroys the first provider before the next is made. The store
            // object stays the same, so the restart is a new provider over the same store.
            auto provider = makeLoaded();
            QSignalSpy spy(provider.get(), &ThemeProvider::themeChanged);
            provider->toggleTheme(true);
            QCOMPARE(spy.count(), 1);
            QCOMPARE(provider->themeMode(), ThemeMode::dark);
            QCOMPARE(provider->activeTheme().scaffoldBackground.rgba(), 0xFF0B1220u);
            // Stored as a number: 2 is dark and 1 is light, as in the table above.
            QCOMPARE(m_store->value(ThemeProvider::kPreferenceKey).toInt(), 2);
        }
        auto restarted = makeLoaded();
        QCOMPARE(restarted->themeMode(), ThemeMode::dark);
        restarted->toggleTheme(false);
        QCOMPARE(m_store->value(ThemeProvider::kPreferenceKey).toInt(), 1);
        QCOMPARE(restarted->brightness(), Brightness::light);
    }

    void systemModeFollowsTheOperatingSystem()
    {
        m_store->setValue(ThemeProvider::kPreferenceKey, 0);
        // Set before the provider exists, so dark must come from asking the appearance and not
        // from a signal.
        m_appearance.value = Brightness::dark;
        auto provider = makeLoaded();
        QCOMPARE(provider->themeMode(), ThemeMode::system);
        QCOMPARE(provider->brightness(), Brightness::dark);
        QSignalSpy spy(provider.get(), &ThemeProvider::themeChanged);
        m_appearance.set(Brightness::light);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(provider->brightness(), Brightness::light);

        // Once the user picks an appearance, the system setting no longer matters.
        provider->toggleTheme(true);
        // Drops the notification of the toggle, so the count below belongs to the system change
        // alone.
        spy.clear();
        m_appearance.set(Brightness::light);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(provider->brightness(), Brightness::dark);
    }

    // The toggle replaces the stored 1 with 2 at once. The delayed load then reads 2, so the mode
    // stays dark and the user's choice is not lost.
    void aToggleBeforeTheLoadIsOverwrittenByTheStoredMode()
    {
        m_store->setValue(ThemeProvider::kPreferenceKey, 1);
        ThemeProvider provider(nullptr, m_store.get(), &m_appearance);
        provider.toggleTheme(true); // saved as 2 before the load runs
        QCoreApplication::processEvents();
        QCOMPARE(provider.themeMode(), ThemeMode::dark);
    }

    void themesCarryTheTableValues()
    {
        const AppTheme light = ThemeProvider::lightTheme();
        const AppTheme dark = ThemeProvider::darkTheme();
        QCOMPARE(light.fontFamily, QString("Vazirmatn"));
        QCOMPARE(dark.fontFamily, QString("Vazirmatn"));
        // rgb() leaves the alpha out of the comparison; the rgba() checks below include it, as the
        // leading FF.
        QCOMPARE(light.scheme.onError.rgb(), QColor(Qt::white).rgb());
        QCOMPARE(dark.scheme.onError.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(light.appBar.background.rgba(), 0xFF004AADu);
        QCOMPARE(dark.appBar.background.rgba(), 0xFF1E293Bu);
        QCOMPARE(light.dialog.border.rgba(), 0xFFD9E2F0u);
        QCOMPARE(dark.dialog.border.rgba(), 0xFF3B4A60u);
        QCOMPARE(dark.menu.elevation, 14);
        QCOMPARE(light.menu.elevation, 12);
        QCOMPARE(light.messageBar.background.rgba(), 0xFF1E293Bu);
        QCOMPARE(dark.messageBar.background.rgba(), 0xFF334155u);
        // The shadow's opacity is a fraction turned into 0 to 255: 0.52 * 255 = 132.6, rounded to
        // 133.
        QCOMPARE(dark.card.shadow.alpha(), qRound(0.52 * 255));
        // No outline in the scheme: the on-background colour stands in.
        QCOMPARE(light.scheme.outlineOrDefault().rgb(), QColor(Qt::black).rgb());
        QCOMPARE(dark.scheme.outlineOrDefault().rgb(), QColor(Qt::white).rgb());

        const QPalette palette = themePalette(dark);
        // The window colour equals the dark scaffold background checked in the toggle test.
        QCOMPARE(palette.color(QPalette::Window).rgba(), 0xFF0B1220u);
        QCOMPARE(palette.color(QPalette::Base).rgba(), 0xFF1E293Bu);
        QCOMPARE(palette.color(QPalette::Highlight).rgba(), 0xFF1A5AC4u);
        const QString css = themeStyleSheet(light);
        // cssColor gives the search text the same notation as the helper's other users. A match
        // shows that the colour occurs in the sheet, not which rule uses it.
        QVERIFY(css.contains(cssColor(QColor(0xFFE2E8F0)))); // input border
        QVERIFY(css.contains(cssColor(QColor(0xFF004AAD)))); // focused border
    }
};

QTEST_GUILESS_MAIN(tst_ThemeProvider)
#include "tst_theme_provider.moc"
