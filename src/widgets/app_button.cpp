#include "widgets/app_button.h"

#include "utils/app_fonts.h"
#include "widgets/app_theme_applier.h"
#include "widgets/focus_ring.h"
#include "widgets/reduced_motion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kRingMargin = 2; // room for the 2-pixel focus ring around the box
constexpr int kMinBox = 48;
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kIconSize = 18;
constexpr int kIconGap = 8;
constexpr int kRadius = 12;
constexpr int kRingRadius = 14;
constexpr int kAnimationMs = 120;
// How far towards white the dark theme lifts the brand blue of the labels.
constexpr qreal kDarkSecondaryLift = 0.75;
constexpr qreal kDarkTertiaryLift = 0.5;

// The keys with which a focused push button would click.
bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Enter ||
           key == Qt::Key_Return;
}

} // namespace

AppButton::AppButton(const QString &label, std::function<void()> onPressed,
                     AppButtonVariant variant, const QIcon &icon, bool fullWidth, QWidget *parent)
    : QPushButton(parent), m_onPressed(std::move(onPressed)), m_variant(variant)
{
    setIcon(icon);
    setLabel(label);
    setFullWidth(fullWidth);
    setCursor(Qt::PointingHandCursor);
    // Focus comes from the keyboard (Tab) only, as a tap does not move focus.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setDefault(false);
    setAttribute(Qt::WA_Hover);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });

    connect(this, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressed(false); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void AppButton::setLabel(const QString &label)
{
    m_label = label;
    // The label is painted here; the button's own text would turn "&" into a shortcut.
    setAccessibleName(label);
    updateGeometry();
    update();
}

void AppButton::setVariant(AppButtonVariant variant)
{
    m_variant = variant;
    update();
}

void AppButton::setFullWidth(bool fullWidth)
{
    m_fullWidth = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void AppButton::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    const qreal target = pressed ? 1.0 : 0.0;
    m_animation->stop();
    if (reducedMotion()) {
        // Colours change at once and the box stays where it is (see pressOffset).
        m_progress = target;
    } else {
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    update();
}

qreal AppButton::pressOffset() const
{
    return reducedMotion() ? 0.0 : m_progress;
}

QFont AppButton::labelFont() const
{
    QFont font(QString::fromLatin1(AppFonts::kInterfaceFamily));
    // Pixel size: the label keeps its size whatever the system's text scaling.
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize AppButton::contentSize() const
{
    const QFontMetricsF metrics(labelFont());
    const qreal textWidth = metrics.horizontalAdvance(m_label);
    const qreal lineHeight = 14 * 1.2;
    qreal width = textWidth;
    if (!icon().isNull())
        width += kIconSize + kIconGap;
    const qreal height = qMax<qreal>(lineHeight, icon().isNull() ? 0 : kIconSize);
    return QSize(qCeil(width), qCeil(height));
}

QSize AppButton::sizeHint() const
{
    const QSize content = contentSize();
    const int boxWidth = qMax(kMinBox, content.width() + 2 * kPadH);
    const int boxHeight = qMax(kMinBox, content.height() + 2 * kPadV);
    return QSize(boxWidth + 2 * kRingMargin, boxHeight + 2 * kRingMargin);
}

QSize AppButton::minimumSizeHint() const
{
    return sizeHint();
}

QColor AppButton::backgroundColour(bool pressed) const
{
    const AppTheme &theme = AppThemeApplier::current();
    switch (m_variant) {
    case AppButtonVariant::primary:
        return pressed ? QColor(0xFF003A92) : QColor(0xFF004AAD);
    case AppButtonVariant::danger:
        return pressed ? QColor(0xFFB91C1C) : QColor(0xFFDC2626);
    case AppButtonVariant::secondary:
        return withOpacity(QColor(0xFFE8F0FF), theme.isDark() ? 0.25 : 0.8);
    case AppButtonVariant::tertiary:
        return Qt::transparent;
    }
    return Qt::transparent;
}

QColor AppButton::borderColour() const
{
    if (m_variant != AppButtonVariant::secondary)
        return QColor();
    const AppTheme &theme = AppThemeApplier::current();
    if (!theme.isDark())
        return withOpacity(QColor(0xFF004AAD), 0.4);
    // The dark brand blue at 0.65 all but vanishes against the light wash of the dark
    // background: the outline takes a lightened brand so the button reads as outlined.
    return withOpacity(lerpColor(theme.scheme.primary, Qt::white, 0.5), 0.65);
}

QColor AppButton::labelColour() const
{
    if (m_variant == AppButtonVariant::primary || m_variant == AppButtonVariant::danger)
        return Qt::white;
    const AppTheme &theme = AppThemeApplier::current();
    if (!theme.isDark())
        return QColor(0xFF004AAD);
    // The dark theme's brand blue on the dark surfaces (and on the secondary button's light
    // wash) stays under 2.5:1; lightened, the labels reach 4.5:1.
    return lerpColor(theme.scheme.primary, Qt::white,
                     m_variant == AppButtonVariant::secondary ? kDarkSecondaryLift
                                                              : kDarkTertiaryLift);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box =
        QRectF(rect()).adjusted(kRingMargin, kRingMargin, -kRingMargin, -kRingMargin);
    const QRectF moved = box.translated(0, pressOffset());

    const QColor background =
        lerpColor(backgroundColour(false), backgroundColour(true), m_progress);
    QPainterPath shape;
    shape.addRoundedRect(moved, kRadius, kRadius);
    if (background.alpha() > 0)
        painter.fillPath(shape, background);
    const QColor border = borderColour();
    if (border.isValid()) {
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(moved.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }

    // Content: [icon, gap, label] centred; the row runs from the start side, so in right-to-left
    // layouts the icon sits to the right of the label.
    const QSize content = contentSize();
    const QColor colour = labelColour();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    qreal x = moved.center().x() - content.width() / 2.0;
    const qreal cy = moved.center().y();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(m_label);
    QRectF iconRect;
    QRectF textRect;
    if (!icon().isNull()) {
        if (rtl) {
            textRect = QRectF(x, cy - content.height() / 2.0, textWidth, content.height());
            iconRect = QRectF(x + textWidth + kIconGap, cy - kIconSize / 2.0, kIconSize, kIconSize);
        } else {
            iconRect = QRectF(x, cy - kIconSize / 2.0, kIconSize, kIconSize);
            textRect = QRectF(x + kIconSize + kIconGap, cy - content.height() / 2.0, textWidth,
                              content.height());
        }
        // Icons follow the label colour, as monochrome icons do.
        QPixmap pixmap = icon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF());
        QPainter tint(&pixmap);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), colour);
        tint.end();
        painter.drawPixmap(iconRect.topLeft(), pixmap);
    } else {
        textRect = QRectF(x, cy - content.height() / 2.0, textWidth, content.height());
    }
    painter.setFont(font);
    painter.setPen(colour);
    // A little extra width so rounding never elides the last glyph.
    painter.drawText(textRect.adjusted(-1, 0, 1, 0), Qt::AlignCenter | Qt::TextSingleLine, m_label);

    if (showsFocusRing(this)) {
        painter.setPen(QPen(withOpacity(QColor(0xFF004AAD), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRingRadius, kRingRadius);
    }
}

void AppButton::keyPressEvent(QKeyEvent *event)
{
    // A focused button acts on Space (on release, as a tap does) and on Enter, so a form can be
    // submitted with the keyboard alone. The key is always taken: no dialog's default button
    // fires instead of the focused one.
    if (!isActivationKey(event->key())) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Space)
        QPushButton::keyPressEvent(event);
    else
        click();
}

void AppButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space)
        QPushButton::keyReleaseEvent(event);
    else if (isActivationKey(event->key()))
        event->accept();
    else
        QPushButton::keyReleaseEvent(event);
}

void AppButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    update();
}

void AppButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    update();
}

void AppButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange)
        update();
}
