/*
 * Drives the accountant settings screen with mouse clicks on widgets found by object name and
 * checks the routes, theme, language, support links and layout that follow. init() builds a store,
 * a locale and a theme for each test, the test calls makeScreen() to show the screen in a window,
 * and cleanup() takes the window down before the providers it uses. The clock, the URL launcher
 * and the preference store are also registered as process-wide instances, so the effects of a
 * click can be read back from the test's own members. Time passes only when the fake clock is
 * advanced, while repaints and rebuilds need the real event loop.
 */
#include "l10n/app_localizations.h"
#include "platform/preference_store.h"
#include "platform/system_appearance.h"
#include "screens/accountant_settings_screen.h"
#include "support/fake_clock.h"
#include "support/fake_url_launcher.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/bottom_sheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The system side is fixed to light, so a theme in system mode gives the same result on every
// machine and a dark screen can only come from the test's own action.
class FixedAppearance final : public SystemAppearance
{
public:
    Brightness brightness() const override { return Brightness::light; }
};

// The first shown match is returned. A hidden widget of the same name is passed over, so a null
// result means that nothing of that kind is on show.
template <typename T> T *visible(QWidget *window, const QString &name = QString())
{
    for (auto *w : window->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// A missing row gives an empty string, which then fails the caller's comparison. A row that is
// found must contain a subtitle label, because its text is read without a check.
QString subtitleOf(QWidget *root, const QString &row)
{
    auto *widget = root->findChild<QWidget *>(row);
    return widget ? widget->findChild<QLabel *>("settingsRowSubtitle")->text() : QString();
}

// QVERIFY2 returns from this helper alone: when the button is missing the failure is recorded, but
// the calling test runs on.
void tap(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    // The point lies near the left edge at mid height, not in the centre. The coordinates are the
    // button's own, so in a right-to-left layout this is the trailing end of a row.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, button->height() / 2));
}

} // namespace

class tst_AccountantSettingsScreen : public QObject
{
    Q_OBJECT
private:
    // One directory serves the whole run, so prefs.ini outlasts a single test and init() has to
    // empty it.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    FixedAppearance m_appearance;
    FakeClock m_clock;
    FakeUrlLauncher m_launcher;
    std::unique_ptr<LocaleProvider> m_locale;
    std::unique_ptr<ThemeProvider> m_theme;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout's parent. It dangles once the window is reset, until
    // makeScreen() sets it again.
    AccountantSettingsScreen *m_screen = nullptr;
    QStringList m_opened;

    // With the callback, paths are collected in m_opened; without it the screen gets an empty
    // std::function and reports through routeRequested. A second call in one test destroys the
    // earlier window together with its screen.
    void makeScreen(bool withCallback)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new AccountantSettingsScreen(
            m_locale.get(), m_theme.get(),
            withCallback ? std::function<void(const QString &)>(
                               [this](const QString &path) { m_opened.append(path); })
                         : std::function<void(const QString &)>());
        layout->addWidget(m_screen);
        m_window->show();
        // Clicks and geometry checks need a window that is really on display, so the helper waits
        // for its exposure.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // From here on QStandardPaths answers with test locations, which keeps the user's own
        // settings out of reach.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
        // The instances point at members of this object, so cleanupTestCase() must unregister them
        // before the object is destroyed.
        Clock::setInstance(&m_clock);
        UrlLauncher::setInstance(&m_launcher);
    }
    void cleanupTestCase()
    {
        Clock::setInstance(nullptr);
        UrlLauncher::setInstance(nullptr);
        PreferenceStore::setInstance(nullptr);
    }
    void init()
    {
        m_store = std::make_unique<PreferenceStore>(m_dir.filePath("prefs.ini"));
        // Values saved by an earlier test would otherwise decide the starting theme or language of
        // this one.
        for (const QString &key : m_store->keys())
            m_store->remove(key);
        // LocaleProvider is given no store, yet its choice is read back from m_store in the
        // language test. The instance is therefore set before the provider is built.
        PreferenceStore::setInstance(m_store.get());
        m_locale = std::make_unique<LocaleProvider>(QStringLiteral("en-US"));
        m_theme = std::make_unique<ThemeProvider>(nullptr, m_store.get(), &m_appearance);
        AppThemeApplier::follow(m_theme.get());
        // Assigned in place, so the address registered in initTestCase() stays valid while the
        // opened links and the mode go back to their defaults.
        m_launcher = FakeUrlLauncher();
        m_opened.clear();
    }
    void cleanup()
    {
        // A message still on show runs out its time here, while its window exists. The clock is
        // shared by all tests and is not reset.
        m_clock.advance(AppMessage::kDisplayMs);
        // The window goes first, because the screen in it was built with raw pointers to the theme
        // and the locale.
        m_window.reset();
        m_theme.reset();
        m_locale.reset();
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void routeEntriesOpenTheirPaths()
    {
        makeScreen(true);
        QSignalSpy requested(m_screen, &AccountantSettingsScreen::routeRequested);
        tap(m_screen, "settings-backup");
        tap(m_screen, "settings-profile");
        tap(m_screen, "settings-sync");
        tap(m_screen, "settings-archive");
        tap(m_screen, "settings-lock");
        tap(m_screen, "settings-notifications");
        // The whole list is compared, so a wrong order, a missing path or a row that opens twice
        // all fail.
        QCOMPARE(m_opened,
                 (QStringList{"/accountant-backup", "/accountant-profile", "/sync-center",
                              "/client-archive", "/quorvel-lock", "/notification-preferences"}));
        QCOMPARE(requested.count(), 0); // nothing pushed on the navigator

        makeScreen(false);
        // The first spy watched a screen that makeScreen() has just destroyed, so the new screen
        // needs its own.
        QSignalSpy pushed(m_screen, &AccountantSettingsScreen::routeRequested);
        tap(m_screen, "settings-backup");
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.first().first().toString(), QStringLiteral("/accountant-backup"));
    }

    void appearanceFollowsAndTogglesTheTheme()
    {
        // The stored numbers seen in this test are 0 for system, 1 for light and 2 for dark.
        m_store->setValue(ThemeProvider::kPreferenceKey, 0); // system mode
        // The provider from init() was built on an empty store, so a new one is made to start from
        // the stored 0. The applier was following the old object and must be pointed at the new
        // one.
        m_theme = std::make_unique<ThemeProvider>(nullptr, m_store.get(), &m_appearance);
        AppThemeApplier::follow(m_theme.get());
        QCoreApplication::processEvents();
        QCOMPARE(m_theme->themeMode(), ThemeMode::system);
        makeScreen(true);
        // System mode takes the brightness of FixedAppearance, hence the light text and the
        // unchecked switch.
        QCOMPARE(subtitleOf(m_screen, "settings-appearance"), QStringLiteral("Light mode"));
        auto *toggle = m_screen->findChild<QAbstractButton *>("settings-appearance-switch");
        QVERIFY(!toggle->isChecked());

        tap(m_screen, "settings-appearance"); // a tap on the row turns dark on
        QCOMPARE(m_theme->themeMode(), ThemeMode::dark);
        QCOMPARE(m_store->value(ThemeProvider::kPreferenceKey).toInt(), 2);
        QTRY_COMPARE(subtitleOf(m_screen, "settings-appearance"), QStringLiteral("Dark mode"));
        // The theme change can replace the switch, so the earlier pointer is not used again.
        toggle = m_screen->findChild<QAbstractButton *>("settings-appearance-switch");
        QTRY_VERIFY(toggle && toggle->isVisible() && toggle->isChecked());
        QVERIFY(AppThemeApplier::current().isDark());
        QCoreApplication::processEvents();
        WidgetTestSupport::saveScreenshot(m_window.get(), "accountant_settings_dark");

        // Without a position the click lands in the middle of the switch itself, not on the row.
        // Switching off stores 1, an explicit light choice, and does not go back to the system
        // mode the test began with.
        QTest::mouseClick(toggle, Qt::LeftButton); // the switch off stores the light theme
        QCOMPARE(m_theme->themeMode(), ThemeMode::light);
        QCOMPARE(m_store->value(ThemeProvider::kPreferenceKey).toInt(), 1);
    }

    // A theme switch rebuilt the page scrolled back to the top, away from the row just used.
    void themeSwitchKeepsThePlace()
    {
        makeScreen(true);
        // The window is made small so that the page is taller than its viewport and has somewhere
        // to scroll.
        m_window->resize(400, 420);
        QCoreApplication::processEvents();
        // The scroll area is looked up on each call, since a rebuilt page may hold a new one.
        auto scrollBar = [this] {
            return m_screen->findChild<QScrollArea *>()->verticalScrollBar();
        };
        QTRY_VERIFY(scrollBar()->maximum() > 60);
        // Ten short of the end is a place neither limit can imitate. With a maximum of 300 the
        // kept value is 290, while a page sent to the top reads 0 and one sent to the end reads
        // 300.
        scrollBar()->setValue(scrollBar()->maximum() - 10);
        const int kept = scrollBar()->value();
        m_theme->toggleTheme(true);
        QTRY_VERIFY(AppThemeApplier::current().isDark());
        QTRY_COMPARE(scrollBar()->value(), kept);
        m_theme->toggleTheme(false);
        QTRY_COMPARE(scrollBar()->value(), kept);
    }

    void languagePickerMarksTheCurrentChoiceAndSetsANewOne()
    {
        makeScreen(true);
        QCOMPARE(subtitleOf(m_screen, "settings-language"), QStringLiteral("Use device language"));
        tap(m_screen, "settings-language");
        auto *sheet = visible<BottomSheet>(m_window.get(), "languageSheet");
        QVERIFY(sheet);
        // The trailing label is the mark of the current choice: the system row has it and the Dari
        // row must not.
        QVERIFY(sheet->findChild<QWidget *>("language-system")
                    ->findChild<QLabel *>("settingsRowTrailing"));
        QVERIFY(!sheet->findChild<QWidget *>("language-dari")
                     ->findChild<QLabel *>("settingsRowTrailing"));
        QCOMPARE(sheet->findChild<QWidget *>("language-dari")
                     ->findChild<QLabel *>("settingsRowTitle")
                     ->text(),
                 QString::fromUtf8("دری"));
        tap(sheet, "language-pashto");
        // The new language, and later the translated screen, may arrive through the event loop, so
        // these checks retry for a while.
        QTRY_COMPARE(m_locale->language(), AppLanguage::pashto);
        QCOMPARE(m_store->string(LocaleProvider::kPreferenceKey), QStringLiteral("pashto"));
        // The screen now reads Pashto; the language names stay as they are.
        QTRY_COMPARE(subtitleOf(m_screen, "settings-language"), QString::fromUtf8("پښتو"));
        tap(m_screen, "settings-language");
        // Looked up afresh, because the sheet from the first visit has been closed by its choice.
        sheet = visible<BottomSheet>(m_window.get(), "languageSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QWidget *>("language-english")
                     ->findChild<QLabel *>("settingsRowTitle")
                     ->text(),
                 QStringLiteral("English"));
        // Dismissed by a tap outside: nothing changes.
        QTest::mouseClick(m_window->findChild<QWidget *>("modalBarrier"), Qt::LeftButton, {},
                          QPoint(5, 5));
        QTRY_VERIFY(!visible<BottomSheet>(m_window.get(), "languageSheet"));
        QCOMPARE(m_locale->language(), AppLanguage::pashto);
    }

    void supportLinksGoThroughTheLauncher_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("phone") << "support-phone"
                               << "tel";
        QTest::newRow("whatsapp") << "support-whatsapp"
                                  << "https";
        QTest::newRow("telegram") << "support-telegram"
                                  << "https";
        QTest::newRow("email") << "support-email"
                               << "mailto";
        QTest::newRow("website") << "support-website"
                                 << "https";
    }
    // init() also runs before each data row, so the launcher starts empty and exactly one opened
    // link is expected every time.
    void supportLinksGoThroughTheLauncher()
    {
        QFETCH(QString, row);
        QFETCH(QString, scheme);
        makeScreen(true);
        tap(m_screen, "settings-support");
        auto *sheet = visible<BottomSheet>(m_window.get(), "supportSheet");
        QVERIFY(sheet);
        tap(sheet, row);
        QCOMPARE(m_launcher.opened.size(), 1);
        QCOMPARE(m_launcher.opened.first().scheme(), scheme);
        QVERIFY(!visible<AppMessageBar>(m_window.get()));
        // The phone link must carry the number in international form with its plus sign, while the
        // WhatsApp link may contain no plus anywhere.
        if (row == "support-phone")
            QVERIFY(m_launcher.opened.first().toString().startsWith("tel:+"));
        if (row == "support-whatsapp")
            QVERIFY(!m_launcher.opened.first().toString().contains('+'));
        tap(sheet, "supportSheetClose");
        QTRY_VERIFY(!visible<BottomSheet>(m_window.get(), "supportSheet"));
    }

    // The launcher can fail in two ways, by reporting it or by throwing, and the user must see the
    // same text for both. The mode travels as an int, a type the data table can store without
    // registration.
    void aLinkThatCannotOpenShowsTheFailureText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("reports failure") << int(FakeUrlLauncher::Mode::fail);
        QTest::newRow("throws") << int(FakeUrlLauncher::Mode::raise);
    }
    void aLinkThatCannotOpenShowsTheFailureText()
    {
        QFETCH(int, mode);
        m_launcher.mode = FakeUrlLauncher::Mode(mode);
        makeScreen(true);
        tap(m_screen, "settings-support");
        auto *sheet = visible<BottomSheet>(m_window.get(), "supportSheet");
        tap(sheet, "support-email");
        // The bar is looked for without waiting, so the failure has to be handled within the click
        // itself.
        auto *bar = visible<AppMessageBar>(m_window.get());
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Could not open this link. Please try again."));
        m_clock.advance(AppMessage::kDisplayMs); // it disappears by itself
        QVERIFY(!visible<AppMessageBar>(m_window.get()));
    }

    // Every row of every section fits the window from 320 pixels up, in each language: its
    // icon, texts and trailing control inside the visible list, no text cut.
    void rowsFitNarrowWindows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        // Three locales at two widths give six runs, named like "fa-AF 320".
        for (const char *locale : {"en-US", "fa-AF", "ps-AF"}) {
            for (const int width : {320, 360}) {
                QTest::addRow("%s %d", locale, width) << QString::fromLatin1(locale) << width;
            }
        }
    }
    void rowsFitNarrowWindows()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        // The locale is replaced before makeScreen(), while no screen holds a pointer to the one
        // from init().
        m_locale = std::make_unique<LocaleProvider>(locale);
        makeScreen(true);
        if (!locale.startsWith("en")) {
            m_window->setLayoutDirection(Qt::RightToLeft);
            m_window->setLocale(m_locale->locale());
        }
        m_window->resize(width, 700);
        QCoreApplication::processEvents();
        // A top-level window cannot become narrower than the minimum its layout asks for. An equal
        // width therefore shows that the content really accepts this size.
        QCOMPARE(m_window->width(), width);

        auto *viewport = m_screen->findChild<QScrollArea *>()->viewport();
        const QRect visibleList(viewport->mapTo(m_window.get(), QPoint(0, 0)), viewport->size());
        auto onWindow = [this](const QWidget *w) {
            return QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
        };
        int rows = 0;
        for (QAbstractButton *row : m_screen->findChildren<QAbstractButton *>()) {
            // The switch shares the name prefix and is a button too, but it is not a row: counting
            // it would break the total of nine below.
            if (!row->objectName().startsWith("settings-") || !row->isVisible() ||
                row->objectName() == "settings-appearance-switch")
                continue;
            ++rows;
            const QRect rowRect = onWindow(row);
            // Only the left and right edges are compared, as rows further down the page lie below
            // the viewport until it is scrolled.
            QVERIFY2(visibleList.left() <= rowRect.left() && rowRect.right() <= visibleList.right(),
                     qPrintable(row->objectName()));
            for (QWidget *part : row->findChildren<QWidget *>()) {
                if (!part->isVisible())
                    continue;
                const QRect partRect = onWindow(part);
                QVERIFY2(rowRect.contains(partRect),
                         qPrintable(row->objectName() + " " + part->objectName()));
                if (auto *label = qobject_cast<QLabel *>(part); label && !label->text().isEmpty()) {
                    // Neither cut at the end of a line nor below its last line.
                    QVERIFY2(label->width() >= label->minimumSizeHint().width(),
                             qPrintable(label->text()));
                    // The height is checked against what the text needs at its actual width. A
                    // label 20 pixels high whose wrapped text needs 40 fails, and the message
                    // prints both figures together with the row's.
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                             qPrintable(QStringLiteral("%1: %2x%3, needs %4, row %5 hfw %6")
                                            .arg(label->text())
                                            .arg(label->width())
                                            .arg(label->height())
                                            .arg(label->heightForWidth(label->width()))
                                            .arg(row->height())
                                            .arg(row->heightForWidth(row->width()))));
                }
            }
        }
        // The fixed count keeps the loop from passing because it found no rows or only some of
        // them.
        QCOMPARE(rows, 9);
        const QString name =
            QStringLiteral("accountant_settings_%1_%2").arg(locale.left(2)).arg(width);
        WidgetTestSupport::saveScreenshot(m_window.get(), name);
        auto *scrollBar = m_screen->findChild<QScrollArea *>()->verticalScrollBar();
        // The second picture is taken at the end of the page, where rows hidden in the first one
        // come into view.
        scrollBar->setValue(scrollBar->maximum());
        WidgetTestSupport::saveScreenshot(m_window.get(), name + QStringLiteral("_end"));
    }

    void dariLayout()
    {
        m_locale = std::make_unique<LocaleProvider>(QStringLiteral("fa-AF"));
        makeScreen(true);
        m_window->setLayoutDirection(Qt::RightToLeft);
        m_window->setLocale(m_locale->locale());
        QCOMPARE(m_screen->findChild<QLabel *>("settingsTitle")->text(),
                 QString::fromUtf8("تنظیمات"));
        // No language has been chosen, so the row still names the device language, now in Dari.
        // The expected text comes from the same translation table instead of a literal.
        QCOMPARE(subtitleOf(m_screen, "settings-language"),
                 AppLocalizations::lookup(m_locale->locale())->useDeviceLanguage());
        WidgetTestSupport::saveScreenshot(m_window.get(), "accountant_settings_fa");
        tap(m_screen, "settings-support");
        auto *sheet = visible<BottomSheet>(m_window.get(), "supportSheet");
        // Contact values read left to right, aligned left, also in Dari.
        auto *value = sheet->findChild<QWidget *>("support-phone")
                          ->findChild<QLabel *>("settingsRowSubtitle");
        QVERIFY(value->alignment().testFlag(Qt::AlignLeft));
        QCOMPARE(value->layoutDirection(), Qt::LeftToRight);
        WidgetTestSupport::saveScreenshot(sheet, "support_sheet_fa");
    }
};

QTEST_MAIN(tst_AccountantSettingsScreen)
#include "tst_accountant_settings_screen.moc"
