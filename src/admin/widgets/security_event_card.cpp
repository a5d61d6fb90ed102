/*
 * Turns a security event into a card description made of nested rows and columns, and supplies a
 * list model that builds its cards this way. The severity gives the dot, the chip and the frame
 * their shared colour. The resolved flag picks the status chip and decides whether a resolve
 * button is offered.
 */
#include "admin/widgets/security_event_card.h"

namespace admin {

using namespace cardlist;
using securityui::Glyph;
using securityui::sized;

namespace {
// Green is shared by the resolve button and the resolved chip, so the action looks like its
// result; orange marks an event still open.
const QColor kGreen(0xFF4CAF50);
const QColor kOrange(0xFFFF9800);
} // namespace

QColor severityColour(const SecurityEvent &event)
{
    return QColor::fromRgba(severityStyle(event.severity).color);
}

Card securityEventCard(const SecurityEvent &event, bool compact)
{
    const SeverityStyle style = severityStyle(event.severity);
    const QColor colour = QColor::fromRgba(style.color);

    QList<Block> header{dot(colour, 10),
                        stretched(text(QStringLiteral("eventType"), event.eventTypeDisplay(),
                                       sized(compact, 15, 13), 600, Ink::text, 0)),
                        tag(QStringLiteral("severityChip"), style.label, colour, sized(compact, 12, 11))};
    // Only an open event gets the button; a resolved one has nothing left to mark.
    if (!event.resolved)
        header << iconButton(QStringLiteral("resolveButton"), glyphIcon(Glyph::check),
                             sized(compact, 18, 16), kGreen,
                             QStringLiteral("علامت‌گذاری به عنوان حل‌شده"));

    // Details; the block keeps its place when empty.
    QList<Block> details;
    const int detailSize = sized(compact, 13, 12);
    // User and address are each tested for a value before being dereferenced, so an absent one
    // leaves out its whole line rather than showing a bare caption.
    if (event.affectedUser)
        details << iconLine(QStringLiteral("affectedUserRow"), glyphIcon(Glyph::person),
                            QStringLiteral("کاربر مرتبط: ") + *event.affectedUser, detailSize);
    if (event.ipAddress)
        details << iconLine(QStringLiteral("ipRow"), glyphIcon(Glyph::globe),
                            QStringLiteral("IP: ") + *event.ipAddress, detailSize);

    const int chipSize = sized(compact, 12, 11);
    const Block status =
        event.resolved
            ? tag(QStringLiteral("statusChip"), QStringLiteral("حل‌شده"), kGreen, chipSize,
                  glyphIcon(Glyph::checkCircle))
            : tag(QStringLiteral("statusChip"), QStringLiteral("نیاز به بررسی"), kOrange, chipSize,
                  glyphIcon(Glyph::warning));

    Card card;
    card.body = column({row(header, 8),
                        text(QStringLiteral("eventDescription"), event.description,
                             sized(compact, 14, 13), 400, Ink::body, 0),
                        column(details, 4),
                        row({status, space(),
                             text(QStringLiteral("eventDate"), event.formattedDate(),
                                  sized(compact, 12, 11), 400, Ink::faint)})},
                       sized(compact, 12, 8));
    QColor frame = colour;
    // The fade is applied to a copy, so the dot and the severity chip, built from colour, keep
    // their own alpha.
    frame.setAlphaF(0.2);
    card.border = frame;
    card.borderWidth = 1.5;
    card.padding = sized(compact, 16, 12);
    return card;
}

SecurityEventModel *makeSecurityEventModel(QObject *parent)
{
    // The model receives two functions, one giving an event's id and one building its card. The
    // second is passed by address, so a change to the parameters of securityEventCard must suit
    // the model as well.
    return new SecurityEventModel([](const SecurityEvent &e) { return e.id; }, &securityEventCard,
                                  parent);
}

} // namespace admin
