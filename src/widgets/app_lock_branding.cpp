/*
 * Provides the pieces of a lock screen: a gradient backdrop that holds one content widget, a brand
 * header, a card with a painted shadow, a feature tile, a busy ring and a main button. Backdrop
 * and card ask for the theme at every paint, so a repaint is enough to follow a theme change. The
 * header renews its texts when its locale changes. The button owns a busy ring, which it shows in
 * place of its icon while it is busy.
 */
#include "widgets/app_lock_branding.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "utils/app_icon_image.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/focus_ring.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool isDark()
{
    return AppThemeApplier::current().isDark();
}

} // namespace

// --- Backdrop ---------------------------------------------------------------------------------

AppLockBackdrop::AppLockBackdrop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-lock-backdrop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Replaces whatever the backdrop shows. The previous widget is deleted at once, so it must not be
// passed in again or used afterwards. The new one becomes a child of the backdrop. The cast holds
// because the constructor installs a QVBoxLayout.
void AppLockBackdrop::setContent(QWidget *content)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Deleting a layout item does not delete its widget, hence the two deletes, the widget first
    // because it is reached through the item. takeAt returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(content);
}

void AppLockBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QLinearGradient ground(area.topLeft(), area.bottomRight());
    if (isDark()) {
        ground.setColorAt(0, QColor(0x07, 0x14, 0x26));
        ground.setColorAt(1, QColor(0x0B, 0x2A, 0x55));
    } else {
        ground.setColorAt(0, QColor(0x00, 0x3A, 0x92));
        ground.setColorAt(1, QColor(0x07, 0x5D, 0xC4));
    }
    painter.fillRect(area, ground);
    // The glows are painted, not widgets, so they can never take a click.
    painter.setPen(Qt::NoPen);
    const qreal w = area.width();
    const qreal h = area.height();
    painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.08)));
    // Reaches 60 past the right edge: in a width of 400 it spans x 230 to 460. The next circle
    // follows the bottom edge and reaches 120 below it; the last keeps a fixed place at the left.
    painter.drawEllipse(QRectF(w + 60 - 230, -90, 230, 230));
    painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.06)));
    painter.drawEllipse(QRectF(-75, h + 120 - 280, 280, 280));
    painter.setBrush(QColor(0xFF, 0x6B, 0x35, qRound(255 * 0.08)));
    painter.drawEllipse(QRectF(-45, 150, 120, 120));
}

// --- Logo badge -------------------------------------------------------------------------------

AppLogoBadge::AppLogoBadge(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The insets and corner radii are fractions of the side, so the badge keeps its proportions at any
// size. At 78 the image is inset by 5.46 and clipped to corners of radius 14.04.
void AppLogoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal s = m_size;
    const QRectF outer(0.5, 0.5, s - 1, s - 1);
    painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.75)), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(outer, 0.24 * s, 0.24 * s);
    const QRectF inner = QRectF(0, 0, s, s).adjusted(0.07 * s, 0.07 * s, -0.07 * s, -0.07 * s);
    QPainterPath clip;
    clip.addRoundedRect(inner, 0.18 * s, 0.18 * s);
    painter.setClipPath(clip);
    painter.drawImage(inner, AppIconImage::load());
}

// --- Brand header -----------------------------------------------------------------------------

AppLockBrandHeader::AppLockBrandHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-lock-brand-header"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new AppLogoBadge(78, this), 0, Qt::AlignHCenter);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("app-lock-app-name"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_name->setFont(themedFont(24, 900));
    setLabelColour(m_name, Qt::white);
    column->addWidget(m_name);
    m_tagline = new QLabel(this);
    m_tagline->setObjectName(QStringLiteral("app-lock-tagline"));
    m_tagline->setAlignment(Qt::AlignCenter);
    m_tagline->setWordWrap(true);
    m_tagline->setFont(themedFont(14, 400));
    setLabelColour(m_tagline, QColor(255, 255, 255, qRound(255 * 0.78)));
    column->addWidget(m_tagline);
    retranslate();
}

QString AppLockBrandHeader::tagline(const QLocale &locale)
{
    return ThreeFormPicker::t(locale, QStringLiteral("Your secure financial workspace"),
                              QStringLiteral("محیط امن مدیریت مالی شما"),
                              QStringLiteral("ستاسو خوندي مالي کاري چاپېریال"));
}

// A locale change on a parent also arrives here, unless the header has a locale of its own.
// locale() already returns the new value by then.
void AppLockBrandHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

// If there is no catalogue for the locale, the name label keeps the text it had, which is empty at
// construction. The tagline is set in either case.
void AppLockBrandHeader::retranslate()
{
    if (const auto catalogue = AppLocalizations::lookup(locale()))
        m_name->setText(catalogue->appName());
    m_tagline->setText(tagline(locale()));
}

// --- Card -------------------------------------------------------------------------------------

AppLockCard::AppLockCard(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void AppLockCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins are the room for the shadow, which falls downwards: half of kShadow above the
    // card, one and a half below.
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow / 2.0, -kShadow, -kShadow * 1.5);
    // A deep, soft shadow: rings of falling opacity under the card.
    painter.setPen(Qt::NoPen);
    // Goes from the widest ring to the narrowest, each less transparent than the one before.
    // Overlapping rings add up, so the shadow darkens towards the card. If kShadow were 20, the
    // first ring would have alpha 6 and the last, at i = 2, alpha 24. The card painted afterwards
    // hides their middle.
    for (int i = kShadow; i > 0; i -= 2) {
        painter.setBrush(QColor(0, 0, 0, 6 + (kShadow - i)));
        painter.drawRoundedRect(card.adjusted(-i, -i / 2.0 + 4, i, i + 4), 26 + i, 26 + i);
    }
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    const bool dark = isDark();
    fill.setColorAt(0, dark ? QColor(0x21, 0x31, 0x4B) : QColor(Qt::white));
    fill.setColorAt(1, dark ? QColor(0x16, 0x22, 0x38) : QColor(0xF4, 0xF7, 0xFC));
    painter.setBrush(fill);
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 28) : QColor(255, 255, 255, 200), 1));
    painter.drawRoundedRect(card, 26, 26);
}

