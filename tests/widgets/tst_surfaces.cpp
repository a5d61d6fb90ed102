#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "utils/theme_style.h"
#include "widgets/afghan_date_picker.h"
#include "widgets/app_message.h"
#include "widgets/dialog_presenter.h"
#include "widgets/elevation_shadows.h"
#include "widgets/friendly_message_dialog.h"
#include "widgets/spinner_dialog.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

// The raised surfaces: dialogs drawn as rounded, shadowed surfaces without a native frame, and
// the shadows attached to the cards and app bars that screens mark.
class tst_Surfaces : public QObject
{
    Q_OBJECT
private:
    FakeClock m_clock;
    QWidget *m_window = nullptr;

    template <typename T> T *shown()
    {
        for (T *dialog : m_window->findChildren<T *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // What every rounded dialog must show: no frame, clear corners, a shadow below the surface
    // and the surface colour on it.
    static void checkSurface(RoundedSurfaceDialog *dialog, const AppTheme &theme,
                             const QString &name)
    {
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QRect surface = dialog->surfaceRect();
        QCOMPARE(surface, dialog->rect().adjusted(24, 24, -24, -24));
        // The margin shows the window behind it, dimmed and in the theme it has now, opaque:
        // without a compositor a transparent margin is a black frame.
        QWidget *window = dialog->parentWidget()->window();
        const QImage behind = WidgetTestSupport::grabImage(window);
        const QPoint origin = window->mapFromGlobal(dialog->geometry().topLeft());
        QTRY_COMPARE(WidgetTestSupport::grabImage(dialog).pixelColor(0, 0).rgba(),
                     behind.pixelColor(origin).rgba());
        const QImage image = WidgetTestSupport::grabImage(dialog);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
        // The surface's own corner is rounded off: not the surface colour.
        QVERIFY(image.pixelColor(surface.topLeft() + QPoint(1, 1)).rgba() !=
                theme.scheme.surface.rgba());
        // A shadow below the surface darkens what lies behind.
        const QPoint below(surface.center().x(), surface.bottom() + 5);
        QVERIFY(image.pixelColor(below).lightness() < behind.pixelColor(origin + below).lightness());
        QCOMPARE(image.pixelColor(surface.left() + 8, surface.center().y()).rgb(),
                 theme.scheme.surface.rgb());
        WidgetTestSupport::saveScreenshot(dialog, name);
    }

    // What the window shows (its backing store), not a fresh rendering: a shadow left behind
    // where a frame was is seen only there.
    QImage onScreen() const
    {
        QCoreApplication::processEvents();
        return m_window->screen()->grabWindow(m_window->winId()).toImage().convertToFormat(
            QImage::Format_ARGB32);
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        Clock::setInstance(&m_clock);
    }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        m_window = new QWidget;
        m_window->resize(700, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        delete m_window;
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    void themes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("light, English") << false << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("dark, Dari") << true << QLocale(QLocale::Persian, QLocale::Afghanistan);
    }

    void friendlyMessageDialogIsARoundedSurface_data() { themes_data(); }
    void friendlyMessageDialogIsARoundedSurface()
    {
        QFETCH(bool, dark);
        QFETCH(QLocale, locale);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(theme);
        m_window->setLocale(locale);
        const QString localeName = locale.name();
        auto closed = AppMessage::dialog(
            m_window, *FriendlyMessage::forCode(QStringLiteral("DEVICE_LIMIT_REACHED"), localeName));
        auto *dialog = shown<FriendlyMessageDialog>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        checkSurface(dialog, theme,
                     QStringLiteral("friendly_message_dialog_") + (dark ? "dark_fa" : "light_en"));

        // A press on the surface keeps it; one on the shadow margin is outside and closes it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->surfaceRect().topLeft() + QPoint(8, 40));
        QTest::qWait(10);
        QVERIFY(!closed.isReady());
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(dialog->width() / 2, 6));
        QTRY_VERIFY(closed.isReady());
    }

    void datePickerIsARoundedSurface_data() { themes_data(); }
    void datePickerIsARoundedSurface()
    {
        QFETCH(bool, dark);
        QFETCH(QLocale, locale);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(theme);
        m_window->setLocale(locale);
        auto answer = AfghanDatePicker::showCustomAfghanDatePicker(
            m_window, m_clock.nowUtc().toLocalTime(), QStringLiteral("Start date"));
        auto *dialog = shown<AfghanDatePickerDialog>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->surfaceRect().width(), 420);
        checkSurface(dialog, theme,
                     QStringLiteral("afghan_date_picker_") + (dark ? "dark_fa" : "light_en"));
        // The margin is outside: the picker answers nothing.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(6, dialog->height() / 2));
        QTRY_VERIFY(answer.isReady());
        QVERIFY(!QCoro::waitFor(answer).has_value());
    }

