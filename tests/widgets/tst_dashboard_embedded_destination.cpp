#include "providers/theme_provider.h"
#include "support/widget_test_support.h"
#include "widgets/app_bar.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dashboard_embedded_destination.h"
#include "widgets/page.h"
#include "widgets/page_column.h"
#include "widgets/windows_text_selection_scope.h"

#include "support/task_watch.h"

#include <QKeyEvent>
#include <QLineF>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page that only says it wants to go back, as pages made for the navigator do; a field of
// its own holds the keyboard focus.
class AskingPage : public Page
{
    Q_OBJECT
public:
    explicit AskingPage(QWidget *parent = nullptr) : Page(parent)
    {
        auto *column = new QVBoxLayout(this);
        field = new QLineEdit(this);
        column->addWidget(field);
    }
    QLineEdit *field = nullptr;
};

void pressEscape()
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Escape);
}

} // namespace

class tst_DashboardEmbeddedDestination : public QObject
{
    Q_OBJECT
private:
    int m_backs = 0;
    QStringList m_built;

    DashboardEmbeddedDestination::Builder builder(const QString &kind)
    {
        return [this, kind](const QString &route, const QVariant &args) -> QWidget * {
            m_built.append(kind + ":" + route + ":" +
                           args.toMap().value("filter", args.toString()).toString());
            auto *label = new QLabel(kind);
            label->setObjectName("screen");
            return label;
        };
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init()
    {
        m_backs = 0;
        m_built.clear();
    }

    void leavingTheScreenTellsTheDashboardAfterTheFrame()
    {
        DashboardEmbeddedDestination area("mobile-clients", builder("clients"),
                                          [this] { ++m_backs; });
        area.resize(900, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.stack()->objectName(),
                 QStringLiteral("dashboard-destination-mobile-clients"));
        QCOMPARE(area.depth(), 1);
        QCOMPARE(area.currentRouteName(), QStringLiteral("mobile-clients"));
        QVERIFY(qobject_cast<WindowsTextSelectionScope *>(area.currentPage()));
        QCOMPARE(m_built, QStringList{"clients:mobile-clients:"});
        // Framed: centred and at most 720 wide.
        auto *card = area.findChild<QWidget *>("dashboardDestinationCard");
        QCOMPARE(card->width(), 720);

        auto *screen = area.currentPage()->findChild<QLabel *>("screen");
        QCOMPARE(DashboardEmbeddedDestination::of(screen), &area);
        QVERIFY(area.pop());
        QCOMPARE(m_backs, 0); // not during the pop itself
        QTRY_COMPARE(m_backs, 1);
        QTest::qWait(10);
        QCOMPARE(m_backs, 1);
        QVERIFY(!area.pop()); // only the base page is left
    }

    void pagesOpenedOnTopDoNotReachTheDashboard()
    {
        DashboardEmbeddedDestination area("mobile-transactions", builder("tx"),
                                          [this] { ++m_backs; });
        area.show();
        area.push(new QLabel("details"), "/details");
        QCOMPARE(area.depth(), 2);
        area.pushNamed("/transactions", {{"filter", "filter"}});
        QCOMPARE(area.depth(), 3);
        QCOMPARE(area.currentRouteName(), QStringLiteral("/transactions"));
        QCOMPARE(m_built.last(), QStringLiteral("tx:/transactions:filter")); // a second copy
        area.pop();
        area.pop();
        QTest::qWait(10);
        QCOMPARE(m_backs, 0);
        QCOMPARE(area.currentRouteName(), QStringLiteral("mobile-transactions"));
    }

    // As a page stack: the nearest stack of a page inside, answering results to whoever
    // awaits a page, and nothing when the page goes some other way.
    void servesAsThePageStackOfItsPages()
    {
        DashboardEmbeddedDestination area("mobile-clients", builder("clients"),
                                          [this] { ++m_backs; });
        area.show();
        auto *screen = area.currentPage()->findChild<QLabel *>("screen");
        QCOMPARE(PageStack::of(screen), static_cast<PageStack *>(&area));
        QCOMPARE(PageStack::of(screen, PageStack::Reach::window), nullptr);

        auto answered = watchTask(area.pushNamedForResult("/edit", {{"filter", "x"}}));
        QCOMPARE(area.depth(), 2);
        QVERIFY(!answered->done);
        QVERIFY(area.pop(QVariant("saved")));
        settle(answered);
        QCOMPARE(answered->get().toString(), QString("saved"));
        QCOMPARE(area.depth(), 1);

        // Replaced, or the whole stack started anew: the waiting page answers nothing, and the
        // dashboard is never told the destination was left.
        auto replaced = watchTask(area.pushNamedForResult("/edit"));
        area.pushReplacementNamed("/other");
        settle(replaced);
        QVERIFY(!replaced->get().isValid());
        QCOMPARE(area.depth(), 2);
        QCOMPARE(area.currentRouteName(), QStringLiteral("/other"));
        area.pushNamedAndRemoveAll("/alone");
        QCOMPARE(area.depth(), 1);
        QCOMPARE(area.currentRouteName(), QStringLiteral("/alone"));
        auto dropped = watchTask(area.pushNamedForResult("/edit"));
        area.setDestination("mobile-transactions", builder("tx"), [this] { ++m_backs; });
        settle(dropped);
        QVERIFY(!dropped->get().isValid());
        QTest::qWait(10);
        QCOMPARE(m_backs, 0);
    }

    // Pages opened on top of the destination (a profile's activity log and sessions) know
    // nothing of the area: their back button's signal and Escape both close them, and a second
    // Escape leaves the destination itself.
    void pushedPagesGoBack_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("back button") << false;
        QTest::newRow("Escape") << true;
    }
    void pushedPagesGoBack()
    {
        QFETCH(bool, escape);
        DashboardEmbeddedDestination area("profile", [](const QString &, const QVariant &) -> QWidget * {
            return new AskingPage;
        }, [this] { ++m_backs; });
        area.resize(600, 500);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        auto *page = new AskingPage;
        area.push(page, "/activity-log");
        QCOMPARE(area.depth(), 2);
        QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()));
        if (escape)
            pressEscape();
        else
            Q_EMIT page->backRequested();
        QCOMPARE(area.depth(), 1);
        QCOMPARE(area.currentRouteName(), QStringLiteral("profile"));
        QCOMPARE(m_backs, 0);

        // The destination's own screen: back to the dashboard's home.
        QTRY_VERIFY(area.currentPage()->isAncestorOf(QApplication::focusWidget()));
        if (escape)
            pressEscape();
        else
            Q_EMIT area.currentPage()->findChild<AskingPage *>()->backRequested();
        QCOMPARE(area.depth(), 0);
        QTRY_COMPARE(m_backs, 1);
    }

    // Only the top page may close itself.
    void aCoveredPageCannotCloseTheTop()
    {
        DashboardEmbeddedDestination area("profile", builder("profile"), [this] { ++m_backs; });
        area.show();
        auto *lower = new AskingPage;
        area.push(lower, "/a");
        area.push(new QLabel("top"), "/b");
        Q_EMIT lower->backRequested();
        QCOMPARE(area.currentRouteName(), QStringLiteral("/b"));
    }

    void anotherIdentifierStartsAFreshStack()
    {
        DashboardEmbeddedDestination area("mobile-clients", builder("clients"),
                                          [this] { ++m_backs; });
        area.show();
        area.push(new QLabel("details"), "/details");
        QPointer<QWidget> firstScreen = area.stack()->widget(1);

        area.setDestination("mobile-clients", builder("clients"), [this] { ++m_backs; });
        QCOMPARE(area.depth(), 2); // the same identifier keeps its stack
        QCOMPARE(m_built.size(), 1);

        area.setDestination("mobile-transactions", builder("tx"), [this] { ++m_backs; });
        QCOMPARE(area.depth(), 1);
        QCOMPARE(area.stack()->objectName(),
                 QStringLiteral("dashboard-destination-mobile-transactions"));
        area.setDestination("mobile-clients", builder("clients"), [this] { ++m_backs; });
        QCOMPARE(area.depth(), 1);
        QCOMPARE(m_built.size(), 3);
        QTRY_VERIFY(!firstScreen); // the first stack's screen is gone
        QVERIFY(area.stack()->widget(1) != nullptr);
    }

    void theCardFollowsASwitchOfTheme()
    {
        DashboardEmbeddedDestination area("mobile-clients", builder("clients"), [] {});
        area.resize(800, 500);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto *card = area.findChild<QWidget *>("dashboardDestinationCard");
        // The card's top edge (its border) and a point just inside its rounded corner, where
        // the card's own fill shows around the clipped page.
        const QPoint edge = card->mapTo(&area, QPoint(card->width() / 2, 0));
        const QPoint corner = card->mapTo(&area, QPoint(5, 5));
        auto colourAt = [&](const QPoint &p) {
            return WidgetTestSupport::grabImage(&area).pixelColor(p);
        };
        QVERIFY(colourAt(edge).lightness() > 200);

        AppThemeApplier::apply(ThemeProvider::darkTheme());
        QCoreApplication::processEvents();
        const QColor darkBorder = colourAt(edge);
        QVERIFY2(qAbs(darkBorder.red() - 0x33) < 12 && qAbs(darkBorder.blue() - 0x55) < 12,
                 qPrintable(darkBorder.name()));
        const QColor darkCorner = colourAt(corner);
        QVERIFY2(darkCorner.lightness() < 80, qPrintable(darkCorner.name()));
        QCOMPARE(area.stack()->widget(0)->palette().color(QPalette::Window),
                 ThemeProvider::darkTheme().scaffoldBackground);
        WidgetTestSupport::saveScreenshot(&area, "embedded_destination_dark");

        AppThemeApplier::apply(ThemeProvider::lightTheme());
        QCoreApplication::processEvents();
        QVERIFY(colourAt(edge).lightness() > 200);
    }

    // The page's rounded clip grows with the card in the same pass that lays it out: a clip of
    // the old height left the page's last rows cut off (the window's background showed where
    // the last lines of a long page stood) until a later turn of the event loop.
    void theClipFollowsTheCardAsItGrows()
    {
        DashboardEmbeddedDestination area("mobile-clients", builder("clients"), [] {});
        area.resize(800, 400);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QStackedWidget *stack = area.stack();
        QTRY_COMPARE(stack->mask().boundingRect().height(), stack->height());
        area.resize(800, 700);
        for (int i = 0; i < 6; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(stack->height() > 500);
        QCOMPARE(stack->mask().boundingRect().height(), stack->height());
        // A point in the middle of the last row is inside the clip.
        QVERIFY(stack->mask().contains(QPoint(stack->width() / 2, stack->height() - 1)));
    }

    // The card rounds its top corners; the app bar on a page in it is square at the top. Just
    // outside the card's rounded corner the window's background shows, never the bar's colour
    // or a dark pixel of its square corner.
    void theBarFollowsTheCardsRoundedCorners_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // A page opened on its own stands in the same rounded column.
        QTest::addColumn<bool>("inColumn");
        QTest::newRow("light") << false << Qt::LeftToRight << false;
        QTest::newRow("dark") << true << Qt::LeftToRight << false;
        QTest::newRow("light, right to left") << false << Qt::RightToLeft << false;
        QTest::newRow("column, light") << false << Qt::LeftToRight << true;
        QTest::newRow("column, dark") << true << Qt::LeftToRight << true;
    }

    void theBarFollowsTheCardsRoundedCorners()
    {
        QFETCH(bool, dark);
        QFETCH(Qt::LayoutDirection, direction);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(theme);
        auto restore = qScopeGuard([] { AppThemeApplier::apply(ThemeProvider::lightTheme()); });
        QCoreApplication::processEvents();

        QFETCH(bool, inColumn);
        const auto barPage = [] {
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto *bar = new AppBar(page, QStringLiteral("Settings"));
            bar->setObjectName("pageBar");
            column->addWidget(bar);
            column->addStretch(1);
            return page;
        };
        std::unique_ptr<QWidget> holder;
        if (inColumn)
            holder = std::make_unique<PageColumn>(barPage());
        else
            holder = std::make_unique<DashboardEmbeddedDestination>(
                "settings", [&](const QString &, const QVariant &) { return barPage(); }, [] {});
        QWidget &area = *holder;
        area.setLayoutDirection(direction);
        area.resize(1400, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        auto *bar = area.findChild<QWidget *>("pageBar");
        QVERIFY(bar);
        QRect cardRect;
        if (auto *column = qobject_cast<PageColumn *>(&area)) {
            QTRY_VERIFY(!column->page()->mask().isEmpty());
            cardRect = column->pageRect().adjusted(-1, -1, 1, 1);
        } else {
            auto *card = area.findChild<QWidget *>("dashboardDestinationCard");
            QVERIFY(card);
            QTRY_VERIFY(!static_cast<DashboardEmbeddedDestination &>(area).stack()->mask().isEmpty());
            cardRect = QRect(card->mapTo(&area, QPoint(0, 0)), card->size());
        }
        const QImage image = WidgetTestSupport::grabImage(&area);
        const QColor barColour = theme.appBar.background;
        const QColor ground = theme.scaffoldBackground;
        const QColor cardFill = theme.scheme.surface;
        auto near = [](const QColor &a, const QColor &b, int tolerance) {
            return qAbs(a.red() - b.red()) <= tolerance &&
                   qAbs(a.green() - b.green()) <= tolerance &&
                   qAbs(a.blue() - b.blue()) <= tolerance;
        };
        // Both top corners of the card, the circle of each rounded corner and the pixels of its
        // square: those outside the card's outline show the background (a faint shadow is
        // allowed), those well inside the border's inner edge show the bar.
        constexpr int radius = 16;
        const QPointF centres[] = {
            QPointF(cardRect.left() + radius, cardRect.top() + radius),
            QPointF(cardRect.left() + cardRect.width() - radius, cardRect.top() + radius)};
        for (const QPointF &centre : centres) {
            const int left = centre.x() < cardRect.center().x() ? cardRect.left()
                                                                : cardRect.left() + cardRect.width() - radius;
            for (int y = cardRect.top(); y < cardRect.top() + radius; ++y) {
                for (int x = left; x < left + radius; ++x) {
                    const double distance = QLineF(centre, QPointF(x + 0.5, y + 0.5)).length();
                    const QColor seen = image.pixelColor(x, y);
                    const QString where = QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(seen.name());
                    if (distance > radius + 0.75)
                        QVERIFY2(near(seen, ground, 20), qPrintable("outside the card " + where));
                    else if (distance < radius - 2.25)
                        QVERIFY2(near(seen, barColour, 6), qPrintable("inside the card " + where));
                    // Just inside the border the bar reaches it: no step of the card's own fill.
                    else if (distance < radius - 1.25 && !near(barColour, cardFill, 24))
                        QVERIFY2(!near(seen, cardFill, 24), qPrintable("under the border " + where));
                }
            }
        }
    }
};

QTEST_MAIN(tst_DashboardEmbeddedDestination)
#include "tst_dashboard_embedded_destination.moc"
