/*
 * Builds a card that ranks clients by balance and refreshes it in place. The constructor lays out
 * the widgets without any text; apply() supplies wording, colours and rows, so the card has
 * nothing to read until it has run once. Rows are made by makeRow() and filled by fillRow().
 * prepareRows() can stock m_parts.spare beforehand, and apply() uses that stock before it makes
 * further rows. A pick in the combo box is only reported through the callback: the list changes
 * when the owner calls apply() again with the other ranking.
 */
#include "widgets/dashboard_top_balances.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DashboardKit;

// Both callbacks are invoked without a test for emptiness, so the caller must pass real functions.
DashboardTopBalances::DashboardTopBalances(QWidget *parent, int limit,
                                           std::function<void(bool)> chooseCreditors,
                                           std::function<void()> openAll)
    : QFrame(parent)
{
    Parts &r = m_parts;
    r.limit = limit;
    QFrame *frame = this;
    makeCard(frame, QStringLiteral("dashboard-top-balances"));
    r.column = new QVBoxLayout(frame);
    r.column->setContentsMargins(16, 16, 16, 12);
    r.column->setSpacing(8);
    auto *headerHost = new QWidget(frame);
    // Fixed left to right, so the selector stays on the left and the title on the right in every
    // language. Children inherit this direction, which is why the title is given the card's own
    // direction below and apply() sets one on both widgets.
    headerHost->setLayoutDirection(Qt::LeftToRight);
    auto *header = new QHBoxLayout(headerHost);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    r.mode = new QComboBox(headerHost);
    r.mode->setObjectName(QStringLiteral("dashboard-ranking-filter"));
    r.mode->setCursor(Qt::PointingHandCursor);
    r.mode->setFont(themedFont(12, 700));
    // The item data is what the callback receives: true for creditors, false for debtors. apply()
    // addresses the items by index, 0 for creditors and 1 for debtors, so this order must stay in
    // step with it.
    r.mode->addItem(QString(), true);
    r.mode->addItem(QString(), false);
    // activated comes only from a user's choice, not from setCurrentIndex(), so apply() can move
    // the selection without calling back. It also comes when the current item is picked again.
    connect(r.mode, &QComboBox::activated, this,
            [chooseCreditors = std::move(chooseCreditors), mode = r.mode](int index) {
                chooseCreditors(mode->itemData(index).toBool());
            });
    header->addWidget(r.mode);
    r.title = WidgetParts::tileText(QString(), headerHost, 16, 800, QColor(), true);
    r.title->setObjectName(QStringLiteral("dashboard-ranking-title"));
    r.title->setLayoutDirection(layoutDirection());
    StartAlignment::apply(r.title);
    header->addWidget(r.title, 1);
    r.column->addWidget(headerHost);
    r.empty = WidgetParts::tileText(QString(), frame, 13, 500, QColor(), true);
    r.empty->setObjectName(QStringLiteral("dashboard-ranking-empty"));
    r.empty->setAlignment(Qt::AlignCenter);
    r.empty->setContentsMargins(0, 16, 0, 16);
    r.column->addWidget(r.empty);
    // The rows go between the empty text and "View all".
    r.viewAll = new QToolButton(frame);
    r.viewAll->setObjectName(QStringLiteral("dashboard-ranking-view-all"));
    r.viewAll->setCursor(Qt::PointingHandCursor);
    r.viewAll->setAutoRaise(true);
    r.viewAll->setFont(themedFont(13, 700));
    connect(r.viewAll, &QToolButton::clicked, this, std::move(openAll));
    r.column->addWidget(r.viewAll, 0, Qt::AlignTrailing);
}

DashboardTopBalances::RankingRow DashboardTopBalances::makeRow()
{
    RankingRow row;
    row.row = new QFrame(this);
    auto *h = new QHBoxLayout(row.row);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(12);
    row.position = WidgetParts::tileText(QString(), row.row, 13, 800, QColor());
    row.position->setFixedSize(30, 30);
    row.position->setAlignment(Qt::AlignCenter);
    h->addWidget(row.position);
    row.who = WidgetParts::tileText(QString(), row.row, 14, 700, QColor());
    // Ignored keeps the length of a name out of the row's width: the label takes what the number
    // and the amount leave over, and a long name cannot push the card wider.
    row.who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row.who->setMinimumWidth(30);
    StartAlignment::apply(row.who);
    h->addWidget(row.who, 1);
    row.amount = new AmountLine(QString(), QString(), 11, 15, QColor(), row.row);
    h->addWidget(row.amount, 0);
    return row;
}

