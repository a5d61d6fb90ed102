#include "admin/widgets/recent_activity_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace admin {

RecentActivityItem::RecentActivityItem(AppIcon icon, QString title, QString subtitle,
                                       QString time, QColor colour, std::function<void()> action,
                                       QWidget *parent)
    : QFrame(parent), m_action(std::move(action))
{
    setObjectName(QStringLiteral("recentActivityItem"));
    if (m_action)
        setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#activityIcon { background: rgba(%1,%2,%3,26);"
                                 " border-radius: 10px; }"
                                 "#activityTitle { color: #1F2937; font-size: 13px;"
                                 " font-weight: 600; }"
                                 "#activitySubtitle { color: #6B7280; font-size: 11px; }"
                                 "#activityTime { color: #9CA3AF; font-size: 10px; }")
                      .arg(colour.red())
                      .arg(colour.green())
                      .arg(colour.blue()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("activityIcon"));
    iconLabel->setContentsMargins(8, 8, 8, 8);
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

void RecentActivityItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_action && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        m_action();
    QFrame::mouseReleaseEvent(event);
}

} // namespace admin
