/*
 * Shows a search field with a button that opens a section of filter chips. A click on a chip only
 * emits its value; the marking changes when the owner answers with setChoices. Each chip carries
 * its value, colour and chosen state as dynamic properties, which lets setChoices and the theme
 * handler restyle it without a separate table. The last styled theme is remembered so that palette
 * events caused by the styling itself are ignored.
 */
#include "admin/widgets/search_filter_bar.h"

#include "admin/widgets/accountant_style.h"
#include "widgets/app_icons.h"
#include "widgets/flow_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {
// Describes one chip while the rows are built: value is what the signals carry and what setChoices
// compares, label is what the user reads, colour is the fill when chosen.
struct Chip
{
    const char *value;
    QString label;
    QRgb colour;
};

// A chosen chip is filled with its own colour under white text; the others take the page's
// colours. Those are read at call time, so the sheet must be built again after a theme change.
QString chipStyle(QRgb colour, bool chosen)
{
    const QColor c = QColor::fromRgba(colour);
    const AccountantStyle::Colours page = AccountantStyle::current();
    return chosen ? QStringLiteral("QPushButton { background: %1; border: 1px solid %1; color: white;"
                                   " border-radius: 14px; padding: 4px 12px; }")
                        .arg(c.name())
                  : QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                                   " color: %3; border-radius: 14px; padding: 4px 12px; }")
                        .arg(page.surface, page.border, page.muted);
}
} // namespace

SearchFilterBar::SearchFilterBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("searchFilterBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchFilterField"));
    m_search->setPlaceholderText(QStringLiteral("جستجو بر اساس نام، شماره تماس یا صرافی..."));
    m_search->addAction(QIcon(appIconPixmap(AppIcon::search, 18, QColor(AccountantStyle::current().muted))),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumWidth(0);
    row->addWidget(m_search, 1);
    m_toggle = new QPushButton;
    m_toggle->setObjectName(QStringLiteral("searchFilterToggle"));
    m_toggle->setFixedSize(40, 40);
    m_toggle->setAccessibleName(QStringLiteral("فیلتر"));
    connect(m_toggle, &QPushButton::clicked, this, [this] { setFilterOpen(!m_open); });
    row->addWidget(m_toggle);
    column->addLayout(row);

    m_section = new QWidget;
    auto *section = new QVBoxLayout(m_section);
    section->setContentsMargins(0, 4, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("searchFilterDivider"));
    section->addWidget(line);
    // Builds a caption and a wrapping line of chips and appends the buttons to the list passed in.
    // The flag picks both the signal and the name prefix, giving "statusChip-active" or
    // "accessChip-view_only".
    auto addRow = [this, section](const QString &caption, const QList<Chip> &chips,
                                  QList<QPushButton *> &into, bool status) {
        section->addWidget(new QLabel(caption));
        auto *host = new QWidget;
        auto *flow = new FlowLayout(6, 6, host);
        for (const Chip &chip : chips) {
            auto *button = new QPushButton(chip.label);
            button->setObjectName(QStringLiteral("%1Chip-%2")
                                      .arg(status ? QStringLiteral("status") : QStringLiteral("access"),
                                           QLatin1String(chip.value)));
            button->setCursor(Qt::PointingHandCursor);
            button->setProperty("chipValue", QString::fromLatin1(chip.value));
            button->setProperty("chipColour", uint(chip.colour));
            // Captured by value, because the Chip entries exist only while addRow runs and the
            // click comes later.
            const QString value = QString::fromLatin1(chip.value);
            // Both rows have a chip with the value "all", so the value alone would not tell which
            // filter was meant; hence two signals.
            connect(button, &QPushButton::clicked, this, [this, value, status] {
                if (status)
                    Q_EMIT statusChosen(value);
                else
                    Q_EMIT accessLevelChosen(value);
            });
            flow->addWidget(button);
            into.append(button);
        }
        section->addWidget(host);
    };
    addRow(QStringLiteral("وضعیت:"),
           {{"all", QStringLiteral("همه"), 0xFF1E3A8A},
            {"active", QStringLiteral("فعال"), 0xFF10B981},
            {"pending", QStringLiteral("در انتظار"), 0xFFF59E0B},
            {"suspended", QStringLiteral("تعلیق شده"), 0xFFEF4444}},
           m_statusChips, true);
    addRow(QStringLiteral("سطح دسترسی:"),
           {{"all", QStringLiteral("همه"), 0xFF1E3A8A},
            {"full", QStringLiteral("دسترسی کامل"), 0xFF10B981},
            {"view_only", QStringLiteral("فقط مشاهده"), 0xFF3B82F6},
            {"restricted", QStringLiteral("محدود"), 0xFFEF4444}},
           m_accessChips, false);
    column->addWidget(m_section);
    m_section->hide();
    // Gives the chips their first sheet and check mark, so it has to follow both addRow calls;
    // before them the lists are empty.
    setChoices(QStringLiteral("all"), QStringLiteral("all"));
    restyle();
}

