// A stack of pages, as screens see it: the application window's navigator and the dashboard's
// embedded destination both serve it, so a screen opens, closes and awaits pages without
// knowing which of the two holds it.
//
// Screens find the stack that holds them with of(): the nearest one (inside the dashboard, its
// destination), or the window's (Reach::window) for what must leave the dashboard altogether:
// a sign-in page, a page that covers the whole window.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QWidget;

class PageStack
{
public:
    enum class Reach
    {
        nearest, // the stack closest around the widget
        window,  // the stack of the application window
    };

    virtual ~PageStack() = default;

    // The stack around widget, or nullptr outside any.
    static PageStack *of(const QWidget *widget, Reach reach = Reach::nearest);

    // An unnamed page, owned by the stack from now on; answers the page.
    virtual QWidget *push(QWidget *page) = 0;
    // The page of a route path, built with its arguments; nullptr when the stack cannot build
    // the path (nothing changes then).
    virtual QWidget *pushNamed(const QString &path, const QVariantMap &arguments = {}) = 0;
    // Pushes and waits until the page is popped; answers what pop() was given (invalid when the
    // page was closed otherwise, or could not be built).
    virtual QCoro::Task<QVariant> pushNamedForResult(QString path, QVariantMap arguments = {}) = 0;
    // The top page is closed and the named page takes its place.
    virtual QWidget *pushReplacementNamed(const QString &path, const QVariantMap &arguments = {}) = 0;
    // Every page is closed; the named page is the only one.
    virtual QWidget *pushNamedAndRemoveAll(const QString &path, const QVariantMap &arguments = {}) = 0;
    // Closes the top page, handing result to whoever awaits it; false when nothing closes.
    virtual bool pop(const QVariant &result = {}) = 0;
    virtual bool canPop() const = 0;
    virtual QWidget *currentPage() const = 0;

    // Serves a page's requests (widgets/page.h) with the window's stack, found when a request
    // comes: back pops, a route or an open pushes, a replacement replaces the top page, a
    // replace-all every page, finished pops with the result. For screens a route builds inside
    // another page (a session gate, the home route); the window's stack serves its own pages by
    // itself, and pops for them only while the asking page is on top (onlyFromTop). A widget
    // that is not a Page asks for nothing and is left as it is.
    static void serveRequests(QWidget *screen, bool onlyFromTop = false);

protected:
    // Whether this is the application window's stack.
    virtual bool holdsWindow() const = 0;
};
