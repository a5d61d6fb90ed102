#include "admin/widgets/notification_card.h"

#include "admin/models/announcement_rules.h"
#include "services/notification_screen_rules.h"
#include "widgets/app_icons.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/notification_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
using namespace managementui;
namespace rules = AnnouncementRules;

namespace {

QPixmap noticeGlyph(NotificationGlyph g, int size, const QColor &colour, qreal dpr)
{
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintNotificationGlyph(p, QRectF(0, 0, size, size), g, colour);
    return pixmap;
}

QPixmap typeGlyph(const QString &type, int size, const QColor &colour, qreal dpr)
{
    if (type == QLatin1String("announcement"))
        return noticeGlyph(NotificationGlyph::announcement, size, colour, dpr);
    if (type == QLatin1String("promotional"))
        return noticeGlyph(NotificationGlyph::campaign, size, colour, dpr);
    if (type == QLatin1String("system"))
        return noticeGlyph(NotificationGlyph::settings, size, colour, dpr);
    return noticeGlyph(NotificationGlyph::bell, size, colour, dpr);
}

QLabel *iconBox(const QPixmap &icon, const QColor &colour, int side, QWidget *parent)
{
    auto *box = new QLabel(parent);
    box->setObjectName(QStringLiteral("typeIcon"));
    box->setFixedSize(side, side);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(icon);
    box->setStyleSheet(QStringLiteral("#typeIcon { background: %1; border-radius: 10px; }").arg(rgba(colour, 0.1)));
    return box;
}

QPushButton *iconButton(const QString &name, const QString &tip, const QPixmap &icon, int size,
                        QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(size, size));
    button->setFixedSize(size + 14, size + 14);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; border-radius: 6px; }"
                                         "QPushButton:hover { background: rgba(0,0,0,0.06); }"));
    return button;
}

QWidget *stat(const QString &name, const QPixmap &icon, const QString &text, const QColor &colour,
              bool compact, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *mark = new QLabel(box);
    mark->setPixmap(icon);
    row->addWidget(mark);
    auto *label = new ElidedLabel(1, box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                             .arg(colour.name(QColor::HexArgb))
                             .arg(sized(compact, 12, 11)));
    label->setFullText(text);
    row->addWidget(label, 1);
    return box;
}

} // namespace

NotificationCard::NotificationCard(AppNotification notification, bool compact, QWidget *parent)
    : TapCard(parent), m_notification(std::move(notification))
{
    setObjectName(QStringLiteral("notificationCard"));
    setAccessibleName(m_notification.title);
    const qreal dpr = devicePixelRatioF();
    const Tones t = tones();
    const QColor colour = rules::typeColour(m_notification.type);

    auto *column = new QVBoxLayout(this);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, sized(compact, 8, 6));
    column->setSpacing(sized(compact, 10, 8));

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconBox(typeGlyph(m_notification.type, sized(compact, 22, 18), colour, dpr), colour,
                              sized(compact, 40, 34), this),
                      0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *title = new ElidedLabel(1, this);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700; font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 15, 13)));
    title->setFullText(m_notification.title);
    names->addWidget(title);
    auto *audience = new QLabel(rules::audienceLabel(m_notification.targetAudience), this);
    audience->setObjectName(QStringLiteral("audienceText"));
    audience->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                .arg(t.muted.name(QColor::HexArgb))
                                .arg(sized(compact, 12, 11)));
    names->addWidget(audience);
    header->addLayout(names, 1);
    const rules::Status status = rules::status(m_notification);
    const QColor statusColour = rules::statusColour(status);
    auto *badge = new QWidget(this);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("#statusBadge { background: %1; border-radius: 10px; }").arg(rgba(statusColour, 0.1)));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(4);
    auto *badgeIcon = new QLabel(badge);
    const int small = sized(compact, 14, 12);
    badgeIcon->setPixmap(status == rules::Status::scheduled ? glyph(Glyph::clock, small, statusColour, dpr)
                         : status == rules::Status::active  ? glyph(Glyph::checkCircle, small, statusColour, dpr)
                                                            : glyph(Glyph::timer, small, statusColour, dpr));
    badgeRow->addWidget(badgeIcon);
    auto *badgeText = new QLabel(rules::statusLabel(status), badge);
    badgeText->setObjectName(QStringLiteral("statusText"));
    badgeText->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                                 .arg(statusColour.name())
                                 .arg(sized(compact, 12, 11)));
    badgeRow->addWidget(badgeText);
    header->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *message = new ElidedLabel(2, this);
    message->setObjectName(QStringLiteral("notificationMessage"));
    message->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                               .arg(t.body.name(QColor::HexArgb))
                               .arg(sized(compact, 14, 12)));
    message->setFullText(m_notification.message);
    column->addWidget(message);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(6);
    const int icon = sized(compact, 15, 13);
    stats->addWidget(stat(QStringLiteral("sentStat"), appIconPixmap(AppIcon::send, icon, t.faint, dpr),
                          QString::number(m_notification.sentCount) + QStringLiteral(" ارسال"), t.muted,
                          compact, this),
                     1);
    stats->addWidget(stat(QStringLiteral("readStat"), dashboardIconPixmap(DashboardIcon::eye, icon, t.faint, dpr),
                          QString::number(m_notification.readCount) + QStringLiteral(" مطالعه"), t.muted,
                          compact, this),
                     1);
    stats->addWidget(stat(QStringLiteral("rateStat"), dashboardIconPixmap(DashboardIcon::chart, icon, t.faint, dpr),
                          rules::readRate(m_notification.sentCount, m_notification.readCount) +
                              QStringLiteral("% نرخ"),
                          t.muted, compact, this),
                     1);
    column->addLayout(stats);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(2);
    auto *date = new QLabel(m_notification.formattedDate(), this);
    date->setObjectName(QStringLiteral("createdDate"));
    date->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.faint.name(QColor::HexArgb))
                            .arg(sized(compact, 12, 10)));
    footer->addWidget(date);
    footer->addStretch();
    const int action = sized(compact, 20, 18);
    if (rules::offersSend(m_notification)) {
        auto *send = iconButton(QStringLiteral("sendButton"), QStringLiteral("ارسال اعلان"),
                                appIconPixmap(AppIcon::send, action, rules::kGreen, dpr), action, this);
        connect(send, &QPushButton::clicked, this, &NotificationCard::sendRequested);
        footer->addWidget(send);
    }
    auto *edit = iconButton(QStringLiteral("editButton"), QStringLiteral("ویرایش"),
                            clientIconPixmap(ClientIcon::edit, action, rules::kBlue, dpr), action, this);
    connect(edit, &QPushButton::clicked, this, &NotificationCard::editRequested);
    footer->addWidget(edit);
    auto *remove = iconButton(QStringLiteral("deleteButton"), QStringLiteral("حذف"),
                              clientIconPixmap(ClientIcon::deleteBin, action, rules::kDeleteRed, dpr), action, this);
    connect(remove, &QPushButton::clicked, this, &NotificationCard::deleteRequested);
    footer->addWidget(remove);
    column->addLayout(footer);
}

