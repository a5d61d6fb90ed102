/*
 * Shows floating message bars near the bottom edge of a window, one after another. The static
 * calls reach a per-window host object through hostOf, which keeps the waiting texts in a queue. A
 * new text shows at once when no bar is up; otherwise it waits until the timer ends the current
 * bar, and finish then takes the next one. Whether a bar is up is read from m_bar alone, so it
 * must be cleared before the next message can start.
 */
#include "admin/widgets/admin_message.h"

#include "platform/clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QQueue>
#include <QWidget>

#include <memory>

namespace admin {

namespace {

// Both the host's object name and the key hostOf searches by. The found object is cast to
// MessageHost on the strength of this name alone, so no other direct child of a window may carry
// it.
const char *const kHostName = "adminMessageHost";

class MessageHost : public QObject
{
public:
    explicit MessageHost(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kHostName));
        window->installEventFilter(this);
    }

    void enqueue(const QString &text, const QColor &background, bool centred = false)
    {
        m_queue.enqueue({text, background, centred});
        if (!m_bar)
            showNext();
    }

    QString shownText() const { return m_bar ? m_label->text() : QString(); }
    QStringList queuedTexts() const
    {
        QStringList out;
        for (const auto &item : m_queue)
            out << item.text;
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    struct Item
    {
        QString text;
        QColor background;
        bool centred = false;
    };

    void showNext()
    {
        if (m_queue.isEmpty() || !m_window)
            return;
        const Item item = m_queue.dequeue();
        m_bar = new QWidget(m_window);
        m_bar->setObjectName(QStringLiteral("adminMessageBar"));
        m_bar->setAttribute(Qt::WA_StyledBackground);
        m_bar->setStyleSheet(QStringLiteral("#adminMessageBar { background: %1; border-radius: 12px; }"
                                            "QLabel { color: white; font-family: Vazirmatn;"
                                            " font-size: 14px; }")
                                 .arg(item.background.name()));
        auto *row = new QHBoxLayout(m_bar);
        row->setContentsMargins(16, 12, 16, 12);
        m_label = new QLabel(item.text);
        m_label->setObjectName(QStringLiteral("adminMessageText"));
        m_label->setWordWrap(true);
        if (item.centred)
            m_label->setAlignment(Qt::AlignCenter);
        row->addWidget(m_label);
        place();
        m_bar->show();
        m_bar->raise();
        // The callback holds a guarded pointer because the host is a child of the window and may
        // be destroyed with it before the time is up.
        QPointer<MessageHost> self(this);
        m_timer = Clock::instance().schedule(AdminMessage::kDisplayMs, [self] {
            if (self)
                self->finish();
        });
    }

    void finish()
    {
        if (m_bar)
            m_bar->deleteLater();
        // Cleared at once, although the bar is deleted later, because showNext and enqueue must
        // see the place as free. The label is the bar's child and goes with it, so its pointer is
        // dropped too.
        m_bar = nullptr;
        m_label = nullptr;
        m_timer.reset();
        showNext();
    }

    void place()
    {
        if (!m_bar || !m_window)
            return;
        const int margin = 16;
        // A 400 px window gives a 368 px bar, a 1000 px window the limit of 560, and a 100 px
        // window the least width of 120. The width is fixed before adjustSize so that the wrapped
        // text sets the height, which the move then needs.
        const int width = std::min(m_window->width() - 2 * margin, 560);
        m_bar->setFixedWidth(std::max(width, 120));
        m_bar->adjustSize();
        m_bar->move((m_window->width() - m_bar->width()) / 2,
                    m_window->height() - m_bar->height() - margin);
    }

    QPointer<QWidget> m_window;
    QQueue<Item> m_queue;
    QPointer<QWidget> m_bar;
    QLabel *m_label = nullptr;
    std::unique_ptr<Clock::Handle> m_timer;
};

// With make false the lookup leaves the window as it is, so asking for texts creates no host. A
// null context gives null in both cases.
MessageHost *hostOf(const QWidget *context, bool make)
{
    if (!context)
        return nullptr;
    QWidget *window = const_cast<QWidget *>(context)->window();
    auto *host = static_cast<MessageHost *>(
        window->findChild<QObject *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly));
    if (!host && make)
        host = new MessageHost(window);
    return host;
}

} // namespace

void AdminMessage::show(QWidget *context, const QString &text, const QColor &background)
{
    if (auto *host = hostOf(context, true))
        host->enqueue(text, background);
}

void AdminMessage::showCentred(QWidget *context, const QString &text, const QColor &background)
{
    if (auto *host = hostOf(context, true))
        host->enqueue(text, background, true);
}

QString AdminMessage::shownText(const QWidget *context)
{
    const auto *host = hostOf(context, false);
    return host ? host->shownText() : QString();
}

QStringList AdminMessage::queuedTexts(const QWidget *context)
{
    const auto *host = hostOf(context, false);
    return host ? host->queuedTexts() : QStringList();
}

void AdminMessage::showOutcome(QWidget *context, const QString &text, bool ok)
{
    show(context, text, ok ? MessageColors::info : MessageColors::error);
}

} // namespace admin
