// The shared check box: the platform's box was a white square with a grey bevel on dark pages.
// The box is filled with the primary colour when ticked and shows the page through it when not,
// in both themes and both directions, and stays a check box (toggled by a click on its label).
#include "providers/theme_provider.h"
#include "support/widget_test_support.h"
#include "widgets/app_check_box.h"
#include "widgets/app_theme_applier.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

class tst_AppCheckBox : public QObject
{
    Q_OBJECT

    static QRect indicator(AppCheckBox &box)
    {
        QStyleOptionButton option;
        option.initFrom(&box);
        return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    void boxWearsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("dark, ticked, right to left") << true << true << Qt::RightToLeft;
        QTest::newRow("dark, clear") << true << false << Qt::LeftToRight;
        QTest::newRow("light, ticked") << false << true << Qt::LeftToRight;
        QTest::newRow("light, clear, right to left") << false << false << Qt::RightToLeft;
    }
    void boxWearsTheTheme()
    {
        QFETCH(bool, dark);
        QFETCH(bool, ticked);
        QFETCH(Qt::LayoutDirection, direction);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(theme);
        QWidget page;
        page.setAutoFillBackground(true);
        page.setLayoutDirection(direction);
        auto *box = new AppCheckBox(QStringLiteral("Generate password automatically"), &page);
        box->setChecked(ticked);
        page.resize(box->sizeHint() + QSize(20, 20));
        box->move(10, 10);
        box->resize(box->sizeHint());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage image = page.grab().toImage();
        const QRect square = indicator(*box).translated(box->pos());
        // Inside the box, clear of the check mark's stroke.
        const QPoint inside(square.center().x(), square.top() + square.height() * 3 / 10 + 1);
        const QColor seen = image.pixelColor(inside);
        if (ticked) {
            QCOMPARE(seen.rgb(), theme.scheme.primary.rgb());
        } else {
            QCOMPARE(seen.rgb(), theme.scaffoldBackground.rgb());
            // The outline is drawn, in the text colour's tone rather than a bevel.
            const int side = qMin(18, qMin(square.width(), square.height()));
            const QColor edge =
                image.pixelColor(square.center().x(), square.center().y() - side / 2 + 1);
            QVERIFY2(edge.rgb() != theme.scaffoldBackground.rgb(), qPrintable(edge.name()));
        }
        // The box sits at the start side of the label.
        const bool boxAtLeft = square.center().x() < box->geometry().center().x();
        QCOMPARE(boxAtLeft, direction == Qt::LeftToRight);
    }

    void clickOnTheLabelTicks()
    {
        QWidget page;
        auto *box = new AppCheckBox(QStringLiteral("Automatic refresh"), &page);
        box->resize(box->sizeHint());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QVERIFY(!box->isChecked());
    }
};

QTEST_MAIN(tst_AppCheckBox)
#include "tst_app_check_box.moc"
