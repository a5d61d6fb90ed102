#include "widgets/page_back.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QWidget>

namespace {

// Receives a page's signal through the meta-object, as the signal is found by name.
class BackRelay : public QObject
{
    Q_OBJECT
public:
    BackRelay(std::function<void()> back, QObject *parent) : QObject(parent), m_back(std::move(back)) {}

public Q_SLOTS:
    void relay()
    {
        if (m_back)
            m_back();
    }

private:
    std::function<void()> m_back;
};

} // namespace

namespace PageBack {

void onBackRequested(QWidget *page, QObject *context, std::function<void()> back)
{
    const QMetaObject *meta = page->metaObject();
    const int signal = meta->indexOfSignal("backRequested()");
    if (signal < 0)
        return;
    auto *relay = new BackRelay(std::move(back), context);
    QObject::connect(page, meta->method(signal), relay,
                     relay->metaObject()->method(relay->metaObject()->indexOfSlot("relay()")));
    if (context != page)
        QObject::connect(page, &QObject::destroyed, relay, &QObject::deleteLater);
}

bool isBackKey(const QKeyEvent *event)
{
    return event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back);
}

void focusShownPage(QWidget *page)
{
    if (!page || !page->isVisible())
        return;
    const QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == page || page->isAncestorOf(focused)) && focused->isVisible())
        return;
    if (QWidget *next = page->focusWidget(); next && next->isVisible() && page->isAncestorOf(next))
        next->setFocus(Qt::OtherFocusReason);
    else
        page->setFocus(Qt::OtherFocusReason);
}

} // namespace PageBack

#include "page_back.moc"
