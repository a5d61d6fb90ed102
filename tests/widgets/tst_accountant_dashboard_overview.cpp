// The dashboard overview's Safe tiles: a day without cash in or out showed "+۰" and "−۰", whose
// Persian zero reads as a bullet; a zero is a bare figure beside its currency.
//
// New figures after a sync, a language or a theme switch once rebuilt the whole page: the reader
// lost the place scrolled to and the focused control. They now change the parts in place.
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "providers/theme_provider.h"
#include "support/widget_test_support.h"
#include "widgets/accountant_dashboard_overview.h"
#include "widgets/app_theme_applier.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <memory>

// Most tests follow one path: home() builds a window around the overview, figures() makes its
// inputs, and the test shows the window, waits for the expected view and then changes inputs,
// locale or theme. Widgets are found by object name, so these names are part of what the tests
// rely on.
class tst_AccountantDashboardOverview : public QObject
{
    Q_OBJECT

    static QString amountOf(QWidget *root, const QString &tile)
    {
        // The figure is read from the accessible name of the amount widget. A missing widget gives
        // an empty string, which lets callers poll until the tile exists.
        QWidget *line = root->findChild<QWidget *>(tile + QStringLiteral("-amount"));
        return line ? line->accessibleName() : QString();
    }

    // The overview in a scrolling window, as the dashboard's home holds it.
    struct Home
    {
        // Held by value, so destroying a Home also destroys the scroll area and the overview,
        // which are its descendants; the two pointers below own nothing.
        QWidget window;
        QScrollArea *scroll = nullptr;
        AccountantDashboardOverview *overview = nullptr;
    };
    // Returned by pointer because a QWidget can be neither copied nor moved. The window is not
    // shown yet, so a test can set the first figures before the first paint.
    static std::unique_ptr<Home> home(int width, const QString &locale = QStringLiteral("en"))
    {
        auto h = std::make_unique<Home>();
        h->window.setLocale(QLocale(locale));
        // Set explicitly because setLocale() alone does not change a widget's layout direction.
        h->window.setLayoutDirection(QLocale(locale).textDirection());
        // The height is kept low so that the page overflows and the scroll bar gets a range.
        h->window.resize(width, 500);
        auto *layout = new QVBoxLayout(&h->window);
        layout->setContentsMargins(0, 0, 0, 0);
        h->scroll = new QScrollArea(&h->window);
        // The overview follows the width of the viewport, so the width passed in decides between
        // the desktop and the mobile view.
        h->scroll->setWidgetResizable(true);
        h->overview = new AccountantDashboardOverview;
        // The scroll area takes ownership of the overview, which was created without a parent.
        h->scroll->setWidget(h->overview);
        layout->addWidget(h->scroll);
        return h;
    }

