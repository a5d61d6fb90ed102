/*
 * Builds one statistic card from its Spec and afterwards changes nothing but its colours. The
 * constructor creates the labels under fixed object names and restyle() writes one style sheet on
 * the card that finds them by those names, so a renamed widget loses its look. restyle() runs
 * during construction and again on each palette change, reading the kept spec and the tones of the
 * moment.
 */
#include "admin/widgets/stat_card.h"

#include "admin/models/stat_value.h"
#include "admin/widgets/security_ui.h"
#include "widgets/start_alignment.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace admin {

StatCard::StatCard(Spec spec, QWidget *parent) : QFrame(parent), m_spec(std::move(spec))
{
    setObjectName(QStringLiteral("statCard"));
    setAttribute(Qt::WA_StyledBackground);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(15);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(128, 128, 128, 26));
    // The card takes ownership of the effect. Its colour has alpha 26 of 255, about a tenth, so
    // the shadow is only a faint grey.
    setGraphicsEffect(shadow);
    // The labels do not exist yet: a sheet set on the card also reaches children added later.
    restyle();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *iconBox = new QLabel;
    iconBox->setObjectName(QStringLiteral("statIconBox"));
    iconBox->setPixmap(appIconPixmap(m_spec.icon, 20, m_spec.colour, devicePixelRatioF()));
    iconBox->setContentsMargins(8, 8, 8, 8);
    top->addWidget(iconBox);
    top->addStretch(1);
    // Without a change text m_chip stays null, and that is what hasTrendChip() reports.
    if (!m_spec.change.isEmpty()) {
        m_chip = new QWidget;
        m_chip->setObjectName(QStringLiteral("statChip"));
        m_chip->setAttribute(Qt::WA_StyledBackground);
        auto *chipRow = new QHBoxLayout(m_chip);
        chipRow->setContentsMargins(6, 2, 6, 2);
        chipRow->setSpacing(2);
        auto *arrow = new QLabel(m_spec.positive ? QStringLiteral("↗") : QStringLiteral("↘"));
        chipRow->addWidget(arrow);
        chipRow->addWidget(new QLabel(m_spec.change));
        top->addWidget(m_chip);
    }
    column->addLayout(top);
    m_value = new QLabel(statCardValue(m_spec.value, m_spec.currency));
    m_value->setObjectName(QStringLiteral("statValue"));
    // Beside its title at the card's start side; a value with Latin letters ("15.7 MB") still
    // reads left to right, as its own direction.
    StartAlignment::apply(m_value);
    column->addWidget(m_value);
    auto *title = new QLabel(m_spec.title);
    title->setObjectName(QStringLiteral("statTitle"));
    title->setWordWrap(true);
    StartAlignment::apply(title);
    column->addWidget(title);
}

void StatCard::restyle()
{
    const securityui::Tones t = securityui::tones();
    const QString trend = m_spec.positive ? QStringLiteral("#10B981") : QStringLiteral("#EF4444");
    // Each arg() call fills the lowest numbers still open, so the order of the calls must follow
    // the numbering: red, green and blue take %1 to %3, the trend's two forms %4 and %5, the font
    // size %6 and the three tones %7 to %9. A currency value gets 16px, any other 20px.
    // "admin--StatCard" is how a sheet writes admin::StatCard.
    const QString sheet = QStringLiteral(
                      "admin--StatCard { background: %7; border-radius: 16px; }"
                      "#statIconBox { background: rgba(%1,%2,%3,26); border-radius: 12px; }"
                      "#statChip { background: rgba(%4,26); border-radius: 8px; }"
                      "#statChip QLabel { color: %5; font-size: 10px; font-weight: 600; }"
                      "#statValue { color: %8; font-weight: 800; font-size: %6px; }"
                      "#statTitle { color: %9; font-size: 12px; }")
                      .arg(m_spec.colour.red())
                      .arg(m_spec.colour.green())
                      .arg(m_spec.colour.blue())
                      .arg(m_spec.positive ? QStringLiteral("16,185,129")
                                           : QStringLiteral("239,68,68"),
                           trend)
                      .arg(m_spec.currency ? 16 : 20)
                      .arg(t.surface.name(), t.text.name(), t.muted.name());
    // Setting a sheet changes the palette, which calls this again: only a new look restyles.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void StatCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

QString StatCard::shownValue() const
{
    // The text as formatted by statCardValue(), which may differ from the value in the spec.
    return m_value->text();
}

bool StatCard::hasTrendChip() const
{
    return m_chip != nullptr;
}

} // namespace admin
