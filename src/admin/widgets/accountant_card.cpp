/*
 * Turns one Accountant into a tree of cardlist blocks: a head with name and badges, a row of
 * details and a foot with the age and the menu button. accountantCard builds the whole tree afresh
 * from the record and keeps no state, and makeAccountantCardModel hands it to the list model as
 * the builder. Colours and texts are settled during the build, so a changed theme or a later hour
 * shows only on a card built again.
 */
#include "admin/widgets/accountant_card.h"

#include "admin/models/accountant_rules.h"
#include "admin/widgets/management_ui.h"
#include "platform/clock.h"
#include "widgets/app_icons.h"
#include "widgets/client_icons.h"

namespace admin {

using namespace cardlist;

// Fills only the status of a throwaway Accountant, so that the badge text comes from the model's
// own mapping and is not repeated here.
QString accountantStatusLabel(const QString &status)
{
    Accountant a;
    a.status = status;
    return a.statusDisplay();
}

QRgb accountantStatusColour(const QString &status)
{
    Accountant a;
    a.status = status;
    return a.statusColor();
}

Card accountantCard(const Accountant &accountant, bool)
{
    // QColor made from a QRgb ignores the alpha byte, so this is the opaque grey 107, 114, 128.
    const QColor grey(0xFF6B7280);
    // Navy on light cards; lightened on dark ones, where navy would not read.
    const QColor navy = managementui::accent();
    // Relies on the order of the children iconLine returns: the first is resized to 14 here, and
    // the second is the one the phone line turns left to right below.
    auto detail = [&](const QString &key, IconPainter painter, const QString &value) {
        Block line = iconLine(key, std::move(painter), value, 12, Ink::custom, grey);
        line.children[0].size = 14;
        return line;
    };
    const Block head = row(
        {iconBox([](int size, const QColor &c, qreal dpr) {
                     return clientIconPixmap(ClientIcon::person, size, c, dpr);
                 },
                 40, 22, navy),
         column({text(QStringLiteral("accountantCardName"), accountant.fullName, 15, 700, Ink::text, 0),
                 inkText(QStringLiteral("accountantCardShop"), accountant.shopName, 12, grey, 400, 0)},
                2),
         column({tag(QStringLiteral("accountantCardStatus"), accountantStatusLabel(accountant.status),
                     QColor::fromRgba(accountantStatusColour(accountant.status)), 12, {}, true),
                 tag(QStringLiteral("accountantCardAccess"), accountant.accessLevelDisplay(),
                     QColor::fromRgba(accountant.accessLevelColor()), 12, {}, true)},
                4, 0)},
        10, true);
    Block phone = detail(QStringLiteral("accountantCardPhone"),
                         [](int size, const QColor &c, qreal dpr) {
                             return appIconPixmap(AppIcon::phone, size, c, dpr);
                         },
                         accountant.phoneNumber);
    // Has to be set before phone goes into the row, which takes a copy of the block.
    phone.children[1].leftToRight = true;
    // The client count is plain digits followed by the word for clients, so 12 gives "12 مشتری".
    const Block details = row(
        {phone,
         detail(QStringLiteral("accountantCardProvince"),
                [](int size, const QColor &c, qreal dpr) {
                    return clientIconPixmap(ClientIcon::location, size, c, dpr);
                },
                accountant.province),
         detail(QStringLiteral("accountantCardClients"),
                [](int size, const QColor &c, qreal dpr) {
                    return clientIconPixmap(ClientIcon::people, size, c, dpr);
                },
                QString::number(accountant.clientCount) + QStringLiteral(" مشتری"))},
        8);
    Block menu = iconButton(QStringLiteral("accountantCardMenu"),
                            [](int size, const QColor &c, qreal dpr) {
                                return appIconPixmap(AppIcon::moreHoriz, size, c, dpr);
                            },
                            20, grey, QStringLiteral("عملیات"));
    menu.flat = true;
    // The age is stretched, which leaves the menu button at the far end of the row.
    const Block foot = row({stretched(inkText(QStringLiteral("accountantCardAge"),
                                              AccountantRules::creationText(accountant.createdAt,
                                                                            Clock::instance().nowUtc()),
                                              12, grey)),
                            menu});
    Card card;
    card.body = column({head, details, foot}, 10);
    // Alpha 51 of 255 is 20 percent, a faint mid-grey line.
    card.border = QColor(128, 128, 128, 51);
    card.borderWidth = 1;
    card.padding = 14;
    card.opens = true;
    return card;
}

// The lambda tells the model which id a record goes by.
AccountantCardModel *makeAccountantCardModel(QObject *parent)
{
    return new AccountantCardModel([](const Accountant &a) { return a.id; }, &accountantCard, parent);
}

} // namespace admin
