/*
 * Shows a short-lived bar as a child of the window that holds the given widget. The static show
 * method removes older bars and makes a new one, whose constructor places it, shows it and
 * schedules its removal. An event filter on the window calls place again when the window is
 * resized.
 */
#include "widgets/plain_message_bar.h"

#include "platform/clock.h"
#include "widgets/start_alignment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int kMargin = 12;
constexpr int kMaxWidth = 560;
} // namespace

// Defined here so the header needs no clock type; the destructor is defined below it because
// unique_ptr needs the complete type.
struct PlainMessageBar::Timer
{
    std::unique_ptr<Clock::Handle> handle;
};

PlainMessageBar *PlainMessageBar::show(QWidget *context, const QString &text,
                                       const QColor &background)
{
    // Without a context there is no window to show on, so callers must expect a null result.
    if (!context)
        return nullptr;
    QWidget *root = context->window();
    for (PlainMessageBar *old : root->findChildren<PlainMessageBar *>()) {
        if (!old->isHidden()) {
            // Hidden at once, because deleteLater only takes effect once control returns to the
            // event loop.
            old->hide();
            old->deleteLater();
        }
    }
    auto *bar = new PlainMessageBar(root, text, background);
    bar->setLayoutDirection(context->layoutDirection());
    return bar;
}

PlainMessageBar::PlainMessageBar(QWidget *root, const QString &text, const QColor &background)
    : QWidget(root), m_background(background), m_timer(std::make_unique<Timer>())
{
    setObjectName(QStringLiteral("plainMessageBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("plainMessageText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Vazirmatn"));
    font.setPixelSize(14);
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(palette);
    StartAlignment::apply(m_text, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    root->installEventFilter(this);
    place();
    // Qualified, because the static show of this class hides the inherited one.
    QWidget::show();
    raise();
    // The bar may be destroyed before the time is up, for example with its window; the guarded
    // pointer is then null and the callback does nothing.
    QPointer<PlainMessageBar> self(this);
    m_timer->handle = Clock::instance().schedule(kDisplayMs, [self] {
        if (self) {
            self->hide();
            self->deleteLater();
        }
    });
}

PlainMessageBar::~PlainMessageBar() = default;

QString PlainMessageBar::text() const
{
    return m_text->text();
}

// Centres the bar near the bottom edge, at most kMaxWidth wide. A window 400 wide gives a width of
// 376 at x 12; one 800 wide gives 560 at x 120. The height follows the wrapped text at that width,
// and a window too low for the bar puts it at the top edge.
void PlainMessageBar::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = qMax(0, qMin(kMaxWidth, host->width() - 2 * kMargin));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, qMax(0, host->height() - kMargin - height), width,
                height);
}

bool PlainMessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void PlainMessageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, m_background);
}