SystemNotificationCard::SystemNotificationCard(QVariantMap notice, bool compact, QWidget *parent)
    : TapCard(parent), m_notice(std::move(notice))
{
    setObjectName(QStringLiteral("systemNotificationCard"));
    const qreal dpr = devicePixelRatioF();
    const Tones t = tones();
    const bool read = rules::noticeIsRead(m_notice);
    if (!read) {
        QColor frame = rules::kViolet;
        frame.setAlphaF(0.3);
        setBorder(frame, 1.2);
    }
    setAccessibleName(rules::noticeTitle(m_notice));
    auto *row = new QHBoxLayout(this);
    const int pad = sized(compact, 16, 12);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(10);
    const rules::NoticeKind kind = rules::noticeKind(m_notice);
    const int icon = sized(compact, 22, 18);
    const QPixmap pixmap = kind == rules::NoticeKind::registration
                               ? clientIconPixmap(ClientIcon::personAdd, icon, rules::kViolet, dpr)
                           : kind == rules::NoticeKind::alert
                               ? appIconPixmap(AppIcon::warning, icon, rules::kViolet, dpr)
                               : appIconPixmap(AppIcon::restart, icon, rules::kViolet, dpr);
    row->addWidget(iconBox(pixmap, rules::kViolet, sized(compact, 40, 34), this), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *title = new ElidedLabel(1, this);
    title->setObjectName(QStringLiteral("noticeTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700; font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 15, 13)));
    title->setFullText(rules::noticeTitle(m_notice));
    column->addWidget(title);
    auto *message = new ElidedLabel(2, this);
    message->setObjectName(QStringLiteral("noticeMessage"));
    message->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                               .arg(t.muted.name(QColor::HexArgb))
                               .arg(sized(compact, 13, 12)));
    message->setFullText(rules::noticeMessage(m_notice));
    column->addWidget(message);
    if (const auto name = rules::noticeText(m_notice, QStringLiteral("accountant_name"))) {
        auto *accountant = new ElidedLabel(1, this);
        accountant->setObjectName(QStringLiteral("noticeAccountant"));
        accountant->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                      .arg(t.body.name(QColor::HexArgb))
                                      .arg(sized(compact, 13, 12)));
        accountant->setFullText(QStringLiteral("صراف: ") + *name);
        column->addWidget(accountant);
    }
    auto *date = new QLabel(rules::noticeDate(m_notice), this);
    date->setObjectName(QStringLiteral("noticeDate"));
    date->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.faint.name(QColor::HexArgb))
                            .arg(sized(compact, 12, 10)));
    column->addWidget(date);
    row->addLayout(column, 1);
    if (!read) {
        auto *dot = new QLabel(this);
        dot->setObjectName(QStringLiteral("unreadDot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(rules::kViolet.name()));
        row->addWidget(dot, 0, Qt::AlignVCenter);
    }
}

} // namespace admin
