#include "widgets/app_message.h"

#include "l10n/app_localizations.h"
#include "platform/clock.h"
#include "utils/app_fonts.h"
#include "utils/theme_style.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/friendly_message_dialog.h"
#include "widgets/motion.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
constexpr int kRadius = 12;
constexpr int kIconSize = 22;

// True while a bar steps onto its window from a closing dialog: that window may be deleting its
// children, so nothing searches through them then (bars live on the interface thread only).
bool steppingOffADialog = false;

AppIcon iconOf(AppMessageKind kind)
{
    switch (kind) {
    case AppMessageKind::success:
        return AppIcon::checkCircle;
    case AppMessageKind::info:
        return AppIcon::info;
    case AppMessageKind::warning:
        return AppIcon::warning;
    case AppMessageKind::error:
        return AppIcon::error;
    }
    return AppIcon::info;
}

// The application window a widget belongs to, past any sheet or dialog it sits in.
QWidget *rootWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// The surface a bar must float over to be seen: the last sheet or dialog open over the root
// window (and one opened from it, in turn), else the root window itself.
QWidget *topSurface(QWidget *root)
{
    QWidget *host = root;
    for (;;) {
        QWidget *next = nullptr;
        for (QDialog *dialog : host->findChildren<QDialog *>()) {
            if (dialog->isWindow() && dialog->isVisible() &&
                dialog->parentWidget() && dialog->parentWidget()->window() == host)
                next = dialog;
        }
        if (!next)
            return host;
        host = next;
    }
}

// True when the text holds a letter of a right-to-left script.
bool hasRightToLeftLetter(const QString &text)
{
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

QString barText(const QString &message, const QString &nextStep)
{
    if (nextStep.isEmpty())
        return message;
    return message + QLatin1Char('\n') + nextStep;
}

} // namespace

QColor AppMessage::accentColour(AppMessageKind kind)
{
    switch (kind) {
    case AppMessageKind::success:
        return QColor(0xFF16A34A);
    case AppMessageKind::info:
        return QColor(0xFF2563EB);
    case AppMessageKind::warning:
        return QColor(0xFFD97706);
    case AppMessageKind::error:
        return QColor(0xFFDC2626);
    }
    return QColor(0xFF2563EB);
}

QColor AppMessage::lightBackground(AppMessageKind kind)
{
    switch (kind) {
    case AppMessageKind::success:
        return QColor(0xFFE9F7EF);
    case AppMessageKind::info:
        return QColor(0xFFEAF1FF);
    case AppMessageKind::warning:
        return QColor(0xFFFDF3E6);
    case AppMessageKind::error:
        return QColor(0xFFFEE2E2);
    }
    return QColor(0xFFEAF1FF);
}

QColor AppMessage::barIconColour(AppMessageKind kind)
{
    const QColor accent = accentColour(kind);
    if (!AppThemeApplier::current().isDark())
        return accent;
    return lerpColor(accent, Qt::white, 0.32);
}

QColor AppMessage::barBackground(AppMessageKind kind)
{
    const AppTheme &theme = AppThemeApplier::current();
    if (!theme.isDark())
        return lightBackground(kind);
    return alphaBlend(withOpacity(accentColour(kind), 0.18),
                      theme.scheme.surfaceContainerHighestOrDefault());
}

struct AppMessageBar::Timer
{
    std::unique_ptr<Clock::Handle> handle;
};

