#include "widgets/app_theme_applier.h"

#include "providers/theme_provider.h"
#include "utils/app_colors.h"
#include "utils/theme_style.h"
#include "widgets/elevation_shadows.h"
#include "widgets/label_elision.h"
#include "widgets/theme_cross_fade.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <utility>

namespace AppThemeApplier {

namespace {

// Holds back the change notices (palette, style, font) that a new look sends to every widget
// until the whole look is in place, then hands each to its widget if it still exists. The
// toolkit sends them from inside its walk over every widget, and a page that rebuilds itself
// on one deleted widgets the walk had yet to reach.
class HeldChangeNotices : public QObject
{
public:
    HeldChangeNotices() { qApp->installEventFilter(this); }
    ~HeldChangeNotices() override { release(); }

    void release()
    {
        qApp->removeEventFilter(this);
        const auto held = std::exchange(m_held, {});
        m_seen.clear();
        for (const auto &[widget, type] : held) {
            if (!widget)
                continue;
            QEvent notice(type);
            QCoreApplication::sendEvent(widget, &notice);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType() ||
            (type != QEvent::PaletteChange && type != QEvent::StyleChange &&
             type != QEvent::FontChange))
            return false;
        const auto key = std::make_pair(static_cast<const QObject *>(watched), int(type));
        if (!m_seen.contains(key)) {
            m_seen.insert(key);
            m_held.append({QPointer<QWidget>(static_cast<QWidget *>(watched)), type});
        }
        return true;
    }

private:
    QList<std::pair<QPointer<QWidget>, QEvent::Type>> m_held;
    QSet<std::pair<const QObject *, int>> m_seen;
};

AppTheme &stored()
{
    static AppTheme theme = ThemeProvider::lightTheme();
    return theme;
}

// The theme's colours by name, in the order a colour found in more than one of them is read:
// texts first for the text roles, surfaces first for the background roles.
QList<QColor> foregrounds(const AppTheme &t)
{
    return {t.scheme.onSurface, t.scheme.onBackground, t.appBar.foreground, t.scheme.onPrimary,
            t.scheme.primary, t.scheme.error, AppColors::textSecondaryThemed(t.brightness),
            t.input.label, t.input.hint, t.messageBar.content, t.scheme.secondary,
            t.scheme.onSecondary, t.scheme.onError, t.scheme.tertiary};
}
QList<QColor> backgrounds(const AppTheme &t)
{
    return {t.scheme.surface, t.scaffoldBackground, t.scheme.background, t.card.colour,
            t.input.fill, t.appBar.background, t.messageBar.background, t.scheme.primary,
            t.scheme.error, t.scheme.secondary, t.scheme.tertiary,
            t.scheme.surfaceContainerHighestOrDefault(), t.divider.colour, t.card.border,
            AppColors::borderThemed(t.brightness)};
}

// A colour a widget was given from the old theme, as the new theme has it; any other colour
// (a fixed brand colour, white on a gradient) stays. A token's colour at another opacity keeps
// that opacity.
std::optional<QColor> carried(const QColor &colour, const QList<QColor> &from, const QList<QColor> &to)
{
    if (from == to)
        return std::nullopt;
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        if (from.at(i).rgb() != colour.rgb())
            continue;
        if (from.at(i).alpha() == colour.alpha())
            return to.at(i);
        if (from.at(i).alpha() == 255)
            return withOpacity(to.at(i), colour.alphaF());
        return std::nullopt;
    }
    return std::nullopt;
}

// Colours set on a widget's own palette (a label's text colour, a panel's fill) were taken from
// the theme in effect when it was built; they follow the new theme.
void carryOwnPalette(QWidget *widget, const AppTheme &from, const AppTheme &to)
{
    if (!widget->testAttribute(Qt::WA_SetPalette))
        return;
    static const QList<QPalette::ColorRole> textRoles = {QPalette::WindowText, QPalette::Text,
                                                         QPalette::ButtonText};
    static const QList<QPalette::ColorRole> fillRoles = {QPalette::Window, QPalette::Base,
                                                         QPalette::Button};
    const QList<QColor> oldText = foregrounds(from), newText = foregrounds(to);
    const QList<QColor> oldFill = backgrounds(from), newFill = backgrounds(to);
    QPalette palette = widget->palette();
    bool changed = false;
    const auto carry = [&](QPalette::ColorRole role, const QList<QColor> &a, const QList<QColor> &b) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (!palette.isBrushSet(group, role))
                continue;
            if (const auto colour = carried(palette.color(group, role), a, b)) {
                palette.setColor(group, role, *colour);
                changed = true;
            }
        }
    };
    for (const QPalette::ColorRole role : textRoles)
        carry(role, oldText, newText);
    for (const QPalette::ColorRole role : fillRoles)
        carry(role, oldFill, newFill);
    if (changed)
        widget->setPalette(palette);
}

// Notes the widgets that heard of the new palette while the theme was put into effect.
class PaletteChangeWitness : public QObject
{
public:
    QSet<const QObject *> told;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            told.insert(watched);
        return false;
    }
};

} // namespace

void apply(const AppTheme &theme)
{
    const AppTheme previous = stored();
    const bool newLook = previous.brightness != theme.brightness
                         || foregrounds(previous) != foregrounds(theme)
                         || backgrounds(previous) != backgrounds(theme);
    stored() = theme;
    // The change notices the steps below send are held until the look is complete (see
    // HeldChangeNotices); the witness still hears which widgets were told. The witness is
    // installed after the holder, so it sees each notice first.
    HeldChangeNotices notices;
    PaletteChangeWitness witness;
    qApp->installEventFilter(&witness);
    // The same look again (a change of language rebuilds the frame) changes nothing.
    const QFont font = themeFont(theme);
    if (QApplication::font() != font)
        QApplication::setFont(font);
    // The palette first: the new style sheet repolishes every widget from the palette in
    // effect, and one polished from the old palette (a scrolling page's background) kept it.
    const QPalette palette = themePalette(theme);
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
    const QString sheet = themeStyleSheet(theme);
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
    QList<QPointer<QWidget>> widgets;
    for (QWidget *widget : QApplication::allWidgets())
        widgets << widget;
    if (newLook) {
        for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
            if (widget)
                carryOwnPalette(widget, previous, theme);
        }
    }
    qApp->removeEventFilter(&witness);
    notices.release();
    // With the application's style sheet in effect the new palette reaches few widgets, yet
    // every open screen restyles on a palette change: the others are told here, so the whole
    // of every open screen, sheets and dialogs included, follows at once.
    for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
        if (!newLook)
            break;
        if (!widget || witness.told.contains(widget.data()) || widget->windowType() == Qt::Desktop)
            continue;
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(widget, &change);
    }
    ElevationShadows::install();
    LabelElision::install();
    ElevationShadows::refresh();
}

const AppTheme &current()
{
    return stored();
}

void follow(ThemeProvider *provider)
{
    apply(provider->activeTheme());
    QObject::connect(provider, &ThemeProvider::themeChanged, provider, [provider] {
        // Only a change of look fades; the same theme again changes nothing on screen.
        if (provider->activeTheme().brightness != current().brightness)
            ThemeCrossFade::coverShownWindows();
        apply(provider->activeTheme());
    });
}

} // namespace AppThemeApplier
