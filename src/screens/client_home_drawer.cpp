/*
 * Builds a column with a header and five flat entries, and turns a click on an entry into a signal
 * without acting on it. The constructor makes the widgets and connections but gives the entries no
 * text, icon or colour; retranslate() fills those in and runs again after a change of language or
 * theme. The theme entry mirrors m_dark, which setDarkTheme() stores and both paths show through
 * showThemeEntry(). The badge lies outside the layout, so it has to be placed by hand once its
 * size and the drawer's width are known.
 */
#include "screens/client_home_drawer.h"
#include "widgets/parts.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using WidgetParts::wrapped;

const QColor kRed = QColor::fromRgba(0xFFEF4444);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);

QPushButton *drawerEntry(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    b->setIconSize(QSize(22, 22));
    // Ignoring the width hint keeps a long translated text from widening the drawer; the entry
    // takes the width the column gives it.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return b;
}

} // namespace

ClientHomeDrawer::ClientHomeDrawer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("clientHomeDrawer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("clientHomeDrawerHeader"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 20, 16, 16);
    m_avatar = new QLabel(header);
    m_avatar->setObjectName(QStringLiteral("clientHomeDrawerAvatar"));
    m_avatar->setFixedSize(56, 56);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_name = wrapped(header, QStringLiteral("clientHomeDrawerName"), 16, 700);
    m_phone = wrapped(header, QStringLiteral("clientHomeDrawerPhone"), 13);
    // Keeps the digits and a leading plus sign in reading order when the drawer itself is laid out
    // right to left.
    m_phone->setLayoutDirection(Qt::LeftToRight);
    headerColumn->addWidget(m_avatar);
    headerColumn->addWidget(m_name);
    headerColumn->addWidget(m_phone);
    column->addWidget(header);

    m_notifications = drawerEntry(this, QStringLiteral("clientDrawerNotifications"));
    // A child of the button but in no layout, so it moves with the entry while placeBadge() sets
    // its position inside it.
    m_badge = new QLabel(m_notifications);
    m_badge->setObjectName(QStringLiteral("clientDrawerBadge"));
    m_badge->setFont(themedFont(10, 700));
    m_badge->setAlignment(Qt::AlignCenter);
    // Without this a press on the badge would stop at the label and the entry under it would not
    // be clicked.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral(
        "background: #E53935; color: white; border-radius: 8px; padding: 0px 3px;"));
    connect(m_notifications, &QPushButton::clicked, this,
            &ClientHomeDrawer::notificationsRequested);
    m_settings = drawerEntry(this, QStringLiteral("clientDrawerSettings"));
    connect(m_settings, &QPushButton::clicked, this, &ClientHomeDrawer::settingsRequested);
    m_support = drawerEntry(this, QStringLiteral("clientDrawerSupport"));
    connect(m_support, &QPushButton::clicked, this, &ClientHomeDrawer::supportRequested);
    m_logout = drawerEntry(this, QStringLiteral("clientDrawerLogout"));
    connect(m_logout, &QPushButton::clicked, this, &ClientHomeDrawer::signOutRequested);
    m_themeEntry = drawerEntry(this, QStringLiteral("clientDrawerTheme"));
    m_themeEntry->setCheckable(true);
    // A checkable button has already flipped its own check mark when clicked arrives. The signal
    // is just a request, so the mark agrees with the theme again once setDarkTheme() or
    // retranslate() sets it from m_dark.
    connect(m_themeEntry, &QPushButton::clicked, this, &ClientHomeDrawer::themeToggleRequested);
    for (QPushButton *b : {m_notifications, m_settings, m_support, m_logout, m_themeEntry})
        column->addWidget(b);
    column->addStretch();
}

void ClientHomeDrawer::setClient(const QString &name, const QString &phone)
{
    m_name->setText(name);
    m_phone->setText(phone);
}

void ClientHomeDrawer::setBadge(const QString &text, bool shown)
{
    m_badge->setVisible(shown);
    m_badge->setText(text);
    // The label is in no layout, so it must be resized to its text here. placeBadge() reads that
    // width when right to left, so call it after this.
    m_badge->adjustSize();
}

