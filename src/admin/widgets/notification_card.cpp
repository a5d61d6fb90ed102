/*
 * Builds the card descriptions for announcements and system notices as trees of blocks rather than
 * widgets. Wording, colours and status decisions come from AnnouncementRules, while the functions
 * here choose sizes, layout and the keys that name the blocks. Icons are handed over as painter
 * functions taking a size, colour and pixel ratio, so the builders draw no pixmaps themselves. The
 * two factories at the end pair a card builder with a function that reads a record's id and give
 * both to a card model.
 */
#include "admin/widgets/notification_card.h"

#include "admin/models/announcement_rules.h"
#include "providers/notification_screen_rules.h"
#include "widgets/app_icons.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/notification_glyphs.h"

#include <QPainter>

namespace admin {

using securityui::Glyph;
using securityui::sized;
namespace rules = AnnouncementRules;

namespace {

// The pixmap gets size times dpr device pixels, and setting the ratio before painting lets the
// glyph be placed in logical units. At size 22 and dpr 2 it holds 44 by 44 pixels while the glyph
// rectangle stays 22 by 22.
QPixmap noticeGlyph(NotificationGlyph g, int size, const QColor &colour, qreal dpr)
{
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new QPixmap starts with undefined pixels, so it must be cleared before the antialiased
    // glyph is blended onto it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintNotificationGlyph(p, QRectF(0, 0, size, size), g, colour);
    return pixmap;
}

// Types are compared exactly, including case. An empty or unknown type ends at the bell, so a card
// is not left without an icon.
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

// The type is captured by value because the returned painter outlives the reference passed in
// here.
cardlist::IconPainter typeIcon(const QString &type)
{
    return [type](int size, const QColor &colour, qreal dpr) { return typeGlyph(type, size, colour, dpr); };
}

} // namespace

cardlist::Card notificationCard(const AppNotification &notification, bool compact)
{
    using namespace cardlist;
    // Two independent colours are used: the type's colour tints the icon box, the status colour
    // only the badge.
    const QColor colour = rules::typeColour(notification.type);
    const rules::Status status = rules::status(notification);
    const QColor statusColour = rules::statusColour(status);
    // Only scheduled and active are tested, so whatever else status() returns gets the timer. A
    // status added to the rules would show the timer too until it is given a case here.
    const Glyph statusGlyph = status == rules::Status::scheduled ? Glyph::clock
                              : status == rules::Status::active  ? Glyph::checkCircle
                                                                 : Glyph::timer;
    Block badge = tag(QStringLiteral("statusText"), rules::statusLabel(status), statusColour,
                      sized(compact, 12, 11), glyphIcon(statusGlyph), true);
    const Block header = row(
        {iconBox(typeIcon(notification.type), sized(compact, 40, 34), sized(compact, 22, 18), colour),
         column({text(QStringLiteral("notificationTitle"), notification.title, sized(compact, 15, 13), 700,
                      Ink::text),
                 text(QStringLiteral("audienceText"), rules::audienceLabel(notification.targetAudience),
                      sized(compact, 12, 11), 400, Ink::muted)},
                2),
         badge},
        10, true);

    const int iconSize = sized(compact, 15, 13);
    const int statSize = sized(compact, 12, 11);
    // Builds an icon with its value, then changes the first child so that the icon is fainter and
    // larger than the text: 15 against 12, or 13 against 11. This depends on iconLine putting the
    // icon at index 0. The sizes can be captured by reference because the lambda is only called
    // before this function returns.
    auto stat = [&](const QString &key, IconPainter painter, const QString &value) {
        Block line = iconLine(key, std::move(painter), value, statSize, Ink::muted);
        line.children[0].ink = Ink::faint;
        line.children[0].size = iconSize;
        return line;
    };
    // The percent sign belongs to the suffix added here, so readRate has to supply the figure
    // without one.
    const Block stats = row(
        {stat(QStringLiteral("sentStat"),
              [](int size, const QColor &c, qreal dpr) { return appIconPixmap(AppIcon::send, size, c, dpr); },
              QString::number(notification.sentCount) + QStringLiteral(" ارسال")),
         stat(QStringLiteral("readStat"),
              [](int size, const QColor &c, qreal dpr) {
                  return dashboardIconPixmap(DashboardIcon::eye, size, c, dpr);
              },
              QString::number(notification.readCount) + QStringLiteral(" مطالعه")),
         stat(QStringLiteral("rateStat"),
              [](int size, const QColor &c, qreal dpr) {
                  return dashboardIconPixmap(DashboardIcon::chart, size, c, dpr);
              },
              rules::readRate(notification.sentCount, notification.readCount) + QStringLiteral("% نرخ"))},
        6);

    const int action = sized(compact, 20, 18);
    // The flat flag is set on the finished block, which keeps the footer's buttons alike; a new
    // footer button should be made through this lambda too.
    auto flatButton = [&](const QString &key, IconPainter painter, const QColor &c, const QString &name) {
        Block b = iconButton(key, std::move(painter), action, c, name);
        b.flat = true;
        return b;
    };
    QList<Block> footer{text(QStringLiteral("createdDate"), notification.formattedDate(),
                             sized(compact, 12, 10), 400, Ink::faint),
                        space()};
    // Send is appended ahead of edit and delete, so leaving it out does not change the order of
    // the other two.
    if (rules::offersSend(notification))
        footer << flatButton(QStringLiteral("sendButton"),
                             [](int size, const QColor &c, qreal dpr) {
                                 return appIconPixmap(AppIcon::send, size, c, dpr);
                             },
                             rules::kGreen, QStringLiteral("ارسال اعلان"));
    footer << flatButton(QStringLiteral("editButton"),
                         [](int size, const QColor &c, qreal dpr) {
                             return clientIconPixmap(ClientIcon::edit, size, c, dpr);
                         },
                         rules::kBlue, QStringLiteral("ویرایش"))
           << flatButton(QStringLiteral("deleteButton"),
                         [](int size, const QColor &c, qreal dpr) {
                             return clientIconPixmap(ClientIcon::deleteBin, size, c, dpr);
                         },
                         rules::kDeleteRed, QStringLiteral("حذف"));

    Card card;
    card.body = column({header,
                        text(QStringLiteral("notificationMessage"),
                             rules::rightToLeftWhenPersian(notification.message),
                             sized(compact, 14, 12), 400, Ink::body, 2),
                        stats, row(footer, 2)},
                       sized(compact, 10, 8));
    card.padding = sized(compact, 16, 12);
    card.opens = true;
    return card;
}

// The notice is a loosely keyed map, so its fields are read through the rules' helpers. Optional
// parts are appended only when they apply: the text column has three or four entries depending on
// the accountant's name, and the outer row has two or three depending on the unread dot.
cardlist::Card systemNotificationCard(const QVariantMap &notice, bool compact)
{
    using namespace cardlist;
    const bool read = rules::noticeIsRead(notice);
    const rules::NoticeKind kind = rules::noticeKind(notice);
    // The kind is worked out once and captured by value, since the painter is kept in the card
    // after this function ends. Kinds other than registration and alert share the restart icon.
    IconPainter painter = [kind](int size, const QColor &c, qreal dpr) {
        return kind == rules::NoticeKind::registration ? clientIconPixmap(ClientIcon::personAdd, size, c, dpr)
               : kind == rules::NoticeKind::alert      ? appIconPixmap(AppIcon::warning, size, c, dpr)
                                                       : appIconPixmap(AppIcon::restart, size, c, dpr);
    };
    QList<Block> texts{text(QStringLiteral("noticeTitle"), rules::noticeTitle(notice),
                            sized(compact, 15, 13), 700, Ink::text),
                       text(QStringLiteral("noticeMessage"), rules::noticeMessage(notice),
                            sized(compact, 13, 12), 400, Ink::muted, 2)};
    // The line is left out when noticeText yields no value, so no bare label appears.
    if (const auto name = rules::noticeText(notice, QStringLiteral("accountant_name")))
        texts << text(QStringLiteral("noticeAccountant"), QStringLiteral("صراف: ") + *name,
                      sized(compact, 13, 12), 400, Ink::body);
    texts << text(QStringLiteral("noticeDate"), rules::noticeDate(notice), sized(compact, 12, 10), 400,
                  Ink::faint);
    QList<Block> parts{iconBox(painter, sized(compact, 40, 34), sized(compact, 22, 18), rules::kViolet),
                       column(texts, 3)};
    // The dot goes last in the row, after the texts. dot() is given no key, so the key is set on
    // the block before it is appended.
    if (!read) {
        Block unread = dot(rules::kViolet, 8);
        unread.key = QStringLiteral("unreadDot");
        parts << unread;
    }
    Card card;
    card.body = row(parts, 10);
    // Index 0 is the icon box because it is the first entry of parts. Anything placed before it
    // would receive this key instead.
    card.body.children[0].key = QStringLiteral("typeIcon");
    // The transparency is set on a copy, as kViolet itself also colours the icon box and the dot.
    // A read notice keeps the card's default border and width.
    if (!read) {
        QColor frame = rules::kViolet;
        frame.setAlphaF(0.3);
        card.border = frame;
        card.borderWidth = 1.2;
    }
    card.padding = sized(compact, 16, 12);
    card.opens = true;
    return card;
}

// The model gets the builder as a function pointer, so a change to notificationCard reaches the
// list without touching this factory.
AnnouncementCardModel *makeAnnouncementCardModel(QObject *parent)
{
    return new AnnouncementCardModel([](const AppNotification &n) { return n.id; }, &notificationCard,
                                     parent);
}

// The id is converted to text, so a numeric 42 becomes "42". A record without an id yields an
// empty string, which means that several such records cannot be told apart by it.
SystemNoticeCardModel *makeSystemNoticeCardModel(QObject *parent)
{
    return new SystemNoticeCardModel(
        [](const QVariantMap &notice) { return notice.value(QStringLiteral("id")).toString(); },
        &systemNotificationCard, parent);
}

} // namespace admin
