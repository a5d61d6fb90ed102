/*
 * Holds the rows of the client list and draws each one as a card. setClients() turns clients and
 * the set of colliding ids into rows; the delegate then reads the client and its collision flag
 * straight from the model, not through data(). Sizing and painting both go through layoutFor(), so
 * a card is painted with the same rectangles that gave its height. A change to a font, a text or a
 * wrap rule therefore has to be made for measuring and painting alike.
 */
#include "screens/client_list_model.h"

#include "utils/bidi_text.h"
#include "utils/persian_number_utils.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/client_icons.h"
#include "widgets/own_direction_text.h"
#include "widgets/themed_text.h"
#include "utils/name_initial.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

// --- Model ------------------------------------------------------------------------------------

bool ClientListItem::operator==(const ClientListItem &other) const
{
    // Compares the clients by their JSON form, so a field that toJson() leaves out does not make
    // two rows differ.
    return collision == other.collision && client.toJson() == other.client.toJson();
}

void ClientListModel::setClients(const QList<Client> &clients, const QSet<QString> &collisionIds)
{
    QList<ClientListItem> fresh;
    fresh.reserve(clients.size());
    for (const Client &client : clients)
        fresh.append({client, collisionIds.contains(client.id)});
    // A row is identified by its client's id, not by its position or contents.
    replaceRows(std::move(fresh), [](const ClientListItem &row) { return row.client.id; });
}

bool ClientListModel::isCollision(int row) const
{
    // A row outside the list gives false, so callers need no range check of their own.
    return row >= 0 && row < rowCount() && at(row).collision;
}

QVariant ClientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Client &client = at(index.row()).client;
    switch (role) {
    case Qt::DisplayRole:
        return client.fullName;
    case Qt::AccessibleTextRole: {
        // The name is followed by the father's name and the phone number where they are known, so
        // a missing value leaves no empty place between commas.
        QStringList parts{client.fullName};
        if (client.fatherName)
            parts << *client.fatherName;
        if (client.phoneNumber)
            parts << *client.phoneNumber;
        return parts.join(QStringLiteral(", "));
    }
    case ClientIdRole:
        return client.id;
    case CollisionRole:
        return isCollision(index.row());
    default:
        return {};
    }
}

// --- Delegate ---------------------------------------------------------------------------------

