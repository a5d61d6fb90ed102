/*
 * Builds the card's labels once, in the constructor, from its own copy of the notification, and
 * afterwards reacts to size, pointer and keys. A resize cuts the title again, a mouse release or
 * an activation key calls the tap callback, and hovering adds a tint in paintEvent. The label
 * colours are taken from the theme at construction; the hover tint is read again at each paint.
 */
#include "widgets/pinned_notification_card.h"

#include "l10n/app_localizations.h"
#include "providers/notification_screen_rules.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "widgets/active_locale.h"
#include "widgets/app_theme_applier.h"
#include "widgets/notification_glyphs.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

PinnedNotificationCard::PinnedNotificationCard(const UserNotification &notification,
                                               std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_notification(notification), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("pinned-notification-card"));
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the card, which keyPressEvent needs, but a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    // The full title, so assistive tools read it whole even when the visible one is cut.
    setAccessibleName(notification.title);
    // Qt then repaints the card when the pointer enters or leaves; paintEvent relies on this
    // because it only looks at underMouse.
    setAttribute(Qt::WA_Hover);
    const AppTheme &theme = AppThemeApplier::current();
    const NotificationTypeStyle style = NotificationRules::typeStyle(notification.type);
    // The amber tint is drawn for white; the dark card takes a faint one.
    const bool dark = theme.isDark();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("pinned-notification-badge"));
    badge->setPixmap(notificationBadgePixmap(style, 36));
    badge->setFixedSize(36, 36);
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("pinned-notification-title"));
    m_title->setFont(themedFont(14, 700));
    setLabelColour(m_title, theme.scheme.onSurface);
    m_title->setMinimumWidth(1);
    // The title's own length must not widen the card: the label takes the width left beside the
    // badge, and elideTitle fits the text to it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StartAlignment::apply(m_title);
    first->addWidget(m_title, 1);
    auto *important = new QLabel(NotificationTexts(catalogueOf(this)).important(), this);
    important->setObjectName(QStringLiteral("pinned-notification-important"));
    important->setFont(themedFont(10, 600));
    important->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 2px 6px; }")
            .arg(cssColor(AppColors::textShadeOf(NotificationRules::kImportant, theme.brightness)),
                 cssColor(dark ? withOpacity(NotificationRules::kImportant, 0.15)
                               : NotificationRules::tintOf(NotificationRules::kImportant))));
    first->addWidget(important, 0, Qt::AlignVCenter);
    texts->addLayout(first);

    auto *message = new QLabel(notification.message, this);
    message->setObjectName(QStringLiteral("pinned-notification-message"));
    message->setWordWrap(true);
    message->setFont(themedFont(12, 400));
    setLabelColour(message, AppColors::textShadeOf(QColor(0x6B, 0x72, 0x80), theme.brightness));
    message->setMinimumWidth(1);
    StartAlignment::apply(message);
    texts->addWidget(message);

    auto *date = new QLabel(notification.formattedDate(), this);
    date->setObjectName(QStringLiteral("pinned-notification-date"));
    date->setFont(themedFont(10, 400));
    setLabelColour(date, AppColors::textShadeOf(QColor(0x9C, 0xA3, 0xAF), theme.brightness));
    StartAlignment::apply(date);
    texts->addWidget(date);
    row->addLayout(texts, 1);
    // The pointer then acts on the card itself, not on its labels. The loop comes after the last
    // label is made; one added later would not be covered.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the title its first text. The layout has not run yet, so resizeEvent does the cut
    // again with the real width.
    elideTitle();
}

// Cuts from the stored title, not from the text on the label, so letters come back when the card
// grows. The width is at least 10: a label of width 1 is measured as 10.
void PinnedNotificationCard::elideTitle()
{
    const int width = qMax(10, m_title->width());
    m_title->setText(m_title->fontMetrics().elidedText(m_notification.title, Qt::ElideRight, width));
    m_title->setToolTip(m_notification.title);
}

void PinnedNotificationCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elideTitle();
}

// A release outside the card's rectangle does not call the callback, so dragging off the card
// cancels the tap.
void PinnedNotificationCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

// With a callback, Return, Enter and Space act as a tap and the event stops here. Other keys, or a
// card without a callback, go on to the base class.
void PinnedNotificationCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onTap) {
        m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The frame is painted first, so the tint of the primary colour at 0.04 opacity lies over its
// background; the child labels are painted after it.
void PinnedNotificationCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!underMouse())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(AppThemeApplier::current().scheme.primary, 0.04));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
