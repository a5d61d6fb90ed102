/*
 * Lays out one notification from top to bottom in the constructor and keeps nothing of the given
 * content but what the widgets show. A message in receipt style goes through the static
 * receiptText, which turns the lines found by NotificationRules into labels; any other message
 * becomes a single label. The sheet ends in one of two ways: the main button sets m_pressed and
 * accepts, the close button rejects and leaves it false. The caller reads buttonPressed
 * afterwards.
 */
#include "screens/notification_details_sheet.h"
#include "widgets/parts.h"

#include "providers/notification_screen_rules.h"
#include "utils/app_theme.h"
#include "widgets/app_button.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sheet's texts can be selected and copied, and narrow with the sheet.
WidgetParts::TextLook selectable(int size, int weight, const QColor &colour)
{
    return {
        .size = size, .weight = weight, .colour = colour, .narrowable = true, .selectable = true};
}

} // namespace

// Returns a box owned by the parent, whose active locale also decides the language used to split
// the message. A message that yields no lines gives an empty box.
QWidget *NotificationDetailsSheet::receiptText(const QString &message, QWidget *parent)
{
    const AppTheme &theme = AppThemeApplier::current();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("notification-receipt"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    using K = NotificationRules::ReceiptLine::Kind;
    for (const auto &line : NotificationRules::receiptLines(message, textLanguageForLocaleName(activeLocaleName(parent)))) {
        if (line.kind == K::gap) {
            // This adds to the column's own spacing of 2, so the lines on either side of a gap
            // stand 6 px apart.
            column->addSpacing(4);
            continue;
        }
        if (line.kind == K::plain) {
            column->addWidget(
                WidgetParts::label(line.label, box, selectable(13, 600, theme.scheme.onSurface)));
            continue;
        }
        // The value follows its label on the same line, as one rich text.
        QString html = QStringLiteral("<b>%1</b>").arg(line.label.toHtmlEscaped());
        // Without a value the row is just the bold label, with no trailing space. Label and value
        // are escaped because the row is rich text: "A & B" must become "A &amp; B", and a "<"
        // would otherwise begin a tag. The value is inserted into its own piece of text, so a "%1"
        // inside the label is left alone.
        if (!line.value.isEmpty())
            html += QStringLiteral(" <span style=\"color:#6B7280; font-weight:400\">%1</span>")
                        .arg(line.value.toHtmlEscaped());
        QLabel *row =
            WidgetParts::label(QString(), box, selectable(13, 400, theme.scheme.onSurface));
        // Set before the text so that Qt treats it as rich text without guessing from its content.
        row->setTextFormat(Qt::RichText);
        row->setText(html);
        // The plain strings stay readable here, since the row's text holds them only as escaped
        // HTML.
        row->setProperty("receiptLabel", line.label);
        row->setProperty("receiptValue", line.value);
        column->addWidget(row);
    }
    return box;
}

NotificationDetailsSheet::NotificationDetailsSheet(QWidget *context, const Content &content)
    : BottomSheet(context)
{
    setObjectName(QStringLiteral("notification-details-sheet"));
    const AppTheme &theme = AppThemeApplier::current();
    QVBoxLayout *column = this->column();
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(WidgetParts::label(content.header, this,
                                         selectable(17, 700, theme.scheme.onSurface),
                                         QStringLiteral("notification-details-header")),
                      1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("notification-details-close"));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    // Twice the pixels in each direction (44 by 44) with a ratio of 2, so the cross is drawn in 22
    // by 22 units and stays sharp on dense displays. The ratio has to be set before painting
    // starts.
    QPixmap cross(QSize(22, 22) * 2);
    cross.setDevicePixelRatio(2);
    cross.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter painter(&cross);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.scheme.onSurface, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(6, 6), QPointF(16, 16));
        painter.drawLine(QPointF(16, 6), QPointF(6, 16));
    }
    close->setIcon(QIcon(cross));
    close->setIconSize(QSize(22, 22));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    auto *badge = new QLabel(content.badge, this);
    badge->setObjectName(QStringLiteral("notification-details-badge"));
    badge->setFont(themedFont(12, 600));
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1;"
                       " border-radius: 8px; padding: 3px 10px; }")
            .arg(cssColor(content.accent), cssColor(NotificationRules::tintOf(content.accent))));
    // The alignment keeps the badge as narrow as its text instead of stretching it across the
    // sheet, and it follows the reading direction.
    column->addWidget(badge, 0, Qt::AlignLeading);

    column->addWidget(WidgetParts::label(content.title, this,
                                         selectable(16, 700, theme.scheme.onSurface),
                                         QStringLiteral("notification-details-title")));
    if (content.receiptStyle)
        column->addWidget(receiptText(content.message, this));
    else
        column->addWidget(WidgetParts::label(content.message, this,
                                             selectable(14, 400, theme.scheme.onSurface),
                                             QStringLiteral("notification-details-message")));

    for (const auto &[name, value] : content.rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel *key = WidgetParts::label(name + QStringLiteral(":"), this,
                                         selectable(13, 600, QColor(0x6B, 0x72, 0x80)));
        // One fixed width lines up the values of all rows, and the top alignment below keeps the
        // name beside the first line of a value that wraps.
        key->setFixedWidth(80);
        key->setObjectName(QStringLiteral("notification-details-row-label"));
        row->addWidget(key, 0, Qt::AlignTop);
        QLabel *shown = WidgetParts::label(value, this, selectable(13, 400, theme.scheme.onSurface),
                                           QStringLiteral("notification-details-row-value"));
        row->addWidget(shown, 1);
        column->addLayout(row);
    }

    // buttonMuted changes the look only; either variant reports the press in the same way.
    auto *button = new AppButton(
        content.button, {},
        content.buttonMuted ? AppButtonVariant::secondary : AppButtonVariant::primary, QIcon(),
        true, this);
    button->setObjectName(QStringLiteral("notification-details-button"));
    button->setOnPressed([this] {
        // Set before accept, so the answer is already in place when the dialog reports that it has
        // finished.
        m_pressed = true;
        accept();
    });
    column->addSpacing(6);
    column->addWidget(button);
}
