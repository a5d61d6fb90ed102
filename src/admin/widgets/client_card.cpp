/*
 * Describes one client record as a card and makes the list model that asks for that description.
 * The model calls clientCard with a record and the compact flag whenever a card is wanted, so
 * tones and sizes are read anew and nothing is kept between calls. The body stacks header, details
 * and footer in one column. None of them holds a button or switch, so a press on the card opens
 * the client.
 */
#include "admin/widgets/client_card.h"

#include "admin/widgets/management_ui.h"
#include "widgets/app_icons.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"

namespace admin {

using namespace cardlist;
using securityui::sized;

Card clientCard(const Client &client, bool compact)
{
    const securityui::Tones t = securityui::tones();
    // fromRgba keeps the alpha of the packed value; the QColor constructor that takes a QRgb would
    // drop it.
    const QColor sign = QColor::fromRgba(client.netBalanceColor());
    const QColor navy = managementui::accent();

    // Header: icon box, name over accountant, balance tag.
    Block balance = tag(QStringLiteral("balanceBadge"), client.netBalanceDisplay(), sign,
                        sized(compact, 14, 12), {}, true);
    // Amounts read left to right whatever the page's direction.
    balance.leftToRight = true;
    // Name and accountant wrap without a line limit, so this row can grow tall; top alignment
    // keeps the icon box and the tag at the upper edge. The column's default stretch of 1 gives it
    // the width those two leave over.
    const Block header = row(
        {iconBox([](int size, const QColor &c, qreal dpr) {
                     return clientIconPixmap(ClientIcon::person, size, c, dpr);
                 },
                 sized(compact, 44, 36), sized(compact, 24, 20), navy),
         column({text(QStringLiteral("clientName"), client.fullName, sized(compact, 16, 14), 700,
                      Ink::text, 0),
                 text(QStringLiteral("clientAccountant"), client.accountantName,
                      sized(compact, 13, 11), 400, Ink::muted, 0)},
                2),
         balance},
        sized(compact, 12, 8), true);

    // Details: three equal columns.
    const int detail = sized(compact, 13, 11);
    Block phone = iconLine(QStringLiteral("clientPhone"),
                           [](int size, const QColor &c, qreal dpr) {
                               return appIconPixmap(AppIcon::phone, size, c, dpr);
                           },
                           client.phoneNumber, detail);
    // Child 0 of the row from iconLine is the icon and child 1 the text; a change to that order
    // must be followed here.
    phone.children[1].leftToRight = true;
    const Block details = row(
        {phone,
         iconLine(QStringLiteral("clientNationalId"),
                  [](int size, const QColor &c, qreal dpr) {
                      return clientIconPixmap(ClientIcon::verified, size, c, dpr);
                  },
                  client.nationalId, detail),
         iconLine(QStringLiteral("clientTransactions"),
                  [](int size, const QColor &c, qreal dpr) {
                      return dashboardIconPixmap(DashboardIcon::receipt, size, c, dpr);
                  },
                  QString::number(client.transactionCount) + QStringLiteral(" تراکنش"), detail)},
        8);

    // Footer: date at the start, the accountant tag at the end.
    const Block footer = row({text(QStringLiteral("clientDate"), client.formattedCreatedDate(),
                                   sized(compact, 12, 10), 400, Ink::faint),
                              space(),
                              tag(QStringLiteral("accountantTag"),
                                  QStringLiteral("صراف: ") + client.accountantName, t.muted,
                                  sized(compact, 11, 10))});

    Card card;
    card.body = column({header, details, footer}, sized(compact, 12, 8));
    card.padding = sized(compact, 16, 12);
    card.opens = true;
    return card;
}

ClientCardModel *makeClientCardModel(QObject *parent)
{
    // The id function lets setRecords tell an appended page from a new list: ids 1, 2 followed by
    // 1, 2, 3 insert row 2 and refresh rows 0 and 1, while 2, 1 resets the model.
    return new ClientCardModel([](const Client &c) { return c.id; }, &clientCard, parent);
}

} // namespace admin
