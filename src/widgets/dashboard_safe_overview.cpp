/*
 * Shows one currency's balance on a gradient panel, with today's incoming and outgoing sums in two
 * tiles below it. The constructor builds the widgets without figures, and apply() writes texts,
 * colours and amounts for the currency it is given. The chosen currency is not stored here: the
 * picker reports a choice through the callback, and the display follows when apply() is called
 * with the new key. Both halves use a local movement helper, one to build a tile and one to fill
 * it, so the two tiles differ only in the arguments passed.
 */
#include "widgets/dashboard_safe_overview.h"

#include "widgets/dashboard_overview_kit.h"
#include "widgets/parts.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DashboardKit;

namespace {

// The drawn safe icon: a rounded blue square with a safe door.
class SafeIcon : public QWidget
{
public:
    explicit SafeIcon(QWidget *parent) : QWidget(parent) { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leaves room for the shadow inside the fixed 52 pixels: the square ends at 47 and its
        // copy, moved down by 4, at 51. Anything larger would be clipped at the widget's edge.
        const QRectF box(3, 1, 46, 46);
        // Painted before the square, which then covers all but the strip showing below it.
        QColor shadow(kBrand);
        shadow.setAlphaF(0.28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(box.translated(0, 4), 12, 12);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor(0x1A, 0x5A, 0xC4));
        gradient.setColorAt(1, QColor(0x00, 0x3A, 0x92));
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, 12, 12);
        // From here on, coordinates count from the square's corner, with w and h both 46. The door
        // is therefore 28 by 30, and the dial is centred at 23, 25 with a radius of 5, which its
        // cross lines just reach.
        painter.translate(box.topLeft());
        const qreal w = box.width();
        const qreal h = box.height();
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(9, 8, w - 18, h - 16), 5, 5);
        painter.drawLine(QPointF(14, 13), QPointF(w - 14, 13));
        painter.drawEllipse(QPointF(w / 2, h / 2 + 2), 5, 5);
        painter.drawLine(QPointF(w / 2, h / 2 - 3), QPointF(w / 2, h / 2 + 7));
        painter.drawLine(QPointF(w / 2 - 5, h / 2 + 2), QPointF(w / 2 + 5, h / 2 + 2));
        painter.drawLine(QPointF(14, 36), QPointF(14, 39));
        painter.drawLine(QPointF(w - 14, 36), QPointF(w - 14, 39));
    }
};

} // namespace