// --- Feature tile -----------------------------------------------------------------------------

AppLockFeatureIcon::AppLockFeatureIcon(AppIcon icon, QWidget *parent)
    : QWidget(parent), m_icon(icon)
{
    setFixedSize(58, 58);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppLockFeatureIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 58, 58);
    fill.setColorAt(0, QColor(0x1A, 0x5A, 0xC4));
    fill.setColorAt(1, QColor(0x00, 0x3A, 0x92));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0, 0, 58, 58), 18, 18);
    paintAppIcon(painter, QRectF(14.5, 14.5, 29, 29), m_icon, Qt::white);
}

// --- Busy ring --------------------------------------------------------------------------------

AppBusyRing::AppBusyRing(int size, QColor colour, QWidget *parent)
    : QWidget(parent), m_colour(colour), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("app-busy-ring"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The timer is only set up here; showEvent starts it. One step of 8 degrees every 16 ms makes
    // a full turn in 45 steps, about 0.72 seconds.
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void AppBusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the width but at least 2: a ring of 20 gets 2, one of 48 gets 4.8. The arc is
    // inset by this full width, so its stroke stays inside the widget.
    const qreal pen = qMax(2.0, width() / 10.0);
    painter.setPen(QPen(m_colour, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts angles counter-clockwise, so negating the growing angle turns the ring clockwise.
    // A quarter of the circle stays open.
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

void AppBusyRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

// Without the stop the timer would go on firing for a hidden ring. The angle is kept, so the ring
// resumes from there.
void AppBusyRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

// --- Primary button ---------------------------------------------------------------------------

AppLockPrimaryButton::AppLockPrimaryButton(AppIcon icon, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(themedFont(16, 800));
    // The 20 matches iconSize in paintEvent, as the ring takes the icon's place. Hiding it keeps
    // its timer off until setBusy shows it.
    m_ring = new AppBusyRing(20, Qt::white, this);
    m_ring->hide();
}

// Disabling the button is what stops clicks while it is busy. Ending the busy state enables it
// unconditionally, so a caller that wants it disabled for another reason has to set that
// afterwards.
void AppLockPrimaryButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    m_ring->setVisible(busy);
    update();
}

// Font and height both enter sizeHint, so the layout has to be told through updateGeometry; a
// repaint alone would leave the old size.
void AppLockPrimaryButton::setOutlined(bool outlined)
{
    m_outlined = outlined;
    setFont(themedFont(15, outlined ? 700 : 800));
    updateGeometry();
    update();
}

void AppLockPrimaryButton::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

// Adds the icon of 20, the gap of 8 and 32 of side padding, the same numbers paintEvent subtracts.
// A label 100 wide gives 160, which leaves it exactly its 100, so it is not elided at that size.
QSize AppLockPrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20 + 8 + 32, m_outlined ? 50 : 54};
}

QSize AppLockPrimaryButton::minimumSizeHint() const
{
    return {120, m_outlined ? 50 : 54};
}

void AppLockPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor disabled(0x9D, 0xB8, 0xE6);
    QColor ink = Qt::white;
    if (m_outlined) {
        ink = isEnabled() ? m_accent : disabled;
        painter.setPen(QPen(ink, 1.2));
        painter.setBrush(isDown() ? QColor(ink.red(), ink.green(), ink.blue(), 25)
                                  : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 16, 16);
    } else {
        QColor fill = isEnabled() ? QColor(0x00, 0x4A, 0xAD) : disabled;
        if (isEnabled() && isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 16, 16);
    }
    if (showsFocusRing(this)) {
        painter.setPen(QPen(QColor(255, 255, 255, 170), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 3, with the radius cut from 16 to 13 so that the ring runs parallel to the
        // edge.
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 13, 13);
    }

    // Icon before the label in the reading direction, the pair centred; a long label is
    // elided rather than drawn past the edges.
    const QFontMetrics metrics(font());
    const int iconSize = 20;
    const int gap = 8;
    const int room = qMax(0, width() - 32 - iconSize - gap);
    const QString label = metrics.elidedText(text(), Qt::ElideRight, room);
    const int textWidth = metrics.horizontalAdvance(label);
    const int total = iconSize + gap + textWidth;
    // With a width of 200 and a label of 80 the total is 108 and start is 46. Left to right puts
    // the icon at 46 and the text at 74; right to left puts the text at 46 and the icon at 134.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = (width() - total) / 2;
    const int iconX = rtl ? start + textWidth + gap : start;
    const int textX = rtl ? start : start + iconSize + gap;
    const int iconY = (height() - iconSize) / 2;
    // The ring is a child widget that paints itself, so it is only moved to the icon's slot. Doing
    // this at each paint keeps it in place after a resize or a new label.
    if (m_busy)
        m_ring->move(iconX, iconY);
    else
        paintAppIcon(painter, QRectF(iconX, iconY, iconSize, iconSize), m_icon, ink);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(textX, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     label);
}
