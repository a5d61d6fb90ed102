/*
 * Lays out a page header as a row of three parts: a lead holding the back button, the title, and a
 * trail of actions, with room for further rows beneath. The title is centred by giving lead and
 * trail the same minimum width, which balance() works out again whenever the text, the visible
 * controls or the bar's width change. Clicks on the back button leave as backRequested; the bar
 * does no navigation itself. Colours come from the current theme and are applied again on style or
 * palette changes.
 */
#include "widgets/app_bar.h"

#include "l10n/app_localizations.h"
#include "l10n/three_form_picker.h"
#include "widgets/active_locale.h"
#include "widgets/app_theme_applier.h"
#include "widgets/back_control.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kButton = 40;
// Spacing between the row's three parts; balance() subtracts it twice, once for each side of the
// title.
constexpr int kGap = 4;

QToolButton *iconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(kButton, kButton);
    button->setIconSize(QSize(24, 24));
    return button;
}

} // namespace

AppBar::AppBar(QWidget *parent, const QString &title) : QFrame(parent)
{
    const AppTheme &theme = AppThemeApplier::current();
    setProperty("appBar", true);
    setMinimumHeight(56);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 4, 8, 4);
    m_column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(kGap);
    m_column->addLayout(row);

    m_lead = new QWidget(this);
    auto *leadRow = new QHBoxLayout(m_lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(0);
    m_back = iconButton(m_lead);
    m_back->setObjectName(QStringLiteral("appBarBack"));
    m_back->setAccessibleName(ThreeFormPicker::t(catalogueOf(parent ? parent : this),
                                                 QStringLiteral("Back"), QStringLiteral("بازگشت"),
                                                 QStringLiteral("شاته")));
    m_back->setToolTip(m_back->accessibleName());
    BackControl::apply(m_back, theme.appBar.foreground);
    connect(m_back, &QToolButton::clicked, this, &AppBar::backRequested);
    leadRow->addWidget(m_back);
    // The stretch keeps the back button at the start edge when balance() makes the lead wider than
    // it.
    leadRow->addStretch(1);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setFont(themedFont(theme.appBar.titleSize, theme.appBar.titleWeight));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setMinimumWidth(0);
    // Ignored keeps the label's own width hint out of the layout, so a long title wraps instead of
    // forcing the bar wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setLabelColour(m_title, theme.appBar.foreground);

    m_trail = new QWidget(this);
    m_trailRow = new QHBoxLayout(m_trail);
    m_trailRow->setContentsMargins(0, 0, 0, 0);
    m_trailRow->setSpacing(0);
    // This stretch comes first, so widgets appended later gather at the end edge.
    m_trailRow->addStretch(1);

    row->addWidget(m_lead);
    row->addWidget(m_title, 1);
    row->addWidget(m_trail);
    balance();
}

void AppBar::setTitle(const QString &title)
{
    m_title->setText(title);
    balance();
}

void AppBar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
    balance();
}

// The button shows only an icon, so the tooltip text also serves as its accessible name. The trail
// owns the returned button.
QToolButton *AppBar::addAction(const QString &objectName, const QPixmap &icon,
                               const QString &tooltip)
{
    QToolButton *button = iconButton(m_trail);
    button->setObjectName(objectName);
    button->setIcon(QIcon(icon));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    addTrailing(button);
    return button;
}

void AppBar::addTrailing(QWidget *widget)
{
    widget->setParent(m_trail);
    m_trailRow->addWidget(widget);
    // setParent() hides a widget, and a layout leaves hidden widgets out of its size hint, so this
    // must come before balance() measures the trail.
    widget->show();
    balance();
}

void AppBar::addBelow(QWidget *widget)
{
    widget->setParent(this);
    m_column->addWidget(widget);
    // The row under the title reaches the bar's bottom edge (a tab indicator sits on it).
    m_column->setContentsMargins(8, 4, 8, 0);
}

void AppBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    balance();
}

bool AppBar::event(QEvent *event)
{
    // An action shown or hidden after the bar was built changes what the title must keep
    // clear of.
    if (event->type() == QEvent::LayoutRequest)
        balance();
    return QFrame::event(event);
}

void AppBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        recolour();
}

void AppBar::recolour()
{
    const AppTheme &theme = AppThemeApplier::current();
    BackControl::apply(m_back, theme.appBar.foreground);
    setLabelColour(m_title, theme.appBar.foreground);
}

// The title is centred over the whole bar when it fits between two sides as wide as the wider
// of the back control and the actions; otherwise it takes all the room between them.
void AppBar::balance()
{
    // New minimum widths can cause another LayoutRequest. The pass it starts reads the same hints
    // and sets the same values, so the exchange settles.
    if (m_balancing)
        return;
    m_balancing = true;
    // A side's hint is its content's, whatever minimum it was given before.
    const int lead = m_lead->sizeHint().width();
    const int trail = m_trail->sizeHint().width();
    const int side = qMax(lead, trail);
    const QMargins margins = m_column->contentsMargins();
    // With a bar 400 wide, side margins of 8, a lead of 40 and a trail of 80, side is 80 and room
    // is 400 - 16 - 160 - 8 = 216. A 200-pixel title needs 208 and is centred; at a bar width of
    // 380 room falls to 196, so both minimums drop to 0.
    const int room = width() - margins.left() - margins.right() - 2 * side - 2 * kGap;
    const int needed = m_title->fontMetrics().horizontalAdvance(m_title->text()) + 8;
    m_centred = room >= needed;
    m_lead->setMinimumWidth(m_centred ? side : 0);
    m_trail->setMinimumWidth(m_centred ? side : 0);
    m_balancing = false;
}
