/*
 * Runs a ScreenGuard against a real PermissionProvider and checks which of its two faces is up:
 * the page it was given or the restricted-access notice. Rights go in as a profile map, and the
 * tests then read the guard's own answer, the visibility of the page and the label found under the
 * object name "screen-guard-text". One table fixes the decision for each screen name and profile;
 * the other tests change the rights, the language or the window size around a guard that already
 * exists. The guard only reads the provider through a pointer, so each test declares the provider
 * first and it outlives the guard.
 */
#include "providers/permission_provider.h"
#include "support/widget_test_support.h"
#include "widgets/screen_guard.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

// The guard in front of the editing screens: the screen or the notice, switching as the
// rights change.
class tst_ScreenGuard : public QObject
{
    Q_OBJECT

    static QVariantMap rights(const char *status, const char *level)
    {
        // Only these two keys are filled, so the decisions below rest on status and access level
        // alone. Both count: "full" with status "pending" is refused in the second row of the
        // table.
        return QVariantMap{{"status", status}, {"access_level", level}};
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void decides_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("profile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("full active, edit client")
            << "edit_client_screen" << rights("active", "full") << true;
        QTest::newRow("full pending, add transaction")
            << "add_transaction_screen" << rights("pending", "full") << false;
        QTest::newRow("limited, add transaction")
            << "add_transaction_screen" << rights("active", "limited") << true;
        QTest::newRow("limited, edit transaction")
            << "edit_transaction_screen" << rights("active", "limited") << false;
        QTest::newRow("view_only, add client")
            << "add_client_screen" << rights("active", "view_only") << false;
        // The empty map marks the row in which updatePermissions is never called.
        QTest::newRow("nobody signed in") << "add_client_screen" << QVariantMap() << false;
    }

    void decides()
    {
        QFETCH(QString, screen);
        QFETCH(QVariantMap, profile);
        QFETCH(bool, shown);
        PermissionProvider permissions;
        // With an empty profile the provider stays as constructed, so that row checks that a
        // provider which was told nothing refuses the screen.
        if (!profile.isEmpty())
            permissions.updatePermissions(profile);
        // The pointer is kept so that the page's visibility can be checked apart from
        // isShowingScreen(): a guard that answered correctly but left the wrong widget up would
        // still fail.
        auto *page = new QLabel("the screen");
        ScreenGuard guard(&permissions, screen, page);
        guard.resize(320, 480);
        // isVisible() is true only once the ancestors are shown too, so the guard has to be shown
        // before the comparisons.
        guard.show();
        QCOMPARE(guard.isShowingScreen(), shown);
        QCOMPARE(page->isVisible(), shown);
        auto *text = guard.findChild<QLabel *>("screen-guard-text");
        QVERIFY(text);
        QCOMPARE(text->isVisible(), !shown);
        // Compared in the allowed rows as well: the notice exists and holds its text even while it
        // is hidden.
        QCOMPARE(text->text(), QString("Access to this page is restricted."));
    }

    void switchesWhenRightsChange()
    {
        PermissionProvider permissions;
        permissions.updatePermissions(rights("active", "full"));
        ScreenGuard guard(&permissions, "edit_client_screen", new QLabel("the screen"));
        guard.show();
        QVERIFY(guard.isShowingScreen());
        // No event loop runs between the update and the check, so the guard must have switched by
        // the time updatePermissions() returns. A queued reaction would fail here.
        permissions.updatePermissions(rights("active", "limited"));
        QVERIFY(!guard.isShowingScreen());
        permissions.updatePermissions(rights("active", "full"));
        QVERIFY(guard.isShowingScreen());
        permissions.clearPermissions();
        QVERIFY(!guard.isShowingScreen());
    }

    void noticeFollowsTheLanguage()
    {
        PermissionProvider permissions;
        QWidget window;
        // The locale is set on the parent and reaches the guard by Qt's inheritance, which holds
        // as long as the guard sets no locale of its own. The window is never shown, so the text
        // has to follow without a show event.
        window.setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        auto *guard = new ScreenGuard(&permissions, "add_client_screen", new QLabel("x"), &window);
        auto *text = guard->findChild<QLabel *>("screen-guard-text");
        QCOMPARE(text->text(), QString::fromUtf8("دسترسی شما به این صفحه محدود شده است."));
        window.setLocale(QLocale(QLocale::Pashto, QLocale::Afghanistan));
        QCOMPARE(text->text(), QString::fromUtf8("دې پاڼې ته ستاسو لاسرسی محدود دی."));
        window.setLocale(QLocale(QLocale::English));
        QCOMPARE(text->text(), QString("Access to this page is restricted."));
    }

    // The notice as a person sees it: centred at the narrowest and at a wide window.
    void screenshots_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("width");
        QTest::newRow("fa-320") << QLocale(QLocale::Persian, QLocale::Afghanistan) << 320;
        QTest::newRow("en-320") << QLocale(QLocale::English) << 320;
        QTest::newRow("fa-900") << QLocale(QLocale::Persian, QLocale::Afghanistan) << 900;
    }

    void screenshots()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, width);
        // Left without rights, so the guard shows the notice, which is what the pictures are for.
        PermissionProvider permissions;
        QWidget window;
        window.setLocale(locale);
        // setLocale() does not turn the layout round, so the direction is set from the locale
        // separately.
        window.setLayoutDirection(locale.textDirection());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Built without a parent: the guard gets the window's locale and direction only when
        // addWidget() puts it into the window.
        auto *guard = new ScreenGuard(&permissions, "add_client_screen", new QLabel("x"));
        layout->addWidget(guard);
        window.resize(width, 560);
        window.show();
        // The label has its final size only after the window is laid out, so the measurements wait
        // for it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *text = guard->findChild<QLabel *>("screen-guard-text");
        // Nothing clipped: the notice fits the window's width.
        QVERIFY(text->width() <= width);
        QVERIFY(text->heightForWidth(text->width()) <= text->height());
        // An empty result counts as a failure. The row's tag is part of the name, for example
        // "screen_guard_fa-320", so the rows don't overwrite one another.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     &window, QStringLiteral("screen_guard_%1").arg(QTest::currentDataTag()))
                     .isEmpty());
    }
};

QTEST_MAIN(tst_ScreenGuard)
#include "tst_screen_guard.moc"
