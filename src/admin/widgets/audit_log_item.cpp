#include "admin/widgets/audit_log_item.h"

#include "admin/models/audit_changes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;

namespace {

QString tint(QColor c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel *chip(const QString &name, const QString &text, const QColor &colour, bool compact, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                        " padding: 2px 8px; font-family: Vazirmatn; font-size: %4px;")
                             .arg(colour.name(), tint(colour, 0.1), tint(colour, 0.3))
                             .arg(sized(compact, 12, 11)));
    return label;
}

// One line cut with an ellipsis at the label's width.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), m_full(text)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
        setToolTip(text);
        QLabel::setText(text);
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
    }

private:
    QString m_full;
};

} // namespace

AuditLogItem::AuditLogItem(AuditLog log, std::function<void()> onTap, QWidget *parent)
    : Panel(parent), m_log(std::move(log)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("auditLogItem"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_log.actionDisplay() + QStringLiteral(" ") + m_log.tableDisplay());
    const bool compact = isCompact(parent ? parent : this);
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    auto *column = new QVBoxLayout(this);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 10, 6));

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(chip(QStringLiteral("auditActionChip"), m_log.actionDisplay(),
                           QColor::fromRgba(m_log.actionColor()), compact, this));
    header->addWidget(chip(QStringLiteral("auditTableChip"), m_log.tableDisplay(), kBlue, compact, this));
    header->addStretch();
    if (m_log.recordId) {
        auto *id = new QLabel(auditRecordIdText(*m_log.recordId), this);
        id->setObjectName(QStringLiteral("auditRecordId"));
        id->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(t.faint.name(QColor::HexArgb)));
        header->addWidget(id);
    }
    column->addLayout(header);

    const QString muted = t.muted.name(QColor::HexArgb);
    if (m_log.actionType == QLatin1String("UPDATE") && m_log.oldValues && m_log.newValues) {
        const QList<AuditChange> changes = auditChanges(*m_log.oldValues, *m_log.newValues);
        if (!changes.isEmpty()) {
            auto *box = new QWidget(this);
            box->setObjectName(QStringLiteral("auditChangesBox"));
            box->setAttribute(Qt::WA_StyledBackground);
            box->setStyleSheet(QStringLiteral("#auditChangesBox { background: %1; border-radius: 8px; }")
                                   .arg(tint(kBlue, 0.06)));
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(10, 8, 10, 8);
            lines->setSpacing(2);
            auto *heading = new QLabel(QStringLiteral("تغییرات:"), box);
            heading->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600;")
                                       .arg(kBlue.name()));
            lines->addWidget(heading);
            for (int i = 0; i < std::min<qsizetype>(3, changes.size()); ++i) {
                auto *l = new ElidedLabel(auditCardLine(changes.at(i)), box);
                l->setObjectName(QStringLiteral("auditChangeLine"));
                l->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: 12px;")
                                     .arg(t.body.name(QColor::HexArgb)));
                lines->addWidget(l);
            }
            if (changes.size() > 3) {
                auto *more = new QLabel(QStringLiteral("و ") + QString::number(changes.size() - 3) +
                                            QStringLiteral(" تغییر دیگر..."),
                                        box);
                more->setObjectName(QStringLiteral("auditMoreChanges"));
                more->setStyleSheet(QStringLiteral("color: %1; font-style: italic; font-size: 11px;").arg(muted));
                lines->addWidget(more);
            }
            column->addWidget(box);
        }
    }

    auto infoRow = [&](const QString &name, Glyph icon, const QString &text) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *mark = new QLabel(this);
        mark->setPixmap(glyph(icon, 14, t.muted, dpr));
        row->addWidget(mark);
        auto *label = new ElidedLabel(text, this);
        label->setObjectName(name);
        label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: 12px;").arg(muted));
        row->addWidget(label, 1);
        column->addLayout(row);
    };
    if (m_log.ipAddress)
        infoRow(QStringLiteral("auditIp"), Glyph::globe, QStringLiteral("IP: ") + *m_log.ipAddress);
    if (m_log.userAgent)
        infoRow(QStringLiteral("auditBrowser"), Glyph::computer, auditBrowserName(*m_log.userAgent));

    auto *footer = new QHBoxLayout;
    auto *person = new QLabel(this);
    person->setPixmap(glyph(Glyph::person, 16, t.muted, dpr));
    footer->addWidget(person);
    auto *admin = new ElidedLabel(m_log.adminName, this);
    admin->setObjectName(QStringLiteral("auditAdmin"));
    admin->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 13, 12)));
    footer->addWidget(admin, 1);
    auto *date = new QLabel(m_log.formattedDate(), this);
    date->setObjectName(QStringLiteral("auditDate"));
    date->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(t.faint.name(QColor::HexArgb)));
    footer->addWidget(date);
    column->addLayout(footer);
}

void AuditLogItem::mouseReleaseEvent(QMouseEvent *event)
{
    Panel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void AuditLogItem::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        m_onTap) {
        m_onTap();
        return;
    }
    Panel::keyPressEvent(event);
}

} // namespace admin