AppMessageBar::AppMessageBar(AppMessageKind kind, const QString &text, QWidget *root, int displayMs,
                             bool waiting, AppMessageBar *after)
    : QWidget(root), m_root(root), m_kind(kind), m_timer(std::make_unique<Timer>()),
      m_displayMs(displayMs), m_slide(new MotionValue(kSlideMs, QEasingCurve::OutCubic, this)),
      m_after(after)
{
    static quint64 created = 0;
    m_sequence = ++created;
    setObjectName(QStringLiteral("appMessageBar"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("appMessageIcon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("appMessageText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    StartAlignment::apply(m_text, Qt::AlignTop);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
    showText(text);
    restyle();
    connect(m_slide, &MotionValue::valueChanged, this, [this] { place(); });
    if (m_after && m_after->phase() != Phase::leaving) {
        hide();
        connect(m_after, &AppMessageBar::leaving, this, &AppMessageBar::takeOver);
        // Gone without leaving (the sheet it floated over was deleted): the queue goes on, once
        // control is back in the event loop, so a window being torn down shows nothing more.
        connect(m_after, &QObject::destroyed, this, &AppMessageBar::takeOver, Qt::QueuedConnection);
    } else if (waiting) {
        hide();
        enterWhenClear();
    } else {
        enter();
    }
}

void AppMessageBar::takeOver()
{
    if (m_phase != Phase::waiting)
        return;
    // The bar before leaves at once rather than sliding out under this one.
    if (m_after)
        m_after->hide();
    enter();
}

void AppMessageBar::setCentred(bool centred)
{
    if (centred)
        m_text->setAlignment(Qt::AlignCenter);
    else
        StartAlignment::apply(m_text, Qt::AlignTop);
}

void AppMessageBar::enterWhenClear()
{
    if (!m_root || m_phase != Phase::waiting)
        return;
    for (AppMessageBar *other : m_root->findChildren<AppMessageBar *>()) {
        if (other != this && other->phase() == Phase::leaving) {
            connect(other, &QObject::destroyed, this, &AppMessageBar::enterWhenClear,
                    Qt::UniqueConnection);
            return;
        }
    }
    enter();
}

void AppMessageBar::enter()
{
    m_phase = Phase::shown;
    m_slide->jumpTo(0);
    moveToHost();
    m_slide->animateTo(1);
    QPointer<AppMessageBar> self(this);
    m_timer->handle = Clock::instance().schedule(m_displayMs, [self] {
        if (self)
            self->dismiss();
    });
}

qreal AppMessageBar::entrance() const
{
    return m_slide->value();
}

bool AppMessageBar::isAnimating() const
{
    return m_slide->isRunning();
}

AppMessageBar::~AppMessageBar() = default;

QString AppMessageBar::text() const
{
    return m_plain;
}

void AppMessageBar::showText(const QString &text)
{
    m_plain = text;
    // A label takes its reading order from the first letter; a text in the screen's own
    // right-to-left language is given the screen's order instead. A text with no such letter
    // (an English notice from the service) keeps its own.
    const bool screensOrder = layoutDirection() == Qt::RightToLeft && hasRightToLeftLetter(text);
    QString shown = text;
    if (screensOrder)
        shown.replace(QLatin1Char('\n'), QStringLiteral("\n\u200F")).prepend(QChar(0x200F));
    m_text->setText(shown);
}

void AppMessageBar::setAction(const QString &text, std::function<void()> action)
{
    QPointer<AppMessageBar> self(this);
    auto *button = new AppButton(
        text,
        [self, action = std::move(action)] {
            if (action)
                action();
            if (self)
                self->dismiss();
        },
        AppButtonVariant::tertiary, QIcon(), false, this);
    button->setObjectName(QStringLiteral("appMessageAction"));
    static_cast<QHBoxLayout *>(layout())->addWidget(button, 0, Qt::AlignVCenter);
    // The bar is already up; a layout would only show the new child on the next event loop turn,
    // and place() must measure the bar with its button.
    button->show();
    place();
}

void AppMessageBar::dismiss()
{
    m_timer->handle.reset();
    if (m_phase == Phase::leaving)
        return;
    const bool wasShown = m_phase == Phase::shown && !isHidden();
    m_phase = Phase::leaving;
    Q_EMIT leaving();
    if (wasShown && !isHidden()) {
        connect(m_slide, &MotionValue::settled, this, [this] {
            hide();
            deleteLater();
        });
        m_slide->animateTo(0);
    } else {
        hide();
        deleteLater();
    }
}

void AppMessageBar::moveToHost()
{
    if (!m_root)
        return;
    floatOver(topSurface(m_root));
}

void AppMessageBar::floatOver(QWidget *host)
{
    if (parentWidget() != host) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(host);
    }
    host->installEventFilter(this);
    place();
    show();
    raise();
}

void AppMessageBar::restyle()
{
    const AppTheme &theme = AppThemeApplier::current();
    m_icon->setPixmap(appIconPixmap(iconOf(m_kind), kIconSize, AppMessage::barIconColour(m_kind),
                                    devicePixelRatioF()));
    AppTextStyle style = theme.textTheme.bodyMedium;
    style.family = QString::fromLatin1(AppFonts::kInterfaceFamily);
    m_text->setFont(fontForStyle(style));
    setLabelColour(m_text, theme.scheme.onSurface);
    update();
}

void AppMessageBar::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = qMin(kMaxWidth, host->width() - 2 * kMargin);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    const int x = (host->width() - width) / 2;
    int y = qMax(0, host->height() - kMargin - height);
    // Above a widget that must stay in sight (the submit button the user just pressed); not while
    // the bar steps off a closing dialog, whose window may be deleting its children.
    const QList<QWidget *> children =
        steppingOffADialog ? QList<QWidget *>() : host->findChildren<QWidget *>();
    for (QWidget *avoided : children) {
        if (avoided == this || isAncestorOf(avoided) || !avoided->property(AppMessage::kAvoidProperty).toBool() ||
            !avoided->isVisibleTo(host))
            continue;
        const QRect area(avoided->mapTo(host, QPoint(0, 0)), avoided->size());
        if (area.intersects(QRect(x, y, width, height)) && area.top() - kMargin - height >= 0)
            y = area.top() - kMargin - height;
    }
    // Slid down out of sight (below the host's edge) while entering or leaving.
    const int hidden = qRound((1.0 - m_slide->value()) * (host->height() - y));
    setGeometry(x, y + hidden, width, height);
}

bool AppMessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        // A resize, or a page put in or taken out under the bar: the widgets it must keep
        // clear of may have moved.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            place();
        // The sheet or dialog the bar floats over is closing: the bar stays for its time. It
        // may be closing because the dialog it was opened from is being deleted, whose
        // children cannot be searched until that is over: the bar steps onto the root window
        // at once and finds the surface on top when the event loop is back. A root window that
        // is no longer shown may be the one being deleted (its children go after it is
        // hidden): the bar has nowhere to be seen then and goes with the dialog.
        else if (event->type() == QEvent::Hide && parentWidget() != m_root && !isHidden() &&
                 m_phase != Phase::waiting && m_root && m_root->isVisible()) {
            steppingOffADialog = true;
            floatOver(m_root);
            steppingOffADialog = false;
            QTimer::singleShot(0, this, [this] {
                if (m_phase == Phase::shown && !isHidden())
                    moveToHost();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppMessageBar::followLanguage(AppMessage::LocalText text)
{
    m_localText = std::move(text);
    showText(m_localText(AppLocalizations::forLocale(locale())));
    place();
}

void AppMessageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
    else if (event->type() == QEvent::LocaleChange && m_localText)
        followLanguage(m_localText);
    else if (event->type() == QEvent::LayoutDirectionChange)
        showText(m_plain);
}

void AppMessageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, AppMessage::barBackground(m_kind));
}

namespace {

// One bar at a time: the shown one leaves at once for the new one, which follows once it is
// gone. A bar still waiting for its turn is dropped: the newest message wins.
AppMessageBar *showBar(QWidget *context, AppMessageKind kind, const QString &text, int displayMs)
{
    QWidget *root = rootWindow(context);
    for (AppMessageBar *old : root->findChildren<AppMessageBar *>())
        old->dismiss();
    bool leaving = false;
    for (AppMessageBar *old : root->findChildren<AppMessageBar *>())
        leaving = leaving || (old->phase() == AppMessageBar::Phase::leaving && !old->isHidden());
    return new AppMessageBar(kind, text, root, displayMs, leaving);
}

} // namespace

void AppMessage::snackBar(QWidget *context, AppMessageKind kind, const QString &message,
                          const QString &nextStep, int displayMs)
{
    if (context)
        showBar(context, kind, barText(message, nextStep), displayMs);
}

void AppMessage::snackBar(QWidget *context, AppMessageKind kind, LocalText message, int displayMs)
{
    if (context)
        showBar(context, kind, QString(), displayMs)->followLanguage(std::move(message));
}

void AppMessage::snackBarWithAction(QWidget *context, AppMessageKind kind, const QString &message,
                                    const QString &nextStep, const QString &actionText,
                                    std::function<void()> action, int displayMs)
{
    if (context)
        showBar(context, kind, barText(message, nextStep), displayMs)
            ->setAction(actionText, std::move(action));
}

namespace {

// The bars over context's window, oldest first.
QList<AppMessageBar *> barsOf(const QWidget *context)
{
    if (!context)
        return {};
    QList<AppMessageBar *> bars =
        rootWindow(const_cast<QWidget *>(context))->findChildren<AppMessageBar *>();
    std::sort(bars.begin(), bars.end(), [](const AppMessageBar *a, const AppMessageBar *b) {
        return a->sequence() < b->sequence();
    });
    return bars;
}

} // namespace

void AppMessage::queue(QWidget *context, AppMessageKind kind, const QString &message, bool centred)
{
    if (!context)
        return;
    AppMessageBar *last = nullptr;
    for (AppMessageBar *bar : barsOf(context)) {
        if (bar->phase() != AppMessageBar::Phase::leaving)
            last = bar;
    }
    QWidget *root = rootWindow(context);
    bool leaving = false;
    for (AppMessageBar *old : root->findChildren<AppMessageBar *>())
        leaving = leaving || (old->phase() == AppMessageBar::Phase::leaving && !old->isHidden());
    auto *bar = new AppMessageBar(kind, message, root, kDisplayMs, leaving, last);
    bar->setCentred(centred);
}

void AppMessage::queueOutcome(QWidget *context, const QString &message, bool ok)
{
    queue(context, ok ? AppMessageKind::success : AppMessageKind::error, message);
}

QString AppMessage::shownText(const QWidget *context)
{
    QString shown;
    for (AppMessageBar *bar : barsOf(context)) {
        if (bar->phase() == AppMessageBar::Phase::shown)
            shown = bar->text();
    }
    return shown;
}

QStringList AppMessage::queuedTexts(const QWidget *context)
{
    QStringList waiting;
    for (AppMessageBar *bar : barsOf(context)) {
        if (bar->phase() == AppMessageBar::Phase::waiting)
            waiting.append(bar->text());
    }
    return waiting;
}

QCoro::Task<void> AppMessage::dialog(QWidget *context, FriendlyMessage message)
{
    auto *dialog = new FriendlyMessageDialog(message, activeLocaleName(context),
                                             context ? context->window() : nullptr);
    // A dialog is a window of its own: it takes the reading direction of the screen.
    if (context)
        dialog->setLayoutDirection(context->layoutDirection());
    QCoro::Task<int> shown = presentAndDispose(dialog);
    co_await std::move(shown);
}

QCoro::Task<bool> AppMessage::showForCodeOrFallback(QWidget *context, QString code,
                                                    QString fallback)
{
    const QString localeName = activeLocaleName(context);
    if (const auto known = FriendlyMessage::forCode(code, localeName)) {
        co_await dialog(context, *known);
        co_return true;
    }
    co_await dialog(context, FriendlyMessage::somethingWentWrong(fallback, localeName));
    co_return false;
}
