/*
 * Builds the cards, section headers and notices of the safe views, plus a grid that lays cards out
 * in equal columns. Constructors create the labels without text, and apply() then supplies texts,
 * colours and icons; it can be called again on the same widget when data, theme or language
 * changes. The SafeLook helpers compare before they set, so a repeated apply() with the same
 * values costs little. Colours are read from the current theme at each apply() or paint, so a card
 * shows a new theme only after one of these runs.
 */
#include "screens/safe_cards.h"

#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "widgets/parts.h"
#include "widgets/themed_text.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using WidgetParts::label;

namespace SafeLook {

// The key of the last drawn pixmap is kept on the label as a dynamic property: an icon of value 3
// at 16 pixels in opaque teal gives "3/16/#ff009688". A pixmap set on the label by other means
// leaves the key stale, and the next call with the old values would then return without drawing.
void icon(QLabel *label, DashboardIcon icon, int size, const QColor &colour)
{
    // Drawing a pixmap costs more than comparing what it was drawn from.
    const QString key = QStringLiteral("%1/%2/%3").arg(int(icon)).arg(size).arg(colour.name(QColor::HexArgb));
    if (label->property("safeIcon").toString() == key)
        return;
    label->setProperty("safeIcon", key);
    label->setPixmap(dashboardIconPixmap(icon, size, colour));
}

void text(QLabel *label, const QString &text, int size, int weight, const QColor &ink)
{
    label->setText(text);
    // The comparison is with the plain themed font, so a label carrying an extra such as
    // strike-out would lose it here. SafeEntryCard sets its title font itself for that reason.
    const QFont font = themedFont(size, weight);
    if (label->font() != font)
        label->setFont(font);
    colour(label, ink);
}

void colour(QLabel *label, const QColor &colour)
{
    // Always a colour of its own, as the theme's other labels have: a change of theme carries it.
    if (!label->property("safeColoured").toBool() || label->palette().color(QPalette::WindowText) != colour) {
        // The flag makes the first call go through even if the palette already shows the wanted
        // colour. A new label may merely inherit that colour, and the comparison alone would then
        // leave it without one of its own.
        label->setProperty("safeColoured", true);
        setLabelColour(label, colour);
    }
}

void sheet(QWidget *widget, const QString &sheet)
{
    // Setting a style sheet makes Qt polish the widget and its children again, so an equal sheet
    // is skipped.
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace SafeLook

// An amount drawn as large as fits, at the end side.
class SafeFittedAmount : public QWidget
{
public:
    explicit SafeFittedAmount(QWidget *parent) : QWidget(parent)
    {
        setMinimumHeight(22);
        // Ignored across: a long amount shrinks in paintEvent() and never widens the card.
        // Expanding down: it takes the height the currency name leaves.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    }
    void apply(const QString &text, const QColor &colour)
    {
        if (text == m_text && colour == m_colour)
            return;
        m_text = text;
        m_colour = colour;
        // The amount is painted rather than held by a label, so a screen reader can only learn it
        // from this name.
        setAccessibleName(m_text);
        // A repaint is enough, since the widget's size does not depend on its text.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = themedFont(26, 900);
        const QFontMetricsF metrics(font);
        // The two extra pixels are slack at the edge and also keep the division below from being
        // by zero when the text is empty.
        const qreal natural = metrics.horizontalAdvance(m_text) + 2;
        // The tighter of width and height decides, and 1.0 caps it so that a short amount is not
        // enlarged. An amount 200 wide in a widget 120 wide, with height to spare, gives 0.6, and
        // int(15.6) makes the font 15 pixels.
        const qreal scale = std::min<qreal>(1.0, std::min(width() / natural, height() / metrics.height()));
        // Below 8 pixels the text stops shrinking and is cut at the widget's edge instead.
        font.setPixelSize(std::max(8, int(26 * scale)));
        painter.setFont(font);
        painter.setPen(m_colour);
        // AlignAbsolute keeps the amount on the right in both layout directions, the side where
        // SafeBalanceCard paints its stripe.
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QColor m_colour;
};

// columns has to be at least 1, because place() divides by it and steps through the cards with it.
// A fixedHeight of zero or less means that cards are measured.
SafeCardGrid::SafeCardGrid(int columns, int hgap, int vgap, int fixedHeight, QWidget *parent)
    : QWidget(parent), m_columns(columns), m_hgap(hgap), m_vgap(vgap), m_fixedHeight(fixedHeight)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for the height that belongs to a width, and
    // the grid could not grow when narrow cards wrap their text.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SafeCardGrid::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    updateGeometry();
    // updateGeometry() only notifies the parent layout. If the grid then keeps its size no resize
    // event follows, so the cards are placed here as well.
    place(width(), true);
}

// The order of the list is the order of the cells. Cards that are absent from the new list are
// neither hidden nor deleted here, so whoever drops a card has to remove it.
void SafeCardGrid::setCards(const QList<QWidget *> &cards)
{
    if (cards == m_items)
        return;
    m_items = cards;
    for (QWidget *card : cards) {
        if (card->parentWidget() != this)
            card->setParent(this);
        // setParent() hides a widget, so a card that has just been adopted must be shown again.
        card->show();
    }
    updateGeometry();
    place(width(), true);
}

void SafeCardGrid::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}

void SafeCardGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The cells are mirrored by hand in place(), and a change of direction alone brings no resize
    // event.
    if (event->type() == QEvent::LayoutDirectionChange)
        place(width(), true);
}

int SafeCardGrid::cellHeight(QWidget *w, int cellWidth) const
{
    if (m_fixedHeight > 0)
        return m_fixedHeight;
    // Cards with wrapping labels need more height as the cell narrows, which the plain size hint
    // would not tell.
    return w->hasHeightForWidth() ? w->heightForWidth(cellWidth) : w->sizeHint().height();
}

// Measures the rows for a width and, with apply set, also moves the cards. Sharing one loop keeps
// the height reported and the height used the same.
int SafeCardGrid::place(int width, bool apply) const
{
    // Integer division can leave a few pixels over at the end side. A width of 360 with 3 columns
    // and a gap of 8 gives 344 / 3 = 114, so the cards start at 0, 122 and 244 and end at 358. The
    // floor of 1 covers a grid narrower than its gaps.
    const int cellWidth = std::max(1, (width - (m_columns - 1) * m_hgap) / m_columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (int start = 0; start < m_items.size(); start += m_columns) {
        int rowHeight = 0;
        // The tallest card sets the height of its row, and the last row may be shorter than
        // m_columns, hence the bound on i.
        for (int i = start; i < std::min<int>(start + m_columns, m_items.size()); ++i)
            rowHeight = std::max(rowHeight, cellHeight(m_items.at(i), cellWidth));
        for (int i = start; i < std::min<int>(start + m_columns, m_items.size()); ++i) {
            const int column = i - start;
            const int x = column * (cellWidth + m_hgap);
            // Right to left, the same offsets are counted from the right edge: in a grid 360 wide
            // with cells of 114, the first card starts at 246 and the second at 124.
            if (apply)
                m_items.at(i)->setGeometry(rtl ? width - x - cellWidth : x, y, cellWidth, rowHeight);
        }
        y += rowHeight + m_vgap;
    }
    // Each row added a gap below itself, so the last one is taken off. An empty grid would come to
    // minus one gap, which is raised to 0.
    return std::max(0, y - m_vgap);
}

SafeSectionHeader::SafeSectionHeader(const QString &name, DashboardIcon icon, QWidget *parent)
    : QWidget(parent), m_icon(icon)
{
    setObjectName(name);
    const AppTheme &theme = AppThemeApplier::current();
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(10);
    m_iconBox = new QLabel(this);
    m_iconBox->setFixedSize(36, 36);
    m_iconBox->setAlignment(Qt::AlignCenter);
    h->addWidget(m_iconBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = label(QString(), this, 16, 800, theme.scheme.onSurface);
    texts->addWidget(m_title);
    m_subtitle = label(QString(), this, 12, 500, AppColors::textSecondaryOnTintThemed(theme.brightness));
    texts->addWidget(m_subtitle);
    h->addLayout(texts, 1);
}

void SafeSectionHeader::apply(const QString &title, const QString &subtitle)
{
    const AppTheme &theme = AppThemeApplier::current();
    SafeLook::sheet(m_iconBox, QStringLiteral("background: %1; border-radius: 10px;")
                                   .arg(cssColor(withOpacity(theme.scheme.primary, 0.1))));
    SafeLook::icon(m_iconBox, m_icon, 20, theme.scheme.primary);
    SafeLook::text(m_title, title, 16, 800, theme.scheme.onSurface);
    SafeLook::text(m_subtitle, subtitle, 12, 500, AppColors::textSecondaryOnTintThemed(theme.brightness));
}

SafeNotice::SafeNotice(const QString &name, DashboardIcon icon, bool tinted, QWidget *parent)
    : QFrame(parent), m_icon(icon), m_tinted(tinted)
{
    setObjectName(name);
    if (!tinted)
        setProperty("card", true);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 12, 14, 12);
    m_row->setSpacing(12);
    m_iconLabel = new QLabel(this);
    m_row->addWidget(m_iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_title = label(QString(), this, 14, 700, QColor());
    m_subtitle = label(QString(), this, 12, 500, QColor());
    if (tinted) {
        // The whole card is one tap target.
        texts->setSpacing(2);
        m_title->setObjectName(name + QStringLiteral("-title"));
        // With mouse events passing through them, a press on the icon or a text reaches the notice
        // itself.
        for (QWidget *part : {static_cast<QWidget *>(m_iconLabel), static_cast<QWidget *>(m_title),
                              static_cast<QWidget *>(m_subtitle)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
}

void SafeNotice::apply(const QColor &tint, const QString &title, const QString &subtitle)
{
    const AppTheme &theme = AppThemeApplier::current();
    if (m_tinted)
        WidgetParts::tintCard(this, tint);
    SafeLook::icon(m_iconLabel, m_icon, 24, tint);
    SafeLook::text(m_title, title, 14, 700, theme.scheme.onSurface);
    SafeLook::text(m_subtitle, subtitle, 12, 500, AppColors::textSecondaryThemed(theme.brightness));
}

// The layout makes the widget a child of the notice, which then owns it. The texts have the
// stretch, so the widget sits at the end of the row, and later ones follow it.
void SafeNotice::addTrailing(QWidget *widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

SafeBalanceCard::SafeBalanceCard(int index, QWidget *parent) : QFrame(parent), m_index(index)
{
    m_column = new QVBoxLayout(this);
    // Six pixels above and below leave a two-line currency name its room in a phone-wide
    // card; the amount scales to whatever height is left.
    m_column->setContentsMargins(10, 6, 14, 6);
    m_column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(28, 28);
    m_icon->setAlignment(Qt::AlignCenter);
    top->addWidget(m_icon);
    // Three cards share a phone-wide row: a two-word name ("تومان چک", "Cheque Toman")
    // takes a second line rather than an ellipsis.
    m_name = label(QString(), this, 12, 700, QColor(), true);
    m_name->setObjectName(QStringLiteral("safe-balance-currency"));
    // Ignored across lets the three cards of a row stay equally narrow whatever the length of the
    // name.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMinimumWidth(10);
    top->addWidget(m_name, 1);
    m_column->addLayout(top);
    m_amount = new SafeFittedAmount(this);
    m_amount->setObjectName(QStringLiteral("safe-balance-amount"));
    m_column->addWidget(m_amount, 1);
}

QColor SafeBalanceCard::accent() const
{
    const AppTheme &theme = AppThemeApplier::current();
    const QColor accents[] = {theme.scheme.primary, QColor(0x00, 0x96, 0x88), QColor(0x3F, 0x51, 0xB5),
                              QColor(0xFF, 0x98, 0x00)};
    // The colours repeat after four cards: index 5 gives 1, the teal. The index must not be
    // negative, as the remainder would be too.
    return accents[m_index % 4];
}

void SafeBalanceCard::apply(const QString &currencyLabel, const QString &amount, bool negative,
                            const QString &negativeText)
{
    const AppTheme &theme = AppThemeApplier::current();
    const QColor colour = accent();
    SafeLook::sheet(m_icon, QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(cssColor(withOpacity(colour, 0.12))));
    SafeLook::icon(m_icon, DashboardIcon::payments, 16, colour);
    SafeLook::text(m_name, currencyLabel, 12, 700, theme.scheme.onSurface);
    m_amount->apply(amount, negative ? theme.scheme.error : theme.scheme.onSurface);
    // The flag is created at the first negative amount and afterwards only shown or hidden. While
    // it is hidden the layout gives its height back to the amount.
    if (negative && !m_flag) {
        m_flag = label(QString(), this, 10, 600, theme.scheme.error, false);
        m_flag->setObjectName(QStringLiteral("safe-negative-flag"));
        m_column->addWidget(m_flag);
    }
    if (m_flag) {
        SafeLook::text(m_flag, negativeText, 10, 600, theme.scheme.error);
        // Again after a change of direction, which puts a label back at its start side.
        m_flag->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        m_flag->setVisible(negative);
    }
    // The background, border and stripe are painted by the card itself, and changes to its
    // children would not redraw them after a change of theme.
    update();
}

void SafeBalanceCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppThemeApplier::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the 1-pixel border on whole pixels: on a card 100 wide the box
    // runs from 0.5 to 99.5, so the line stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    // The clip makes the stripe follow the rounded corners. It is lifted before the border is
    // drawn, because it would cut off the outer half of that line.
    painter.setClipPath(path);
    painter.fillPath(path, theme.card.colour);
    painter.fillRect(QRectF(box.right() - 4, box.top(), 4, box.height()), accent());
    painter.setClipping(false);
    painter.setPen(QPen(AppColors::borderThemed(theme.brightness), 1));
    painter.drawPath(path);
}

SafeMovementCard::SafeMovementCard(const QString &name, const QStringList &currencies, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(name);
    setProperty("card", true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto *h = new QHBoxLayout;
    m_icon = new QLabel(this);
    h->addWidget(m_icon);
    m_title = label(QString(), this, 14, 700, QColor());
    h->addWidget(m_title, 1);
    v->addLayout(h);
    // The rows are fixed here, and m_labels and m_amounts share one index per currency. The lists
    // given to apply() must be in the order of these currencies.
    for (const QString &currency : currencies) {
        auto *row = new QHBoxLayout;
        QLabel *currencyLabel = label(QString(), this, 13, 500, QColor(), false);
        row->addWidget(currencyLabel, 1);
        QLabel *amount = label(QString(), this, 13, 700, QColor(), false);
        amount->setObjectName(name + QStringLiteral("-") + currency);
        row->addWidget(amount);
        v->addLayout(row);
        m_labels << currencyLabel;
        m_amounts << amount;
    }
}

void SafeMovementCard::apply(const QString &title, DashboardIcon icon, const QColor &accent,
                             const QStringList &labels, const QStringList &amounts)
{
    const AppTheme &theme = AppThemeApplier::current();
    const QColor text = theme.scheme.onSurface;
    const QColor figures = AppColors::textShadeOf(accent, theme.brightness);
    SafeLook::icon(m_icon, icon, 20, accent);
    SafeLook::text(m_title, title, 14, 700, text);
    for (int i = 0; i < m_amounts.size(); ++i) {
        // value() yields an empty string past the end, so a list that is too short blanks the
        // remaining rows, and surplus entries are ignored.
        SafeLook::text(m_labels.at(i), labels.value(i), 13, 500, text);
        SafeLook::text(m_amounts.at(i), amounts.value(i), 13, 700, figures);
        // Again after a change of direction, which puts a label back at its start side.
        m_amounts.at(i)->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    }
}

SafeEntryCard::SafeEntryCard(const QString &id, std::function<void(SafeEntry, QString)> onAction,
                             QWidget *parent)
    : QFrame(parent), m_id(id), m_onAction(std::move(onAction))
{
    setObjectName(QStringLiteral("safe-entry-") + id);
    setProperty("card", true);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 10, 8, 10);
    m_row->setSpacing(12);
    m_circle = new QLabel(this);
    m_circle->setFixedSize(40, 40);
    m_circle->setAlignment(Qt::AlignCenter);
    m_row->addWidget(m_circle);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = label(QString(), this, 14, 700, QColor(), false);
    m_title->setObjectName(QStringLiteral("safe-entry-title"));
    texts->addWidget(m_title);
    m_subtitle = label(QString(), this, 12, 500, QColor());
    m_subtitle->setObjectName(QStringLiteral("safe-entry-subtitle"));
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
}

void SafeEntryCard::apply(const SafeEntry &entry, const Look &look)
{
    // Kept because the menu reads it when an action is chosen; the menu therefore need not be
    // rebuilt when only the entry changes.
    m_entry = entry;
    const AppTheme &theme = AppThemeApplier::current();
    const QColor colour = look.in ? QColor(0x16, 0xA3, 0x4A) : theme.scheme.error;
    SafeLook::sheet(m_circle, QStringLiteral("background: %1; border-radius: 20px;")
                                  .arg(cssColor(withOpacity(colour, 0.12))));
    SafeLook::icon(m_circle,
                   look.in != look.rightToLeft ? DashboardIcon::arrowDownStart : DashboardIcon::arrowUpEnd,
                   20, colour);
    m_title->setText(look.title);
    QFont font = themedFont(14, 700);
    // The strike-out has to be part of the font before the comparison, so that voiding an entry
    // counts as a change.
    font.setStrikeOut(look.voided);
    if (m_title->font() != font)
        m_title->setFont(font);
    SafeLook::colour(m_title, theme.scheme.onSurface);
    // This has to precede the height limit, which is measured on the font set here: a line spacing
    // of 15 allows 32 pixels.
    SafeLook::text(m_subtitle, look.subtitle, 12, 500, AppColors::textSecondaryThemed(theme.brightness));
    // Two lines at most, then an ellipsis.
    m_subtitle->setMaximumHeight(QFontMetrics(m_subtitle->font()).lineSpacing() * 2 + 2);
    applyMenu(look);
}

void SafeEntryCard::applyMenu(const Look &look)
{
    if (look.actions.isEmpty()) {
        // The menu is a child of the button and goes with it. m_menuShown must be cleared too, or
        // a later button with the same actions would match it and keep an empty menu.
        delete m_menuButton;
        m_menuButton = nullptr;
        m_menuShown.clear();
        return;
    }
    const AppTheme &theme = AppThemeApplier::current();
    if (!m_menuButton) {
        m_menuButton = new QToolButton(this);
        m_menuButton->setObjectName(QStringLiteral("safe-entry-actions"));
        m_menuButton->setAutoRaise(true);
        m_menuButton->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership, so the button is given as the menu's parent.
        m_menuButton->setMenu(new QMenu(m_menuButton));
        m_row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    }
    m_menuButton->setToolTip(look.actionsTip);
    m_menuButton->setAccessibleName(look.actionsTip);
    // The icon and its size are constant here, so the colour alone serves as the key.
    const QString iconKey = theme.scheme.onSurface.name(QColor::HexArgb);
    if (m_menuButton->property("safeIcon").toString() != iconKey) {
        m_menuButton->setProperty("safeIcon", iconKey);
        m_menuButton->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::more, 20, theme.scheme.onSurface)));
    }
    const QStringList shown = look.actions + look.captions;
    // An unchanged menu is left alone, so an apply() while it is open does not take its items
    // away. New captions, as after a change of language, do rebuild it.
    if (shown == m_menuShown)
        return;
    m_menuShown = shown;
    QMenu *menu = m_menuButton->menu();
    // Clearing deletes the old actions, which the menu owns, and their connections with them.
    menu->clear();
    QPointer<SafeEntryCard> self(this);
    for (int i = 0; i < look.actions.size(); ++i) {
        const QString action = look.actions.at(i);
        QAction *item = menu->addAction(look.captions.value(i));
        item->setObjectName(action);
        // The action is captured by value because it is local to the loop, while the entry is read
        // from the card at the moment of the click, so the handler gets the latest one applied.
        connect(item, &QAction::triggered, this, [self, action] {
            if (self && self->m_onAction)
                self->m_onAction(self->m_entry, action);
        });
    }
}
