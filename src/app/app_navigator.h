// The stack of pages of the application window: named routes from the route table, pushed,
// replaced and popped, the top page shown. Every named page sits inside its own text-selection
// scope. Tests read the stack (routeNames(), currentRoute(), currentPage()).
//
// Screens reach it as a PageStack (widgets/page_stack.h). A Page's request signals
// (widgets/page.h; see PageStack::serveRequests) are answered by it without further wiring,
// and an Escape that the top page lets through closes that page.
#pragma once

#include "app/app_routes.h"
#include "widgets/page_stack.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QStackedLayout;
struct PendingResult;

class AppNavigator : public QWidget, public PageStack
{
    Q_OBJECT
public:
    explicit AppNavigator(AppRouteTable routes, QWidget *parent = nullptr);
    ~AppNavigator() override;

    // The navigator that holds widget, or nullptr outside one.
    static AppNavigator *of(const QWidget *widget);

    // Each answers the new top page (the route's own page, not its selection scope), or
    // nullptr when the path is not in the table (nothing changes then).
    QWidget *pushNamed(const QString &path, const QVariantMap &arguments = {}) override;
    // The top page is closed and the new one takes its place.
    QWidget *pushReplacementNamed(const QString &path, const QVariantMap &arguments = {}) override;
    // Every page is closed; the new one is the only page.
    QWidget *pushNamedAndRemoveAll(const QString &path, const QVariantMap &arguments = {}) override;
    // An unnamed page (owned from now on).
    QWidget *push(QWidget *page) override;
    QWidget *pushReplacement(QWidget *page);
    // Pushes and waits until the page is popped; answers what pop() was given (invalid when
    // the page was closed otherwise).
    QCoro::Task<QVariant> pushNamedForResult(QString path, QVariantMap arguments = {}) override;

    // Closes the top page; false (and nothing closes) when it is the only one.
    bool pop(const QVariant &result = {}) override;
    bool canPop() const override { return m_entries.size() > 1; }
    // The back action of the window: the innermost visible part of the top page with steps of
    // its own (a Q_INVOKABLE bool handleBackAction() that answers false when it went back
    // within itself) goes back there; otherwise the top page is popped. False when nothing
    // went back.
    bool back();

    int depth() const { return m_entries.size(); }
    // Route paths from the bottom up; an unnamed page has an empty path.
    QStringList routeNames() const;
    QString currentRoute() const;
    QWidget *currentPage() const override;
    QWidget *pageAt(int index) const;
    const AppRouteTable &routes() const { return m_routes; }

Q_SIGNALS:
    // The stack changed.
    void changed();

protected:
    bool holdsWindow() const override { return true; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Entry
    {
        QString path;
        QWidget *scope;           // what the stack shows
        QPointer<QWidget> page;   // the route's page inside it
        std::shared_ptr<PendingResult> result;
    };

    QWidget *build(const QString &path, const QVariantMap &arguments);
    QWidget *add(const QString &path, QWidget *page);
    QWidget *pushReplacement(QWidget *page, const QString &path);
    void closeEntry(const Entry &entry, const QVariant &result);

    AppRouteTable m_routes;
    QStackedLayout *m_stack = nullptr;
    QList<Entry> m_entries;
};
