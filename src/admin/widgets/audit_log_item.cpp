/*
 * Turns an audit-log entry into a block tree that the card list measures and paints. The card is
 * built from top to bottom as a list of lines, and lines whose data is absent are left out, so the
 * height varies by entry. makeAuditLogModel hands the builder to the model together with the
 * function that gives an entry's id.
 */
#include "admin/widgets/audit_log_item.h"

#include "admin/models/audit_changes.h"

namespace admin {

using namespace cardlist;
using securityui::Glyph;
using securityui::kBlue;
using securityui::sized;

Card auditLogCard(const AuditLog &log, bool compact)
{
    const int chipSize = sized(compact, 12, 11);
    QList<Block> header{tag(QStringLiteral("auditActionChip"), log.actionDisplay(),
                            QColor::fromRgba(log.actionColor()), chipSize),
                        tag(QStringLiteral("auditTableChip"), log.tableDisplay(), kBlue, chipSize),
                        space()};
    if (log.recordId) {
        Block id = text(QStringLiteral("auditRecordId"), auditRecordIdText(*log.recordId), 11, 400,
                        Ink::faint);
        // Keeps the characters of the id in left-to-right order on a right-to-left card; the text
        // still stands at the card's start side.
        id.leftToRight = true;
        header << id;
    }
    QList<Block> lines{row(header, 6)};

    // Both value sets are needed to compare them, and an update whose comparison finds nothing
    // gets no box at all.
    if (log.actionType == QLatin1String("UPDATE") && log.oldValues && log.newValues) {
        const QList<AuditChange> changes = auditChanges(*log.oldValues, *log.newValues);
        if (!changes.isEmpty()) {
            QList<Block> box{inkText(QString(), QStringLiteral("تغییرات:"), 13, kBlue, 600)};
            // Five changes give three lines and a closing line that counts the remaining 2;
            // exactly three give no closing line.
            for (int i = 0; i < std::min<qsizetype>(3, changes.size()); ++i)
                box << text(QStringLiteral("auditChangeLine"), auditCardLine(changes.at(i)), 12);
            if (changes.size() > 3)
                box << text(QStringLiteral("auditMoreChanges"),
                            QStringLiteral("و ") + QString::number(changes.size() - 3) +
                                QStringLiteral(" تغییر دیگر..."),
                            11, 400, Ink::muted);
            QColor tint = kBlue;
            tint.setAlphaF(0.06);
            // Qualified because the local list named box hides the builder function of the same
            // name.
            lines << cardlist::box(QStringLiteral("auditChangesBox"), box, tint, 8);
        }
    }
    if (log.ipAddress)
        lines << iconLine(QStringLiteral("auditIp"), glyphIcon(Glyph::globe),
                          QStringLiteral("IP: ") + *log.ipAddress, 12);
    if (log.userAgent)
        lines << iconLine(QStringLiteral("auditBrowser"), glyphIcon(Glyph::computer),
                          auditBrowserName(*log.userAgent), 12);
    lines << row({icon(glyphIcon(Glyph::person), 16, {}, Ink::muted),
                  stretched(text(QStringLiteral("auditAdmin"), log.adminName, sized(compact, 13, 12),
                                 400, Ink::text)),
                  text(QStringLiteral("auditDate"), log.formattedDate(), 11, 400, Ink::faint)},
                 6);

    Card card;
    card.body = column(lines, sized(compact, 10, 6));
    card.padding = sized(compact, 16, 12);
    // Lets a click or key press on the card outside its buttons emit cardActivated from the view.
    card.opens = true;
    return card;
}

AuditLogModel *makeAuditLogModel(QObject *parent)
{
    return new AuditLogModel([](const AuditLog &log) { return log.id; }, &auditLogCard, parent);
}

} // namespace admin
