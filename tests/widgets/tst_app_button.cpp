/*
 * Checks the app's push button by sending it mouse and key events and by reading pixels from
 * grabbed images of it. The tests cover when the action runs, how focus and its ring behave, the
 * colours of each variant under the light and dark themes, the press movement, and size and icon
 * placement. Theme and UI effects belong to the application, so init() and cleanup() put them back
 * around each test. The ink helpers turn an image into column counts, which lets the icon test
 * tell a solid icon from text without comparing whole pictures.
 */
#include "support/widget_test_support.h"
#include "widgets/app_button.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cmath>

// Lets the enum travel through QVariant, which addColumn and QFETCH use to carry test data.
Q_DECLARE_METATYPE(AppButtonVariant)

namespace {

// A solid square, so that each column it covers is one unbroken run of 18 pixels, which letters do
// not produce.
QIcon squareIcon()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::black);
    return QIcon(pixmap);
}

// Number of pixels in column x that differ clearly from the button's background colour.
int inkInColumn(const QImage &image, int x, const QColor &background)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        // Adds up the distance in the three channels. On 004AAD black is 0 + 74 + 173 = 247 away
        // and white 255 + 181 + 82 = 518, so both count, while faint antialiased edges stay under
        // 200.
        if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                qAbs(c.blue() - background.blue()) >
            200)
            ++count;
    }
    return count;
}

// Columns of the first and last pixel that differ from the background, in the middle row band.
std::pair<int, int> inkSpan(const QImage &image, const QColor &background)
{
    // Both stay -1 when no column has ink. Each column is read over its full height, so a caller
    // has to crop away corners or borders that would count as ink.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (inkInColumn(image, x, background) > 0) {
            // Set only once, while last moves on with each inked column, so gaps between icon and
            // letters do not end the span.
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

} // namespace

