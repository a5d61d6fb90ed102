/*
 * Builds two cards about an account's signed-in sessions: one showing the details of a single
 * session, and one showing totals with device and browser shares. Each constructor lays out its
 * whole card once, picking texts for the language and colours for the theme as they are while it
 * runs; none of the functions here bring them up to date later. The session card reports a press
 * on its button through a callback and changes nothing itself. Small file-local helpers make the
 * icons, the round figures and the share rows, and their widgets get a parent only when a layout
 * takes them in.
 */
#include "screens/session_cards.h"

#include "providers/session_display_rules.h"
#include "screens/account_screen_parts.h"
#include "utils/app_theme.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/themed_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace AccountScreenParts;

namespace {

// QColor built from a single RGB number ignores the top byte and is opaque, so a translucent tint
// has to come from withOpacity, not from a different leading byte here.
const QColor kRed(0xFFD32F2F);
const QColor kGreen(0xFF2E7D32);
const QColor kBlue(0xFF1976D2);

// The fallback sits after the switch instead of in a default label, so the compiler can warn when
// a new device kind is not handled, and a value outside the enum still gets an icon.
QPixmap deviceIcon(const QString &device, const QColor &c)
{
    switch (SessionDisplayRules::deviceKind(device)) {
    case SessionDisplayRules::DeviceKind::phone:
        return appIconPixmap(AppIcon::phone, 28, c);
    case SessionDisplayRules::DeviceKind::tablet:
        return dashboardIconPixmap(DashboardIcon::receipt, 28, c);
    case SessionDisplayRules::DeviceKind::computer:
        return dashboardIconPixmap(DashboardIcon::home, 28, c);
    case SessionDisplayRules::DeviceKind::other:
        break;
    }
    return appIconPixmap(AppIcon::moreHoriz, 28, c);
}

// Returns a label without a parent; the caller must put it in a layout.
QLabel *icon(const QPixmap &pixmap)
{
    auto *l = new QLabel;
    l->setPixmap(pixmap);
    // A pixmap's size is in device pixels while a widget's is in logical ones. A 56 by 56 pixmap
    // with a ratio of 2 gives a 28 by 28 label; without the division it would take twice the room
    // on such a display.
    l->setFixedSize(pixmap.size() / pixmap.devicePixelRatio());
    return l;
}

} // namespace

