#include "widgets/page_stack.h"

#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace {

// Answers one screen's navigation signals; a child of the screen, so it goes with it.
class PageRequestServer : public QObject
{
    Q_OBJECT
public:
    PageRequestServer(QWidget *screen, bool onlyFromTop)
        : QObject(screen), m_screen(screen), m_onlyFromTop(onlyFromTop)
    {
    }

public Q_SLOTS:
    void back() { popWith(QVariant()); }
    void finish(const QVariant &result) { popWith(result); }
    void open(const QString &path)
    {
        if (PageStack *stack = windowStack())
            stack->pushNamed(path);
    }
    void replace(const QString &path) { replaceWith(path, {}); }
    void replaceWith(const QString &path, const QVariantMap &arguments)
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
        return m_screen ? PageStack::of(m_screen, PageStack::Reach::window) : nullptr;
    }

    void popWith(const QVariant &result)
    {
        PageStack *stack = windowStack();
        if (!stack)
            return;
        // A page beneath the top one may not close the top one.
        if (m_onlyFromTop && stack->currentPage() != m_screen)
            return;
        stack->pop(result);
    }

    QPointer<QWidget> m_screen;
    bool m_onlyFromTop;
};

} // namespace

PageStack *PageStack::of(const QWidget *widget, Reach reach)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto *stack = dynamic_cast<PageStack *>(w);
        if (stack && (reach == Reach::nearest || stack->holdsWindow()))
            return stack;
    }
    return nullptr;
}

void PageStack::serveRequests(QWidget *screen, bool onlyFromTop)
{
    static const struct
    {
        const char *signal;
        const char *slot;
    } kRequests[] = {
        {"backRequested()", "back()"},
        {"routeRequested(QString)", "open(QString)"},
        {"openRequested(QString)", "open(QString)"},
        {"replaceRequested(QString)", "replace(QString)"},
        {"replaceRequested(QString,QVariantMap)", "replaceWith(QString,QVariantMap)"},
        {"replaceAllRequested(QString)", "replaceAll(QString)"},
        {"finished(QVariant)", "finish(QVariant)"},
    };
    if (!screen)
        return;
    const QMetaObject *meta = screen->metaObject();
    PageRequestServer *server = nullptr;
    for (const auto &request : kRequests) {
        const int signal = meta->indexOfSignal(request.signal);
        if (signal < 0)
            continue;
        if (!server)
            server = new PageRequestServer(screen, onlyFromTop);
        const QMetaObject *serving = server->metaObject();
        QObject::connect(screen, meta->method(signal), server,
                         serving->method(serving->indexOfSlot(request.slot)));
    }
}

#include "page_stack.moc"