// Restyles as well, because the toggle's background and icon colour depend on m_open.
void SearchFilterBar::setFilterOpen(bool open)
{
    m_open = open;
    m_section->setVisible(open);
    restyle();
}

// Marks by comparing values, so a value that matches no chip leaves its row without a mark. Emits
// no signal, which lets the owner call it from its own handler for a chosen chip without a loop.
void SearchFilterBar::setChoices(const QString &status, const QString &accessLevel)
{
    auto mark = [](const QList<QPushButton *> &chips, const QString &chosen) {
        for (QPushButton *chip : chips) {
            const bool on = chip->property("chipValue").toString() == chosen;
            // The old check mark is stripped before a new one is added; otherwise choosing the
            // same chip twice would show two marks.
            chip->setText((on ? QStringLiteral("✓ ") : QString()) +
                          chip->text().remove(QStringLiteral("✓ ")));
            chip->setStyleSheet(chipStyle(chip->property("chipColour").toUInt(), on));
            // Kept for changeEvent, which recolours the chips without knowing the current choices.
            chip->setProperty("chosen", on);
        }
    };
    mark(m_statusChips, status);
    mark(m_accessChips, accessLevel);
}

void SearchFilterBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A palette change can arrive before the constructor has made the toggle, which restyle
    // dereferences.
    if (event->type() != QEvent::PaletteChange || !m_toggle)
        return;
    // Only a switch between light and dark goes on. The starting value -1 equals neither 0 nor 1,
    // so nothing counts as styled until restyle has run once.
    const int dark = AccountantStyle::current().dark ? 1 : 0;
    if (dark == m_styledDark)
        return;
    restyle();
    for (QPushButton *chip : m_statusChips + m_accessChips)
        chip->setStyleSheet(chipStyle(chip->property("chipColour").toUInt(),
                                      chip->property("chosen").toBool()));
}

void SearchFilterBar::restyle()
{
    const AccountantStyle::Colours c = AccountantStyle::current();
    // Stored before the sheet is set: a palette event raised by setStyleSheet then finds the theme
    // already recorded and returns, instead of restyling endlessly.
    m_styledDark = c.dark ? 1 : 0;
    setStyleSheet(QStringLiteral("#searchFilterBar { background: %1; border-radius: 14px; }"
                                 "#searchFilterField { border: 1px solid %2; border-radius: 10px;"
                                 "  padding: 8px; color: %3; background: %1; }"
                                 "QLabel { color: %3; font-weight: 600; }"
                                 "#searchFilterDivider { color: %2; }")
                      .arg(c.surface, c.border, c.text));
    // Closed, a tint of the panel (not a fixed light grey, which stands out on a dark one);
    // open, the accent.
    const QColor panel(c.surface);
    // The factors are percentages of brightness: a dark panel at 40 rises to 54, a white one at
    // 255 drops to about 245.
    const QColor rest = c.dark ? panel.lighter(135) : panel.darker(104);
    m_toggle->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 10px;")
                                .arg(m_open ? c.accent : rest.name()));
    // The icon is a finished pixmap that no sheet can recolour, so it is drawn again for each
    // state and theme.
    m_toggle->setIcon(QIcon(appIconPixmap(AppIcon::filterOff, 20,
                                          m_open ? QColor(Qt::white) : QColor(c.muted),
                                          devicePixelRatioF())));
}

} // namespace admin
