/*
 * Stacks an icon, a message and a retry button in one column; the retry callback moves into the
 * button. Both texts are empty until setTexts fills them, and it can be called again without
 * rebuilding the view. restyle draws the icon in the theme's error colour, at construction and
 * after each palette change.
 */
#include "widgets/load_error_view.h"

#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

LoadErrorView::LoadErrorView(std::function<void()> retry, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    // Together with the stretch of 2 at the bottom, this splits spare height one to two: of 300
    // pixels, 100 go above the content and 200 below.
    column->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    column->addSpacing(12);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("load-error-message"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(themedFont(15, 600));
    column->addWidget(m_message);
    column->addSpacing(16);
    m_retry = new AppButton(QString(), std::move(retry), AppButtonVariant::primary, QIcon(), false,
                            this);
    m_retry->setObjectName(QStringLiteral("load-error-retry"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
    restyle();
}

void LoadErrorView::setTexts(const QString &message, const QString &retryLabel)
{
    m_message->setText(message);
    m_retry->setLabel(retryLabel);
}

QString LoadErrorView::message() const
{
    return m_message->text();
}

void LoadErrorView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void LoadErrorView::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    // Replaces only the icon's pixmap, which changes no palette, so the call from changeEvent does
    // not trigger itself again.
    m_icon->setPixmap(appIconPixmap(AppIcon::error, 48, theme.scheme.error, 2.0));
}
