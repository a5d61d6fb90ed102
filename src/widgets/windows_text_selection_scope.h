// Makes the static texts inside it selectable with the mouse and copyable with the keyboard's
// copy command and the right-click menu, as desktop users expect. Scopes nest without effect:
// only the outermost one acts.
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

class WindowsTextSelectionScope : public QWidget
{
    Q_OBJECT
public:
    explicit WindowsTextSelectionScope(QWidget *child, QWidget *parent = nullptr);
    ~WindowsTextSelectionScope() override;

    QWidget *child() const { return m_child; }
    // False when an enclosing scope already serves this one's texts.
    bool isActive() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void makeSelectable(QWidget *widget) const;
    void sweep();

    QPointer<QWidget> m_child;
};

// A route table (path, page builder) in its order; each builder makes a new page.
using PageBuilder = std::function<QWidget *()>;
using RouteBuilders = QList<QPair<QString, PageBuilder>>;

// The same paths in the same order, each page built inside its own selection scope.
RouteBuilders withWindowsSelectableRouteBuilders(const RouteBuilders &routes);
