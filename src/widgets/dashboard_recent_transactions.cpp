/*
 * Shows the first few transactions of a list as rows under a column header, or a single message
 * when the list is empty. The constructor lays out the fixed pieces, and apply() matches the
 * number of rows to the list, fills them and shows the new ones. prepareRows() may run before that
 * to build hidden rows into the spare list, which apply() uses up before it makes more. Both go
 * through makeRow() and fillRow(), so a row made ahead is built and styled just like one made on
 * demand. Header and rows share placeColumns(), which keeps their columns in line.
 */
#include "widgets/dashboard_recent_transactions.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "platform/clock.h"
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
    // An ignored width hint leaves the split to the stretch factors alone, so header and rows line
    // up whatever their texts. Of 240 pixels left for these four, they get 80, 60, 40 and 60.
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
    // One alignment for each column, in the order of the heads that apply() writes. Leading and
    // trailing swap sides with the layout direction.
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

// Returns the row blank and outside both the column and the lists; the caller has to place it and
// record it. The section is its parent from the start, so a spare row that is never used is still
// deleted with the section.
DashboardRecentTransactions::RecentRow DashboardRecentTransactions::makeRow()
{
    RecentRow row;
    row.row = new QFrame(this);
    row.position = WidgetParts::tileText(QString(), row.row, 12, 800, QColor());
    row.position->setFixedHeight(30);
    row.position->setAlignment(Qt::AlignCenter);
    row.who = WidgetParts::tileText(QString(), row.row, 13, 700, QColor());
    StartAlignment::apply(row.who);
    row.date = WidgetParts::tileText(QString(), row.row, 11, 500, QColor());
    StartAlignment::apply(row.date);
    row.badge = WidgetParts::tileText(QString(), row.row, 11, 800, QColor());
    row.badge->setAlignment(Qt::AlignCenter);
    row.amount = new AmountLine(QString(), QString(), 10, 14, QColor(), row.row);
    placeColumns(row.row, row.position, row.who, row.date, row.badge, row.amount);
    return row;
}

// Writes everything that differs between entries, so the same row can take the sample first and a
// real transaction later, or a different one on the next apply(). Any type other than a deposit is
// drawn as a withdrawal. The amount line gets the opposite of the page's direction, since it
// paints from its own start side and has to end up at the row's end.
void DashboardRecentTransactions::fillRow(const RecentRow &row, const Context &c, int position,
                                          const Transaction &tx)
{
    const bool deposit = tx.type == TransactionType::Deposit;
    const QColor colour = deposit ? kGreen : kRed;
    setSheet(row.row, rowSheet(c.theme));
    row.position->setText(c.digits(position));
    setSheet(row.position, tintSheet(colour));
    row.who->setText(tx.senderName);
    setLabelColour(row.who, c.text);
    row.date->setText(AfghanCalendar::toAfghanDate(tx.dateTime));
    setLabelColour(row.date, c.secondary);
    row.badge->setText(deposit ? c.l10n.deposit() : c.l10n.withdrawal());
    setSheet(row.badge, tintSheet(colour, 10, QStringLiteral("2px 6px")));
    // The enum value is the index into the names, so the two must stay in the same order. The name
    // found is the key that the context turns into the displayed unit.
    row.amount->set(c.name(QString::fromLatin1(EnumNames<Currency>::names[int(tx.senderCurrency)])),
                    c.format(tx.senderAmount), colour);
    // Its line ends at the row's end side.
    row.amount->setLayoutDirection(c.direction == Qt::RightToLeft ? Qt::LeftToRight
                                                                  : Qt::RightToLeft);
}

void DashboardRecentTransactions::prepareRows(const Context &c, const std::function<bool()> &goOn)
{
    Parts &r = m_parts;
    // A stand-in of the longest kind: every digit, a name in the page's script.
    Transaction sample;
    sample.type = TransactionType::Deposit;
    sample.senderName = c.l10n.client();
    sample.senderAmount = 9876543210.5;
    sample.senderCurrency = Currency::Afghani;
    sample.dateTime = Clock::instance().nowUtc();
    // Rows already in use count too, so a call after apply() has placed one row makes at most two
    // more. goOn is asked before the count is checked, and must hold a callable even when no row
    // is needed.
    while (goOn() && r.rows.size() + r.spare.size() < kShown) {
        const RecentRow row = makeRow();
        fillRow(row, c, kShown, sample);
        // Kept out of sight when the view is shown, until an entry takes it.
        row.row->hide();
        // Qt would otherwise leave styling until the first show. It comes before the layout is
        // activated because the sheets can change the sizes being measured.
        row.row->ensurePolished();
        row.row->layout()->activate();
        r.spare.append(row);
    }
}

void DashboardRecentTransactions::apply(const Context &c, const QList<Transaction> &transactions)
{
    Parts &r = m_parts;
    r.title->setText(c.l10n.recentTransactions());
    setLabelColour(r.title, c.text);
    // Takes the entries in the order given, without sorting, so the caller passes the latest
    // first. A shorter list is taken whole.
    const QList<Transaction> list = transactions.mid(0, kShown);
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
    // Surplus rows go from the end, so the others keep their numbers, object names and places in
    // the column. Deleting the frame takes its labels with it and removes it from the layout.
    while (r.rows.size() > list.size())
        delete r.rows.takeLast().row;
    // Marks where the new rows begin, so it is read after the surplus is gone and before any are
    // added. With one row on screen and three entries it is 1, and showNewRows() shows rows 1 and
    // 2.
    const qsizetype kept = r.rows.size();
    while (r.rows.size() < list.size()) {
        const RecentRow row = r.spare.isEmpty() ? makeRow() : r.spare.takeFirst();
        // Counts from 1 and also sets the place in the column: title, empty text and header hold 0
        // to 2, so the first row goes in at 3, ahead of the stretch. Spare rows get their object
        // names only here.
        const int position = int(r.rows.size()) + 1;
        row.row->setObjectName(QStringLiteral("dashboard-recent-row-%1").arg(position));
        row.date->setObjectName(QStringLiteral("dashboard-recent-date"));
        // After the title, the empty text and the header.
        r.column->insertWidget(2 + position, row.row);
        r.rows.append(row);
    }
    // Kept rows are filled again as well, since a new transaction at the top moves the others down
    // by one.
    for (int i = 0; i < list.size(); ++i)
        fillRow(r.rows.at(i), c, i + 1, list.at(i));
    showNewRows(r.rows, kept);
    r.viewAll->setText(c.viewAllForward());
    setSheet(r.viewAll, QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                            .arg(c.dark ? QStringLiteral("white") : cssColor(c.theme.scheme.primary)));
}
