#include "admin/widgets/accountant_card.h"

#include "admin/models/accountant_rules.h"
#include "admin/widgets/accountant_style.h"
#include "platform/clock.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

QLabel *badge(const QString &text, QRgb colour, const QString &name)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    const QColor c = QColor::fromRgba(colour);
    l->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.10); border-radius: 8px;"
                                    " padding: 2px 8px; font-size: 12px; font-weight: 600;")
                         .arg(c.name())
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// One detail: a small grey icon and one line cut with an ellipsis.
QWidget *detail(const QPixmap &icon, const QString &text, const QString &name)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *i = new QLabel;
    i->setPixmap(icon);
    row->addWidget(i);
    auto *t = new ElidedLabel(text);
    t->setObjectName(name);
    row->addWidget(t, 1);
    return box;
}

} // namespace

AccountantCard::AccountantCard(Accountant accountant, QWidget *parent)
    : QFrame(parent), m_accountant(std::move(accountant))
{
    setObjectName(QStringLiteral("accountantCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_accountant.fullName);
    const qreal ratio = devicePixelRatioF();
    const QColor grey(0xFF6B7280);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("accountantCardIcon"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(clientIconPixmap(ClientIcon::person, 22, QColor(0xFF1E3A8A), ratio));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new QLabel(m_accountant.fullName);
    name->setObjectName(QStringLiteral("accountantCardName"));
    name->setWordWrap(true);
    name->setMinimumWidth(0);
    names->addWidget(name);
    auto *shop = new QLabel(m_accountant.shopName);
    shop->setObjectName(QStringLiteral("accountantCardShop"));
    shop->setWordWrap(true);
    shop->setMinimumWidth(0);
    names->addWidget(shop);
    head->addLayout(names, 1);
    auto *badges = new QVBoxLayout;
    badges->setSpacing(4);
    badges->addWidget(badge(statusLabel(m_accountant.status), statusColour(m_accountant.status),
                            QStringLiteral("accountantCardStatus")));
    badges->addWidget(badge(m_accountant.accessLevelDisplay(), m_accountant.accessLevelColor(),
                            QStringLiteral("accountantCardAccess")));
    badges->addStretch(1);
    head->addLayout(badges);
    column->addLayout(head);

    auto *details = new QHBoxLayout;
    details->setSpacing(8);
    details->addWidget(detail(appIconPixmap(AppIcon::phone, 14, grey, ratio),
                              m_accountant.phoneNumber, QStringLiteral("accountantCardPhone")), 1);
    details->addWidget(detail(clientIconPixmap(ClientIcon::location, 14, grey, ratio),
                              m_accountant.province, QStringLiteral("accountantCardProvince")), 1);
    details->addWidget(detail(clientIconPixmap(ClientIcon::people, 14, grey, ratio),
                              QString::number(m_accountant.clientCount) + QStringLiteral(" مشتری"),
                              QStringLiteral("accountantCardClients")), 1);
    column->addLayout(details);

    auto *foot = new QHBoxLayout;
    auto *age = new QLabel(
        AccountantRules::creationText(m_accountant.createdAt, Clock::instance().nowUtc()));
    age->setObjectName(QStringLiteral("accountantCardAge"));
    foot->addWidget(age, 1);
    m_menu = new QPushButton;
    m_menu->setObjectName(QStringLiteral("accountantCardMenu"));
    m_menu->setFlat(true);
    m_menu->setFixedSize(32, 28);
    m_menu->setIcon(QIcon(appIconPixmap(AppIcon::moreHoriz, 20, grey, ratio)));
    m_menu->setAccessibleName(QStringLiteral("عملیات"));
    auto *menu = new QMenu(m_menu);
    menu->setObjectName(QStringLiteral("accountantCardMenuList"));
    auto add = [this, menu](const QString &value, const QString &text, const QPixmap &pixmap) {
        QAction *action = menu->addAction(QIcon(pixmap), text);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    };
    add(QStringLiteral("activate"), QStringLiteral("فعال\u200Cسازی"),
        appIconPixmap(AppIcon::checkCircle, 18, QColor(0xFF10B981), ratio));
    add(QStringLiteral("suspend"), QStringLiteral("تعلیق"),
        appIconPixmap(AppIcon::error, 18, QColor(0xFFEF4444), ratio));
    menu->addSeparator();
    add(QStringLiteral("reset_password"), QStringLiteral("بازنشانی رمز"),
        appIconPixmap(AppIcon::lockReset, 18, grey, ratio));
    add(QStringLiteral("view_clients"), QStringLiteral("مشاهده مشتریان"),
        clientIconPixmap(ClientIcon::people, 18, grey, ratio));
    m_menu->setMenu(menu);
    foot->addWidget(m_menu);
    column->addLayout(foot);
    restyle();
}

QString AccountantCard::statusLabel(const QString &status)
{
    Accountant a;
    a.status = status;
    return a.statusDisplay();
}

QRgb AccountantCard::statusColour(const QString &status)
{
    Accountant a;
    a.status = status;
    return a.statusColor();
}

void AccountantCard::choose(const QString &value)
{
    if (value == QLatin1String("activate"))
        Q_EMIT statusChangeRequested(QStringLiteral("active"));
    else if (value == QLatin1String("suspend"))
        Q_EMIT statusChangeRequested(QStringLiteral("suspended"));
    else if (value == QLatin1String("reset_password"))
        Q_EMIT resetPasswordRequested();
    else if (value == QLatin1String("view_clients"))
        Q_EMIT viewClientsRequested();
}

void AccountantCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT opened(m_accountant.id);
    QFrame::mouseReleaseEvent(event);
}

void AccountantCard::restyle()
{
    const auto &theme = AppThemeApplier::current();
    const int dark = theme.isDark() ? 1 : 0;
    if (dark == m_styledDark)
        return;
    m_styledDark = dark;
    setStyleSheet(QStringLiteral(
                      "#accountantCard { background: %1; border-radius: 14px;"
                      "  border: 1px solid rgba(128,128,128,0.2); }"
                      "#accountantCardIcon { background: rgba(30,58,138,0.10); border-radius: 10px; }"
                      "#accountantCardName { font-family: Shabnam, Vazirmatn; font-weight: bold;"
                      "  font-size: 15px; color: %2; }"
                      "#accountantCardShop, #accountantCardPhone, #accountantCardProvince,"
                      "#accountantCardClients, #accountantCardAge { color: #6B7280; font-size: 12px; }"
                      "#accountantCardMenu { border: none; background: transparent; }"
                      "#accountantCardMenu::menu-indicator { image: none; width: 0; }")
                      .arg(dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"),
                           dark ? QStringLiteral("#F3F4F6") : QStringLiteral("#1F2937")));
}

void AccountantCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_menu)
        restyle();
}

} // namespace admin