DashboardSafeOverview::DashboardSafeOverview(QWidget *parent,
                                             std::function<void(const QString &)> chooseCurrency,
                                             std::function<void()> openSafe)
    : QFrame(parent)
{
    Parts &s = m_parts;
    QFrame *frame = this;
    makeCard(frame, QStringLiteral("dashboard-safe-overview"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SafeIcon(frame));
    s.title = WidgetParts::tileText(QString(), frame, 16, 800, QColor(), true);
    StartAlignment::apply(s.title);
    header->addWidget(s.title, 1);
    // The callback is handed over to the picker and gets the key of the currency, not its
    // displayed name.
    s.picker = currencyPicker(frame, QStringLiteral("dashboard-safe-currency"), std::move(chooseCurrency));
    header->addWidget(s.picker);
    v->addLayout(header);
    // The panel's colours are the same in both themes, which is why the caption and balance on it
    // can stay white while the other texts are recoloured in apply().
    auto *balance = new GradientPanel(QColor(0x1A, 0x5A, 0xC4), QColor(0x00, 0x3A, 0x92), frame, 16);
    balance->setObjectName(QStringLiteral("dashboard-safe-balance"));
    auto *bv = new QVBoxLayout(balance);
    bv->setContentsMargins(16, 14, 16, 14);
    s.caption = WidgetParts::tileText(QString(), balance, 13, 600, QColor(255, 255, 255, 220), true);
    StartAlignment::apply(s.caption);
    bv->addWidget(s.caption);
    s.balance = new AmountLine(QString(), QString(), 13, 26, Qt::white, balance);
    bv->addWidget(s.balance);
    v->addWidget(balance);
    auto *moves = new QHBoxLayout;
    moves->setSpacing(8);
    // Builds one tile and stores its widgets in the Movement passed in, which apply() later fills.
    // Capturing by reference is fine because it is called only within this constructor.
    auto movement = [&](Movement &parts, const QString &objectName, const QColor &colour) {
        parts.tile = new QFrame(frame);
        // apply() reads this name back as the selector of the tile's style sheet, so each tile
        // needs its own.
        parts.tile->setObjectName(objectName);
        auto *tv = new QVBoxLayout(parts.tile);
        tv->setContentsMargins(12, 10, 12, 10);
        tv->setSpacing(6);
        auto *top = new QHBoxLayout;
        parts.icon = iconLabel(18, parts.tile);
        top->addWidget(parts.icon);
        parts.caption = WidgetParts::tileText(QString(), parts.tile, 12, 600, QColor(), true);
        // At most two lines of caption, so a long translation can't stretch the tile much beyond
        // its neighbour.
        parts.caption->setMaximumHeight(QFontMetrics(parts.caption->font()).lineSpacing() * 2 + 2);
        StartAlignment::apply(parts.caption);
        top->addWidget(parts.caption, 1);
        tv->addLayout(top);
        parts.amount = new AmountLine(QString(), QString(), 11, 16, colour, parts.tile);
        parts.amount->setObjectName(objectName + QStringLiteral("-amount"));
        tv->addWidget(parts.amount);
        return parts.tile;
    };
    // Equal stretch gives both tiles the same share of the width, however long their amounts are;
    // an AmountLine shrinks its text to fit.
    moves->addWidget(movement(s.in, QStringLiteral("dashboard-safe-in"), kGreen), 1);
    moves->addWidget(movement(s.out, QStringLiteral("dashboard-safe-out"), kRed), 1);
    v->addLayout(moves);
    s.viewAll = new QToolButton(frame);
    s.viewAll->setObjectName(QStringLiteral("dashboard-safe-view-all"));
    s.viewAll->setCursor(Qt::PointingHandCursor);
    s.viewAll->setFont(themedFont(13, 700));
    // Moved into the connection, which owns the callback from here on.
    connect(s.viewAll, &QToolButton::clicked, this, std::move(openSafe));
    v->addWidget(s.viewAll, 0, Qt::AlignTrailing);
}

void DashboardSafeOverview::apply(const Context &c, const QString &currency,
                                  const QHash<QString, double> &balances,
                                  const QHash<QString, double> &todayIn,
                                  const QHash<QString, double> &todayOut)
{
    Parts &s = m_parts;
    // Used for all three amounts, so balance and movements always name the same currency.
    const QString unit = c.name(currency);
    s.title->setText(c.core.dashboardSafeOverview());
    setLabelColour(s.title, c.text);
    showCurrencyPicker(s.picker, currency, false, c);
    s.caption->setText(c.core.dashboardSafeCurrentBalance());
    // A currency missing from the map gives 0, so a safe without entries shows a zero balance.
    // Today's sums below work the same way.
    s.balance->set(unit, c.format(balances.value(currency)), Qt::white);
    const auto movement = [&](Movement &parts, const QColor &colour, DashboardIcon icon,
                              const QString &caption, double amount, const QString &prefix) {
        // The selector names the tile because a QLabel is a QFrame too: a plain QFrame rule would
        // also give the icon and caption the background and rounded corners.
        setSheet(parts.tile, QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; }")
                                 .arg(parts.tile->objectName(),
                                      cssColor(withOpacity(colour, c.dark ? 0.16 : 0.08))));
        // Mirrored arrows keep "down to the start" and "up to the end" in both directions.
        DashboardIcon drawn = icon;
        if (c.direction == Qt::RightToLeft)
            drawn = icon == DashboardIcon::arrowDownStart ? DashboardIcon::arrowUpEnd
                                                          : DashboardIcon::arrowDownStart;
        drawIcon(parts.icon, drawn, 18, colour);
        parts.caption->setText(caption);
        setLabelColour(parts.caption, c.text);
        // A zero carries no sign: "+۰" and "−۰" read as a bullet, not a figure.
        const bool zero = std::llround(std::fabs(amount)) == 0;
        // The zero test rounds to whole units: 0.4 counts as zero and goes unsigned, while 0.5
        // rounds to 1 and gets its prefix. The unit goes in separately, so the sign stands right
        // before the figure.
        parts.amount->set(unit, (zero ? QString() : prefix) + c.format(amount), colour);
    };
    movement(s.in, kGreen, DashboardIcon::arrowDownStart, c.core.dashboardSafeTodayIn(),
             todayIn.value(currency), QStringLiteral("+"));
    // The prefix is the minus sign U+2212, not the ASCII hyphen, given by its code point.
    movement(s.out, kRed, DashboardIcon::arrowUpEnd, c.core.dashboardSafeTodayOut(),
             todayOut.value(currency), QString(QChar(0x2212)));
    s.viewAll->setText(c.viewAllForward());
    // The one colour argument fills both places marked %1, so border and text always match.
    setSheet(s.viewAll, QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px;"
                                       " padding: 6px 14px; color: %1; }")
                            .arg(c.dark ? QStringLiteral("white") : cssColor(c.theme.scheme.primary)));
}