namespace {

constexpr int kMarginH = 0; // the list area already keeps the page margin
constexpr int kMarginV = 6;
constexpr int kPadding = 12;
constexpr int kAvatar = 50;
constexpr int kMenu = 40;
constexpr int kGap = 12;
constexpr int kLineGap = 4;

// These fonts serve measuring in layoutFor() as well as drawing in paint(); using another font in
// just one of them would cut or misplace the text.
QFont nameFont() { return themedFont(16, 700); }
QFont bodyFont() { return themedFont(13, 400); }
QFont smallFont() { return themedFont(11, 500); }
QFont userFont()
{
    QFont f = themedFont(15, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return f;
}

int wrappedHeight(const QFont &font, int width, const QString &text)
{
    // The height of 10000 stands for no limit, so the text wraps by width alone. The width is at
    // least 1 to keep the rectangle valid.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, qMax(1, width), 10000), Qt::TextWordWrap, text)
        .height();
}

QColor deepOrange()
{
    return AppThemeApplier::current().brightness == Brightness::dark ? QColor(0xFF, 0x8A, 0x65)
                                                                     : QColor(0xE6, 0x4A, 0x19);
}

} // namespace

// The places of a card's parts for one width and direction. A null userBox, address or collision
// means that the client has no such part, and paint() skips it; the other rectangles are set for
// every card.
struct ClientCardDelegate::Layout
{
    QRect card, avatar, menu, name, father, userBox, phone, address, collision;
    int height = 0;
};

ClientCardDelegate::ClientCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

ClientCardDelegate::Layout ClientCardDelegate::layoutFor(const QRect &itemRect,
                                                         const Client &client, bool collision,
                                                         Qt::LayoutDirection direction) const
{
    Layout l;
    const QRect card = itemRect.adjusted(kMarginH, kMarginV, -kMarginH, -kMarginV);
    const int textLeft = card.left() + kPadding + kAvatar + kGap;
    const int textRight = card.right() - kPadding - kMenu - 4;
    // An item 360 wide at x = 0 has its text from 74 (12 + 50 + 12) to 303 (359 - 12 - 40 - 4), a
    // width of 229. The floor of 40 covers very narrow items.
    const int width = qMax(40, textRight - textLeft);
    int y = card.top() + kPadding;
    // Stacks the parts from top to bottom: each call takes the next free strip and moves y past it
    // and a gap of 4. Positions are worked out left to right and mirrored within the card at the
    // end, so the order of the calls is the order on the card.
    auto place = [&](int height) {
        const QRect logical(textLeft, y, width, height);
        y += height + kLineGap;
        return QStyle::visualRect(direction, card, logical);
    };
    l.name = place(wrappedHeight(nameFont(), width, client.fullName));
    l.father = place(wrappedHeight(bodyFont(), width,
                                   m_texts.fatherValuePrefix + client.fatherName.value_or(QString())));
    // A user name of blanks gets no box. The extra 12 covers the 4 above, the 4 below and the 2
    // between label and name that paint() uses, with 2 to spare.
    if (client.username && !client.username->trimmed().isEmpty())
        l.userBox = place(QFontMetrics(smallFont()).height() + QFontMetrics(userFont()).height() + 12);
    l.phone = place(qMax(18, QFontMetrics(bodyFont()).height()));
    if (client.address)
        l.address = place(qMax(18, QFontMetrics(bodyFont()).height()));
    if (collision)
        l.collision = place(wrappedHeight(bodyFont(), width, m_texts.collisionLine));
    // Drops the gap after the last line and never ends above the avatar. A card with little text
    // is thus 12 + 50 + 12 = 74 high, and its item 86 with the margins of 6.
    const int contentBottom = qMax(y - kLineGap, card.top() + kPadding + kAvatar);
    l.height = contentBottom + kPadding - card.top() + 2 * kMarginV;
    l.card = QRect(card.left(), card.top(), card.width(), l.height - 2 * kMarginV);
    l.avatar = QStyle::visualRect(
        direction, card, QRect(card.left() + kPadding, card.top() + kPadding, kAvatar, kAvatar));
    l.menu = menuButtonRect(itemRect, direction);
    return l;
}

QRect ClientCardDelegate::menuButtonRect(const QRect &itemRect, Qt::LayoutDirection direction) const
{
    const QRect card = itemRect.adjusted(kMarginH, kMarginV, -kMarginH, -kMarginV);
    // In an item 360 wide the button begins at 311, clear of the text. layoutFor() takes its
    // rectangle from here, so the painted dots and the area reported to callers cannot drift
    // apart.
    const QRect logical(card.right() - kPadding - kMenu + 4, card.top() + kPadding + 5, kMenu, kMenu);
    return QStyle::visualRect(direction, card, logical);
}

QSize ClientCardDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClientListModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    // The view may ask before it has given the item a width; 360 then serves as an estimate. The
    // rectangle passed on has no height, as layoutFor() uses just its position and width.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    const Layout l = layoutFor(QRect(0, 0, width, 0), model->clientAt(index.row()),
                               model->isCollision(index.row()), option.direction);
    const bool last = index.row() == model->rowCount() - 1;
    // The last item is made taller to leave free room below it. Its card does not grow, because
    // the card's height comes from the content and not from the item.
    return QSize(width, l.height + (last ? m_trailingRoom : 0));
}

void ClientCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClientListModel *>(index.model());
    if (!model)
        return;
    const Client &client = model->clientAt(index.row());
    const bool collision = model->isCollision(index.row());
    const Qt::LayoutDirection dir = option.direction;
    const Layout l = layoutFor(option.rect, client, collision, dir);
    const AppTheme &theme = AppThemeApplier::current();
    const QColor primary = theme.scheme.primary;
    const QColor text = theme.scheme.onSurface;
    const QColor secondary = withOpacity(text, 0.7);
    const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(dir);

    // The raised card: a soft shadow below, the card and its border.
    const QRectF card = QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(theme.card.shadow.isValid() ? theme.card.shadow : Qt::black, 0.10));
    painter->drawRoundedRect(card.translated(2, 4), 14, 14);
    painter->setBrush(theme.card.colour);
    QColor border = theme.card.border;
    if (option.state & QStyle::State_HasFocus)
        border = withOpacity(primary, 0.6);
    painter->setPen(QPen(border, 1));
    painter->drawRoundedRect(card, 14, 14);

    // Avatar: the name's first character on a diagonal gradient of the primary colour.
    QLinearGradient gradient(l.avatar.topLeft(), l.avatar.bottomRight());
    gradient.setColorAt(0, primary);
    gradient.setColorAt(1, lerpColor(primary, Qt::black, 0.2));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(l.avatar);
    painter->setPen(Qt::white);
    painter->setFont(themedFont(20, 700));
    painter->drawText(l.avatar, Qt::AlignCenter, NameInitial::of(client.fullName));

    // Texts.
    painter->setPen(text);
    painter->setFont(nameFont());
    // A Latin name on a right-to-left card keeps its own order ("Noori (Kabul)").
    OwnDirectionText::draw(painter, l.name, Qt::TextWordWrap | Qt::AlignLeading | Qt::AlignTop,
                           client.fullName);
    painter->setPen(secondary);
    painter->setFont(bodyFont());
    // Drawn even when the father's name is missing, leaving the prefix alone. The string has to be
    // the one measured in layoutFor().
    painter->drawText(l.father, Qt::TextWordWrap | Qt::AlignLeading | Qt::AlignTop,
                      m_texts.fatherValuePrefix + client.fatherName.value_or(QString()));

    if (!l.userBox.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(primary, 0.08));
        painter->drawRoundedRect(l.userBox, 8, 8);
        const QRect inner = l.userBox.adjusted(8, 4, -8, -4);
        const int labelHeight = QFontMetrics(smallFont()).height();
        painter->setPen(secondary);
        painter->setFont(smallFont());
        painter->drawText(QRect(inner.left(), inner.top(), inner.width(), labelHeight), start,
                          m_texts.usernameLabel);
        // The sign-in name reads left to right, on one line, scaled down to fit.
        const QString user = client.username->trimmed();
        QFont font = userFont();
        const int available = inner.width();
        const int needed = QFontMetrics(font).horizontalAdvance(user);
        // Shrinks the font in proportion: at 15 pixels, a name needing 300 where 200 are available
        // is drawn at 10. It goes no lower than 8.
        if (needed > available && needed > 0)
            font.setPixelSize(qMax(8, int(font.pixelSize() * qreal(available) / needed)));
        painter->setFont(font);
        painter->setPen(text);
        painter->save();
        // Left-to-right order keeps signs and digits of the name in place, while the absolute
        // alignment below still puts it on the card's start side.
        painter->setLayoutDirection(Qt::LeftToRight);
        const QRect userRect(inner.left(), inner.top() + labelHeight + 2, inner.width(),
                             inner.height() - labelHeight - 2);
        painter->drawText(userRect,
                          (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                              Qt::AlignAbsolute | Qt::AlignVCenter,
                          user);
        painter->restore();
    }

    // Draws one line with a 16 pixel icon and the text 22 pixels in, both mirrored inside the
    // line. With ltr set, the value keeps left-to-right order but stays on the start side.
    auto iconLine = [&](const QRect &line, const QPixmap &icon, const QString &value, bool ltr) {
        const QRect iconRect = QStyle::visualRect(
            dir, line, QRect(line.left(), line.center().y() - 8, 16, 16));
        painter->drawPixmap(iconRect, icon);
        const QRect textRect =
            QStyle::visualRect(dir, line, QRect(line.left() + 22, line.top(), line.width() - 22,
                                                line.height()));
        painter->setFont(bodyFont());
        painter->setPen(secondary);
        // The line has a fixed height and no wrapping, so a value that is too long ends in an
        // ellipsis.
        const QString elided =
            QFontMetrics(bodyFont()).elidedText(value, Qt::ElideRight, textRect.width());
        if (ltr) {
            painter->save();
            painter->setLayoutDirection(Qt::LeftToRight);
            painter->drawText(textRect,
                              (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                  Qt::AlignAbsolute | Qt::AlignVCenter,
                              elided);
            painter->restore();
        } else {
            painter->drawText(textRect, start, elided);
        }
    };
    // Its strip is reserved for every client, so without a number the icon stands alone.
    iconLine(l.phone, appIconPixmap(AppIcon::phone, 16, secondary, 2.0),
             PersianNumberUtils::toPersianDigits(client.phoneNumber.value_or(QString())), true);
    if (!l.address.isNull())
        iconLine(l.address, clientIconPixmap(ClientIcon::location, 16, secondary),
                 BidiText::withTypedRuns(*client.address), false);
    if (!l.collision.isNull()) {
        painter->setPen(deepOrange());
        painter->setFont(bodyFont());
        painter->drawText(l.collision, Qt::TextWordWrap | Qt::AlignLeading | Qt::AlignTop,
                          m_texts.collisionLine);
    }

    // The menu button: three dots in the primary colour.
    paintClientIcon(*painter, QRectF(l.menu).adjusted(8, 8, -8, -8), ClientIcon::moreVert, primary);
    painter->restore();
}
