/*
 * Builds one row with an icon, two stacked texts and a time, and keeps its text colours in step
 * with the theme. The constructor stores the action and the tint, then sets a sheet that finds the
 * labels by object name. A palette change rebuilds that sheet, and a left button released over the
 * row runs the action.
 */
#include "admin/widgets/recent_activity_item.h"

#include "admin/widgets/security_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace admin {

RecentActivityItem::RecentActivityItem(AppIcon icon, QString title, QString subtitle,
                                       QString time, QColor colour, std::function<void()> action,
                                       QWidget *parent)
    : QFrame(parent), m_action(std::move(action)), m_colour(colour)
{
    setObjectName(QStringLiteral("recentActivityItem"));
    // An empty std::function tests false: such a row keeps the normal cursor, and
    // mouseReleaseEvent skips the call, which would otherwise throw.
    if (m_action)
        setCursor(Qt::PointingHandCursor);
    restyle();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("activityIcon"));
    iconLabel->setContentsMargins(8, 8, 8, 8);
    // Drawn once in the row's own colour, which does not come from the theme, so restyle has no
    // need to redo it.
    iconLabel->setPixmap(appIconPixmap(icon, 18, colour, devicePixelRatioF()));
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("activityTitle"));
    titleLabel->setWordWrap(true);
    auto *subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setObjectName(QStringLiteral("activitySubtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    auto *timeLabel = new QLabel(time);
    timeLabel->setObjectName(QStringLiteral("activityTime"));
    row->addWidget(timeLabel, 0, Qt::AlignTop);
}

void RecentActivityItem::restyle()
{
    const securityui::Tones t = securityui::tones();
    // The selectors must match the object names given in the constructor. The icon's background is
    // its own colour at alpha 26 of 255, about a tenth.
    const QString sheet = QStringLiteral("#activityIcon { background: rgba(%1,%2,%3,26);"
                                 " border-radius: 10px; }"
                                 "#activityTitle { color: %4; font-size: 13px;"
                                 " font-weight: 600; }"
                                 "#activitySubtitle { color: %5; font-size: 11px; }"
                                 "#activityTime { color: %6; font-size: 10px; }")
                      .arg(m_colour.red())
                      .arg(m_colour.green())
                      .arg(m_colour.blue())
                      .arg(t.text.name(), t.muted.name(), t.faint.name());
    // Setting a sheet changes the palette, which calls this again: only a new look restyles.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void RecentActivityItem::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void RecentActivityItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is tested because a press that began on the row and was dragged off it still
    // delivers its release here.
    if (m_action && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        m_action();
    QFrame::mouseReleaseEvent(event);
}

} // namespace admin
