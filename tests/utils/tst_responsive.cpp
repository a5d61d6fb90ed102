/*
 * Pins the look of the interface in numbers: layout steps by window width, theme colours, the
 * contrast of text on its surfaces, card shadows and text styles. The layout tests probe both
 * sides of each breakpoint. The contrast tests build the surfaces from the light and dark themes
 * and demand a ratio of at least 4.5 on each, so a changed card, page or text colour can fail them
 * without any expected value being edited here. The remaining tests compare fixed values.
 */
#include "providers/theme_provider.h"
#include "utils/app_colors.h"
#include "utils/app_elevation.h"
#include "utils/app_text_theme.h"
#include "utils/responsive.h"
#include "utils/screen_helpers.h"

#include <QTest>

#include <limits>

// Lets the enum travel through QVariant, which addColumn and QFETCH need; it has to stand at
// global scope, before the first use of the type.
Q_DECLARE_METATYPE(WindowManager)

class tst_Responsive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizeClass_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<WindowManager>("expected");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("gap");
        QTest::newRow("zero is compact") << 0.0 << WindowManager::compact << 16 << 12;
        // Widths are compared as reals: rounding 599.9 to 600 first would make it medium.
        QTest::newRow("599.9 is compact") << 599.9 << WindowManager::compact << 16 << 12;
        QTest::newRow("600 is medium") << 600.0 << WindowManager::medium << 20 << 16;
        QTest::newRow("839.9 is medium") << 839.9 << WindowManager::medium << 20 << 16;
        QTest::newRow("840 is expanded") << 840.0 << WindowManager::expanded << 24 << 16;
        QTest::newRow("1199 is expanded") << 1199.0 << WindowManager::expanded << 24 << 16;
        QTest::newRow("1200 is large") << 1200.0 << WindowManager::large << 32 << 16;
        // Every ordered comparison with NaN is false, so compact has to be what remains when no
        // lower limit is reached.
        QTest::newRow("not a number is compact")
            << std::numeric_limits<qreal>::quiet_NaN() << WindowManager::compact << 16 << 12;
    }
    void sizeClass()
    {
        QFETCH(qreal, width);
        QFETCH(WindowManager, expected);
        QFETCH(int, padding);
        QFETCH(int, gap);
        const Responsive r = Responsive::forWidth(width);
        QCOMPARE(r.windowSize, expected);
        QCOMPARE(r.pagePadding(), padding);
        QCOMPARE(r.cardGap(), gap);
    }

    // The helpers step at 350 and 400, well below the first window size limit of 600. A base font
    // of 14 becomes 12, 13 or 14 across the three ranges.
    void widthHelpers_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("font14");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("padding");
        QTest::newRow("349") << 349.0 << 12 << 8 << 12;
        QTest::newRow("349.9") << 349.9 << 12 << 8 << 12;
        QTest::newRow("350") << 350.0 << 13 << 12 << 14;
        QTest::newRow("399") << 399.0 << 13 << 12 << 14;
        QTest::newRow("400") << 400.0 << 14 << 16 << 16;
        QTest::newRow("1500") << 1500.0 << 14 << 16 << 16;
        // NaN lands at the opposite end from the window size test: here the wide values are what
        // remains when no "narrower than" check holds.
        QTest::newRow("not a number counts as wide")
            << std::numeric_limits<qreal>::quiet_NaN() << 14 << 16 << 16;
    }
    void widthHelpers()
    {
        QFETCH(qreal, width);
        QFETCH(int, font14);
        QFETCH(int, spacing);
        QFETCH(int, padding);
        QCOMPARE(ScreenHelpers::getResponsiveFontSize(width, 14), font14);
        QCOMPARE(ScreenHelpers::getResponsiveSpacing(width), spacing);
        QCOMPARE(ScreenHelpers::getResponsivePadding(width),
                 QMargins(padding, padding, padding, padding));
    }

    void dashboardSpacingBySizeClass()
    {
        // This overload takes a window size instead of a width and has its own scale: compact
        // gives 12, the same as the card gap, whatever the exact width.
        QCOMPARE(ScreenHelpers::getResponsiveSpacing(WindowManager::compact), 12);
        QCOMPARE(ScreenHelpers::getResponsiveSpacing(WindowManager::medium), 16);
        QCOMPARE(ScreenHelpers::getResponsiveSpacing(WindowManager::large), 16);
    }

    void colourTokensFollowBrightness()
    {
        QCOMPARE(AppColors::borderThemed(Brightness::dark).rgba(), 0xFF334155u);
        QCOMPARE(AppColors::borderThemed(Brightness::light).rgba(), 0xFFE2E8F0u);
        QCOMPARE(AppColors::textSecondaryThemed(Brightness::dark).rgba(), 0xFF94A3B8u);
        QCOMPARE(AppColors::textSecondaryThemed(Brightness::light).rgba(), 0xFF64748Bu);

        const AppTheme light = ThemeProvider::lightTheme();
        const AppTheme dark = ThemeProvider::darkTheme();
        QCOMPARE(ScreenHelpers::getPrimaryColor(light).rgba(), 0xFF004AADu);
        QCOMPARE(ScreenHelpers::getPrimaryColor(dark).rgba(), 0xFF1A5AC4u);
        QCOMPARE(ScreenHelpers::getTextColor(dark).rgba(), 0xFFE6EBF3u);
        QCOMPARE(ScreenHelpers::getCardColor(dark).rgba(), 0xFF1E293Bu);
        // These borders are separate from the borderThemed tokens above: light is E0E0E0 here and
        // E2E8F0 there, so changing one does not change the other.
        QCOMPARE(ScreenHelpers::getBorderColor(light).rgba(), 0xFFE0E0E0u);
        QCOMPARE(ScreenHelpers::getBorderColor(dark).rgba(), 0xFF757575u);
        // The last argument is alpha out of 255: 153 is 60 percent, 77 about 30, 26 about 10 and
        // 204 is 80.
        QCOMPARE(ScreenHelpers::getShadowColor(dark), QColor(0, 0, 0, 153));
        QCOMPARE(ScreenHelpers::getShadowColor(light), QColor(128, 128, 128, 77));
        QCOMPARE(ScreenHelpers::getLightShadowColor(dark), QColor(255, 255, 255, 26));
        QCOMPARE(ScreenHelpers::getLightShadowColor(light), QColor(255, 255, 255, 204));
    }

    // Each text shade against the surfaces it is drawn on: the theme's cards, its page
    // background, and a tint of the bright hue it stands for (a chip, a status panel).
    void textShadesReadOnTheirSurfaces_data()
    {
        QTest::addColumn<QColor>("shade");
        QTest::addColumn<QColor>("hue");
        QTest::addColumn<bool>("dark");
        using Shade = QColor (*)(Brightness);
        // The hue serves only to build the tinted surface; the shade function gives the text
        // colour. Where a function is listed with two hues, its one shade has to read on both
        // tints.
        const struct
        {
            const char *name;
            Shade shade;
            QRgb hue;
        } roles[] = {
            {"secondary on tint", AppColors::textSecondaryOnTintThemed, 0xFF64748B},
            {"success", AppColors::successTextThemed, 0xFF10B981},
            {"success (material green)", AppColors::successTextThemed, 0xFF4CAF50},
            {"danger", AppColors::dangerTextThemed, 0xFFEF4444},
            {"danger (material red)", AppColors::dangerTextThemed, 0xFFF44336},
            {"warning", AppColors::warningTextThemed, 0xFFF59E0B},
            {"warning (orange)", AppColors::warningTextThemed, 0xFFFF9800},
            {"accent", AppColors::accentTextThemed, 0xFF004AAD},
            {"info", AppColors::infoTextThemed, 0xFF3B82F6},
            {"purple", AppColors::purpleTextThemed, 0xFF8B5CF6},
        };
        for (const auto &role : roles) {
            // The ten roles in two brightnesses give twenty rows, each named after its role and
            // theme so that a failure points to the pair.
            for (const bool dark : {false, true}) {
                QTest::addRow("%s, %s", role.name, dark ? "dark" : "light")
                    << role.shade(dark ? Brightness::dark : Brightness::light)
                    << QColor::fromRgba(role.hue) << dark;
            }
        }
    }

    void textShadesReadOnTheirSurfaces()
    {
        QFETCH(QColor, shade);
        QFETCH(QColor, hue);
        QFETCH(bool, dark);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        // The hue is laid at 15 percent over the card colour, so the ratio is measured against the
        // blended colour the reader sees, not against the bright hue itself.
        const QColor tint = alphaBlend(withOpacity(hue, 0.15), theme.card.colour);
        for (const QColor &surface : {theme.card.colour, theme.scaffoldBackground, tint}) {
            const double ratio = AppColors::contrastRatio(shade, surface);
            // 4.5 to 1 is the WCAG AA minimum for text of normal size. The failure message names
            // both colours and the ratio, since one row covers three surfaces and stops at the
            // first that fails.
            if (ratio < 4.5)
                QFAIL(qPrintable(QStringLiteral("%1 on %2 reads at %3:1")
                                     .arg(shade.name(), surface.name())
                                     .arg(ratio, 0, 'f', 2)));
        }
    }

    void badgeCountReads()
    {
        QVERIFY(AppColors::contrastRatio(Qt::white, AppColors::badgeFill()) >= 4.5);
        // The ratio itself, on pairs whose values are known.
        QCOMPARE(qRound(AppColors::contrastRatio(Qt::white, Qt::black) * 100), 2100);
        // Scaling by 100 and rounding compares two decimals as integers: 476 stands for 4.76 to 1,
        // and 2100 above for 21 to 1, the highest ratio possible.
        QCOMPARE(qRound(AppColors::contrastRatio(QColor(0xFF64748B), Qt::white) * 100), 476);
    }

    // A colour a screen hands over for a chip or a figure comes back as words that read on the
    // cards, the page and a tint of that colour; one that already reads is kept as it is.
    void textShadeOfReads_data()
    {
        QTest::addColumn<QColor>("given");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("kept");
        // The flags say whether a colour must come back unchanged in each theme. F59E0B is kept
        // only on dark, where a bright amber already reads, and 1A5AC4 only on light; most of the
        // others must be altered in both.
        const struct
        {
            QRgb colour;
            bool keptLight, keptDark;
        } colours[] = {{0xFF10B981, false, false}, {0xFF4CAF50, false, false},
                       {0xFF388E3C, false, false}, {0xFFFF9800, false, true},
                       {0xFFF59E0B, false, true},  {0xFFF44336, false, false},
                       {0xFFEF4444, false, false}, {0xFFD32F2F, false, false},
                       {0xFF1565C0, false, false}, {0xFF3B82F6, false, false},
                       {0xFF1A5AC4, true, false},  {0xFF8B5CF6, false, false},
                       {0xFF9C27B0, false, false}, {0xFF6B7280, false, false},
                       {0xFF9E9E9E, false, false}};
        for (const auto &one : colours) {
            const QString name = QColor::fromRgba(one.colour).name();
            QTest::addRow("%s light", qPrintable(name))
                << QColor::fromRgba(one.colour) << false << one.keptLight;
            QTest::addRow("%s dark", qPrintable(name))
                << QColor::fromRgba(one.colour) << true << one.keptDark;
        }
    }

    void textShadeOfReads()
    {
        QFETCH(QColor, given);
        QFETCH(bool, dark);
        QFETCH(bool, kept);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        const QColor shade = AppColors::textShadeOf(given, theme.brightness);
        // Checked in both directions: a colour that already reads must not be touched, and one
        // marked false must really change.
        QCOMPARE(shade == given, kept);
        // The tint comes from the given colour, not from the adjusted shade, because a chip keeps
        // its original hue while only its words are changed.
        const QColor tint = alphaBlend(withOpacity(given, 0.15), theme.card.colour);
        for (const QColor &surface : {theme.card.colour, theme.scaffoldBackground, tint})
            QVERIFY2(AppColors::contrastRatio(shade, surface) >= 4.5,
                     qPrintable(shade.name() + QStringLiteral(" on ") + surface.name()));
    }

    // The order in the list is part of the contract: first the shadow that falls 7 below the card,
    // then the faint edge shifted up and left by 1.
    void cardShadowsInOrder()
    {
        const QList<BoxShadow> light = AppElevation::card(Brightness::light);
        QCOMPARE(light.size(), 2);
        // rgb() leaves out the alpha, so colour and opacity are checked apart.
        QCOMPARE(light[0].colour.rgb(), QColor(0xFF0F172A).rgb());
        // Alpha is stored in steps of 1/255, so 0.16 is expected as 41 (40.8 rounded); likewise
        // 0.035 in the dark theme becomes 9.
        QCOMPARE(light[0].colour.alpha(), qRound(0.16 * 255));
        QCOMPARE(light[0].offset, QPointF(0, 7));
        QCOMPARE(light[0].blurRadius, 20.0);
        QCOMPARE(light[1].colour.alpha(), qRound(0.86 * 255));
        QCOMPARE(light[1].offset, QPointF(-1, -1));
        const QList<BoxShadow> dark = AppElevation::card(Brightness::dark);
        QCOMPARE(dark[0].colour.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(dark[0].colour.alpha(), qRound(0.52 * 255));
        QCOMPARE(dark[1].colour.alpha(), qRound(0.035 * 255));
    }

    void textThemeUsesVazirmatnAndThemeColours()
    {
        const AppTextTheme light = appTextTheme(Brightness::light);
        const AppTextTheme dark = appTextTheme(Brightness::dark);
        QCOMPARE(light.headlineMedium.family, QString("Vazirmatn"));
        QCOMPARE(light.headlineMedium.size, 18);
        QCOMPARE(light.headlineMedium.weight, 600);
        QCOMPARE(light.labelMedium.size, 13);
        // On light this label is darker than the secondary text token 64748B, while on dark both
        // are 94A3B8.
        QCOMPARE(light.labelMedium.colour.rgba(), 0xFF475569u);
        QCOMPARE(dark.labelMedium.colour.rgba(), 0xFF94A3B8u);
        QCOMPARE(light.bodyLarge.colour.rgba(), 0xFF0F172Au);
        QCOMPARE(dark.bodyLarge.colour.rgba(), 0xFFE6EBF3u);
        QCOMPARE(dark.bodySmall.height, 1.45);
    }
};

QTEST_GUILESS_MAIN(tst_Responsive)
#include "tst_responsive.moc"
