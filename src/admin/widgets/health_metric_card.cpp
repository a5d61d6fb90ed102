/*
 * Shows one server reading as a full card or a one-line row, and draws the bar used for
 * percentages. The card's constructor copies the metric, settles its colours and then runs one of
 * two builders, which create the child labels with their final texts and styles. Nothing here
 * rebuilds them, so another reading means another card. The bar keeps the requested share apart
 * from the painted one, so it can slide between values. Mouse and keyboard both end in the same
 * optional callback, and hover or focus only changes what is painted behind the labels.
 */
#include "admin/widgets/health_metric_card.h"

#include "admin/models/system_display.h"
#include "admin/widgets/system_icons.h"
#include "platform/clock.h"
#include "utils/app_colors.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;

namespace {

// Style sheet colour with its own opacity. Any alpha already in the colour is dropped and only the
// argument counts: (21,101,192) with 0.1 becomes "rgba(21,101,192,0.1)".
QString tint(const QColor &c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QPixmap metricPixmap(const QString &name, int size, const QColor &colour, qreal dpr)
{
    using display::MetricIcon;
    using systemicons::Icon;
    // This preset is the answer for MetricIcon::other, whose case just breaks. Since the switch
    // has no default label, a compiler that checks enum switches can point out an enumerator added
    // later.
    Icon icon = Icon::monitorHeart;
    switch (display::metricIcon(name)) {
    case MetricIcon::cpu: icon = Icon::chip; break;
    case MetricIcon::memory: icon = Icon::memoryCard; break;
    case MetricIcon::disk: icon = Icon::storage; break;
    case MetricIcon::connections: icon = Icon::link; break;
    case MetricIcon::responseTime: icon = Icon::speed; break;
    case MetricIcon::sessions: icon = Icon::people; break;
    case MetricIcon::cache: icon = Icon::bolt; break;
    case MetricIcon::other: break;
    }
    return systemicons::pixmap(icon, size, colour, dpr);
}

// The symbols come from two icon sets, so each case returns its own pixmap. The info case leaves
// the switch and shares the final return, which therefore also serves as the fallback.
QPixmap statusPixmap(const QString &status, int size, const QColor &colour, qreal dpr)
{
    switch (display::statusIcon(status)) {
    case display::StatusIcon::check:
        return appIconPixmap(AppIcon::checkCircle, size, colour, dpr);
    case display::StatusIcon::warning:
        return appIconPixmap(AppIcon::warning, size, colour, dpr);
    case display::StatusIcon::error:
        return systemicons::pixmap(systemicons::Icon::errorCircle, size, colour, dpr);
    case display::StatusIcon::info:
        break;
    }
    return appIconPixmap(AppIcon::info, size, colour, dpr);
}

QLabel *iconLabel(const QPixmap &pm, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(pm);
    // Fixed in both directions, so the layout keeps the label at the size of its pixmap and
    // margins and gives spare room to its neighbours.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

} // namespace

// --- MetricBar ----------------------------------------------------------------------------------

MetricBar::MetricBar(double fraction, const QColor &fill, int height, QWidget *parent)
    : QWidget(parent), m_target(fraction), m_shown(fraction), m_fill(fill)
{
    setObjectName(QStringLiteral("metricBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar owns the animation as its child. On each tick the animation moves m_shown and asks
    // for a repaint, while m_target stays at the value that was asked for.
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(500);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toDouble();
        update();
    });
    // Drawn at its value at once: the page builds new bars on every refresh, and a bar that
    // grew from zero each time was mostly seen part-way (36 % drawn as 11 %).
}

// Slides from what is painted at this moment, not from the previous target. If the bar is passing
// 0.3 on its way to 0.8 and 0.5 arrives, it runs from 0.3 to 0.5 without a jump. The value is
// stored unclamped; paintEvent limits it.
void MetricBar::setFraction(double fraction)
{
    m_target = fraction;
    // Stopping comes first because start() does nothing on an animation that is still running, and
    // the old run should not pick up the new end points.
    m_animation->stop();
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(fraction);
    m_animation->start();
}

void MetricBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    // Half the height as radius makes both ends full half circles, whatever height the caller
    // chose.
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFE0E0E0));
    p.drawRoundedRect(track, r, r);
    // Clamped for drawing only, so a share above 1 fills the track and does not run past it. On a
    // 200 px track 0.36 gives 72 px; zero or less leaves just the grey track.
    const qreal w = track.width() * std::clamp(m_shown, 0.0, 1.0);
    if (w <= 0)
        return;
    // From the start edge: the right one on a right-to-left page.
    QRectF fill(0, 0, w, track.height());
    // Moves the fill without changing its width: 72 px on a 200 px track then covers x from 128 to
    // 200.
    if (layoutDirection() == Qt::RightToLeft)
        fill.moveRight(track.right());
    p.setBrush(m_fill);
    p.drawRoundedRect(fill, r, r);
}

// --- HealthMetricCard ---------------------------------------------------------------------------