void DashboardTopBalances::fillRow(const RankingRow &row, const Context &c, int position,
                                   const DashboardRankedClient &entry, const QColor &colour)
{
    setSheet(row.row, rowSheet(c.theme));
    row.position->setText(c.digits(position));
    setSheet(row.position, tintSheet(colour));
    row.who->setText(entry.fullName);
    setLabelColour(row.who, c.text);
    row.amount->set(c.name(entry.currency), c.format(entry.amount), colour);
    // This has to follow set(): the cap is the width the new amount asks for, and measured earlier
    // it would be that of the previous entry. Space beyond it goes to the name.
    row.amount->setMaximumWidth(row.amount->sizeHint().width());
}

void DashboardTopBalances::prepareRows(const Context &c, const std::function<bool()> &goOn)
{
    Parts &r = m_parts;
    // A stand-in of the longest kind: every digit, a name in the page's script.
    const DashboardRankedClient sample{QString(), c.core.dashboardCreditor(), 9876543210.5,
                                       QStringLiteral("Afghani")};
    // Rows in the list and rows in stock count together: with a limit of 5, two shown and one
    // spare, two more are made. A second call therefore adds nothing once the total is reached.
    while (goOn() && r.rows.size() + r.spare.size() < r.limit) {
        const RankingRow row = makeRow();
        fillRow(row, c, r.limit, sample, kGreen);
        // Kept out of sight when the view is shown, until an entry takes it.
        row.row->hide();
        // A hidden widget is normally polished only when it is first shown. Doing that and the
        // layout here moves the cost away from the moment the entries arrive.
        row.row->ensurePolished();
        row.row->layout()->activate();
        r.spare.append(row);
    }
}

void DashboardTopBalances::apply(const Context &c, const DashboardRanking &ranking, bool showCreditors)
{
    Parts &r = m_parts;
    const QColor colour = showCreditors ? kGreen : kRed;
    {
        // New texts and a new index make the combo box emit its change signals; blocked, a refresh
        // cannot be taken for a choice.
        const QSignalBlocker blocker(r.mode);
        r.mode->setItemText(0, c.core.dashboardCreditor());
        r.mode->setItemText(1, c.core.dashboardDebtor());
        r.mode->setCurrentIndex(showCreditors ? 0 : 1);
    }
    r.mode->setLayoutDirection(c.direction);
    setSheet(r.mode, QStringLiteral("QComboBox { border: none; border-radius: 14px; padding: 4px 12px;"
                                    " background: %1; color: %2; }"
                                    " QComboBox::drop-down { border: none; width: 20px; }")
                         .arg(cssColor(withOpacity(colour, 0.10)), cssColor(colour)));
    r.title->setText(c.core.dashboardHighest() + QLatin1Char(' ') +
                     (showCreditors ? c.core.dashboardCreditorsPlural() : c.core.dashboardDebtorsPlural()));
    setLabelColour(r.title, c.text);
    r.title->setLayoutDirection(c.direction);

    const QList<DashboardRankedClient> entries = DashboardFigures::topBalances(
        showCreditors ? ranking.creditorsByCurrency : ranking.debtorsByCurrency,
        r.limit);
    r.empty->setText(c.core.dashboardNoRankedClients());
    setLabelColour(r.empty, c.secondary);
    r.empty->setVisible(entries.isEmpty());
    // Rows beyond the new entries go at once: a row's key names its position.
    while (r.rows.size() > entries.size())
        delete r.rows.takeLast().row;
    // The number of rows that stay from the last call. With 2 rows shown and 5 entries it is 2,
    // and rows 3 to 5 are added below; with 5 shown and 3 entries, two were deleted above and it
    // is 3.
    const qsizetype kept = r.rows.size();
    while (r.rows.size() < entries.size()) {
        const RankingRow row = r.spare.isEmpty() ? makeRow() : r.spare.takeFirst();
        // Positions count from 1. The header and the empty text hold layout slots 0 and 1, the
        // latter even while hidden, so position 1 goes to slot 2 and position 3 to slot 4, which
        // leaves the button last.
        const int position = int(r.rows.size()) + 1;
        row.row->setObjectName(QStringLiteral("dashboard-ranking-row-%1").arg(position));
        row.who->setObjectName(QStringLiteral("dashboard-ranking-name"));
        row.amount->setObjectName(QStringLiteral("dashboard-ranking-amount"));
        // After the header and the empty text.
        r.column->insertWidget(1 + position, row.row);
        r.rows.append(row);
    }
    // Kept rows are filled again too, since the client, the ranking's colour, the language or the
    // theme may all differ from the last call.
    for (int i = 0; i < entries.size(); ++i)
        fillRow(r.rows.at(i), c, i + 1, entries.at(i), colour);
    showNewRows(r.rows, kept);
    r.viewAll->setText(c.viewAllForward());
    setSheet(r.viewAll, QStringLiteral("QToolButton { color: %1; border: none; padding: 4px 8px; }")
                            .arg(cssColor(colour)));
}
