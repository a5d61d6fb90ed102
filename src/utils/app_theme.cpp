/*
 * Provides the colour arithmetic for themes: layering, mixing and style-sheet text.
 */
#include "utils/app_theme.h"

QColor alphaBlend(const QColor &a, const QColor &b)
{
    const qreal aa = a.alphaF();
    const qreal ba = b.alphaF();
    const qreal outA = aa + ba * (1 - aa);
    // Two fully transparent colours would otherwise divide by zero below.
    if (outA <= 0)
        return QColor(0, 0, 0, 0);
    // Weights each channel by its coverage: black at 0.5 over opaque white gives 0.5.
    auto channel = [&](qreal ca, qreal cb) { return (ca * aa + cb * ba * (1 - aa)) / outA; };
    QColor out;
    out.setRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                channel(a.blueF(), b.blueF()), outA);
    return out;
}

QColor lerpColor(const QColor &a, const QColor &b, qreal t)
{
    // t is not clamped, so values outside 0..1 overshoot the two colours.
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    QColor out;
    out.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                mix(a.alphaF(), b.alphaF()));
    return out;
}

QString cssColor(const QColor &colour)
{
    // Alpha is written as 0..255, not as a CSS fraction.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}