HealthMetricCard::HealthMetricCard(const HealthMetric &metric, bool isCompact,
                                   std::function<void()> onTap, QWidget *parent)
    : Panel(parent), m_metric(metric), m_compactForm(isCompact), m_onTap(std::move(onTap))
{
    // The two forms carry different object names, so style rules and lookups can tell a row from a
    // card.
    setObjectName(isCompact ? QStringLiteral("healthMetricRow") : QStringLiteral("healthMetricCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The visible text sits in child labels, so the focusable card needs a spoken name of its own,
    // made of the metric's name and formatted value.
    setAccessibleName(display::metricDisplayName(metric.name) + QLatin1Char(' ') + metric.formattedValue());
    // Must be settled before a builder runs, because both builders write m_valueColor into the
    // style of the value label.
    const double number = display::numericValue(metric.value);
    m_valueColor = QColor::fromRgba(display::valueColor(metric.unit, number));
    QColor border = QColor::fromRgba(metric.statusColor());
    border.setAlphaF(isCompact ? 0.15 : 0.2);
    setBorder(border, 1);
    // Two separate questions: the parameter isCompact picks row or card, while narrow only picks
    // smaller sizes within that form. The namespace is spelled out because the parameter hides the
    // function of the same name. The parent is asked first, as the card has not been laid out yet.
    const bool narrow = securityui::isCompact(parent ? parent : this);
    if (isCompact)
        buildCompact(narrow);
    else
        buildFull(narrow);
}

// Stacks header, value, optional bar and time in one column. The stretches after the header and
// before the time share the spare height, so the value and bar float in the middle when a grid
// makes the card taller.
void HealthMetricCard::buildFull(bool narrow)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    const QColor status = QColor::fromRgba(m_metric.statusColor());
    const QColor metricColour = QColor::fromRgba(display::metricColor(m_metric.name));
    const double number = display::numericValue(m_metric.value);
    auto *column = new QVBoxLayout(this);
    const int pad = sized(narrow, 14, 10);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(narrow, 6, 4));

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *badge = iconLabel(metricPixmap(m_metric.name, sized(narrow, 20, 16), metricColour, dpr),
                            QStringLiteral("metricIcon"), this);
    // The margins let the tint show around the icon: a 20 px icon plus 6 px on each side gives a
    // 32 px badge.
    badge->setContentsMargins(6, 6, 6, 6);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint(metricColour, 0.1)));
    header->addWidget(badge);
    auto *name = new FittedLabel(display::metricDisplayName(m_metric.name), 1, this);
    name->setObjectName(QStringLiteral("metricName"));
    name->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                            .arg(t.text.name())
                            .arg(sized(narrow, 14, 12)));
    // The stretch factor gives the name all the width that the badge and the chip leave over.
    header->addWidget(name, 1);
    auto *chip = new QWidget(this);
    chip->setObjectName(QStringLiteral("metricStatusChip"));
    // Lets the style sheet paint the background and border of this plain QWidget.
    chip->setAttribute(Qt::WA_StyledBackground);
    // Selected by object name, so the chip's border and background do not spread to the icon and
    // text inside it.
    chip->setStyleSheet(QStringLiteral("#metricStatusChip { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(tint(status, 0.1), tint(status, 0.3)));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(6, 2, 8, 2);
    chipRow->setSpacing(4);
    chipRow->addWidget(iconLabel(statusPixmap(m_metric.status, sized(narrow, 14, 12), status, dpr),
                                 QStringLiteral("metricStatusIcon"), chip));
    auto *statusText = new QLabel(m_metric.statusDisplay(), chip);
    statusText->setObjectName(QStringLiteral("metricStatus"));
    // The text takes a shade chosen for the theme's brightness, while the icon, tint and border
    // keep the plain status colour.
    statusText->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px; background: transparent; border: none;")
                                  .arg(AppColors::textShadeOf(status, AppThemeApplier::current().brightness)
                                           .name())
                                  .arg(sized(narrow, 12, 10)));
    chipRow->addWidget(statusText);
    header->addWidget(chip);
    column->addLayout(header);
    column->addStretch();

    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(4);
    valueRow->addStretch();
    auto *value = new QLabel(m_metric.value, this);
    value->setObjectName(QStringLiteral("metricValue"));
    value->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                             .arg(m_valueColor.name())
                             .arg(sized(narrow, 26, 20)));
    auto *unit = new QLabel(m_metric.unit, this);
    unit->setObjectName(QStringLiteral("metricUnit"));
    unit->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.muted.name(QColor::HexArgb))
                            .arg(sized(narrow, 14, 12)));
    // The value and unit differ in font size, so they are aligned on the baseline; centring them
    // would leave the smaller unit hanging above the digits' foot.
    valueRow->addWidget(value, 0, Qt::AlignBaseline);
    valueRow->addWidget(unit, 0, Qt::AlignBaseline);
    valueRow->addStretch();
    column->addLayout(valueRow);

    // Decided by the metric's name, not by its unit. The same parsed number feeds the fill's
    // colour, its length and the middle label, so the three agree.
    if (display::isPercentageMetric(m_metric.name)) {
        const QColor fill = QColor::fromRgba(display::fillColor(number));
        column->addWidget(new MetricBar(display::fillFraction(number), fill, sized(narrow, 6, 5), this));
        // The row with 0%, the middle label and 100% is left out on narrow pages; the bar itself
        // stays.
        if (!narrow) {
            auto *scale = new QWidget(this);
            scale->setObjectName(QStringLiteral("metricScale"));
            auto *scaleRow = new QHBoxLayout(scale);
            scaleRow->setContentsMargins(0, 0, 0, 0);
            // Text this small is drawn too thin for a grey: the body colour.
            const QString faint = QStringLiteral("color: %1; font-family: Vazirmatn; font-size: 10px;")
                                      .arg(t.body.name(QColor::HexArgb));
            auto *start = new QLabel(QStringLiteral("0%"), scale);
            start->setStyleSheet(faint);
            auto *middle = new QLabel(display::scaleLabel(number), scale);
            middle->setObjectName(QStringLiteral("metricScaleMiddle"));
            middle->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: 10px;")
                                      .arg(AppColors::textShadeOf(fill, AppThemeApplier::current().brightness)
                                               .name()));
            auto *end = new QLabel(QStringLiteral("100%"), scale);
            end->setStyleSheet(faint);
            scaleRow->addWidget(start);
            scaleRow->addStretch();
            scaleRow->addWidget(middle);
            scaleRow->addStretch();
            scaleRow->addWidget(end);
            column->addWidget(scale);
        }
    }
    column->addStretch();
    // Worked out once against the shared clock while building. The text does not age by itself; it
    // is renewed when the page builds a new card.
    auto *time = new FittedLabel(display::relativeTime(m_metric.timestamp, Clock::instance().nowUtc()), 1, this);
    time->setObjectName(QStringLiteral("metricTime"));
    // Text this small is drawn too thin for a grey: the body colour.
    time->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(tones().body.name(QColor::HexArgb))
                            .arg(sized(narrow, 11, 10)));
    column->addWidget(time);
}

