/*
 * Connects a page's back request to a callback, recognises back keys and moves keyboard focus into
 * a shown page.
 */
#include "widgets/page_back.h"

#include "widgets/page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace PageBack {

void onBackRequested(QWidget *page, QObject *context, std::function<void()> back)
{
    auto *asking = qobject_cast<Page *>(page);
    if (!asking || !back)
        return;
    QObject::connect(asking, &Page::backRequested, context, [back = std::move(back)] { back(); });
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
    // A focused widget that is hidden does not count, even inside the page.
    if (focused && (focused == page || page->isAncestorOf(focused)) && focused->isVisible())
        return;
    // The page remembers which of its children last took focus; that one is preferred while it is
    // visible.
    if (QWidget *next = page->focusWidget(); next && next->isVisible() && page->isAncestorOf(next))
        next->setFocus(Qt::OtherFocusReason);
    else
        page->setFocus(Qt::OtherFocusReason);
}

} // namespace PageBack
