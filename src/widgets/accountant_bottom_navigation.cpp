/*
 * Draws a floating navigation bar with four destinations and a raised button over the gap in their
 * middle. A click only calls the callback with an index; the highlight moves when setCurrentIndex
 * is called, which passes the selection on to each destination. A destination turns that into a
 * progress value between 0 and 1, animated or set at once, and its fill, content colour and label
 * weight are painted from it. The bar's colours come from the current theme and are renewed when a
 * palette change brings another brightness.
 */
#include "widgets/accountant_bottom_navigation.h"

#include "utils/app_colors.h"
#include "utils/theme_style.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/focus_ring.h"
#include "widgets/label_elision.h"
#include "widgets/reduced_motion.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kBarHeight = 72;
constexpr int kCentreSize = 62;
// The gap is 6 wider than the button, leaving 3 free on each side of it.
constexpr int kCentreGap = 68;

// A destination's label: small, heavier while selected. Only size and weight are set, so the
// family stays the application's (the language's) and follows it.
QFont destinationFont(bool selected)
{
    QFont font;
    font.setPixelSize(10);
    font.setWeight(selected ? QFont::ExtraBold : QFont::DemiBold);
    return font;
}

// The raised square that starts a new transaction; it never looks selected.
class CentreButton : public QAbstractButton
{
public:
    explicit CentreButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("dashboard-add-transaction"));
        setCursor(Qt::PointingHandCursor);
        // Tab can reach the button, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(kCentreSize, kCentreSize);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(withOpacity(QColor(0xFF004AAD), 0.38));
        shadow->setOffset(0, 9);
        shadow->setBlurRadius(17);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 3-wide outline drawn below, so the stroke is not cut off at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor(0xFF1A5AC4));
        gradient.setColorAt(1, QColor(0xFF003A92));
        QPainterPath path;
        path.addRoundedRect(box, 20, 20);
        painter.fillPath(path, gradient);
        if (isDown())
            painter.fillPath(path, withOpacity(Qt::white, 0.12));
        painter.setPen(QPen(withOpacity(Qt::white, 0.92), 3));
        painter.drawPath(path);
        paintAppIcon(painter, QRectF((width() - 32) / 2.0, (height() - 32) / 2.0, 32, 32),
                     AppIcon::add, Qt::white);
    }
};

} // namespace

// The icon is an AppIcon value passed as int and cast back when painting.
NavDestination::NavDestination(int icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    // The widget's own font is the one its label is painted in, so whatever measures the
    // label (its width against the box) measures what is drawn.
    setFont(destinationFont(false));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores its value and asks for a repaint; painting reads only m_progress,
    // not the animation.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    // The effect is installed once and stays; setSelected only switches its colour between
    // transparent and blue.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 5);
    shadow->setBlurRadius(10);
    shadow->setColor(Qt::transparent);
    setGraphicsEffect(shadow);
}

void NavDestination::setSelected(bool selected)
{
    // A repeated call returns early only when the look has settled. During an animation it goes
    // on, and heads for the same target again from the progress reached so far.
    if (selected == m_selected && m_animation->state() != QAbstractAnimation::Running)
        return;
    m_selected = selected;
    setFont(destinationFont(selected));
    const qreal target = selected ? 1.0 : 0.0;
    m_animation->stop();
    // A hidden destination takes its final look at once, so a newly built bar does not animate its
    // first selection when it appears.
    if (reducedMotion() || !isVisible()) {
        m_progress = target;
        update();
    } else {
        // Starting from the present progress avoids a jump when the selection is reversed midway:
        // at 0.4 it fades back from 0.4, not from 1.
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    // The selected box casts its shadow; the rest do not.
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect()))
        shadow->setColor(selected ? withOpacity(QColor(0xFF004AAD), 0.3) : QColor(Qt::transparent));
}

QColor NavDestination::contentColour() const
{
    // Progress 0 gives the theme's secondary text colour and 1 gives white. The theme is read on
    // every call, so no stored colour can go stale after a switch.
    return lerpColor(AppColors::textSecondaryThemed(AppThemeApplier::current().brightness),
                     Qt::white, m_progress);
}

QSize NavDestination::sizeHint() const
{
    return QSize(64, kBarHeight);
}

QSize NavDestination::minimumSizeHint() const
{
    return QSize(40, 56);
}

