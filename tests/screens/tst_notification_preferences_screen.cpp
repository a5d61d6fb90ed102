// The notification preferences screen with a fake clock: the half-second progress circle on
// opening and after each change, a switch that stays on after reopening, restoring the
// defaults, the marked switch look, and the look in English and Dari.
#include "providers/notification_preferences_provider.h"
#include "screens/notification_preferences_screen.h"
#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/toggle_switch.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTest>

// Tests move time by hand: the fake clock is installed before the holder is made, and the holder
// outlives the windows. A test can therefore call open again to show a new screen over the same
// holder, which is how reopening is tested.
class TestNotificationPreferencesScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<NotificationPreferencesProvider> m_holder;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child; a new call of open replaces it.
    NotificationPreferencesScreen *m_screen = nullptr;

    void open(int width = 400, const QString &language = QStringLiteral("en"))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 900);
        m_window->setLocale(QLocale(language));
        // Any language but English is laid out right to left, which suits the Dari and Pashto used
        // here.
        m_window->setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight
                                                                     : Qt::RightToLeft);
        m_screen = new NotificationPreferencesScreen(m_holder.get(), m_window.get());
        // The window has no layout, so the screen gets its size by hand.
        m_screen->resize(m_window->size());
        m_window->show();
        // Without this wait, a clock step in the test could come before the load has begun and
        // would not count towards its half second.
        QTRY_VERIFY(m_holder->isLoading()); // the load starts after the first frame
    }
    bool loadingShown()
    {
        // Looked up without a null check, so the widget has to exist even while it is hidden.
        return m_screen->findChild<QWidget *>("notification-preferences-loading")->isVisible();
    }
    ToggleSwitch *toggle(const QString &key)
    {
        return m_screen->findChild<ToggleSwitch *>("notification-preference-switch-" + key);
    }
    // Reads the switches rather than the holder, so a comparison covers what the user sees.
    QMap<QString, bool> shown()
    {
        QMap<QString, bool> values;
        for (const QString &key : NotificationPreferences::keys())
            values.insert(key, toggle(key)->isChecked());
        return values;
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_holder = std::make_unique<NotificationPreferencesProvider>();
    }
    void cleanup()
    {
        // The screen has a plain pointer to the holder, so the window goes first. The holder
        // follows while the clock it was made under still exists.
        m_window.reset();
        m_holder.reset();
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void switchesFollowTheHolderAfterItsWait()
    {
        open();
        QVERIFY(loadingShown());
        // 499 ms leave the circle up and one more ends it, which pins the wait to exactly 500 ms.
        m_clock->advance(499);
        QVERIFY(loadingShown());
        m_clock->advance(1);
        QVERIFY(!loadingShown());
        QCOMPARE(m_screen->rows().size(), 7);
        QMap<QString, bool> defaults;
        // A key missing from the JSON would read as false here.
        for (const QString &key : NotificationPreferences::keys())
            defaults.insert(key, NotificationPreferences::defaults().toJson().value(key).toBool());
        QCOMPARE(shown(), defaults);

        toggle("email_enabled")->click();
        QVERIFY(loadingShown());
        m_clock->advance(500);
        QVERIFY(!loadingShown());
        QVERIFY(toggle("email_enabled")->isChecked());
        // Green marks a switch that is on and grey one that is off; sms_enabled has not been
        // touched.
        QCOMPARE(toggle("email_enabled")->trackColour(), QColor(0x10, 0xB9, 0x81));
        QCOMPARE(toggle("sms_enabled")->trackColour(), QColor(0xBD, 0xBD, 0xBD));

        // Reopened: still on.
        open();
        m_clock->advance(500);
        QVERIFY(toggle("email_enabled")->isChecked());
        // With email_enabled on and push_enabled off, the values now differ from the defaults in
        // both directions, so restoring has to switch one off and the other on.
        toggle("push_enabled")->click();
        m_clock->advance(500);
        QVERIFY(!toggle("push_enabled")->isChecked());

        m_screen->findChild<AppButton *>("notification-preferences-restore")->click();
        QVERIFY(loadingShown());
        m_clock->advance(500);
        QCOMPARE(shown(), defaults);
        // Matching switches alone would not show that the holder's own values were restored.
        QCOMPARE(m_holder->preferences(), NotificationPreferences::defaults());
    }

    void textsInDari()
    {
        open(400, QStringLiteral("fa"));
        m_clock->advance(500);
        QCOMPARE(m_screen->findChild<QLabel *>("notification-preferences-title")->text(),
                 QStringLiteral("تنظیمات اعلان\u200Cها"));
        // Index 5 ties the test to the order of the rows, so it changes when the email row moves.
        QCOMPARE(m_screen->rows().at(5).title, QStringLiteral("ایمیل"));
        QCOMPARE(m_screen->findChild<AppButton *>("notification-preferences-restore")->label(),
                 QStringLiteral("بازنشانی به تنظیمات پیش\u200Cفرض"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en-narrow-light") << "en" << 320 << false;
        QTest::newRow("fa-narrow-light") << "fa" << 320 << false;
        QTest::newRow("ps-wide-dark") << "ps" << 900 << true;
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Applied before open, so that the screen is built under the row's theme.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        open(width, language);
        m_clock->advance(500);
        // Both edges are checked, because content that is too wide can stick out at the left in a
        // right-to-left layout and at the right otherwise.
        for (QWidget *w : m_screen->findChildren<QWidget *>()) {
            if (w->isVisible() && (qobject_cast<AppButton *>(w) || qobject_cast<ToggleSwitch *>(w)))
                QVERIFY2(w->mapTo(m_window.get(), QPoint(w->width(), 0)).x() <= width &&
                             w->mapTo(m_window.get(), QPoint(0, 0)).x() >= 0,
                         qPrintable(w->objectName()));
        }
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     m_window.get(),
                     QStringLiteral("notification-preferences-%1-%2").arg(language).arg(width))
                     .isEmpty());
        // The theme is application-wide and would carry over to whatever runs next.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

QTEST_MAIN(TestNotificationPreferencesScreen)
#include "tst_notification_preferences_screen.moc"