// Dot, name, value and status icon in a single line. The name takes the spare width, which pushes
// the value and the icon to the end edge. The value uses formattedValue() in one label, unlike the
// full card, where number and unit are styled apart.
void HealthMetricCard::buildCompact(bool narrow)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    const QColor status = QColor::fromRgba(m_metric.statusColor());
    auto *row = new QHBoxLayout(this);
    const int pad = sized(narrow, 14, 10);
    row->setContentsMargins(pad, sized(narrow, 12, 8), pad, sized(narrow, 12, 8));
    row->setSpacing(8);
    auto *dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("metricDot"));
    // An 8 px square with a 4 px corner radius draws as a circle.
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(status.name()));
    row->addWidget(dot);
    auto *name = new FittedLabel(display::metricDisplayName(m_metric.name), 1, this);
    name->setObjectName(QStringLiteral("metricName"));
    name->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.text.name())
                            .arg(sized(narrow, 14, 12)));
    row->addWidget(name, 1);
    auto *value = new QLabel(m_metric.formattedValue(), this);
    value->setObjectName(QStringLiteral("metricFormattedValue"));
    value->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                             .arg(m_valueColor.name())
                             .arg(sized(narrow, 14, 12)));
    row->addWidget(value);
    row->addWidget(iconLabel(statusPixmap(m_metric.status, sized(narrow, 18, 16), status, dpr),
                             QStringLiteral("metricStatusIcon"), this));
}

void HealthMetricCard::mouseReleaseEvent(QMouseEvent *event)
{
    Panel::mouseReleaseEvent(event);
    // Counts as a tap only if the left button is let go inside the card, so dragging off it
    // cancels. The callback runs last, and no member is used after it returns.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void HealthMetricCard::keyPressEvent(QKeyEvent *event)
{
    // Gives keyboard users the same action as a tap. A handled key returns early and so does not
    // travel on to the parent; other keys, or a card without a callback, go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    Panel::keyPressEvent(event);
}

void HealthMetricCard::enterEvent(QEnterEvent *event)
{
    Panel::enterEvent(event);
    m_hover = true;
    update();
}

void HealthMetricCard::leaveEvent(QEvent *event)
{
    Panel::leaveEvent(event);
    m_hover = false;
    update();
}

void HealthMetricCard::paintEvent(QPaintEvent *event)
{
    Panel::paintEvent(event);
    // Keyboard focus gets the same wash as the pointer, so the focused card can be seen. The base
    // has already painted the panel, and the child labels are drawn afterwards, above the wash.
    if (!m_hover && !hasFocus())
        return;
    // A faint wash over the card while the pointer is on it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset from the edges so the wash stays inside the panel's outline, with one pixel more at
    // the bottom.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -2), 12, 12);
    p.fillPath(path, QColor(21, 101, 192, 14));
}

} // namespace admin