void NavDestination::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Padding 3 at the sides and 8 above and below.
    const QRectF box = QRectF(rect()).adjusted(3, 8, -3, -8);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    // Any progress above 0 draws the gradient at that opacity. The pressed tint is its
    // alternative, so it shows only on a destination that is fully unselected.
    if (m_progress > 0) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, withOpacity(QColor(0xFF1A5AC4), m_progress));
        gradient.setColorAt(1, withOpacity(QColor(0xFF003A92), m_progress));
        painter.fillPath(path, gradient);
    } else if (isDown()) {
        painter.fillPath(path, withOpacity(contentColour(), 0.12));
    }
    if (showsFocusRing(this)) {
        painter.setPen(QPen(withOpacity(QColor(0xFF004AAD), 0.6), 2));
        painter.drawPath(path);
    }
    const QColor colour = contentColour();
    // The weight turns halfway through the selection's animation.
    QFont font = this->font();
    // setSelected has already given the widget its final font, so the weight is taken from the
    // progress here: up to and including 0.5 it is still the lighter one.
    font.setWeight(destinationFont(m_progress > 0.5).weight());
    const QFontMetrics metrics(font);
    // Icon 21, gap 2, then one line of text; the text's offset of 23 below is the first two added
    // up. In a widget 72 high the box's centre is at 36, so a line height of 12 makes 35 in all,
    // with the icon starting at 18.5.
    const int contentHeight = 21 + 2 + metrics.height();
    const qreal top = box.center().y() - contentHeight / 2.0;
    paintAppIcon(painter, QRectF(box.center().x() - 10.5, top, 21, 21),
                 static_cast<AppIcon>(m_icon), colour);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF textRect(box.left() + 2, top + 23, box.width() - 4, metrics.height());
    // The label is shortened with the same metrics it is drawn in, so the fit holds for the weight
    // shown at this moment.
    painter.drawText(textRect, Qt::AlignCenter,
                     LabelElision::fitted(text(), metrics, int(textRect.width())));
}

AccountantBottomNavigation::AccountantBottomNavigation(int currentIndex,
                                                       std::function<void(int)> onTap,
                                                       const QString &homeLabel,
                                                       const QString &clientsLabel,
                                                       const QString &transactionsLabel,
                                                       const QString &moreLabel, QWidget *parent)
    : QWidget(parent), m_currentIndex(currentIndex), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("accountantBottomNavigation"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_bar = new QFrame(this);
    m_bar->setObjectName(QStringLiteral("accountantBottomNavigationBar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    // Index 2 is left out because the centre button reports it. The order here must match the
    // index list in setCurrentIndex, which pairs the two by position.
    const struct
    {
        int index;
        AppIcon icon;
        QString label;
        const char *name;
    } destinations[] = {
        {0, AppIcon::home, homeLabel, "accountantNavHome"},
        {1, AppIcon::group, clientsLabel, "accountantNavClients"},
        {3, AppIcon::swapHoriz, transactionsLabel, "accountantNavTransactions"},
        {4, AppIcon::moreHoriz, moreLabel, "accountantNavMore"},
    };
    for (const auto &d : destinations) {
        auto *destination = new NavDestination(int(d.icon), d.label, m_bar);
        destination->setObjectName(QLatin1String(d.name));
        // Captured by value below, since the array and the loop's reference are gone by the time a
        // click arrives.
        const int index = d.index;
        connect(destination, &QAbstractButton::clicked, this, [this, index] {
            // Calling an empty std::function would throw, so a bar without a callback ignores
            // taps.
            if (m_onTap)
                m_onTap(index);
        });
        // Added before the third destination, the gap has two equally stretched destinations on
        // either side and so stays centred under the button.
        if (index == 3)
            row->addSpacing(kCentreGap);
        row->addWidget(destination, 1);
        m_destinations.append(destination);
    }
    // No colour is set here: restyle supplies it, and finds the effect through the bar, so it has
    // to run after this.
    auto *shadow = new QGraphicsDropShadowEffect(m_bar);
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(22);
    m_bar->setGraphicsEffect(shadow);

    // A child of the whole widget rather than of the bar, so it can stand out above the bar;
    // resizeEvent places it, as it is in no layout.
    m_centre = new CentreButton(this);
    connect(m_centre, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap(2);
    });
    m_centre->raise();
    restyle();
    setCurrentIndex(currentIndex);
}

// An index without a destination, such as 2, leaves all four unselected. The callback is not
// called from here.
void AccountantBottomNavigation::setCurrentIndex(int index)
{
    m_currentIndex = index;
    const int indices[] = {0, 1, 3, 4};
    for (int i = 0; i < m_destinations.size(); ++i)
        m_destinations[i]->setSelected(indices[i] == index);
}

QSize AccountantBottomNavigation::sizeHint() const
{
    return QSize(360, kHeight);
}

void AccountantBottomNavigation::resizeEvent(QResizeEvent *)
{
    // The bar: margins 10 at the sides, 8 above and 4 below, aligned to the bottom.
    m_bar->setGeometry(10, height() - 4 - kBarHeight, width() - 20, kBarHeight);
    // With the fixed height of 88 the button starts at 0 and the bar at 88 - 4 - 72 = 12, so the
    // button stands 12 above the bar.
    m_centre->move((width() - kCentreSize) / 2, height() - kHeight);
}

void AccountantBottomNavigation::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    // The selector names the bar itself, which keeps the background and border off the widgets
    // inside it.
    m_bar->setStyleSheet(QStringLiteral("QFrame#accountantBottomNavigationBar { background: %1;"
                                        " border: 1px solid %2; border-radius: 22px; }")
                             .arg(cssColor(theme.scheme.surface),
                                  cssColor(AppColors::borderThemed(theme.brightness))));
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_bar->graphicsEffect()))
        shadow->setColor(withOpacity(Qt::black, theme.isDark() ? 0.32 : 0.12));
    m_styledFor = theme.brightness;
}

void AccountantBottomNavigation::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette changes that keep the brightness are skipped; restyle records the brightness it
    // styled for, which makes this comparison work.
    if (event->type() == QEvent::PaletteChange &&
        AppThemeApplier::current().brightness != m_styledFor)
        restyle();
}
