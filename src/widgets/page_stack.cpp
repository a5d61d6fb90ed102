/*
 * Connects a page's navigation signals to the page stack that holds the window. serveRequests()
 * gives the page a small server object, which on a signal looks the stack up with of() and calls
 * the matching push or pop. A request that finds no such stack is dropped.
 */
#include "widgets/page_stack.h"

#include "widgets/page.h"

#include <QPointer>
#include <QWidget>

namespace {

// Answers one page's requests with the window's stack, found when a request comes; a child of
// the page, so it goes with it.
class PageRequestServer : public QObject
{
public:
    PageRequestServer(Page *page, bool onlyFromTop)
        : QObject(page), m_page(page), m_onlyFromTop(onlyFromTop)
    {
    }

    void back() { popWith(QVariant()); }
    void finish(const QVariant &result) { popWith(result); }
    void open(const QString &path)
    {
        if (PageStack *stack = windowStack())
            stack->pushNamed(path);
    }
    void replace(const QString &path, const QVariantMap &arguments)
    {
        if (PageStack *stack = windowStack())
            stack->pushReplacementNamed(path, arguments);
    }
    void replaceAll(const QString &path)
    {
        if (PageStack *stack = windowStack())
            stack->pushNamedAndRemoveAll(path);
    }

private:
    PageStack *windowStack() const
    {
        return m_page ? PageStack::of(m_page, PageStack::Reach::window) : nullptr;
    }

    // Only closing is bound by m_onlyFromTop; open and replace requests go through from a lower
    // page too.
    void popWith(const QVariant &result)
    {
        PageStack *stack = windowStack();
        if (!stack)
            return;
        // A page beneath the top one may not close the top one.
        if (m_onlyFromTop && stack->currentPage() != m_page)
            return;
        stack->pop(result);
    }

    QPointer<Page> m_page;
    bool m_onlyFromTop;
};

} // namespace

PageStack *PageStack::of(const QWidget *widget, Reach reach)
{
    // The search starts at the parent, so a widget that is itself a stack finds the one around it.
    // Reach::window passes over stacks whose holdsWindow() is false.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto *stack = dynamic_cast<PageStack *>(w);
        if (stack && (reach == Reach::nearest || stack->holdsWindow()))
            return stack;
    }
    return nullptr;
}

void PageStack::serveRequests(QWidget *screen, bool onlyFromTop)
{
    auto *page = qobject_cast<Page *>(screen);
    if (!page)
        return;
    // Call this once per page: a second call would add another server, and one request would be
    // answered twice. The connections end with the server, which the page owns.
    auto *server = new PageRequestServer(page, onlyFromTop);
    QObject::connect(page, &Page::backRequested, server, &PageRequestServer::back);
    QObject::connect(page, &Page::routeRequested, server, &PageRequestServer::open);
    QObject::connect(page, &Page::openRequested, server, &PageRequestServer::open);
    QObject::connect(page, &Page::replaceRequested, server, &PageRequestServer::replace);
    QObject::connect(page, &Page::replaceAllRequested, server, &PageRequestServer::replaceAll);
    QObject::connect(page, &Page::finished, server, &PageRequestServer::finish);
}
