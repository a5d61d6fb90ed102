#include "app/app_navigator.h"
#include "widgets/dashboard_embedded_destination.h"
#include "widgets/page.h"
#include "widgets/windows_text_selection_scope.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "support/task_watch.h"

namespace {

AppRouteTable table()
{
    auto named = [](const QString &path) {
        return AppRoute{path, [path](const QVariantMap &arguments) {
                            auto *page = new Page;
                            page->setObjectName(path);
                            page->setProperty("arguments", arguments);
                            return static_cast<QWidget *>(page);
                        }};
    };
    return {named("/"), named("/a"), named("/b"), named("/c"), named("/admin-accountants")};
}

} // namespace

class tst_AppNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stackOperations()
    {
        AppNavigator nav(table());
        QSignalSpy changed(&nav, &AppNavigator::changed);
        QVERIFY(nav.pushNamed("/"));
        QWidget *a = nav.pushNamed("/a", {{"k", "v"}});
        QCOMPARE(a->property("arguments").toMap().value("k").toString(), QString("v"));
        QCOMPARE(nav.routeNames(), QStringList({"/", "/a"}));
        QCOMPARE(nav.currentPage(), a);

        // Every named page sits in its own selection scope.
        auto *scope = qobject_cast<WindowsTextSelectionScope *>(a->parentWidget());
        QVERIFY(scope);
        QCOMPARE(scope->child(), a);

        QPointer<QWidget> replaced = a;
        nav.pushReplacementNamed("/b");
        QCOMPARE(nav.routeNames(), QStringList({"/", "/b"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(replaced.isNull());

        nav.pushNamed("/c");
        nav.pushNamedAndRemoveAll("/a");
        QCOMPARE(nav.routeNames(), QStringList({"/a"}));

        // The last page stays.
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.pop());
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(changed.count(), 5);
    }

    // A page opened over another stands in one centred column of 720 pixels on a wide window,
    // the width the dashboard frames its pages in; on a narrow one it, like the window's first
    // page, takes the whole width.
    void pagesOverAnotherShareOneColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pageWidth");
        QTest::newRow("wide") << 1400 << 718; // the column less its one-pixel border
        QTest::newRow("narrow") << 408 << 408;
    }
    void pagesOverAnotherShareOneColumn()
    {
        QFETCH(int, width);
        QFETCH(int, pageWidth);
        AppNavigator nav(table());
        nav.resize(width, 860);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QWidget *root = nav.pushNamed("/");
        QCoreApplication::processEvents();
        QCOMPARE(root->width(), width);
        QWidget *page = nav.pushNamed("/a");
        QCoreApplication::processEvents();
        QTRY_COMPARE(page->width(), pageWidth);
        const QPoint at = page->mapTo(&nav, QPoint(0, 0));
        QCOMPARE(at.x() + page->width() / 2, width / 2); // centred
        QVERIFY(page->isVisible());
        // The column follows the window across the breakpoint.
        nav.resize(width == 1400 ? 408 : 1400, 860);
        QTRY_COMPARE(page->width(), width == 1400 ? 408 : 718);
        // The console's pages lay their grids out for the whole window.
        nav.resize(width, 860);
        QWidget *console = nav.pushNamed("/admin-accountants");
        QTRY_COMPARE(console->width(), width);
    }

    void unknownRouteChangesNothing()
    {
        AppNavigator nav(table());
        nav.pushNamed("/");
        QTest::ignoreMessage(QtWarningMsg, "AppNavigator: no route /nowhere");
        QCOMPARE(nav.pushNamed("/nowhere"), nullptr);
        QTest::ignoreMessage(QtWarningMsg, "AppNavigator: no route /nowhere");
        QCOMPARE(nav.pushNamedAndRemoveAll("/nowhere"), nullptr);
        QCOMPARE(nav.routeNames(), QStringList({"/"}));
    }

    void pageSignalsNavigate()
    {
        AppNavigator nav(table());
        auto *home = static_cast<Page *>(nav.pushNamed("/"));
        Q_EMIT home->routeRequested("/b");
        QCOMPARE(nav.currentRoute(), QString("/b"));
        // A page below the top cannot close the top one.
        Q_EMIT home->backRequested();
        QCOMPARE(nav.depth(), 2);
        Q_EMIT static_cast<Page *>(nav.currentPage())->backRequested();
        QCOMPARE(nav.routeNames(), QStringList({"/"}));
        QCOMPARE(AppNavigator::of(home), &nav);

        // Replacements, and a result handed to whoever awaits the page.
        Q_EMIT home->replaceRequested("/a", {{"k", "v"}});
        QCOMPARE(nav.routeNames(), QStringList({"/a"}));
        QCOMPARE(nav.currentPage()->property("arguments").toMap().value("k").toString(),
                 QString("v"));
        auto answered = watchTask(nav.pushNamedForResult("/b"));
        Q_EMIT static_cast<Page *>(nav.currentPage())->finished(QVariant(true));
        settle(answered);
        QCOMPARE(answered->get(), QVariant(true));
        nav.pushNamed("/b");
        Q_EMIT static_cast<Page *>(nav.currentPage())->replaceAllRequested("/c");
        QCOMPARE(nav.routeNames(), QStringList({"/c"}));
    }

    // Each request of a page three deep is answered once: back and a result close that page
    // alone, an open adds one page over it, a replacement naming no arguments swaps it alone.
    // Whoever awaits the page hears the result, or nothing when it closed otherwise.
    void eachRequestActsOnce_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("back") << "back" << QStringList{"/", "/a"} << QVariant();
        QTest::newRow("finished") << "finished" << QStringList{"/", "/a"} << QVariant(7);
        QTest::newRow("open") << "open" << QStringList{"/", "/a", "/b", "/c"} << QVariant();
        QTest::newRow("replace") << "replace" << QStringList{"/", "/a", "/c"} << QVariant();
    }
    void eachRequestActsOnce()
    {
        QFETCH(QString, request);
        QFETCH(QStringList, routes);
        QFETCH(QVariant, answer);
        AppNavigator nav(table());
        nav.pushNamed("/");
        nav.pushNamed("/a");
        auto answered = watchTask(nav.pushNamedForResult("/b"));
        auto *page = qobject_cast<Page *>(nav.currentPage());
        QVERIFY(page);
        if (request == "back")
            Q_EMIT page->backRequested();
        else if (request == "finished")
            Q_EMIT page->finished(QVariant(7));
        else if (request == "open")
            Q_EMIT page->openRequested("/c");
        else
            Q_EMIT page->replaceRequested("/c");
        QCOMPARE(nav.routeNames(), routes);
        if (routes.contains("/b")) {
            QVERIFY(!answered->done);
            return;
        }
        settle(answered);
        QCOMPARE(answered->get(), answer);
    }

    // A screen a route builds inside another page (a gate, the home route) asks the window's
    // stack, which it finds when it asks; a screen in the dashboard's destination finds the
    // destination first and the window's stack beyond it.
    void screensInsidePagesReachTheWindowsStack()
    {
        AppNavigator nav(table());
        nav.pushNamed("/");
        auto *gate = new QWidget;
        auto *inner = new Page(gate);
        PageStack::serveRequests(inner);
        nav.push(gate);
        Q_EMIT inner->routeRequested("/a");
        QCOMPARE(nav.routeNames(), QStringList({"/", "", "/a"}));
        // Served as a route row wires it: back closes the top page.
        Q_EMIT inner->backRequested();
        QCOMPARE(nav.routeNames(), QStringList({"/", ""}));
        Q_EMIT inner->backRequested();
        QCOMPARE(nav.routeNames(), QStringList({"/"}));

        auto *area = new DashboardEmbeddedDestination(
            "clients", [](const QString &, const QVariant &) { return new Page; }, [] {});
        nav.push(area);
        QWidget *embedded = area->currentPage();
        QCOMPARE(PageStack::of(embedded->findChild<Page *>()),
                 static_cast<PageStack *>(area));
        QCOMPARE(PageStack::of(embedded->findChild<Page *>(), PageStack::Reach::window),
                 static_cast<PageStack *>(&nav));
        QCOMPARE(PageStack::of(nav.pageAt(0), PageStack::Reach::window),
                 static_cast<PageStack *>(&nav));
        QCOMPARE(PageStack::of(&nav), nullptr);
    }

    // Escape that the top page lets through closes it; the last page stays.
    void escapeClosesThePushedPage()
    {
        AppNavigator nav(table());
        nav.resize(400, 300);
        nav.pushNamed("/");
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        nav.activateWindow();
        auto *a = nav.pushNamed("/a");
        auto *field = new QLineEdit(a);
        field->show();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(nav.routeNames(), QStringList({"/"}));
        // Focus comes back to the page now shown, so a further Escape reaches the stack.
        QTRY_VERIFY(nav.currentPage()->isAncestorOf(QApplication::focusWidget())
                    || nav.currentPage()->parentWidget() == QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(nav.routeNames(), QStringList({"/"}));
    }

    void resultOfAPushedPage()
    {
        AppNavigator nav(table());
        nav.pushNamed("/");
        auto answered = watchTask(nav.pushNamedForResult("/a"));
        QCOMPARE(nav.currentRoute(), QString("/a"));
        QVERIFY(!answered->done);
        nav.pop(QVariant("created"));
        settle(answered);
        QCOMPARE(answered->get().toString(), QString("created"));

        // A page closed by a replacement answers nothing.
        auto replaced = watchTask(nav.pushNamedForResult("/a"));
        nav.pushReplacementNamed("/b");
        settle(replaced);
        QVERIFY(!replaced->get().isValid());
    }
};

QTEST_MAIN(tst_AppNavigator)
#include "tst_app_navigator.moc"
