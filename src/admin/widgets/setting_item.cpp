/*
 * Turns a server setting into a card description made of nested blocks, which a card list then
 * shows. settingCard() stacks a header row, an optional description, a framed value and a footer
 * row, and picks the form of the value from the setting's data type. It keeps no state, so a
 * changed setting is shown by building its card again. The block keys, such as "resetButton" and
 * "valueField", are the names by which the parts can be told apart, and renaming one affects
 * whoever looks for it.
 */
#include "admin/widgets/setting_item.h"

#include "admin/models/admin_readers.h"
#include "admin/models/system_display.h"
#include "admin/widgets/system_icons.h"

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;

namespace {

systemicons::Icon categoryIcon(display::CategoryIcon icon)
{
    switch (icon) {
    case display::CategoryIcon::shield: return systemicons::Icon::shield;
    case display::CategoryIcon::cloudUpload: return systemicons::Icon::backup;
    case display::CategoryIcon::bell: return systemicons::Icon::bell;
    case display::CategoryIcon::computer: return systemicons::Icon::computer;
    // The gear leaves the switch and shares the final return, which also serves a value outside
    // the enum.
    case display::CategoryIcon::gear: break;
    }
    return systemicons::Icon::gear;
}

} // namespace

cardlist::Card settingCard(const SystemSettings &setting, bool narrow)
{
    using namespace cardlist;
    const Tones t = tones();
    const display::Category cat = display::category(setting.category);
    // fromRgba() keeps the alpha of the category colour; the plain QColor constructor for such a
    // number would make it opaque.
    const QColor colour = QColor::fromRgba(cat.colour);
    const QString title = display::settingTitle(setting.settingKey);

    Block reset = iconButton(QStringLiteral("resetButton"),
                             [](int size, const QColor &c, qreal dpr) {
                                 return systemicons::pixmap(systemicons::Icon::restore, size, c, dpr);
                             },
                             sized(narrow, 22, 18), kBlue, QStringLiteral("بازنشانی"));
    reset.flat = true;
    const systemicons::Icon badgeIcon = categoryIcon(cat.icon);
    // The icon is captured by value, so the function can still draw after settingCard() has
    // returned. The box is 12 pixels larger than the icon: 32 around 20, or 30 around 18 when
    // narrow.
    Block badge = iconBox([badgeIcon](int size, const QColor &c, qreal dpr) {
                              return systemicons::pixmap(badgeIcon, size, c, dpr);
                          },
                          sized(narrow, 20, 18) + 12, sized(narrow, 20, 18), colour);
    badge.key = QStringLiteral("categoryBadge");
    QList<Block> lines{row({badge,
                            stretched(text(QStringLiteral("settingTitle"), title, sized(narrow, 15, 13),
                                           700, Ink::text, 0)),
                            reset},
                           10, true)};
    // An empty description adds no block, so the card has no blank line for it.
    if (!setting.description.isEmpty())
        lines << text(QStringLiteral("settingDescription"), setting.description, sized(narrow, 13, 12),
                      400, Ink::muted, 0);

    QList<Block> value;
    const QString type = setting.dataType;
    // The comparison is exact and case-sensitive. A type that is neither "boolean" nor "json", an
    // empty one included, gets the editable text field.
    if (type == QLatin1String("boolean")) {
        const bool on = display::switchOn(setting);
        // One colour serves the switch and its label, so the two agree: blue when on, grey when
        // off.
        const QColor state = on ? kBlue : QColor(0xFF9E9E9E);
        value << row({toggle(QStringLiteral("settingSwitch"), on, true, title, state, 2),
                      inkText(QStringLiteral("switchLabel"),
                              on ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), 13, state),
                      space()});
    } else if (type == QLatin1String("json")) {
        // The structured value itself does not go into the card; the note stands in its place and
        // no edit is offered.
        value << text(QStringLiteral("structuredNote"), QStringLiteral("داده ساختاریافته"),
                      sized(narrow, 14, 12), 400, Ink::muted);
    } else {
        Block field = text(QStringLiteral("valueField"), setting.settingValue, sized(narrow, 15, 13), 400,
                           Ink::text);
        // Makes the text block editable. The field shows only the raw value, so the title is given
        // as its accessible name to say which setting is being edited.
        field.edits = true;
        field.accessibleName = title;
        value << field;
    }
    Block box = cardlist::box(QStringLiteral("valueBox"), value, t.boxFill, 8);
    box.line = t.boxBorder;
    lines << box;

    lines << row({tag(QStringLiteral("categoryChip"), cat.name, colour, sized(narrow, 12, 11)), space(),
                  text(QStringLiteral("settingUpdated"),
                       QStringLiteral("آخرین تغییر: ") + formatDate(setting.updatedAt, DatePattern::DateTime),
                       sized(narrow, 11, 10), 400, Ink::faint)});

    Card card;
    card.body = column(lines, sized(narrow, 10, 8));
    card.padding = sized(narrow, 16, 12);
    return card;
}

SettingCardModel *makeSettingCardModel(QObject *parent)
{
    // The first function gives settingKey as the key of a record, and settingCard builds its card;
    // its signature has to stay the one the model expects.
    return new SettingCardModel([](const SystemSettings &s) { return s.settingKey; }, &settingCard, parent);
}

} // namespace admin