// Fills the card from top to bottom: a head row with a badge or button and the device icon, then
// one line per detail. The session is only read during construction, so the card does not follow
// later changes to it. signOutAction may be empty.
SessionCard::SessionCard(const AccountantSession &session, std::function<void()> signOutAction,
                         QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("sessionCard"));
    setProperty("card", true);
    setProperty("sessionId", session.id);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    const QColor secondary = secondaryText();

    // The head is filled before it belongs to the card, so the button and icon have no parent
    // until addLayout below hands them to the card. Leaving the function before that point would
    // leak them.
    auto *head = new QHBoxLayout;
    // The current session gets a badge in place of the button, so for it signOutAction is never
    // connected, even when one was given.
    if (session.isCurrent) {
        QLabel *badge = chip(QStringLiteral("✓ ") + pick(this, QStringLiteral("Current device"),
                                                         QStringLiteral("دستگاه فعلی"),
                                                         QStringLiteral("اوسنۍ وسیله")),
                             kGreen, QStringLiteral("sessionCurrentBadge"));
        head->addWidget(badge);
    } else {
        auto *signOut = new QPushButton(pick(this, QStringLiteral("Sign out"),
                                             QStringLiteral("خروج"), QStringLiteral("وتل")));
        signOut->setObjectName(QStringLiteral("sessionSignOut"));
        signOut->setCursor(Qt::PointingHandCursor);
        signOut->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                              " border-radius: 8px; padding: 4px 12px; }")
                                   .arg(cssColor(kRed), cssColor(withOpacity(kRed, 0.1))));
        // The lambda keeps its own copy of the callback, so the caller's may go away. The check
        // matters because calling an empty std::function throws.
        connect(signOut, &QPushButton::clicked, this, [signOutAction] {
            if (signOutAction)
                signOutAction();
        });
        head->addWidget(signOut);
    }
    head->addStretch(1);
    QLabel *deviceSymbol = icon(deviceIcon(session.device, AppThemeApplier::current().scheme.primary));
    deviceSymbol->setObjectName(QStringLiteral("sessionDeviceIcon"));
    // Kept as a plain int beside the icon, from the same device text, so the kind can be read back
    // without comparing pixmaps. The number follows the order of the enum.
    deviceSymbol->setProperty("deviceKind",
                              static_cast<int>(SessionDisplayRules::deviceKind(session.device)));
    head->addWidget(deviceSymbol);
    layout->addLayout(head);

    // True for both languages other than English, so Pashto dates are formatted with the same flag
    // as Persian ones.
    const bool persian = !isEnglish(this);
    // One detail line as data, so a new detail needs only another entry in the list. The field is
    // a fixed key that stays the same in every language, unlike the label.
    struct Info
    {
        const char *field;
        QPixmap symbol;
        QString label;
        QString value;
        QColor colour;
    };
    const QColor normal = AppThemeApplier::current().scheme.onSurface;
    const QList<Info> rows = {
        {"device", dashboardIconPixmap(DashboardIcon::home, 16, secondary),
         pick(this, QStringLiteral("Device"), QStringLiteral("دستگاه"), QStringLiteral("وسیله")),
         session.deviceInfo(), normal},
        {"location", clientIconPixmap(ClientIcon::location, 16, secondary),
         pick(this, QStringLiteral("Location"), QStringLiteral("موقعیت"), QStringLiteral("ځای")),
         session.locationInfo(), normal},
        {"ip", appIconPixmap(AppIcon::language, 16, secondary),
         pick(this, QStringLiteral("IP address"), QStringLiteral("آی‌پی"), QStringLiteral("IP پته")),
         session.ip, normal},
        {"lastActivity", appIconPixmap(AppIcon::history, 16, secondary),
         pick(this, QStringLiteral("Last activity"), QStringLiteral("آخرین فعالیت"),
              QStringLiteral("وروستی فعالیت")),
         session.formattedLastActivity(), normal},
        {"created", appIconPixmap(AppIcon::today, 16, secondary),
         pick(this, QStringLiteral("Created"), QStringLiteral("تاریخ ایجاد"),
              QStringLiteral("د جوړېدو نېټه")),
         SessionDisplayRules::formatDate(session.createdAt, persian), normal},
        {"expires", appIconPixmap(AppIcon::timer, 16, secondary),
         pick(this, QStringLiteral("Expires"), QStringLiteral("انقضا"), QStringLiteral("پای")),
         SessionDisplayRules::formatDate(session.expiresAt, persian),
         session.isExpired() ? kRed : normal},
    };
    // The order of the list is the order on the card. Each line gives its label and icon their
    // natural width and the value all the rest.
    for (const Info &info : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel *name = label(info.label, QStringLiteral("sessionInfoLabel"), 12, 400);
        name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        colour(name, secondary);
        row->addWidget(name);
        row->addWidget(icon(info.symbol));
        QLabel *value = label(info.value, QStringLiteral("sessionInfoValue"), 13, 500);
        value->setProperty("field", QString::fromLatin1(info.field));
        // In a right-to-left widget Qt mirrors AlignRight to the left edge. AlignAbsolute stops
        // that, so the value stays on the right although its direction is set on the next line;
        // dropping the flag would move it to the other side.
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute);
        value->setLayoutDirection(Qt::RightToLeft);
        colour(value, info.colour);
        row->addWidget(value, 1);
        layout->addLayout(row);
    }
}

namespace {

// Makes one figure of the statistics: a round badge, the number and its caption. The name is also
// the prefix for the object names of the parts, so "statsTotal" gives "statsTotalValue" and
// "statsTotalLabel". The box has no parent until the caller adds it to a layout.
QWidget *figure(const QString &name, const QPixmap &symbol, const QColor &tint, qlonglong number,
                const QString &caption)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(4);
    auto *badge = new QLabel;
    badge->setPixmap(symbol);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(48, 48);
    // The radius is half the fixed size of 48, which makes the badge a circle; change the two
    // together.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 24px; }")
                             .arg(cssColor(withOpacity(tint, 0.15))));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel *value = label(QString::number(number), name + QStringLiteral("Value"), 22, 700);
    // Sets the family explicitly and repeats the size and weight passed to label above, so a new
    // size has to be given in both places.
    QFont f(QStringLiteral("Vazirmatn"));
    f.setPixelSize(22);
    f.setBold(true);
    value->setFont(f);
    value->setAlignment(Qt::AlignCenter);
    column->addWidget(value);
    QLabel *text = label(caption, name + QStringLiteral("Label"), 12, 400);
    text->setAlignment(Qt::AlignCenter);
    colour(text, secondaryText());
    column->addWidget(text);
    return box;
}

