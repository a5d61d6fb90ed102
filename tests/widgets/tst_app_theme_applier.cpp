// Putting a theme into effect while pages are open.
#include "support/widget_test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with a scrolling page, as most screens are built.
std::unique_ptr<QWidget> scrollingPage()
{
    auto window = std::make_unique<QWidget>();
    window->resize(408, 600);
    auto *layout = new QVBoxLayout(window.get());
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->addWidget(new QLabel(QStringLiteral("Row")));
    rows->addStretch(1);
    area->setWidget(column);
    layout->addWidget(area);
    window->show();
    return window;
}

QColor pageBackground(QWidget *window)
{
    return window->grab().toImage().pixelColor(window->width() / 2, window->height() / 2);
}

} // namespace

class tst_AppThemeApplier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    // A page open while the theme changes takes the new background, as a page opened in the
    // new theme has it (a scrolling page kept its light background in the dark theme).
    void openPagesTakeTheNewBackground_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::newRow("light to dark") << true;
        QTest::newRow("dark to light") << false;
    }
    void openPagesTakeTheNewBackground()
    {
        QFETCH(bool, toDark);
        const AppTheme from = toDark ? ThemeProvider::lightTheme() : ThemeProvider::darkTheme();
        const AppTheme to = toDark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(from);
        auto open = scrollingPage();
        QVERIFY(QTest::qWaitForWindowExposed(open.get()));
        const QColor before = pageBackground(open.get());
        AppThemeApplier::apply(to);
        QCoreApplication::processEvents();
        auto fresh = scrollingPage();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
        const QColor expected = pageBackground(fresh.get());
        QVERIFY(expected != before);
        QCOMPARE(pageBackground(open.get()).name(), expected.name());
    }
};

QTEST_MAIN(tst_AppThemeApplier)
#include "tst_app_theme_applier.moc"
