/*
 * Builds a search field with a button that opens a panel of accountant and sort chips, and turns a
 * choice there into a signal. The bar keeps no selection of its own: setState receives the
 * accountants and both selected values, then rebuilds the chips and the combo box for the
 * accountants beyond the chip limit. Colours and sizes come from restyle, which remembers the
 * compact flag so that chips built later and theme changes use the same sizes.
 */
#include "admin/widgets/client_search_filter_bar.h"

#include "admin/models/client_list_rules.h"
#include "admin/widgets/management_ui.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dashboard_icons.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
using namespace managementui;

namespace {
const QColor kFilterGrey(0xFFF3F4F6);
} // namespace

ClientSearchFilterBar::ClientSearchFilterBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clientSearchFilterBar"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("clientSearchField"));
    m_search->setPlaceholderText(QStringLiteral("جستجو بر اساس نام، کد ملی یا شماره تماس..."));
    m_search->setClearButtonEnabled(false);
    m_search->setMinimumWidth(80);
    top->addWidget(m_search, 1);
    m_filterButton = new QPushButton(this);
    m_filterButton->setObjectName(QStringLiteral("filterToggle"));
    m_filterButton->setAccessibleName(QStringLiteral("فیلتر"));
    m_filterButton->setCursor(Qt::PointingHandCursor);
    connect(m_filterButton, &QPushButton::clicked, this, [this] { setFiltersOpen(!m_open); });
    top->addWidget(m_filterButton);
    column->addLayout(top);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("filterPanel"));
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(6);
    auto *divider = new QFrame(m_panel);
    divider->setObjectName(QStringLiteral("filterDivider"));
    divider->setFixedHeight(1);
    panel->addWidget(divider);
    m_accountantCaption = new QLabel(QStringLiteral("فیلتر بر اساس صراف:"), m_panel);
    m_accountantCaption->setObjectName(QStringLiteral("accountantCaption"));
    panel->addWidget(m_accountantCaption);
    m_accountantRow = new SideScroller(m_panel);
    m_accountantRow->setObjectName(QStringLiteral("accountantChips"));
    panel->addWidget(m_accountantRow);
    m_more = new QComboBox(m_panel);
    m_more->setObjectName(QStringLiteral("moreAccountants"));
    // Ignored keeps a long accountant label from widening the panel: the combo takes the width it
    // is given, down to the minimum of 60.
    m_more->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_more->setMinimumWidth(60);
    // It never shows a choice: after one it goes back to its hint.
    connect(m_more, &QComboBox::activated, this, [this](int index) {
        const QString id = m_more->itemData(index).toString();
        m_more->setCurrentIndex(-1);
        Q_EMIT accountantChosen(id);
    });
    panel->addWidget(m_more);
    m_sortCaption = new QLabel(QStringLiteral("مرتب\u200Cسازی بر اساس:"), m_panel);
    m_sortCaption->setObjectName(QStringLiteral("sortCaption"));
    panel->addWidget(m_sortCaption);
    m_sortRow = new SideScroller(m_panel);
    m_sortRow->setObjectName(QStringLiteral("sortChips"));
    panel->addWidget(m_sortRow);
    column->addWidget(m_panel);
    m_panel->hide();
    m_more->hide();
    // Must stay after the widgets are created, as restyle sizes the field, the combo and the
    // button without null checks.
    restyle(false);
}

// m_open is stored before the button is styled, because styleFilterButton picks its colours from
// it.
void ClientSearchFilterBar::setFiltersOpen(bool open)
{
    m_open = open;
    m_panel->setVisible(open);
    styleFilterButton();
}

// Replaces every chip and combo entry with the given state and emits nothing itself. A selected
// accountant beyond the chip limit leaves all accountant chips unmarked, since the combo goes back
// to its hint.
void ClientSearchFilterBar::setState(const QList<Accountant> &accountants,
                                     const QString &selectedAccountant, const QString &selectedSort)
{
    for (ChoiceChip *chip : std::as_const(m_accountantChips))
        delete chip;
    for (ChoiceChip *chip : std::as_const(m_sortChips))
        delete chip;
    // The lists would otherwise hold deleted pointers, which restyle walks through.
    m_accountantChips.clear();
    m_sortChips.clear();

    // Serves both rows: the member pointer says which signal a click sends, and the value is
    // captured by copy because the caller's lists may be gone by then. Inserting at list.size()
    // keeps the chips in order from the row's start, with "all" at 0 and the first accountant at
    // 1.
    auto addChip = [this](SideScroller *row, QList<ChoiceChip *> &list, const QString &label,
                          const QString &value, const QColor &colour, bool marked,
                          void (ClientSearchFilterBar::*signal)(const QString &)) {
        auto *chip = new ChoiceChip(label, value, colour, row->widget());
        chip->setMarked(marked);
        chip->restyle(m_compact);
        row->row()->insertWidget(int(list.size()), chip);
        list.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, value, signal] { Q_EMIT(this->*signal)(value); });
    };
    addChip(m_accountantRow, m_accountantChips, QStringLiteral("همه صرافان"), QStringLiteral("all"),
            kNavy, selectedAccountant == QLatin1String("all"), &ClientSearchFilterBar::accountantChosen);
    // Were the limit 5, eight accountants would give five chips after "all" and three combo
    // entries, from indexes 5 to 7; the hint is given the full count, 8.
    for (int i = 0; i < accountants.size() && i < ClientListRules::kAccountantChips; ++i) {
        const Accountant &a = accountants.at(i);
        addChip(m_accountantRow, m_accountantChips, ClientListRules::accountantLabel(a), a.id, kNavy,
                selectedAccountant == a.id, &ClientSearchFilterBar::accountantChosen);
    }
    for (const auto &choice : ClientListRules::sortChoices())
        addChip(m_sortRow, m_sortChips, choice.label, choice.value, kGreen,
                selectedSort == choice.value, &ClientSearchFilterBar::sortChosen);

    m_more->clear();
    const bool more = accountants.size() > ClientListRules::kAccountantChips;
    if (more) {
        for (int i = ClientListRules::kAccountantChips; i < accountants.size(); ++i)
            m_more->addItem(ClientListRules::accountantLabel(accountants.at(i)), accountants.at(i).id);
        m_more->setPlaceholderText(ClientListRules::moreAccountantsHint(int(accountants.size())));
    }
    // A QComboBox without a placeholder selects its first entry as it is filled, so the index is
    // put back to -1 to show the hint.
    m_more->setCurrentIndex(-1);
    m_more->setVisible(more);
    // Fits each strip's inner widget to its new chips first, then has the panel's layout ask for
    // the size hints again.
    m_accountantRow->widget()->adjustSize();
    m_sortRow->widget()->adjustSize();
    m_accountantRow->updateGeometry();
    m_sortRow->updateGeometry();
}

void ClientSearchFilterBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Setting a style sheet can itself cause palette changes, so the theme test keeps restyle from
    // being entered again for a theme already styled.
    if (event->type() == QEvent::PaletteChange && themeChanged(m_styledDark))
        restyle(m_compact);
}

void ClientSearchFilterBar::styleFilterButton()
{
    const int icon = sized(m_compact, 22, 18);
    // Closed, the light grey on a light page; on a dark one a tint of the panel, where the light
    // grey stood out as a white tile.
    const bool dark = AppThemeApplier::current().isDark();
    const Tones t = tones();
    // Open wins over the theme: navy with a white mark. Closed, lighter(135) raises the brightness
    // of a dark surface by 35 percent, for example from 40 to 54.
    const QColor ground = m_open ? kNavy : dark ? t.surface.lighter(135) : kFilterGrey;
    const QColor mark = m_open ? QColor(Qt::white) : dark ? t.muted : kChipGrey;
    m_filterButton->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::tune, icon, mark, devicePixelRatioF())));
    m_filterButton->setIconSize(QSize(icon, icon));
    const int side = sized(m_compact, 44, 38);
    m_filterButton->setFixedSize(side, side);
    m_filterButton->setStyleSheet(QStringLiteral("#filterToggle { background: %1; border: none; border-radius: 10px; }")
                                      .arg(ground.name()));
}

// Applies the theme and the size to everything in the bar, and can be called repeatedly. m_compact
// is set first because styleFilterButton reads it, and so does setState for chips it adds later.
void ClientSearchFilterBar::restyle(bool compact)
{
    m_compact = compact;
    // The result is dropped; the call is made so that m_styledDark matches the theme being styled
    // now.
    themeChanged(m_styledDark);
    const Tones t = tones();
    const int font = sized(compact, 14, 12);
    // Each arg call fills the lowest numbers still open, so their order matters: the first takes
    // %1 to %4, then come the field's font size as %5, the muted colour as %6 and the caption size
    // as %7. HexArgb keeps the alpha of the border and muted colours, which a plain name() leaves
    // out.
    setStyleSheet(QStringLiteral("#clientSearchFilterBar { background: %1; }"
                                 "#clientSearchField { background: %2; border: 1px solid %3; border-radius: 10px;"
                                 " padding: 0 10px; font-family: Vazirmatn; font-size: %5px; color: %4; }"
                                 "#filterDivider { background: %3; }"
                                 "#accountantCaption, #sortCaption { color: %6; font-family: Vazirmatn;"
                                 " font-weight: 600; font-size: %7px; }"
                                 "#moreAccountants { background: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: 0 10px; font-family: Vazirmatn; font-size: %7px; color: %4; }"
                                 "#moreAccountants[currentIndex=\"-1\"] { color: %6; }"
                                 "QComboBox QAbstractItemView { font-family: Vazirmatn; }")
                      .arg(t.surface.name(), t.page.name(), t.boxBorder.name(QColor::HexArgb), t.text.name())
                      .arg(font)
                      .arg(t.muted.name(QColor::HexArgb))
                      .arg(sized(compact, 13, 12)));
    // The same pair of sizes as the filter button's side, so the two line up in the top row.
    m_search->setFixedHeight(sized(compact, 44, 38));
    m_more->setFixedHeight(sized(compact, 40, 34));
    for (ChoiceChip *chip : std::as_const(m_accountantChips))
        chip->restyle(compact);
    for (ChoiceChip *chip : std::as_const(m_sortChips))
        chip->restyle(compact);
    styleFilterButton();
    QPixmap lens = appIconPixmap(AppIcon::search, 18, t.muted, devicePixelRatioF());
    // The lens is a pixmap drawn in the current muted colour, so each restyle replaces it; without
    // the removal, icons would pile up in the field. The loop deletes every action on the field,
    // including one added from elsewhere. It runs over a copy of the list, which removal does not
    // disturb.
    const auto actions = m_search->actions();
    for (QAction *a : actions) {
        m_search->removeAction(a);
        delete a;
    }
    m_search->addAction(QIcon(lens), QLineEdit::LeadingPosition);
}

} // namespace admin
