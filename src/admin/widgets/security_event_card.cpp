#include "admin/widgets/security_event_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

QString rgba(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// A rounded chip: an optional icon and a text in one colour on its 10 % tint.
QWidget *chip(const QString &name, const QString &text, const QColor &colour,
              std::optional<Glyph> icon, bool compact, qreal dpr)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, rgba(colour, 0.1), rgba(colour, 0.3)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    if (icon) {
        auto *mark = new QLabel(box);
        const int size = sized(compact, 14, 12);
        mark->setPixmap(glyph(*icon, size, colour, dpr));
        row->addWidget(mark);
    }
    auto *label = new QLabel(text, box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 500;"
                                        " font-size: %2px; background: transparent; border: none;")
                             .arg(colour.name())
                             .arg(sized(compact, 12, 11)));
    row->addWidget(label);
    return box;
}

// An icon and one line cut with an ellipsis.
QWidget *detailRow(const QString &name, Glyph icon, const QString &text, const QColor &colour,
                   bool compact, qreal dpr)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new QLabel(box);
    mark->setPixmap(glyph(icon, sized(compact, 16, 14), colour, dpr));
    row->addWidget(mark);
    auto *label = new QLabel(box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                             .arg(colour.name())
                             .arg(sized(compact, 13, 12)));
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setText(text);
    label->setToolTip(text);
    row->addWidget(label, 1);
    return box;
}

} // namespace

SecurityEventCard::SecurityEventCard(SecurityEvent event, std::function<void()> onResolve,
                                     QWidget *parent)
    : Panel(parent), m_event(std::move(event)), m_onResolve(std::move(onResolve))
{
    setObjectName(QStringLiteral("securityEventCard"));
    const bool compact = isCompact(parent ? parent : this);
    const qreal dpr = devicePixelRatioF();
    const Tones t = tones();
    const SeverityStyle style = severityStyle(m_event.severity);
    const QColor colour = QColor::fromRgba(style.color);
    QColor frame = colour;
    frame.setAlphaF(0.2);
    setBorder(frame, 1.5);

    auto *column = new QVBoxLayout(this);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 12, 8));

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("severityDot"));
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(colour.name()));
    header->addWidget(dot);
    auto *type = new QLabel(m_event.eventTypeDisplay(), this);
    type->setObjectName(QStringLiteral("eventType"));
    type->setWordWrap(true);
    type->setMinimumWidth(40);
    type->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600;"
                                       " font-size: %2px;")
                            .arg(t.text.name())
                            .arg(sized(compact, 15, 13)));
    header->addWidget(type, 1);
    header->addWidget(chip(QStringLiteral("severityChip"), style.label, colour, std::nullopt,
                           compact, dpr));
    if (!m_event.resolved) {
        const QColor green(0xFF4CAF50);
        auto *resolve = new QPushButton(this);
        resolve->setObjectName(QStringLiteral("resolveButton"));
        resolve->setToolTip(QStringLiteral("علامت‌گذاری به عنوان حل‌شده"));
        resolve->setAccessibleName(resolve->toolTip());
        const int size = sized(compact, 18, 16);
        resolve->setIcon(QIcon(glyph(Glyph::check, size, green, dpr)));
        resolve->setIconSize(QSize(size, size));
        resolve->setFixedSize(size + 12, size + 12);
        resolve->setCursor(Qt::PointingHandCursor);
        resolve->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                                              " border-radius: 6px; }")
                                   .arg(rgba(green, 0.1), rgba(green, 0.3)));
        connect(resolve, &QPushButton::clicked, this, [this] {
            if (m_onResolve)
                m_onResolve();
        });
        header->addWidget(resolve);
    }
    column->addLayout(header);

    // Description.
    auto *description = new QLabel(m_event.description, this);
    description->setObjectName(QStringLiteral("eventDescription"));
    description->setWordWrap(true);
    description->setMinimumWidth(40);
    description->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;"
                                              " line-height: 140%;")
                                   .arg(t.body.name(QColor::HexArgb))
                                   .arg(sized(compact, 14, 13)));
    column->addWidget(description);

    // Details; the block keeps its place when empty.
    auto *details = new QVBoxLayout;
    details->setSpacing(4);
    if (m_event.affectedUser)
        details->addWidget(detailRow(QStringLiteral("affectedUserRow"), Glyph::person,
                                     QStringLiteral("کاربر مرتبط: ") + *m_event.affectedUser,
                                     t.muted, compact, dpr));
    if (m_event.ipAddress)
        details->addWidget(detailRow(QStringLiteral("ipRow"), Glyph::globe,
                                     QStringLiteral("IP: ") + *m_event.ipAddress, t.muted, compact,
                                     dpr));
    if (m_event.resolved)
        details->addWidget(detailRow(QStringLiteral("resolvedRow"), Glyph::checkCircle,
                                     QStringLiteral("حل‌شده"), QColor(0xFF4CAF50), compact, dpr));
    column->addLayout(details);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    if (m_event.resolved)
        footer->addWidget(chip(QStringLiteral("statusChip"), QStringLiteral("حل‌شده"),
                               QColor(0xFF4CAF50), Glyph::checkCircle, compact, dpr));
    else
        footer->addWidget(chip(QStringLiteral("statusChip"), QStringLiteral("نیاز به بررسی"),
                               QColor(0xFFFF9800), Glyph::warning, compact, dpr));
    footer->addStretch();
    auto *date = new QLabel(m_event.formattedDate(), this);
    date->setObjectName(QStringLiteral("eventDate"));
    date->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                            .arg(t.faint.name(QColor::HexArgb))
                            .arg(sized(compact, 12, 11)));
    footer->addWidget(date);
    column->addLayout(footer);
}

QColor SecurityEventCard::severityColour() const
{
    return QColor::fromRgba(severityStyle(m_event.severity).color);
}

} // namespace admin