void ClientHomeDrawer::setDarkTheme(bool dark)
{
    m_dark = dark;
    showThemeEntry();
}

void ClientHomeDrawer::showThemeEntry()
{
    const AppLocalizations l10n = catalogueOf(this);
    // Puts the check mark back in line with m_dark, whatever the click did to it. setChecked()
    // does not emit clicked, so this cannot ask for another toggle.
    m_themeEntry->setChecked(m_dark);
    m_themeEntry->setText((m_dark ? l10n.core().darkModeLabel() : l10n.core().lightModeLabel()) +
                          QLatin1Char('\n') + (m_dark ? l10n.enabled() : l10n.disabled()));
    m_themeEntry->setIcon(QIcon(appIconPixmap(m_dark ? AppIcon::darkMode : AppIcon::lightMode, 22,
                                              m_dark ? QColor(0xFF, 0xC1, 0x07) : kOrange, 2.0)));
    // Plain "on" and "off" in every language, unlike the translated text of the entry.
    m_themeEntry->setAccessibleDescription(m_dark ? QStringLiteral("on") : QStringLiteral("off"));
}

void ClientHomeDrawer::retranslate()
{
    const AppLocalizations l10n = catalogueOf(this);
    const CoreLocalizations core = l10n.core();
    const AppTheme &theme = AppThemeApplier::current();
    setStyleSheet(
        QStringLiteral("QFrame#clientHomeDrawer { background: %1; }"
                       "QFrame#clientHomeDrawerHeader { background: %2; }"
                       "QFrame#clientHomeDrawerHeader QLabel { color: white; }"
                       // "left" is the start side: style sheets mirror it right to left.
                       "QPushButton { text-align: left; padding: 6px 16px; border: none; }"
                       "QPushButton#clientDrawerLogout { color: %3; background: %4;"
                       " border: 1px solid %5; border-radius: 12px; margin: 4px 10px; }")
            .arg(cssColor(theme.scheme.surface), cssColor(theme.scheme.primary),
                 cssColor(kRed), cssColor(withOpacity(kRed, 0.08)),
                 cssColor(withOpacity(kRed, 0.18))));
    // The radius is half of the label's fixed 56 pixels, which makes the white background a
    // circle.
    m_avatar->setStyleSheet(QStringLiteral("background: white; border-radius: 28px;"));
    m_avatar->setPixmap(clientIconPixmap(ClientIcon::person, 30, theme.scheme.primary));
    auto entry = [](QPushButton *b, const QString &text, const QPixmap &icon) {
        b->setText(text);
        b->setIcon(QIcon(icon));
    };
    entry(m_notifications, l10n.notifications(),
          appIconPixmap(AppIcon::notifications, 22, theme.scheme.onSurface, 2.0));
    entry(m_settings, core.notificationPreferencesLabel(),
          dashboardIconPixmap(DashboardIcon::gear, 22, theme.scheme.onSurface));
    entry(m_support, l10n.support(),
          appIconPixmap(AppIcon::supportAgent, 22, theme.scheme.onSurface, 2.0));
    entry(m_logout, l10n.logout() + QLatin1Char('\n') + l10n.logoutSubtitle(),
          dashboardIconPixmap(DashboardIcon::logout, 22, kRed));
    // The theme entry's text and icon depend on m_dark as well as on the language, so it goes
    // through its own method and not through the helper above.
    showThemeEntry();
}

void ClientHomeDrawer::placeBadge()
{
    // Entry padding of 16 plus an icon of 22 ends at 38, so 30 overlaps the bell by 8. Right to
    // left, a drawer 300 wide with a badge of 20 gives 300 - 40 - 20 + 8 = 248, over the bell at
    // 262 to 284. The drawer's width can stand for the button's because the column has no side
    // margins.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 40 - m_badge->width() + 8 : 30;
    m_badge->move(qMax(0, x), 6);
}
