/*
 * Stacks a screen and a restriction notice in one widget and shows one of the two. decide asks the
 * provider about the screen's id and picks the page; it runs at the end of construction and at
 * each changed signal, so the right page is set before the guard is first shown. retranslate fills
 * in the notice's text and icon on its own, as the language can change while the rights do not.
 * The screen is hidden, not destroyed, while the notice takes its place.
 */
#include "widgets/screen_guard.h"

#include "ledger/permission_service.h"
#include "providers/permission_provider.h"
#include "utils/text_language.h"
#include "widgets/active_locale.h"
#include "widgets/app_icons.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QColor kRed(0xF4, 0x43, 0x36);
constexpr int kIconSize = 48;

} // namespace

ScreenGuard::ScreenGuard(PermissionProvider *permissions, QString screenId, QWidget *screen,
                         QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_screenId(std::move(screenId)),
      m_screen(screen)
{
    setObjectName(QStringLiteral("screen-guard"));
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("screen-guard-notice"));
    auto *column = new QVBoxLayout(m_notice);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    m_icon = new QLabel(m_notice);
    m_icon->setObjectName(QStringLiteral("screen-guard-icon"));
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_text = new QLabel(m_notice);
    m_text->setObjectName(QStringLiteral("screen-guard-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(0);
    // The text's natural width is left out of the layout, so a long notice wraps instead of
    // widening the guard.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, kRed);
    m_text->setPalette(palette);
    column->addSpacing(12);
    column->addWidget(m_text);
    column->addStretch(1);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Adding the screen to the layout makes it a child of the guard, which deletes it along with
    // itself.
    m_stack->addWidget(m_screen);
    m_stack->addWidget(m_notice);

    retranslate();
    if (m_permissions)
        connect(m_permissions, &PermissionProvider::changed, this, &ScreenGuard::decide);
    decide();
}

bool ScreenGuard::isShowingScreen() const
{
    return m_stack->currentWidget() == m_screen;
}

void ScreenGuard::decide()
{
    // No provider, or one destroyed since (the QPointer is then null), counts as not allowed.
    const bool allowed = m_permissions && m_permissions->canUseScreen(m_screenId);
    m_stack->setCurrentWidget(allowed ? m_screen : m_notice);
}

void ScreenGuard::retranslate()
{
    m_text->setText(PermissionService::restrictedScreenText(
        textLanguageForLocaleName(activeLocaleName(this))));
    m_icon->setPixmap(appIconPixmap(AppIcon::lock, kIconSize, kRed, devicePixelRatioF()));
}

void ScreenGuard::changeEvent(QEvent *event)
{
    // A new parent is treated like a change of language, since the locale name is looked up for
    // this widget anew.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange ||
        event->type() == QEvent::ParentChange)
        retranslate();
    QWidget::changeEvent(event);
}
