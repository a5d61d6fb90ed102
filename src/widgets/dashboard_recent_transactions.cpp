#include "widgets/dashboard_recent_transactions.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "utils/afghan_calendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DashboardKit;

namespace {

// The five columns of the recent transactions, shared by their header and rows.
void placeColumns(QWidget *host, QWidget *a, QWidget *b, QWidget *c, QWidget *d, QWidget *e)
{
    auto *h = new QHBoxLayout(host);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(8);
    a->setFixedWidth(36);
    h->addWidget(a);
    h->addSpacing(4);
    for (QWidget *w : {b, c, d, e})
        w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(b, 4);
    h->addWidget(c, 3);
    h->addWidget(d, 2);
    h->addWidget(e, 3);
}

} // namespace

DashboardRecentTransactions::DashboardRecentTransactions(QWidget *parent, std::function<void()> openAll)
    : QFrame(parent)
{
    Parts &r = m_parts;
    r.frame = this;
    makeCard(r.frame, QStringLiteral("dashboard-recent-transactions"));
    r.column = new QVBoxLayout(r.frame);
    r.column->setContentsMargins(16, 16, 16, 12);
    r.column->setSpacing(6);
    r.title = sectionTitle(r.frame);
    r.column->addWidget(r.title);
    r.empty = WidgetParts::tileText(QString(), r.frame, 13, 500, QColor(), true);
    r.empty->setObjectName(QStringLiteral("dashboard-recent-empty"));
    r.empty->setAlignment(Qt::AlignCenter);
    r.empty->setContentsMargins(0, 16, 0, 16);
    r.column->addWidget(r.empty);
    r.header = new QWidget(r.frame);
    const Qt::Alignment aligns[] = {Qt::AlignHCenter, Qt::AlignLeading, Qt::AlignLeading,
                                    Qt::AlignHCenter, Qt::AlignTrailing};
    for (const Qt::Alignment align : aligns) {
        QLabel *l = WidgetParts::tileText(QString(), r.header, 11, 800, QColor());
        l->setAlignment(align | Qt::AlignVCenter);
        r.heads.append(l);
    }
    placeColumns(r.header, r.heads[0], r.heads[1], r.heads[2], r.heads[3], r.heads[4]);
    r.column->addWidget(r.header);
    // The rows go between the header and the stretch.
    r.column->addStretch(1);
    r.viewAll = new QToolButton(r.frame);
    r.viewAll->setObjectName(QStringLiteral("dashboard-recent-view-all"));
    r.viewAll->setCursor(Qt::PointingHandCursor);
    r.viewAll->setAutoRaise(true);
    r.viewAll->setFont(themedFont(13, 700));
    connect(r.viewAll, &QToolButton::clicked, this, std::move(openAll));
    r.column->addWidget(r.viewAll, 0, Qt::AlignTrailing);
}

void DashboardRecentTransactions::apply(const Context &c, const QList<Transaction> &transactions)
{
    Parts &r = m_parts;
    r.title->setText(c.l10n.recentTransactions());
    setLabelColour(r.title, c.text);
    const QList<Transaction> list = transactions.mid(0, 3);
    r.empty->setText(c.l10n.noTransactionsFound());
    setLabelColour(r.empty, c.secondary);
    r.empty->setVisible(list.isEmpty());
    r.header->setVisible(!list.isEmpty());
    const QString heads[] = {QStringLiteral("#"), c.l10n.client(), c.tr3("Date", "تاریخ", "نېټه"),
                             c.tr3("Type", "نوع", "ډول"), c.l10n.amount()};
    for (int i = 0; i < r.heads.size(); ++i) {
        r.heads[i]->setText(heads[i]);
        setLabelColour(r.heads[i], c.secondary);
    }
    while (r.rows.size() > list.size())
        delete r.rows.takeLast().row;
    while (r.rows.size() < list.size()) {
        RecentRow row;
        row.row = new QFrame(r.frame);
        row.row->setObjectName(QStringLiteral("dashboard-recent-row-%1").arg(r.rows.size() + 1));
        row.position = WidgetParts::tileText(QString(), row.row, 12, 800, QColor());
        row.position->setFixedHeight(30);
        row.position->setAlignment(Qt::AlignCenter);
        row.who = WidgetParts::tileText(QString(), row.row, 13, 700, QColor());
        StartAlignment::apply(row.who);
        row.date = WidgetParts::tileText(QString(), row.row, 11, 500, QColor());
        row.date->setObjectName(QStringLiteral("dashboard-recent-date"));
        StartAlignment::apply(row.date);
        row.badge = WidgetParts::tileText(QString(), row.row, 11, 800, QColor());
        row.badge->setAlignment(Qt::AlignCenter);
        row.amount = new AmountLine(QString(), QString(), 10, 14, QColor(), row.row);
        placeColumns(row.row, row.position, row.who, row.date, row.badge, row.amount);
        // After the title, the empty text and the header.
        r.column->insertWidget(3 + r.rows.size(), row.row);
        r.rows.append(row);
    }
    for (int i = 0; i < list.size(); ++i) {
        const Transaction &tx = list.at(i);
        const RecentRow &row = r.rows.at(i);
        const bool deposit = tx.type == TransactionType::Deposit;
        const QColor colour = deposit ? kGreen : kRed;
        setSheet(row.row, rowSheet(row.row, c.theme));
        row.position->setText(c.digits(i + 1));
        setSheet(row.position, tintSheet(colour));
        row.who->setText(tx.senderName);
        setLabelColour(row.who, c.text);
        row.date->setText(AfghanCalendar::toAfghanDate(tx.dateTime));
        setLabelColour(row.date, c.secondary);
        row.badge->setText(deposit ? c.l10n.deposit() : c.l10n.withdrawal());
        setSheet(row.badge, tintSheet(colour, 10, QStringLiteral("2px 6px")));
        row.amount->set(c.name(QString::fromLatin1(EnumNames<Currency>::names[int(tx.senderCurrency)])),
                        c.format(tx.senderAmount), colour);
        // Its line ends at the row's end side.
        row.amount->setLayoutDirection(c.direction == Qt::RightToLeft ? Qt::LeftToRight
                                                                      : Qt::RightToLeft);
    }
    r.viewAll->setText(c.viewAllForward());
    setSheet(r.viewAll, QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                            .arg(c.dark ? QStringLiteral("white") : cssColor(c.theme.scheme.primary)));
}
