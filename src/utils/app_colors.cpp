/*
 * Holds the text and border colours as fixed light and dark pairs, and finds a readable text shade
 * for an arbitrary colour. For the latter, the colour is measured against the surfaces it may
 * stand on and kept if the contrast suffices; otherwise its hue selects one of the fixed pairs. No
 * state is kept, so callers ask again when the brightness changes.
 */
#include "utils/app_colors.h"

#include <algorithm>
#include <cmath>

namespace AppColors {

namespace {

// Values are 0xAARRGGBB and their alpha is kept, so a literal without the leading FF would be
// fully transparent.
QColor pick(Brightness brightness, QRgb light, QRgb dark)
{
    return QColor::fromRgba(brightness == Brightness::dark ? dark : light);
}

} // namespace

QColor borderThemed(Brightness brightness)
{
    return pick(brightness, 0xFFE2E8F0, 0xFF334155);
}

QColor textSecondaryThemed(Brightness brightness)
{
    return pick(brightness, 0xFF64748B, 0xFF94A3B8);
}

QColor textSecondaryOnTintThemed(Brightness brightness)
{
    // Only the light value differs from textSecondaryThemed.
    return pick(brightness, 0xFF475569, 0xFF94A3B8);
}

QColor successTextThemed(Brightness brightness)
{
    return pick(brightness, 0xFF065F46, 0xFF34D399);
}

QColor dangerTextThemed(Brightness brightness)
{
    return pick(brightness, 0xFFB91C1C, 0xFFFCA5A5);
}

QColor warningTextThemed(Brightness brightness)
{
    return pick(brightness, 0xFF92400E, 0xFFFBBF24);
}

QColor accentTextThemed(Brightness brightness)
{
    return pick(brightness, 0xFF004AAD, 0xFF93B4F0);
}

QColor infoTextThemed(Brightness brightness)
{
    return pick(brightness, 0xFF1D4ED8, 0xFF93C5FD);
}

QColor purpleTextThemed(Brightness brightness)
{
    return pick(brightness, 0xFF6D28D9, 0xFFC4B5FD);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    // Undoes the sRGB transfer curve, since luminance must be weighted on linear light.
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor &c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, so argument order does not matter: white and black give 1.05 / 0.05 =
    // 21, equal colours 1. Alpha is ignored, so translucent colours must be blended first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textShadeOf(const QColor &colour, Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    // The surfaces words stand on: the cards, the page, and a tint of the colour itself.
    const QColor card = QColor::fromRgba(dark ? 0xFF1E293B : 0xFFFFFFFF);
    const QColor page = QColor::fromRgba(dark ? 0xFF0B1220 : 0xFFF1F5FB);
    const QColor tint = alphaBlend(withOpacity(colour, 0.15), card);
    // A translucent colour is judged as it would look on the card.
    const QColor opaque = alphaBlend(colour, card);
    // Small words are drawn thinner than their colour: kept only with room above 4.5:1.
    if (std::min({contrastRatio(opaque, card), contrastRatio(opaque, page),
                  contrastRatio(opaque, tint)}) >= 5.0)
        return opaque;
    const float saturation = opaque.hsvSaturationF();
    // The hue is -1 for a pure grey, so greys must be handled before the hue ranges, where -1
    // would pass as red.
    const int hue = opaque.hsvHue();
    // A grey's own tint on the dark card is lighter than the card: the grey words go lighter.
    if (hue < 0 || saturation < 0.25f)
        return pick(brightness, 0xFF475569, 0xFFCBD5E1);
    // Reds lie on both sides of hue 0. Pure red on the light theme reaches only about 4.0:1 on
    // white, so it ends here.
    if (hue < 20 || hue >= 335)
        return dangerTextThemed(brightness);
    if (hue < 60)
        return warningTextThemed(brightness);
    if (hue < 180)
        return successTextThemed(brightness);
    if (hue < 205)
        return infoTextThemed(brightness);
    // Deep, saturated blues such as 0xFF004AAD (hue 214, value 0.68) take the accent shade,
    // brighter or paler ones the info shade.
    if (hue < 255)
        return opaque.hsvSaturationF() > 0.8f && opaque.valueF() < 0.8f
                   ? accentTextThemed(brightness)
                   : infoTextThemed(brightness);
    return purpleTextThemed(brightness);
}

QColor badgeFill()
{
    return QColor::fromRgba(0xFFB91C1C);
}

} // namespace AppColors