// Adds a heading and one row per map entry to the layout. QMap iterates by ascending key, so the
// rows are sorted by name and not by count. An empty map would leave a heading with nothing under
// it, which is why the caller checks first.
void distribution(QVBoxLayout *layout, const QString &name, const QString &heading,
                  const QMap<QString, qlonglong> &counts)
{
    QLabel *title = label(heading, name + QStringLiteral("Heading"), 14, 700);
    layout->addWidget(title);
    // The shares need the whole sum before the first row is made, hence two passes. With counts of
    // 3 and 1 the total is 4, and the rows ask for the share of 3 in 4 and of 1 in 4. The sum
    // comes from this map, not from the session total shown above it, and is 0 when every count is
    // 0.
    qlonglong total = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        total += it.value();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A widget instead of a bare layout, so the row can have its own direction. Being right to
        // left in every language, it shows the name at the right, then the share, then the count
        // at the left edge.
        auto *row = new QWidget;
        row->setObjectName(name + QStringLiteral("Row"));
        row->setLayoutDirection(Qt::RightToLeft);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        QLabel *entry = label(it.key(), QStringLiteral("distributionName"), 13, 400);
        line->addWidget(entry, 1);
        QLabel *share = label(QString::number(SessionDisplayRules::sharePercent(it.value(), total)) +
                                  QStringLiteral("%"),
                              QStringLiteral("distributionShare"), 13, 700);
        share->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        line->addWidget(share);
        QLabel *count = label(QString::number(it.value()), QStringLiteral("distributionCount"), 12,
                              400);
        count->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        colour(count, secondaryText());
        line->addWidget(count);
        layout->addWidget(row);
    }
}

} // namespace

// Puts the two figures side by side, then a divider, then a distribution for each map that has
// entries. The numbers are copied into labels here, so new statistics need a new card.
SessionStatsCard::SessionStatsCard(const SessionStats &stats, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sessionStatsCard"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(label(pick(this, QStringLiteral("Device statistics"),
                                 QStringLiteral("آمار دستگاه‌ها"), QStringLiteral("د وسیلو شمېرې")),
                            QStringLiteral("statsTitle"), 16, 700));
    // Both figures get the same stretch, so they share the width evenly.
    auto *figures = new QHBoxLayout;
    figures->addWidget(figure(QStringLiteral("statsTotal"),
                              appIconPixmap(AppIcon::dateRange, 24, kBlue), kBlue,
                              stats.totalSessions,
                              pick(this, QStringLiteral("All devices"),
                                   QStringLiteral("کل دستگاه‌ها"), QStringLiteral("ټولې وسیلې"))),
                       1);
    figures->addWidget(figure(QStringLiteral("statsActive"),
                              appIconPixmap(AppIcon::checkCircle, 24, kGreen), kGreen,
                              stats.activeSessions,
                              pick(this, QStringLiteral("Active"), QStringLiteral("فعال"),
                                   QStringLiteral("فعال"))),
                       1);
    layout->addLayout(figures);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("statsDivider"));
    layout->addWidget(divider);
    // Devices and browsers are checked separately, so either section can appear without the other.
    if (!stats.devices.isEmpty()) {
        distribution(layout, QStringLiteral("deviceDistribution"),
                     pick(this, QStringLiteral("Device distribution"),
                          QStringLiteral("توزیع دستگاه‌ها"), QStringLiteral("د وسیلو وېش")),
                     stats.devices);
    }
    if (!stats.browsers.isEmpty()) {
        distribution(layout, QStringLiteral("browserDistribution"),
                     pick(this, QStringLiteral("Browser distribution"),
                          QStringLiteral("توزیع مرورگرها"), QStringLiteral("د براوزرونو وېش")),
                     stats.browsers);
    }
}