    // The spinner has no surface: around it the dimmed window shows, opaque, in the theme it
    // has now; a transparent window there is a black square without a compositor.
    void spinnerDialogShowsTheWindowBehind_data() { themes_data(); }
    void spinnerDialogShowsTheWindowBehind()
    {
        QFETCH(bool, dark);
        QFETCH(QLocale, locale);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        m_window->setLocale(locale);
        auto *dialog = new SpinnerDialog(m_window);
        auto answer = presentDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->width() >= 40);
        const QImage behind = WidgetTestSupport::grabImage(m_window);
        const QPoint origin = m_window->mapFromGlobal(dialog->geometry().topLeft());
        const QPoint corners[] = {{0, 0}, {dialog->width() - 1, dialog->height() - 1}};
        for (const QPoint &corner : corners) {
            QTRY_COMPARE(WidgetTestSupport::grabImage(dialog).pixelColor(corner).rgba(),
                         behind.pixelColor(origin + corner).rgba());
            QCOMPARE(WidgetTestSupport::grabImage(dialog).pixelColor(corner).alpha(), 255);
        }
        // Not the window's own background: the barrier dims it while the spinner runs.
        QVERIFY(behind.pixelColor(origin).rgba() != m_window->palette().window().color().rgba());
        dialog->done(QDialog::Accepted);
        QTRY_VERIFY(answer.isReady());
        delete dialog;
    }

    void markedFramesCastTheirShadow_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("blur");
        QTest::newRow("card, light") << QByteArray("card") << false
                                     << withOpacity(QColor(0xFF0F172A), 0.16) << QPointF(0, 7)
                                     << 20.0;
        QTest::newRow("card, dark") << QByteArray("card") << true
                                    << withOpacity(QColor(Qt::black), 0.52) << QPointF(0, 7) << 20.0;
        QTest::newRow("app bar, light")
            << QByteArray("appBar") << false << ThemeProvider::lightTheme().appBar.shadow
            << QPointF(0, 2) << 10.0;
        QTest::newRow("app bar, dark") << QByteArray("appBar") << true
                                       << ThemeProvider::darkTheme().appBar.shadow << QPointF(0, 2)
                                       << 10.0;
    }
    void markedFramesCastTheirShadow()
    {
        QFETCH(QByteArray, property);
        QFETCH(bool, dark);
        QFETCH(QColor, colour);
        QFETCH(QPointF, offset);
        QFETCH(qreal, blur);
        // Marked the way screens do, after construction and before showing.
        auto *frame = new QFrame(m_window);
        frame->setProperty(property.constData(), true);
        frame->setGeometry(40, 40, 200, 50);
        auto *plain = new QFrame(m_window);
        plain->setGeometry(320, 40, 200, 50);
        frame->show();
        plain->show();
        QVERIFY(ElevationShadows::castOf(frame));
        QVERIFY(!ElevationShadows::castOf(plain));
        // A change of theme recolours the shadow already there.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        const std::optional<ElevationShadows::Cast> cast = ElevationShadows::castOf(frame);
        QVERIFY(cast);
        QCOMPARE(cast->colour.rgba(), colour.rgba());
        QCOMPARE(cast->offset, offset);
        QCOMPARE(cast->blurRadius, blur);
        // The window paints it below the frame: no effect draws the frame off screen.
        QVERIFY(!frame->graphicsEffect());
        // Along the whole frame, a short one too (its shadow is stretched one way only).
        const QImage seen = WidgetTestSupport::grabImage(m_window);
        const int below = frame->geometry().bottom() + 2;
        for (const int along : {30, 100, 170}) {
            QVERIFY2(qGray(seen.pixel(frame->x() + along, below)) <
                         qGray(seen.pixel(plain->x() + along, below)),
                     qPrintable(QStringLiteral("no shadow below the marked frame at %1").arg(along)));
        }
    }

    void aShadowFollowsItsFrameAndGoesWithIt()
    {
        auto *frame = new QFrame(m_window);
        frame->setProperty("card", true);
        frame->setGeometry(40, 40, 200, 120);
        frame->show();
        const QPoint under(140, frame->geometry().bottom() + 3);
        const QPoint away(500, 600);
        const QRgb page = onScreen().pixel(away);
        QVERIFY(onScreen().pixel(under) != page);
        // Moved: the old place shows the page again, the new one the shadow.
        frame->move(300, 400);
        QTRY_COMPARE(onScreen().pixel(under), page);
        const QPoint newUnder(400, frame->geometry().bottom() + 3);
        QVERIFY(onScreen().pixel(newUnder) != page);
        // Deleted: nothing of it stays.
        delete frame;
        QTRY_COMPARE(onScreen().pixel(newUnder), page);
    }

    // A card list that scrolls shows the slim bar of the theme, with no arrow buttons and no
    // groove of its own: the platform's bar drew a frame beside the clients and the console's
    // security events once they scrolled.
    void aScrolledCardListShowsOnlyTheSlimBar_data() { themes_data(); }
    void aScrolledCardListShowsOnlyTheSlimBar()
    {
        QFETCH(bool, dark);
        QFETCH(QLocale, locale);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        AppThemeApplier::apply(theme);
        m_window->setLocale(locale);
        m_window->setLayoutDirection(locale.textDirection());
        auto *column = new QVBoxLayout(m_window);
        auto *list = new QListView(m_window);
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
        QStringList rows;
        for (int i = 0; i < 80; ++i)
            rows << QStringLiteral("Row %1").arg(i);
        list->setModel(new QStringListModel(rows, list));
        column->addWidget(list);
        QCoreApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        list->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();

        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), kScrollBarExtent);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                             QStyle::SC_ScrollBarSubLine, bar).isEmpty());
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                             QStyle::SC_ScrollBarAddLine, bar).isEmpty());
        // Above and below the handle the bar shows the page behind it.
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarSlider, bar);
        const QImage seen = WidgetTestSupport::grabImage(m_window);
        const QPoint origin = bar->mapTo(m_window, QPoint());
        const QColor page = m_window->palette().color(QPalette::Window);
        for (const int y : {handle.top() / 2, (handle.bottom() + bar->height()) / 2})
            QCOMPARE(seen.pixelColor(origin + QPoint(bar->width() / 2, y)).rgb(), page.rgb());
        WidgetTestSupport::saveScreenshot(m_window, QStringLiteral("scrolled-card-list-%1")
                                                        .arg(dark ? "dark" : "light"));
    }

    void aFrameWithAnEffectOfItsOwnKeepsIt()
    {
        auto *frame = new QFrame(m_window);
        auto *own = new QGraphicsOpacityEffect(frame);
        frame->setGraphicsEffect(own);
        frame->setProperty("card", true);
        frame->show();
        QCOMPARE(frame->graphicsEffect(), own);
        AppThemeApplier::apply(ThemeProvider::darkTheme());
        QCOMPARE(frame->graphicsEffect(), own);
    }
};

QTEST_MAIN(tst_Surfaces)
#include "tst_surfaces.moc"
