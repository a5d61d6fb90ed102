/*
 * Supplies what the home's sections share: a Context holding the language, theme and direction,
 * and helpers that create or restyle their widgets. Sections make their labels and pickers once,
 * then pass a Context to refill them, with showCurrencyPicker completing what currencyPicker
 * starts. The colours in a Context are worked out when it is built, so a theme change calls for a
 * new one.
 */
#include "widgets/dashboard_overview_kit.h"

#include "l10n/three_form_picker.h"
#include "providers/dashboard_figures.h"
#include "widgets/accountant_dashboard_overview.h"
#include "widgets/active_locale.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace DashboardKit {

bool isDark()
{
    return AppThemeApplier::current().brightness == Brightness::dark;
}

// Much of the home stands on the page, not on a card: the grey that reads there.
QColor secondaryText()
{
    return AppColors::textSecondaryOnTintThemed(AppThemeApplier::current().brightness);
}

// Later members are computed from earlier ones: core and localeName from l10n, text from theme,
// blue from dark. C++ initialises in declaration order, not in the order of this list, so the
// class must keep declaring the sources first. overview is dereferenced and can't be null.
Context::Context(const QWidget *overview)
    : l10n(catalogueOf(overview)), core(l10n.core()), localeName(l10n.localeName()),
      locale(overview->locale()), theme(AppThemeApplier::current()),
      text(theme.scheme.onSurface), secondary(secondaryText()), dark(isDark()),
      blue(dark ? QColor(0x93, 0xC5, 0xFD) : kBrand), direction(overview->layoutDirection())
{
}

QString Context::digits(const QString &t) const
{
    return DashboardFigures::digits(t, localeName);
}

QString Context::format(double amount) const
{
    return DashboardFigures::formatAmount(amount, localeName);
}

// Goes by the widget's QLocale, whereas digits and format go by the catalogue's locale name.
QString Context::name(const QString &key) const
{
    return AccountantDashboardOverview::currencyName(key, locale);
}

QString Context::tr3(const char *en, const char *fa, const char *ps) const
{
    return ThreeFormPicker::t(l10n, QString::fromUtf8(en), QString::fromUtf8(fa),
                              QString::fromUtf8(ps));
}

QString Context::viewAllForward() const
{
    // The arrow follows the reading direction: left on a right-to-left page, right otherwise.
    return l10n.viewAll() +
           (direction == Qt::RightToLeft ? QStringLiteral("  ←") : QStringLiteral("  →"));
}

// Repaints the label's pixmap whole, so it also serves for a change of icon or colour. The label's
// width sets the canvas, so it must have its final size before the call.
void drawIcon(QLabel *l, DashboardIcon icon, int size, const QColor &colour,
              const QColor &background)
{
    const int side = l->width();
    // Twice the pixels at a ratio of 2, so drawing below stays in label units while the result is
    // sharp on dense screens.
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A default QColor is invalid and means no tile behind the icon.
        if (background.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(background);
            painter.drawRoundedRect(QRectF(0, 0, side, side), 10, 10);
        }
        // Centres the icon: a side of 36 with a size of 20 leaves 8 all round.
        const qreal offset = (side - size) / 2.0;
        paintDashboardIcon(painter, QRectF(offset, offset, size, size), icon, colour);
    }
    l->setPixmap(pixmap);
}

QLabel *iconLabel(int side, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(side, side);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel *iconLabel(DashboardIcon icon, int size, const QColor &colour, QWidget *parent,
                  const QColor &background, int box)
{
    // A box of 0 or less means no margin: the label is just as large as the icon.
    QLabel *l = iconLabel(box > 0 ? box : size, parent);
    drawIcon(l, icon, size, colour, background);
    return l;
}

void setSheet(QWidget *widget, const QString &sheet)
{
    // Setting a sheet makes Qt restyle the widget and its children even when the text is the same,
    // so an unchanged one is skipped.
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

QLabel *sectionTitle(QWidget *parent)
{
    QLabel *l = WidgetParts::tileText(QString(), parent, 17, 800, QColor(), true);
    StartAlignment::apply(l);
    return l;
}

QString rowSheet(const AppTheme &theme)
{
    // The row alone: a label in it is a frame too, but not a plain one.
    return QStringLiteral(".QFrame { border: none; border-bottom: 1px solid %1; }")
        .arg(cssColor(AppColors::borderThemed(theme.brightness)));
}

QString tintSheet(const QColor &colour, int radius, const QString &padding)
{
    // The text takes the full colour and the background the same colour at 0.12. With radius 8 and
    // padding "2px 8px" the tail reads "border-radius: 8px; padding: 2px 8px;"; an empty padding
    // adds nothing.
    return QStringLiteral("color: %1; background: %2; border-radius: %3px;%4")
        .arg(cssColor(colour), cssColor(withOpacity(colour, 0.12)))
        .arg(radius)
        .arg(padding.isEmpty() ? QString() : QStringLiteral(" padding: %1;").arg(padding));
}

void makeCard(QFrame *frame, const QString &name)
{
    frame->setObjectName(name);
    frame->setProperty("card", true);
}

QComboBox *currencyPicker(QWidget *parent, const QString &objectName,
                          std::function<void(const QString &)> choose)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setCursor(Qt::PointingHandCursor);
    combo->setFixedHeight(38);
    combo->setFont(themedFont(13, 700));
    for (const QString &key : DashboardFigures::currencyOrder())
        combo->addItem(key, key);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on the user's own choice, not when code sets the index, so refreshing
    // the picker can't call choose.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, choose](int index) {
        const QString key = combo->itemData(index).toString();
        if (!key.isEmpty())
            choose(key);
    });
    return combo;
}

void showCurrencyPicker(QComboBox *picker, const QString &selected, bool light, const Context &c)
{
    // Renaming items and moving the index would otherwise signal to listeners as if the selection
    // had changed.
    const QSignalBlocker blocker(picker);
    for (int i = 0; i < picker->count(); ++i)
        picker->setItemText(i, c.name(picker->itemData(i).toString()));
    // findData returns -1 for an unknown key, which max turns into the first item.
    picker->setCurrentIndex(std::max(0, picker->findData(selected)));
    const QString fg = light ? QStringLiteral("white") : cssColor(c.text);
    const QString bg = light ? QStringLiteral("rgba(255,255,255,0.18)")
                             : cssColor(withOpacity(c.theme.scheme.primary, 0.08));
    // The radius of 19 is half the fixed height of 38 from currencyPicker, which gives round ends;
    // change the two together.
    setSheet(picker,
             QStringLiteral("QComboBox { border: 1px solid %3; border-radius: 19px; padding: 0 14px;"
                            " background: %2; color: %1; }"
                            " QComboBox::drop-down { border: none; width: 22px; }")
                 .arg(fg, bg, light ? QStringLiteral("rgba(255,255,255,0.35)")
                                    : cssColor(AppColors::borderThemed(c.theme.brightness))));
}

} // namespace DashboardKit
