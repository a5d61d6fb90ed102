/*
 * Builds the dialog's widgets once in the constructor and leaves fonts, icons and colours to
 * restyle, which the constructor calls near its end and changeEvent calls again when the theme's
 * brightness has changed. The texts are fixed at construction; the kept copy of the message
 * supplies the kind that picks the accent, the icon and the box fill. The next-step box exists
 * only when the message has a next step, so its pointers may stay null.
 */
#include "widgets/friendly_message_dialog.h"

#include "utils/theme_style.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kContentMaxWidth = 420;

} // namespace

FriendlyMessageDialog::FriendlyMessageDialog(const FriendlyMessage &message,
                                             const QString &localeName, QWidget *parent)
    : RoundedSurfaceDialog(parent), m_message(message)
{
    setObjectName(QStringLiteral("friendlyMessageDialog"));
    setWindowTitle(message.title);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    const int m = kShadowMargin;
    // The dialog's rectangle includes the shadow around the painted surface, so each side adds
    // kShadowMargin to its inset from the surface: 24, or 16 at the bottom.
    column->setContentsMargins(24 + m, 24 + m, 24 + m, 16 + m);
    column->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("friendlyMessageIcon"));
    m_icon->setFixedSize(28, 28);
    m_title = new QLabel(message.title, this);
    m_title->setObjectName(QStringLiteral("friendlyMessageTitle"));
    m_title->setWordWrap(true);
    // Shows the title literally: angle brackets in it are not read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    StartAlignment::apply(m_title);
    titleRow->addWidget(m_icon, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto *content = new QVBoxLayout;
    content->setSpacing(12);
    m_text = new QLabel(message.message, this);
    m_text->setObjectName(QStringLiteral("friendlyMessageText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    StartAlignment::apply(m_text, Qt::AlignTop);
    m_text->setMaximumWidth(kContentMaxWidth);
    content->addWidget(m_text);

    if (!message.nextStep.isEmpty()) {
        m_nextStepBox = new QWidget(this);
        m_nextStepBox->setObjectName(QStringLiteral("friendlyMessageNextStep"));
        // Lets this plain QWidget paint the background that restyle sets through its style sheet.
        m_nextStepBox->setAttribute(Qt::WA_StyledBackground, true);
        m_nextStepBox->setMaximumWidth(kContentMaxWidth);
        auto *row = new QHBoxLayout(m_nextStepBox);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        m_nextStepIcon = new QLabel(m_nextStepBox);
        m_nextStepIcon->setFixedSize(18, 18);
        m_nextStep = new QLabel(message.nextStep, m_nextStepBox);
        m_nextStep->setObjectName(QStringLiteral("friendlyMessageNextStepText"));
        m_nextStep->setWordWrap(true);
        m_nextStep->setTextFormat(Qt::PlainText);
        StartAlignment::apply(m_nextStep, Qt::AlignTop);
        row->addWidget(m_nextStepIcon, 0, Qt::AlignTop);
        row->addWidget(m_nextStep, 1, Qt::AlignTop);
        content->addWidget(m_nextStepBox);
    }
    column->addLayout(content);

    auto *actions = new QHBoxLayout;
    // The stretch takes the spare width and pushes the button to the end side.
    actions->addStretch(1);
    m_ok = new QPushButton(FriendlyMessage::okText(localeName), this);
    m_ok->setObjectName(QStringLiteral("friendlyMessageOk"));
    m_ok->setFlat(true);
    m_ok->setCursor(Qt::PointingHandCursor);
    m_ok->setAutoDefault(true);
    // Enter presses this button, which closes the dialog as accepted.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(m_ok);
    column->addLayout(actions);

    // Must follow the creation of the labels and m_ok, since restyle uses them without a null
    // check; only the next-step box is tested there.
    restyle();
    // 48 is the inset of 24 on both sides: the surface may grow to 468 wide, which leaves the text
    // its 420, and the shadow lies outside that.
    setMaximumWidth(kContentMaxWidth + 48 + 2 * kShadowMargin);
}

void FriendlyMessageDialog::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    // Recorded before the style sheets below are set, because their palette changes re-enter
    // changeEvent: with the brightness already up to date, they do not start another restyle.
    m_styledFor = theme.brightness;
    const QColor accent = AppMessage::accentColour(m_message.kind);
    // A kind other than the three tested falls through to the error icon.
    const AppIcon icon = m_message.kind == AppMessageKind::success   ? AppIcon::checkCircle
                         : m_message.kind == AppMessageKind::info    ? AppIcon::info
                         : m_message.kind == AppMessageKind::warning ? AppIcon::warning
                                                                     : AppIcon::error;
    // The dialog shows the accent itself, also in the dark theme.
    m_icon->setPixmap(appIconPixmap(icon, 28, accent, devicePixelRatioF()));
    m_title->setFont(themedFont(16, 600));
    m_text->setFont(themedFont(14, 400));
    setLabelColour(m_text, theme.scheme.onSurface);
    setLabelColour(m_title, theme.scheme.onSurface);
    // The surface, its border and shadow are painted by RoundedSurfaceDialog.
    update();
    if (m_nextStepBox) {
        const QColor fill = theme.isDark()
                                ? withOpacity(Qt::white, 0.04)
                                : withOpacity(AppMessage::lightBackground(m_message.kind), 0.5);
        // The id selector keeps the fill and the rounding off the labels inside the box.
        m_nextStepBox->setStyleSheet(
            QStringLiteral("#friendlyMessageNextStep { background: %1; border-radius: 12px; }")
                .arg(cssColor(fill)));
        // The arrow points right in every language.
        m_nextStepIcon->setPixmap(
            appIconPixmap(AppIcon::arrowForward, 18, accent, devicePixelRatioF()));
        m_nextStep->setFont(themedFont(14, 500));
        setLabelColour(m_nextStep, accent);
    }
    m_ok->setFont(themedFont(13, 500));
    m_ok->setStyleSheet(QStringLiteral("QPushButton#friendlyMessageOk { color: %1; border: none;"
                                       " padding: 8px 12px; border-radius: 8px; }"
                                       "QPushButton#friendlyMessageOk:hover { background: %2; }")
                            .arg(cssColor(theme.scheme.primary),
                                 cssColor(withOpacity(theme.scheme.primary, 0.08))));
}

// m_ok is the last widget the constructor creates, so its null test also covers the others that
// restyle needs, should a palette change arrive before they are built.
void FriendlyMessageDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Style sheets set here cause palette changes of their own: restyle only for a new theme.
    if (event->type() == QEvent::PaletteChange && m_ok &&
        AppThemeApplier::current().brightness != m_styledFor)
        restyle();
}
