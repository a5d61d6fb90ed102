#include "app/app_navigator.h"

#include "utils/async_completion.h"
#include "widgets/page_back.h"
#include "widgets/page_column.h"
#include "widgets/windows_text_selection_scope.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QStackedLayout>

#include <algorithm>

struct PendingResult
{
    AsyncCompletion<QVariant> done;
};

AppNavigator::AppNavigator(AppRouteTable routes, QWidget *parent)
    : QWidget(parent), m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("app-navigator"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

AppNavigator::~AppNavigator()
{
    // Whoever waits for a page's result hears that it closed without one.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.result)
            entry.result->done.setValue(QVariant());
    }
}

AppNavigator *AppNavigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<AppNavigator *>(w))
            return navigator;
    }
    return nullptr;
}

QWidget *AppNavigator::build(const QString &path, const QVariantMap &arguments)
{
    for (const AppRoute &route : std::as_const(m_routes)) {
        if (route.path == path)
            return route.build(arguments);
    }
    qWarning("AppNavigator: no route %s", qPrintable(path));
    return nullptr;
}

namespace {

// Pages that are the window's whole content (the entry, sign-in and the homes) keep it, and so
// do the console's pages, whose grids are laid out for the whole window; any other page opened
// over another stands in the content column a wide window gives the dashboard's pages.
bool fillsTheWindow(const QString &path, bool first)
{
    static const QStringList homes = {QStringLiteral("/"), QStringLiteral("/login"),
                                      QStringLiteral("/dashboard"),
                                      QStringLiteral("/client-dashboard")};
    return first || homes.contains(path) || path.startsWith(QLatin1String("/admin"));
}

} // namespace

QWidget *AppNavigator::add(const QString &path, QWidget *page)
{
    QWidget *scope = new WindowsTextSelectionScope(page);
    if (!fillsTheWindow(path, m_entries.isEmpty()))
        scope = new PageColumn(scope);
    m_entries.append(Entry{path, scope, page, nullptr});
    m_stack->addWidget(scope);
    m_stack->setCurrentWidget(scope);
    // Pages that ask for navigation by signal are served here, so no screen needs wiring of
    // its own in the route table.
    PageStack::serveRequests(page, true);
    PageBack::focusShownPage(scope);
    return page;
}

bool AppNavigator::back()
{
    QWidget *page = currentPage();
    if (!page)
        return false;
    QList<QWidget *> candidates = {page};
    candidates += page->findChildren<QWidget *>();
    // The innermost first: a page area inside the dashboard goes back before the dashboard.
    std::reverse(candidates.begin(), candidates.end());
    for (QWidget *widget : std::as_const(candidates)) {
        const int index = widget->metaObject()->indexOfMethod("handleBackAction()");
        if (index < 0 || !widget->isVisible())
            continue;
        bool leave = true;
        widget->metaObject()->method(index).invoke(widget, Qt::DirectConnection,
                                                   Q_RETURN_ARG(bool, leave));
        if (!leave)
            return true;
        break;
    }
    return pop();
}

QWidget *AppNavigator::pushNamed(const QString &path, const QVariantMap &arguments)
{
    QWidget *page = build(path, arguments);
    if (!page)
        return nullptr;
    add(path, page);
    Q_EMIT changed();
    return page;
}

QWidget *AppNavigator::push(QWidget *page)
{
    add(QString(), page);
    Q_EMIT changed();
    return page;
}

QWidget *AppNavigator::pushReplacementNamed(const QString &path, const QVariantMap &arguments)
{
    QWidget *page = build(path, arguments);
    if (!page)
        return nullptr;
    return pushReplacement(page, path);
}

QWidget *AppNavigator::pushReplacement(QWidget *page)
{
    return pushReplacement(page, QString());
}

QWidget *AppNavigator::pushReplacement(QWidget *page, const QString &path)
{
    const std::optional<Entry> old =
        m_entries.isEmpty() ? std::nullopt : std::optional<Entry>(m_entries.takeLast());
    add(path, page);
    if (old)
        closeEntry(*old, QVariant());
    Q_EMIT changed();
    return page;
}

QWidget *AppNavigator::pushNamedAndRemoveAll(const QString &path, const QVariantMap &arguments)
{
    QWidget *page = build(path, arguments);
    if (!page)
        return nullptr;
    const QList<Entry> old = std::exchange(m_entries, {});
    add(path, page);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        closeEntry(*it, QVariant());
    Q_EMIT changed();
    return page;
}

QCoro::Task<QVariant> AppNavigator::pushNamedForResult(QString path, QVariantMap arguments)
{
    if (!pushNamed(path, arguments))
        co_return QVariant();
    auto pending = std::make_shared<PendingResult>();
    m_entries.last().result = pending;
    const AsyncCompletion<QVariant> done = pending->done;
    co_return co_await done;
}

bool AppNavigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    const Entry top = m_entries.takeLast();
    m_stack->setCurrentWidget(m_entries.last().scope);
    closeEntry(top, result);
    PageBack::focusShownPage(m_entries.last().scope);
    Q_EMIT changed();
    return true;
}

void AppNavigator::keyPressEvent(QKeyEvent *event)
{
    // An Escape the top page let through leaves it, as its back button does.
    if (PageBack::isBackKey(event) && canPop()) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppNavigator::closeEntry(const Entry &entry, const QVariant &result)
{
    m_stack->removeWidget(entry.scope);
    entry.scope->hide();
    // Later: the page may be the one whose signal asked for this.
    entry.scope->deleteLater();
    if (entry.result)
        entry.result->done.setValue(result);
}

QStringList AppNavigator::routeNames() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        names << entry.path;
    return names;
}

QString AppNavigator::currentRoute() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().path;
}

QWidget *AppNavigator::currentPage() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

QWidget *AppNavigator::pageAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).page.data() : nullptr;
}