class tst_AppButton : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    // Switched back on before every test and data row, because the reduced motion test turns it
    // off for the whole application.
    void init() { QApplication::setEffectEnabled(Qt::UI_General, true); }
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    void withoutHandlerAPressMovesButATapDoesNothing()
    {
        AppButton button(QStringLiteral("Apply"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(button.isEnabled()); // no disabled look
        // rgba() packs alpha, red, green and blue into an unsigned value, hence the u suffix:
        // QCOMPARE needs the same type on both sides.
        QCOMPARE(button.backgroundColour(false).rgba(), 0xFF004AADu);
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        QVERIFY(button.isPressedFlag());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
        QVERIFY(!button.isPressedFlag());
    }

    // A tap runs the action once, and so do Space and Enter on the focused button (a form is
    // submitted by the keyboard alone); the key never reaches the dialog's default button.
    void tapsAndKeysRunTheActionOnce()
    {
        QDialog dialog;
        auto *row = new QHBoxLayout(&dialog);
        int taps = 0;
        int defaults = 0;
        auto *button = new AppButton(QStringLiteral("Apply"), [&] { ++taps; });
        button->setObjectName("applyButton");
        auto *other = new QPushButton(QStringLiteral("Default"));
        // The default button of a dialog is clicked by an Enter that the focused widget leaves
        // unhandled, so its counter reveals a key that was passed on.
        other->setDefault(true);
        connect(other, &QPushButton::clicked, [&] { ++defaults; });
        row->addWidget(button);
        row->addWidget(other);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(taps, 1);

        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(button, key);
        // One from the mouse click and one from each of the three keys.
        QCOMPARE(taps, 4);
        QCOMPARE(defaults, 0); // the key does not fall through to the dialog's default button
        QVERIFY(!button->isPressedFlag());
        // Space held down: pressed until it is let go, one action however long it repeats.
        QTest::keyPress(button, Qt::Key_Space);
        QVERIFY(button->isPressedFlag());
        // Built by hand to set the auto-repeat flag, its last argument, which marks the event as
        // coming from a key held down.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button, &repeat);
        // Still 4, since Space acts when it is released, not when it goes down or repeats. The
        // release below brings the fifth.
        QCOMPARE(taps, 4);
        QTest::keyRelease(button, Qt::Key_Space);
        QCOMPARE(taps, 5);
        QVERIFY(!button->isPressedFlag());

        // A press dragged off the button is a cancel: no action, flag cleared.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // The button still receives the move and the release after the pointer has left it, so it
        // has to check the release position itself before running the action.
        QTest::mouseMove(button, QPoint(button->width() + 40, button->height() + 40));
        QTest::mouseRelease(button, Qt::LeftButton, {},
                            QPoint(button->width() + 40, button->height() + 40));
        QCOMPARE(taps, 5);
        QVERIFY(!button->isPressedFlag());
    }

    void clickingDoesNotTakeFocusButTabDoesAndShowsTheRing()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *first = new QPushButton(QStringLiteral("First"));
        auto *button = new AppButton(
            QStringLiteral("Apply"), [] {}, AppButtonVariant::tertiary);
        row->addWidget(first);
        row->addWidget(button);
        window.show();
        // A widget reports focus only in an active window, so the focus checks below depend on
        // this.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus starts on the neighbour, so a click that wrongly took it would show, and Tab from
        // there leads to the button.
        first->setFocus();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(!button->hasFocus());
        const QImage before = WidgetTestSupport::grabImage(button);
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        const QImage after = WidgetTestSupport::grabImage(button);
        // The ring runs along the edge; the tertiary button has nothing there otherwise.
        const QPoint edge(button->width() / 2, 1);
        const QColor plain = before.pixelColor(edge);
        const QColor ring = after.pixelColor(edge);
        QVERIFY(ring != plain);
        // Compares the shift towards blue with the unfocused pixel rather than an exact colour, so
        // a blended edge of the ring still passes.
        QVERIFY(ring.blue() - ring.red() > plain.blue() - plain.red()); // bluish ring
        QTest::keyClick(button, Qt::Key_Tab);
        QVERIFY(!button->hasFocus());
        QCOMPARE(WidgetTestSupport::grabImage(button).pixelColor(edge), plain);
    }

    // Each row gives the fill at rest, the fill while pressed and the label colour. Primary and
    // danger have a darker pressed fill; secondary and tertiary repeat the resting one.
    void colours_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("rest");
        QTest::addColumn<QColor>("pressed");
        QTest::addColumn<QColor>("label");
        QTest::newRow("primary darkens") << AppButtonVariant::primary << false << QColor(0xFF004AAD)
                                         << QColor(0xFF003A92) << QColor(Qt::white);
        QTest::newRow("danger darkens") << AppButtonVariant::danger << false << QColor(0xFFDC2626)
                                        << QColor(0xFFB91C1C) << QColor(Qt::white);
        QTest::newRow("primary same in dark")
            << AppButtonVariant::primary << true << QColor(0xFF004AAD) << QColor(0xFF003A92)
            << QColor(Qt::white);
        QTest::newRow("secondary keeps its background")
            << AppButtonVariant::secondary << false << withOpacity(QColor(0xFFE8F0FF), 0.8)
            << withOpacity(QColor(0xFFE8F0FF), 0.8) << QColor(0xFF004AAD);
        // The label lies three quarters of the way from 1A5AC4 to white, about 198, 214, 240 in
        // red, green and blue.
        QTest::newRow("secondary dark lifts the scheme primary")
            << AppButtonVariant::secondary << true << withOpacity(QColor(0xFFE8F0FF), 0.25)
            << withOpacity(QColor(0xFFE8F0FF), 0.25)
            << lerpColor(QColor(0xFF1A5AC4), Qt::white, 0.75);
        // Qt::transparent is black with zero alpha, so the comparison expects all four channels to
        // be 0.
        QTest::newRow("tertiary has none")
            << AppButtonVariant::tertiary << false << QColor(Qt::transparent)
            << QColor(Qt::transparent) << QColor(0xFF004AAD);
    }
    void colours()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(bool, dark);
        QFETCH(QColor, rest);
        QFETCH(QColor, pressed);
        QFETCH(QColor, label);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        AppButton button(QStringLiteral("x"), {}, variant);
        // Compared as 8-bit values, because QColor equality looks at 16-bit channels and could
        // fail on rounding in a colour with a computed opacity.
        QCOMPARE(button.backgroundColour(false).rgba(), rest.rgba());
        QCOMPARE(button.backgroundColour(true).rgba(), pressed.rgba());
        QCOMPARE(button.labelColour().rgba(), label.rgba());
        // An invalid colour stands for no border, and only the secondary variant has one.
        QCOMPARE(button.borderColour().isValid(), variant == AppButtonVariant::secondary);
    }

    void darkLabelsAreReadable_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::newRow("secondary") << AppButtonVariant::secondary;
        QTest::newRow("tertiary") << AppButtonVariant::tertiary;
    }
    void darkLabelsAreReadable()
    {
        QFETCH(AppButtonVariant, variant);
        const AppTheme dark = ThemeProvider::darkTheme();
        AppThemeApplier::apply(dark);
        AppButton button(QStringLiteral("Choose range"), {}, variant);
        // What the label is read against: the button's fill over the dark surface.
        const QColor ground = alphaBlend(button.backgroundColour(false), dark.scheme.surface);
        // Relative luminance as WCAG defines it: each channel is made linear, then weighted. The
        // weights add up to 1, so white gives 1 and black 0.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](qreal v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const qreal a = luminance(button.labelColour());
        const qreal b = luminance(ground);
        // The lighter value goes on top whichever it is, so the ratio runs from 1 for equal
        // colours to 1.05 / 0.05 = 21 for black and white. WCAG asks for at least 4.5 for normal
        // text.
        const qreal contrast = (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    void pressMovesTheBoxDownUnlessMotionIsReduced()
    {
        AppButton button(QStringLiteral("Apply"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        // The offset is animated, so the test polls until it arrives instead of reading it once.
        QTRY_COMPARE(button.pressOffset(), 1.0);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
        QTRY_COMPARE(button.pressOffset(), 0.0);

        // With general UI effects off the button must not move. The image at rest is taken after
        // the earlier release has settled at 0, so both images have the box in the same place.
        QApplication::setEffectEnabled(Qt::UI_General, false);
        const QImage rest = WidgetTestSupport::grabImage(&button);
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        QVERIFY(button.isPressedFlag());
        // Compared at once, without polling, since an animation that had started would only show
        // later.
        QCOMPARE(button.pressOffset(), 0.0);
        const QImage pressed = WidgetTestSupport::grabImage(&button);
        // Same place, darker colour at once.
        const QPoint inside(6, button.height() / 2);
        // Six pixels in from the left edge at half height lies on the fill beside the label, so
        // the pixel is the plain background colour.
        QCOMPARE(rest.pixelColor(inside).rgb(), QColor(0xFF004AAD).rgb());
        QCOMPARE(pressed.pixelColor(inside).rgb(), QColor(0xFF003A92).rgb());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    }

    void sizeAndFullWidth()
    {
        AppButton small(QStringLiteral("OK"));
        // Even a two-letter label must leave a target of at least 48 by 48 pixels.
        QVERIFY(small.sizeHint().width() >= 48);
        QVERIFY(small.sizeHint().height() >= 48);

        QWidget window;
        window.resize(400, 120);
        auto *column = new QVBoxLayout(&window);
        auto *narrow = new AppButton(QStringLiteral("Choose range"));
        auto *wide = new AppButton(QStringLiteral("Choose range"), {}, AppButtonVariant::secondary,
                                   QIcon(), true);
        column->addWidget(narrow);
        column->addWidget(wide);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The full-width button fills the column between its margins, while the other keeps its
        // size hint although the layout has more room to give.
        QCOMPARE(wide->width(), window.width() - column->contentsMargins().left() -
                                    column->contentsMargins().right());
        QCOMPARE(narrow->width(), narrow->sizeHint().width());
        QVERIFY(narrow->width() < wide->width());
    }

    void iconStaysBeforeTheLabelInBothDirections_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    // Before means at the start side, so the icon is expected on the left in English and on the
    // right in Persian.
    void iconStaysBeforeTheLabelInBothDirections()
    {
        QFETCH(bool, rtl);
        AppButton button(rtl ? QString::fromUtf8("پاک کردن فیلتر") : QStringLiteral("Clear filter"),
                         {}, AppButtonVariant::primary, squareIcon());
        button.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QImage image = WidgetTestSupport::grabImage(&button);
        const QColor background(0xFF004AAD);
        // Only the inner box, away from the rounded corners.
        const QImage inner = image.copy(8, 8, image.width() - 16, image.height() - 16);
        const auto [first, last] = inkSpan(inner, background);
        QVERIFY(first >= 0);
        // The solid 18-pixel icon fills whole columns at the start side of the content.
        const int iconColumn = rtl ? last - 8 : first + 8;
        // With left to right ink from 30 to 120, the icon is sampled at 38, well inside its 18
        // columns of 30 to 47, and the text at 118. Right to left swaps the two ends.
        const int textSideColumn = rtl ? first + 2 : last - 2;
        // Asks for 17 of the 18 rows, so one row softened at the icon's edge does not fail the
        // test.
        QVERIFY2(inkInColumn(inner, iconColumn, background) >= 17,
                 qPrintable(QString::number(inkInColumn(inner, iconColumn, background))));
        // The far end must hold letters, whose strokes fill fewer rows; an icon on the wrong side
        // would reach 17 here.
        QVERIFY(inkInColumn(inner, textSideColumn, background) < 17);
        WidgetTestSupport::saveScreenshot(&button, rtl ? "app_button_rtl" : "app_button_ltr");
    }
};

QTEST_MAIN(tst_AppButton)
#include "tst_app_button.moc"
