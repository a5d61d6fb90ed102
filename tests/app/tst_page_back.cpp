// Back from a real screen closes exactly the page it was tapped on, in whichever stack holds
// it: inside the dashboard (a destination's screen with a second page over it, the whole
// dashboard itself a page of the window) and in the window's navigator. A screen that both
// asked its stack to close it and closed itself would take two pages with one tap.
#include "app/app_navigator.h"
#include "providers/notification_preferences_provider.h"
#include "providers/safe_state.h"
#include "screens/client_archive_screen.h"
#include "screens/notification_preferences_screen.h"
#include "screens/safe_screen.h"
#include "support/widget_test_support.h"
#include "sync/client_archive_service.h"
#include "widgets/dashboard_embedded_destination.h"

#include <QCoreApplication>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

void drain(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Taps the back control of the page shown on top, found inside that page only (the page
// beneath holds one of the same name).
void tapBack(QWidget *top, const QString &name)
{
    QVERIFY(top);
    QToolButton *back = nullptr;
    for (auto *button : top->findChildren<QToolButton *>(name)) {
        if (button->isVisible())
            back = button;
    }
    QVERIFY2(back, qPrintable(name));
    QTest::mouseClick(back, Qt::LeftButton);
}

} // namespace

class tst_PageBack : public QObject
{
    Q_OBJECT
    std::unique_ptr<NotificationPreferencesProvider> m_preferences;

    QWidget *build(const QString &kind)
    {
        if (kind == QLatin1String("safe")) {
            SafeState::Sources sources = SafeState::Sources::standard();
            sources.summary = []() -> QCoro::Task<Reply<SafeSummary>> {
                co_return Reply<SafeSummary>::agreed(SafeSummary());
            };
            sources.requestSync = [] {};
            return new SafeScreen(sources);
        }
        if (kind == QLatin1String("archive")) {
            ClientArchiveService::Collaborators c;
            c.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
            c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
            c.requestSyncPass = [] {};
            c.archive = []() -> QCoro::Task<QVariantMap> {
                co_return QVariantMap{{"success", true}, {"data", QVariantMap()}};
            };
            ClientArchiveScreen::Environment env;
            env.service = ClientArchiveService(c);
            return new ClientArchiveScreen(env);
        }
        return new NotificationPreferencesScreen(m_preferences.get());
    }

    static void screens()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("back");
        QTest::newRow("safe") << "safe" << "safeBack";
        QTest::newRow("client archive") << "archive" << "clientArchiveBack";
        QTest::newRow("notification settings") << "preferences" << "notification-preferences-back";
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init() { m_preferences = std::make_unique<NotificationPreferencesProvider>(); }
    void cleanup()
    {
        drain();
        m_preferences.reset();
    }

    void backClosesOnePageInsideTheDashboard_data() { screens(); }
    void backClosesOnePageInsideTheDashboard()
    {
        QFETCH(QString, kind);
        QFETCH(QString, back);
        AppNavigator nav({{"/", [](const QVariantMap &) { return new QWidget; }}});
        nav.resize(900, 900);
        nav.pushNamed("/");
        int left = 0;
        auto *area = new DashboardEmbeddedDestination(
            kind, [this, kind](const QString &, const QVariant &) { return build(kind); },
            [&left] { ++left; });
        nav.push(area);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QWidget *lower = area->currentPage();
        area->push(build(kind), "/over");
        QCOMPARE(area->depth(), 2);
        drain();

        tapBack(area->currentPage(), back);
        QTRY_COMPARE(area->depth(), 1);
        drain();
        QCOMPARE(area->depth(), 1);
        QCOMPARE(area->currentPage(), lower);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(left, 0);

        // The destination's own screen: the dashboard is told once, the window keeps it.
        tapBack(area->currentPage(), back);
        QTRY_COMPARE(left, 1);
        drain();
        QCOMPARE(area->depth(), 0);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(left, 1);
    }

    void backClosesOnePageInTheWindow_data() { screens(); }
    void backClosesOnePageInTheWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, back);
        AppNavigator nav({{"/", [](const QVariantMap &) { return new QWidget; }},
                          {"/screen", [this, kind](const QVariantMap &) { return build(kind); }}});
        nav.resize(900, 900);
        nav.pushNamed("/");
        nav.pushNamed("/screen");
        nav.pushNamed("/screen");
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        drain();

        tapBack(nav.currentPage(), back);
        QTRY_COMPARE(nav.depth(), 2);
        drain();
        QCOMPARE(nav.routeNames(), QStringList({"/", "/screen"}));

        tapBack(nav.currentPage(), back);
        QTRY_COMPARE(nav.depth(), 1);
        drain();
        QCOMPARE(nav.routeNames(), QStringList({"/"}));
    }
};

QTEST_MAIN(tst_PageBack)
#include "tst_page_back.moc"
