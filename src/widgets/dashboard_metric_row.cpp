/*
 * Builds two metric cards side by side and later writes their captions and figures. One lambda
 * makes both cards in either form, compact or tall, and stores the labels in m_confirmed and
 * m_pending for apply to refill. Only the pending card is given an action. The cards are children
 * of view, while this layout merely places them.
 */
#include "widgets/dashboard_metric_row.h"

#include "utils/text_language.h"
#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace DashboardKit;

DashboardMetricRow::DashboardMetricRow(QWidget *view, bool compact, std::function<void()> openPending)
{
    auto metric = [&](Metric &parts, const QColor &colour, DashboardIcon icon,
                      const QString &key, std::function<void()> onTap) {
        auto *tile = new TapCard(view);
        parts.card = tile;
        tile->setObjectName(key);
        tile->setMinimumHeight(compact ? 76 : 112);
        // An empty function, as the confirmed card passes, leaves the card with neither an action
        // nor a click connection.
        if (onTap) {
            tile->setAction(onTap);
            QObject::connect(tile, &QAbstractButton::clicked, tile, [tile] { tile->fire(); });
        }
        parts.value = WidgetParts::tileText(QString(), tile, compact ? 20 : 24, 800, colour);
        parts.value->setObjectName(key + QStringLiteral("-value"));
        // The caption names the figure: it wraps rather than lose its last words.
        parts.caption = WidgetParts::tileText(QString(), tile, 12, 600, QColor(), true);
        for (QLabel *l : {parts.value, parts.caption}) {
            // Labels would otherwise take the mouse events meant for the card beneath them.
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            StartAlignment::apply(l);
        }
        QLabel *iconBox = iconLabel(icon, 20, colour, tile, withOpacity(colour, 0.12), 36);
        if (compact) {
            auto *h = new QHBoxLayout(tile);
            h->setContentsMargins(12, 10, 12, 10);
            h->setSpacing(10);
            h->addWidget(iconBox, 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // Its width is what the row leaves it, its height follows (two lines at 408 px).
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // Without this flag the layout would not ask the wrapped caption how tall it gets at a
            // given width. The Ignored width keeps a long caption from widening the card.
            policy.setHeightForWidth(true);
            parts.caption->setSizePolicy(policy);
            texts->addWidget(parts.caption);
            texts->addWidget(parts.value);
            h->addLayout(texts, 1);
        } else {
            auto *v = new QVBoxLayout(tile);
            v->setContentsMargins(16, 14, 16, 14);
            v->setSpacing(6);
            v->addWidget(iconBox);
            v->addWidget(parts.value);
            // Caps the caption at two lines plus 2 pixels: a line spacing of 16 gives 34. It is
            // measured once, from the font set at creation.
            parts.caption->setMaximumHeight(QFontMetrics(parts.caption->font()).lineSpacing() * 2 + 2);
            v->addWidget(parts.caption);
        }
        return tile;
    };
    setSpacing(12);
    addWidget(metric(m_confirmed, kGreen, DashboardIcon::checkBadge,
                     QStringLiteral("dashboard-confirmed-today"), {}),
              1);
    // Last use of openPending, so it can be moved into the card.
    addWidget(metric(m_pending, kAmber, DashboardIcon::clock, QStringLiteral("dashboard-pending-today"),
                     std::move(openPending)),
              1);
}

// Safe to repeat after a language or theme change: it rewrites the texts and the caption colour.
// The figure and icon keep the colours given at construction.
void DashboardMetricRow::apply(const Context &c, int confirmedToday, int pendingTransactions)
{
    const auto metric = [&](Metric &parts, const QString &caption, int value) {
        parts.card->setAccessibleName(caption);
        parts.value->setText(loneFigure(textLanguageForLocaleName(c.localeName), value));
        parts.caption->setText(caption);
        setLabelColour(parts.caption, c.secondary);
    };
    metric(m_confirmed, c.core.dashboardConfirmedToday(), confirmedToday);
    metric(m_pending, c.core.dashboardPendingTransactions(), pendingTransactions);
}
