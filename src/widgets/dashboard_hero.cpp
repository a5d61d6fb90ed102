/*
 * Builds the blue balance panel once with empty labels, then refills it on every apply. The
 * constructor stacks a title beside the currency picker, the net amount, and two halves split by a
 * thin line, and keeps their pointers in m_parts. apply copies one currency's summary out of the
 * ranking and writes its amounts and counts into those same widgets. Picking a currency only calls
 * chooseCurrency: the figures change when apply next runs with that currency.
 */
#include "widgets/dashboard_hero.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DashboardKit;

DashboardHero::DashboardHero(QWidget *parent, std::function<void(const QString &)> chooseCurrency)
    : GradientPanel(QColor(0x1A, 0x5A, 0xC4), QColor(0x00, 0x2F, 0x7A), parent)
{
    Parts &h = m_parts;
    QWidget *panel = this;
    setObjectName(QStringLiteral("dashboard-client-balance"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(10);
    auto *header = new QHBoxLayout;
    h.title = WidgetParts::tileText(QString(), panel, 15, 700, Qt::white, true);
    StartAlignment::apply(h.title);
    header->addWidget(h.title, 1);
    // The callback moves on into the picker and no copy stays here, so it can't be used below this
    // line.
    h.picker = currencyPicker(panel, QStringLiteral("dashboard-hero-currency"), std::move(chooseCurrency));
    header->addWidget(h.picker);
    v->addLayout(header);
    h.net = new AmountLine(QString(), QString(), 14, 30, Qt::white, panel);
    h.net->setObjectName(QStringLiteral("dashboard-hero-net"));
    v->addWidget(h.net);
    auto *breakdown = new QHBoxLayout;
    breakdown->setSpacing(12);
    // Fills one Half of m_parts and returns its column. It runs twice, both times within this
    // constructor, so the captured local panel is still in scope.
    auto half = [&](Half &parts, const QColor &colour, const QString &objectName) {
        auto *w = new QWidget(panel);
        w->setObjectName(objectName);
        auto *hv = new QVBoxLayout(w);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->setSpacing(4);
        parts.caption = WidgetParts::tileText(QString(), w, 13, 700, colour);
        StartAlignment::apply(parts.caption);
        hv->addWidget(parts.caption);
        parts.amount = new AmountLine(QString(), QString(), 11, 18, Qt::white, w);
        hv->addWidget(parts.amount);
        parts.subtitle = WidgetParts::tileText(QString(), w, 11, 500, QColor(255, 255, 255, 200), true);
        StartAlignment::apply(parts.subtitle);
        hv->addWidget(parts.subtitle);
        return w;
    };
    // Both halves get stretch 1 and the divider none, so the width left beside its single pixel is
    // shared evenly.
    breakdown->addWidget(half(h.receivable, QColor(0x86, 0xEF, 0xAC),
                              QStringLiteral("dashboard-hero-receivable")),
                         1);
    auto *divider = new QFrame(panel);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
    breakdown->addWidget(divider);
    breakdown->addWidget(half(h.payable, QColor(0xFC, 0xA5, 0xA5), QStringLiteral("dashboard-hero-payable")),
                         1);
    v->addLayout(breakdown);
}

void DashboardHero::apply(const Context &c, const DashboardRanking &ranking, const QString &currency)
{
    Parts &h = m_parts;
    const DashboardClientCurrencySummary summary =
        ranking.currencySummaries.value(currency);
    const QString unit = c.name(currency);
    h.title->setText(c.core.dashboardNetClientBalance());
    // The panel is blue in both themes: its texts keep their light colours whatever a theme
    // switch gave the labels in between.
    setLabelColour(h.title, Qt::white);
    setLabelColour(h.receivable.caption, QColor(0x86, 0xEF, 0xAC));
    setLabelColour(h.payable.caption, QColor(0xFC, 0xA5, 0xA5));
    for (QLabel *subtitle : {h.receivable.subtitle, h.payable.subtitle})
        setLabelColour(subtitle, QColor(255, 255, 255, 200));
    // Passing true asks for the white-on-translucent look that suits the blue panel, whatever the
    // theme.
    showCurrencyPicker(h.picker, currency, true, c);
    h.net->set(unit, c.format(summary.net), Qt::white);
    // The receivable half carries the summary's creditor figures and the payable half its debtor
    // figures; keep caption, total and count of a side together when changing either.
    h.receivable.caption->setText(c.core.dashboardCreditor());
    h.receivable.amount->set(unit, c.format(summary.creditorTotal), Qt::white);
    // digits runs over the finished phrase, after the count is in it, so the number inside the
    // sentence is converted too.
    h.receivable.subtitle->setText(c.digits(c.core.dashboardFromClients(summary.creditorCount)));
    h.payable.caption->setText(c.core.dashboardDebtor());
    h.payable.amount->set(unit, c.format(summary.debtorTotal), Qt::white);
    h.payable.subtitle->setText(c.digits(c.core.dashboardForClients(summary.debtorCount)));
}