    // `creditors` clients owed Afghani (the largest first), `recent` deposits.
    static AccountantDashboardOverview::Inputs figures(int confirmed, int creditors, double safeIn,
                                                       int recent)
    {
        AccountantDashboardOverview::Inputs inputs;
        inputs.fullName = QStringLiteral("Ahmad");
        inputs.clientCount = creditors;
        inputs.confirmedToday = confirmed;
        const QString afghani = QStringLiteral("Afghani");
        DashboardClientCurrencySummary summary;
        for (int i = 0; i < creditors; ++i) {
            // Amounts fall in steps of 1000: two creditors get 2000 and 1000, so the net is 3000,
            // and "Client 1" is the largest. Adding a creditor raises the earlier amounts too.
            const double amount = 1000.0 * (creditors - i);
            inputs.ranking.creditorsByCurrency[afghani].append(
                {QString::number(i), QStringLiteral("Client %1").arg(i + 1), amount, afghani});
            summary.net += amount;
            summary.creditorTotal += amount;
            ++summary.creditorCount;
        }
        // The summary is inserted even with no creditors, when its totals stay at their defaults.
        inputs.ranking.currencySummaries.insert(afghani, summary);
        inputs.safeBalances.insert(afghani, 5000);
        inputs.safeTodayIn.insert(afghani, safeIn);
        for (int i = 0; i < recent; ++i) {
            Transaction tx;
            // A fixed UTC time keeps the rows independent of the day and time zone of the run.
            tx.dateTime = QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc());
            tx.senderName = QStringLiteral("Sender %1").arg(i + 1);
            tx.senderAmount = 100 * (i + 1);
            tx.senderCurrency = Currency::Afghani;
            inputs.recentTransactions.append(tx);
        }
        return inputs;
    }

    // Gives null when no such label exists, so a caller that uses the result directly relies on
    // the label being there.
    static QLabel *labelNamed(QWidget *root, const char *name)
    {
        return root->findChild<QLabel *>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    // Runs after each table row, also a failed one, so the dark theme applied by one test does not
    // reach the next.
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    // Shared rows for tests that run once per view. Qt Test does not run slots ending in _data as
    // tests, so this one is just called by the others.
    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("view");
        QTest::newRow("desktop") << 1280 << "dashboard-desktop";
        QTest::newRow("mobile") << 408 << "dashboard-mobile";
    }

    // Takes the page from two creditors to three and then to one, and checks after each step that
    // widgets, scroll position, focus and chosen currency are still those from before.
    void newFiguresChangeThePartsInPlace_data() { layouts_data(); }
    void newFiguresChangeThePartsInPlace()
    {
        QFETCH(int, width);
        QFETCH(QString, view);
        const auto h = home(width);
        AccountantDashboardOverview *overview = h->overview;
        overview->setInputs(figures(3, 2, 100, 1));
        h->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h->window));
        // The view may be chosen after the first resize, so its name is polled before any widget
        // is looked up.
        QTRY_COMPARE(overview->currentView(), view);
        // The figures hold only Afghani, so this choice also shows that the picker keeps a
        // currency the new inputs do not mention.
        overview->setHeroCurrency(QStringLiteral("Dollar"));
        auto *picker = overview->findChild<QComboBox *>(QStringLiteral("dashboard-hero-currency"));
        QVERIFY(picker);
        picker->setFocus();
        QScrollBar *bar = h->scroll->verticalScrollBar();
        // The range must exceed 200 before the value is set, or the scroll bar would clamp it and
        // the later comparison would fail.
        QTRY_VERIFY(bar->maximum() > 250);
        bar->setValue(200);
        // A QPointer turns null when its widget is deleted, so a rebuilt part shows up as a null
        // entry. The order matters: entry 0 is the view and entry 5 the first ranking row, and
        // both are used by index below.
        const QList<QPointer<QWidget>> before = {
            overview->findChild<QWidget *>(view),
            picker,
            labelNamed(overview, "dashboard-welcome"),
            labelNamed(overview, "dashboard-confirmed-today-value"),
            overview->findChild<QWidget *>(QStringLiteral("dashboard-safe-in-amount")),
            overview->findChild<QWidget *>(QStringLiteral("dashboard-ranking-row-1")),
        };
        for (const QPointer<QWidget> &widget : before)
            QVERIFY(widget);

        // A sync brings more of everything.
        overview->setInputs(figures(9, 3, 250, 2));
        // Runs the event loop so that posted layouts and deferred deletions take effect; without
        // it a widget due for deletion would still look alive.
        QTest::qWait(50);
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(before.at(i) && !before.at(i)->isHidden(), qPrintable(QString::number(i)));
        // Finding the same pointer again shows that no second page has taken over the name.
        QCOMPARE(before.at(0), overview->findChild<QWidget *>(view));
        QCOMPARE(labelNamed(overview, "dashboard-confirmed-today-value")->text(), QStringLiteral("9"));
        QCOMPARE(amountOf(overview, QStringLiteral("dashboard-safe-in")), QStringLiteral("Afghani +250"));
        auto *third = overview->findChild<QWidget *>(QStringLiteral("dashboard-ranking-row-3"));
        QVERIFY(third);
        // With three creditors the amounts are 3000, 2000 and 1000, so "Client 3" is the smallest
        // and comes last.
        QCOMPARE(third->findChild<QLabel *>(QStringLiteral("dashboard-ranking-name"))->text(),
                 QStringLiteral("Client 3"));
        // The rows of recent transactions are checked in the desktop view only.
        if (view == QLatin1String("dashboard-desktop")) {
            QVERIFY(overview->findChild<QWidget *>(QStringLiteral("dashboard-recent-row-2")));
            QVERIFY(overview->findChild<QWidget *>(QStringLiteral("dashboard-recent-empty"))->isHidden());
        }
        QCOMPARE(bar->value(), 200);
        // Asks the window for its focus child, which does not depend on the window being the
        // active one on the desktop.
        QCOMPARE(h->window.focusWidget(), picker);
        QCOMPARE(picker->currentData().toString(), QStringLiteral("Dollar"));

        // Then fewer: the rows beyond them go, the rest stay.
        overview->setInputs(figures(9, 1, 250, 0));
        QTest::qWait(50);
        // The first ranking row is still the original widget after going from two rows to three
        // and back to one.
        QVERIFY(before.at(5));
        QVERIFY(!overview->findChild<QWidget *>(QStringLiteral("dashboard-ranking-row-2")));
        QVERIFY(!overview->findChild<QWidget *>(QStringLiteral("dashboard-recent-row-1")));
        // With no transactions left, the notice that was hidden above must be visible again.
        if (view == QLatin1String("dashboard-desktop"))
            QVERIFY(overview->findChild<QWidget *>(QStringLiteral("dashboard-recent-empty"))->isVisible());
        QCOMPARE(bar->value(), 200);
        QCOMPARE(h->window.focusWidget(), picker);
    }

    // The rows that come with new figures are on show with them: left to their layout, each was
    // shown a turn later, after the paint that showed the figures, and the page was painted again
    // for every row.
    void newRowsShowWithTheirFigures_data() { layouts_data(); }
    // Starts with one ranking row and one recent transaction and grows to five and three, so most
    // of the checked rows are created by the second setInputs() call. They are looked up right
    // after it returns, which fails for a row that is shown by a later event.
    void newRowsShowWithTheirFigures()
    {
        QFETCH(int, width);
        QFETCH(QString, view);
        const bool desktop = view == QLatin1String("dashboard-desktop");
        const auto h = home(width, QStringLiteral("fa_AF"));
        AccountantDashboardOverview *overview = h->overview;
        overview->setInputs(figures(0, 1, 0, 1));
        h->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h->window));
        QTRY_COMPARE(overview->currentView(), view);
        // Waits for the first row to be on show, since a new row can be visible only when its
        // parents are.
        QTRY_VERIFY(overview->findChild<QWidget *>(QStringLiteral("dashboard-ranking-row-1"))->isVisible());

        // No event is handled between the new figures and the checks.
        overview->setInputs(figures(4, 5, 100, 3));
        const int rankingRows = 5;
        for (int i = 1; i <= rankingRows; ++i) {
            const QString name = QStringLiteral("dashboard-ranking-row-%1").arg(i);
            auto *row = overview->findChild<QWidget *>(name);
            QVERIFY2(row && row->isVisible(), qPrintable(name));
        }
        // In the mobile view the bound is 0, so the loop is skipped.
        for (int i = 1; i <= (desktop ? 3 : 0); ++i) {
            const QString name = QStringLiteral("dashboard-recent-row-%1").arg(i);
            auto *row = overview->findChild<QWidget *>(name);
            QVERIFY2(row && row->isVisible(), qPrintable(name));
        }
        // Laid out with the page before its next paint: each row below the one before it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Starts at 2 because each row is compared with the one before it.
        for (int i = 2; i <= rankingRows; ++i) {
            auto *above = overview->findChild<QWidget *>(QStringLiteral("dashboard-ranking-row-%1").arg(i - 1));
            auto *row = overview->findChild<QWidget *>(QStringLiteral("dashboard-ranking-row-%1").arg(i));
            // Both positions are relative to the parent. bottom() is the last pixel inside the
            // widget, so a 40-pixel row at 0 ends at 39 and a touching one starts at 40. The
            // height check rejects rows that were never laid out.
            QVERIFY2(row->y() >= above->geometry().bottom() && row->height() > 0, qPrintable(QString::number(i)));
        }
    }

    // The switch shows the new language or theme at once, in the same widgets.
    void languageAndThemeSwitchRedrawInPlace_data() { layouts_data(); }
    // Keeps guarded pointers to three widgets, switches the window to Dari and then the
    // application to the dark theme, and reads texts and colours through those same pointers. A
    // replaced widget would leave its pointer null and fail the test.
    void languageAndThemeSwitchRedrawInPlace()
    {
        QFETCH(int, width);
        QFETCH(QString, view);
        const auto h = home(width);
        AccountantDashboardOverview *overview = h->overview;
        overview->setInputs(figures(3, 2, 100, 1));
        h->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h->window));
        QTRY_COMPARE(overview->currentView(), view);
        const QPointer<QLabel> title = labelNamed(overview, "dashboard-ranking-title");
        const QPointer<QLabel> welcome = labelNamed(overview, "dashboard-welcome");
        const QPointer<QWidget> net = overview->findChild<QWidget *>(QStringLiteral("dashboard-hero-net"));
        QVERIFY(title && welcome && net);
        // Pins the English text first, so that the Dari text found later must come from the
        // switch.
        QCOMPARE(title->text(), QStringLiteral("Top creditors"));

        // Set on the window, not on the overview: the change has to reach the page through Qt's
        // inheritance of locale and direction.
        h->window.setLocale(QLocale(QStringLiteral("fa_AF")));
        h->window.setLayoutDirection(Qt::RightToLeft);
        const AppLocalizations dari = AppLocalizations::forLocaleName(QStringLiteral("fa"));
        const QString dariTitle = dari.core().dashboardHighest() + QLatin1Char(' ') +
                                  dari.core().dashboardCreditorsPlural();
        // The expression is evaluated again on each poll, so it guards against the label being
        // deleted meanwhile; a lost label gives an empty text and a failed comparison instead of a
        // crash.
        QTRY_COMPARE(title ? title->text() : QString(), dariTitle);
        QVERIFY(welcome && net);
        // The greeting and the name are joined by the Arabic comma U+060C instead of the Latin
        // one.
        QCOMPARE(welcome->text(), dari.core().dashboardWelcome() + QStringLiteral("\u060C Ahmad"));
        QCOMPARE(welcome->layoutDirection(), Qt::RightToLeft);
        // The net of 3,000 is the sum of 2000 and 1000 from figures() with two creditors, now
        // written in Persian digits after the translated currency name.
        QCOMPARE(net->accessibleName(),
                 AccountantDashboardOverview::currencyName(QStringLiteral("Afghani"), QLocale(QStringLiteral("fa_AF"))) +
                     QStringLiteral(" ۳,۰۰۰"));

        const AppTheme dark = ThemeProvider::darkTheme();
        // The colour must differ beforehand, or the check after the switch would pass without any
        // change.
        QVERIFY(welcome->palette().color(QPalette::WindowText) != dark.scheme.onSurface);
        AppThemeApplier::apply(dark);
        QTRY_COMPARE(welcome ? welcome->palette().color(QPalette::WindowText) : QColor(),
                     dark.scheme.onSurface);
        QVERIFY(title && net);
        // Read once without polling: when the greeting has its new colour, the title must have it
        // too.
        QCOMPARE(title->palette().color(QPalette::WindowText), dark.scheme.onSurface);
    }

    // Every "View all" of the home points forward in the reading direction; the safe's had no
    // arrow at all.
    void everyViewAllPointsForward_data()
    {
        // The first column sets the window's locale, the second selects the text catalogue for the
        // expected label; they differ, as in "fa_AF" and "fa".
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("arrow");
        QTest::newRow("english") << "en" << "en" << QString::fromUtf8("→");
        QTest::newRow("dari") << "fa_AF" << "fa" << QString::fromUtf8("←");
        QTest::newRow("pashto") << "ps_AF" << "ps" << QString::fromUtf8("←");
    }
    void everyViewAllPointsForward()
    {
        QFETCH(QString, locale);
        QFETCH(QString, catalogue);
        QFETCH(QString, arrow);
        const auto h = home(1280, locale);
        AccountantDashboardOverview *overview = h->overview;
        overview->setInputs(figures(3, 2, 100, 1));
        h->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h->window));
        // The recent transactions list belongs to the desktop view, so the test waits for that
        // view before looking up its button.
        QTRY_COMPARE(overview->currentView(), QStringLiteral("dashboard-desktop"));
        const QString viewAll = AppLocalizations::forLocaleName(catalogue).viewAll();
        for (const char *name : {"dashboard-safe-view-all", "dashboard-ranking-view-all",
                                 "dashboard-recent-view-all"}) {
            auto *button = overview->findChild<QAbstractButton *>(QLatin1String(name));
            QVERIFY2(button && button->isVisible(), name);
            // The label and the arrow are checked separately, which leaves the spacing between
            // them open.
            QVERIFY2(button->text().startsWith(viewAll), qPrintable(button->text()));
            QVERIFY2(button->text().endsWith(arrow), qPrintable(button->text()));
        }
    }

    void safeMovementsSignOnlyWhatIsNotZero_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::addColumn<QString>("inShown");  // the amount after the currency's name
        QTest::addColumn<QString>("outShown");
        QTest::newRow("quiet day, english") << "en" << 0.0 << 0.0 << "0" << "0";
        QTest::newRow("quiet day, dari") << "fa_AF" << 0.0 << 0.0 << "۰" << "۰";
        // The minus is U+2212, not the ASCII hyphen, so a hyphen before the figure would fail this
        // row.
        QTest::newRow("only cash out, dari")
            << "fa_AF" << 0.0 << 500.0 << "۰" << QString::fromUtf8("\u2212۵۰۰");
        // 0.4 is shown as "0" and must carry no minus: the sign follows the rounded figure on
        // display, not the raw amount.
        QTest::newRow("both, english") << "en" << 1200.0 << 0.4 << "+1,200" << "0";
    }
    // Places the overview directly in a window, without home(), and gives it only the safe's
    // figures for one currency.
    void safeMovementsSignOnlyWhatIsNotZero()
    {
        QFETCH(QString, locale);
        QFETCH(double, in);
        QFETCH(double, out);
        QFETCH(QString, inShown);
        QFETCH(QString, outShown);
        QWidget window;
        window.setLocale(QLocale(locale));
        window.setLayoutDirection(QLocale(locale).textDirection());
        window.resize(1280, 900);
        auto *overview = new AccountantDashboardOverview(&window);
        // No layout manages the overview here, so it has to be given the window's size by hand.
        overview->resize(1280, 900);
        AccountantDashboardOverview::Inputs inputs;
        inputs.fullName = QStringLiteral("Ahmad");
        inputs.safeBalances.insert(QStringLiteral("Afghani"), 1000.0);
        inputs.safeTodayIn.insert(QStringLiteral("Afghani"), in);
        inputs.safeTodayOut.insert(QStringLiteral("Afghani"), out);
        overview->setInputs(inputs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An empty result means that the tile or its figure is not there yet.
        QTRY_VERIFY(!amountOf(overview, QStringLiteral("dashboard-safe-in")).isEmpty());
        // The blank before the expected amount is what catches a wrong sign: "Afghani +0" ends
        // with "0" but not with " 0". Without it a signed zero would pass.
        QVERIFY2(amountOf(overview, QStringLiteral("dashboard-safe-in")).endsWith(QLatin1Char(' ') + inShown),
                 qPrintable(amountOf(overview, QStringLiteral("dashboard-safe-in"))));
        QVERIFY2(amountOf(overview, QStringLiteral("dashboard-safe-out")).endsWith(QLatin1Char(' ') + outShown),
                 qPrintable(amountOf(overview, QStringLiteral("dashboard-safe-out"))));
    }
};

QTEST_MAIN(tst_AccountantDashboardOverview)
#include "tst_accountant_dashboard_overview.moc"
