// The values of one complete appearance (light or dark): colour scheme, surfaces, shapes and
// text styles. Plain data; ThemeProvider builds the two themes and the widget layer turns the
// active one into a palette and a style sheet.
#pragma once

#include "platform/brightness.h"

#include <QColor>
#include <QString>

#include <optional>

// colour at opacity p: its alpha replaced by p (0..1).
inline QColor withOpacity(QColor colour, qreal p)
{
    colour.setAlphaF(p);
    return colour;
}

// Colour a laid over b (a's alpha as coverage); the answer is opaque when b is.
QColor alphaBlend(const QColor &a, const QColor &b);
// a mixed t (0..1) of the way towards b.
QColor lerpColor(const QColor &a, const QColor &b, qreal t);
// Colour as a style-sheet value: "rgba(r, g, b, a)".
QString cssColor(const QColor &colour);

struct AppColorScheme
{
    Brightness brightness = Brightness::light;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor tertiary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    // Colours a scheme may lack; the accessors give the stand-ins the controls use.
    std::optional<QColor> outline;
    std::optional<QColor> shadow;
    std::optional<QColor> surfaceContainerHighest;

    QColor outlineOrDefault() const { return outline.value_or(onBackground); }
    QColor shadowOrDefault() const { return shadow.value_or(QColor(Qt::black)); }
    QColor surfaceContainerHighestOrDefault() const
    {
        return surfaceContainerHighest.value_or(surface);
    }
};

struct AppTextStyle
{
    QString family;
    int size = 14;
    int weight = 400;   // CSS-like weight, 100..900
    qreal height = 1.5; // line height as a multiple of the size
    QColor colour;
};

// The styles the screens use; the ones not listed keep the toolkit's defaults.
struct AppTextTheme
{
    AppTextStyle displayLarge, headlineLarge, headlineMedium;
    AppTextStyle titleLarge, titleMedium, titleSmall;
    AppTextStyle bodyLarge, bodyMedium, bodySmall;
    AppTextStyle labelLarge, labelMedium, labelSmall;
};

struct AppTheme
{
    Brightness brightness = Brightness::light;
    QString fontFamily;
    AppColorScheme scheme;
    QColor primaryColor, primaryColorLight, primaryColorDark;
    QColor scaffoldBackground;

    struct AppBar
    {
        QColor background, foreground;
        int elevation = 4;
        QColor shadow;
        int bottomRadius = 16;
        int titleSize = 20;
        int titleWeight = 700;
    } appBar;

    struct Card
    {
        QColor colour;
        int elevation = 5;
        QColor shadow;
        int radius = 16;
        QColor border;
    } card;

    struct Divider
    {
        QColor colour;
        int space = 1;
        int thickness = 1;
    } divider;

    struct Input
    {
        QColor fill;
        int radius = 8;
        QColor border;
        QColor focusedBorder;
        qreal focusedWidth = 1.5;
        QColor errorBorder;
        QColor label;
        int labelWeight = 500;
        QColor hint;
        int contentPadding = 12;
    } input;

    struct Dialog
    {
        int elevation = 24;
        QColor shadow;
        int radius = 16;
        QColor border;
    } dialog;

    struct Button
    {
        int elevation = 6;
        int pressedElevation = 2;
        QColor shadow;
        int radius = 12;
    } raisedButton, filledButton;

    struct Menu
    {
        int elevation = 12;
        int radius = 12;
        QColor border;
    } menu;

    struct BottomSheet
    {
        int elevation = 16;
        QColor shadow;
        int topRadius = 16;
    } bottomSheet;

    struct MessageBar
    {
        QColor background, action, content;
    } messageBar;

    AppTextTheme textTheme;

    bool isDark() const { return brightness == Brightness::dark; }
};
