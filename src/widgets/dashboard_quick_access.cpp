/*
 * Builds a titled card with a two-by-two grid of tappable tiles, then gives it its look in a
 * separate step. The constructor makes the widgets, binds each tile to its action and leaves texts
 * and colours blank, so apply() has to run before the card reads properly. apply() can run again
 * for a new language or theme, because it only rewrites what is there. The two steps meet in
 * m_tiles, whose order ties each tile to its caption.
 */
#include "widgets/dashboard_quick_access.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DashboardKit;

DashboardQuickAccess::DashboardQuickAccess(QWidget *parent, Opens opens) : QFrame(parent)
{
    QFrame *frame = this;
    makeCard(frame, QStringLiteral("dashboard-quick-access-card"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    m_title = sectionTitle(frame);
    v->addWidget(m_title);
    auto *gridHost = new QWidget(frame);
    gridHost->setObjectName(QStringLiteral("dashboard-quick-access"));
    auto *grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    struct Action
    {
        std::function<void()> open;
        DashboardIcon icon;
        const char *name;
    };
    // The order here becomes the order of m_tiles, and apply() finds each caption by that index.
    // An entry added or moved here needs the same change in the captions there.
    const Action actions[] = {
        {std::move(opens.clientReport), DashboardIcon::personSearch, "dashboard-quick-client-report"},
        {std::move(opens.accountantReport), DashboardIcon::chart, "dashboard-quick-accountant-report"},
        {std::move(opens.safe), DashboardIcon::unlock, "dashboard-quick-safe"},
        {std::move(opens.oneGlance), DashboardIcon::eye, "dashboard-quick-one-glance"},
    };
    int index = 0;
    for (const Action &action : actions) {
        Tile parts;
        parts.drawn = action.icon;
        auto *tile = new TapCard(gridHost);
        parts.card = tile;
        tile->setObjectName(QLatin1String(action.name));
        tile->setFixedHeight(128);
        tile->setAction(action.open);
        // The action runs through fire(), which does nothing when the function is empty, so a tile
        // without an action can still be clicked.
        connect(tile, &QAbstractButton::clicked, tile, [tile] { tile->fire(); });
        auto *tv = new QVBoxLayout(tile);
        tv->setContentsMargins(8, 12, 8, 12);
        tv->setSpacing(8);
        parts.icon = iconLabel(48, tile);
        tv->addWidget(parts.icon, 0, Qt::AlignHCenter);
        parts.caption = WidgetParts::tileText(QString(), tile, 13, 700, QColor(), true);
        parts.caption->setAlignment(Qt::AlignCenter);
        // Presses on the text fall through to the tile, which then gets the whole click.
        parts.caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Room for two lines and two spare pixels, so a long translation can't push the icon out
        // of the fixed 128 pixel height.
        parts.caption->setMaximumHeight(QFontMetrics(parts.caption->font()).lineSpacing() * 2 + 2);
        tv->addWidget(parts.caption);
        // Fills row by row: index 2 gives row 1, column 0.
        grid->addWidget(tile, index / 2, index % 2);
        m_tiles.append(parts);
        ++index;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addWidget(gridHost);
}

void DashboardQuickAccess::apply(const Context &c)
{
    m_title->setText(c.core.dashboardQuickAccess());
    setLabelColour(m_title, c.text);
    const QString captions[] = {c.core.dashboardCustomerReport(), c.core.dashboardAccountantReport(),
                                c.l10n.safe(), c.l10n.oneGlance()};
    for (int i = 0; i < m_tiles.size(); ++i) {
        const Tile &tile = m_tiles.at(i);
        tile.card->setTint(withOpacity(c.theme.scheme.primary, c.dark ? 0.10 : 0.04));
        tile.card->setAccessibleName(captions[i]);
        // Redrawn on each call because both colours depend on the theme; the tile keeps which icon
        // it shows in drawn.
        drawIcon(tile.icon, tile.drawn, 24, c.blue, withOpacity(kBrand, c.dark ? 0.25 : 0.10));
        tile.caption->setText(captions[i]);
        setLabelColour(tile.caption, c.text);
    }
}
