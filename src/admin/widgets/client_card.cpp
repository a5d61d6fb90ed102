#include "admin/widgets/client_card.h"

#include "widgets/app_icons.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
using namespace managementui;

namespace {

// An icon and one line cut with an ellipsis (the full text as tooltip).
QWidget *detail(const QString &name, QPixmap icon, const QString &text, const QColor &colour,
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
                             .arg(sized(compact, 13, 11)));
    label->setFullText(text);
    row->addWidget(label, 1);
    return box;
}

} // namespace

ClientCard::ClientCard(Client client, bool compact, QWidget *parent)
    : TapCard(parent), m_client(std::move(client))
{
    setObjectName(QStringLiteral("clientCard"));
    setAccessibleName(m_client.fullName);
    const qreal dpr = devicePixelRatioF();
    const Tones t = tones();
    const QColor sign = QColor::fromRgba(m_client.netBalanceColor());

    auto *column = new QVBoxLayout(this);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 12, 8));

    // Header: icon box, name over accountant, balance tag.
    auto *header = new QHBoxLayout;
    header->setSpacing(sized(compact, 12, 8));
    auto *avatar = new QLabel(this);
    avatar->setObjectName(QStringLiteral("clientAvatar"));
    const int box = sized(compact, 44, 36);
    avatar->setFixedSize(box, box);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(clientIconPixmap(ClientIcon::person, sized(compact, 24, 20), accent(), dpr));
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(rgba(kNavy, 0.1))
                              .arg(sized(compact, 12, 8)));
    header->addWidget(avatar, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new QLabel(m_client.fullName, this);
    name->setObjectName(QStringLiteral("clientName"));
    name->setWordWrap(true);
    name->setMinimumWidth(40);
    name->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700;"
                                       " font-size: %2px;")
                            .arg(t.text.name())
                            .arg(sized(compact, 16, 14)));
    names->addWidget(name);
    auto *accountant = new QLabel(m_client.accountantName, this);
    accountant->setObjectName(QStringLiteral("clientAccountant"));
    accountant->setWordWrap(true);
    accountant->setMinimumWidth(40);
    accountant->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                  .arg(t.muted.name(QColor::HexArgb))
                                  .arg(sized(compact, 13, 11)));
    names->addWidget(accountant);
    header->addLayout(names, 1);
    auto *balance = tag(QStringLiteral("balanceBadge"), m_client.netBalanceDisplay(), sign,
                        sized(compact, 14, 12), true, this);
    // Amounts read left to right whatever the page's direction.
    balance->setLayoutDirection(Qt::LeftToRight);
    header->addWidget(balance, 0, Qt::AlignTop);
    column->addLayout(header);

    // Details: three equal columns.
    auto *details = new QHBoxLayout;
    details->setSpacing(8);
    const int icon = sized(compact, 16, 14);
    details->addWidget(detail(QStringLiteral("clientPhone"),
                              appIconPixmap(AppIcon::phone, icon, t.muted, dpr),
                              m_client.phoneNumber, t.muted, compact, this),
                       1);
    details->addWidget(detail(QStringLiteral("clientNationalId"),
                              clientIconPixmap(ClientIcon::verified, icon, t.muted, dpr),
                              m_client.nationalId, t.muted, compact, this),
                       1);
    details->addWidget(detail(QStringLiteral("clientTransactions"),
                              dashboardIconPixmap(DashboardIcon::receipt, icon, t.muted, dpr),
                              QString::number(m_client.transactionCount) +
                                  QStringLiteral(" تراکنش"),
                              t.muted, compact, this),
                       1);
    column->addLayout(details);

    // Footer: date at the start, the accountant tag at the end.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *date = new QLabel(m_client.formattedCreatedDate(), this);
    date->setObjectName(QStringLiteral("clientDate"));
    date->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.faint.name(QColor::HexArgb))
                            .arg(sized(compact, 12, 10)));
    footer->addWidget(date);
    footer->addStretch();
    auto *owner = new ElidedLabel(1, this);
    owner->setObjectName(QStringLiteral("accountantTag"));
    owner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    owner->setStyleSheet(QStringLiteral("#accountantTag { color: %1; background: %2; border-radius: 8px;"
                                        " padding: 2px 8px; font-family: Vazirmatn; font-size: %3px; }")
                             .arg(t.muted.name(QColor::HexArgb), t.boxBorder.name(QColor::HexArgb))
                             .arg(sized(compact, 11, 10)));
    owner->setFullText(QStringLiteral("صراف: ") + m_client.accountantName);
    footer->addWidget(owner, 0);
    column->addLayout(footer);
}

} // namespace admin
