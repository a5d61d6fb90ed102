#include "widgets/windows_text_selection_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// A widget that shows the pointing hand opens something on a click anywhere on it (a card,
// a row, a chip): the texts on it must not take that click.
bool takesClicks(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_SetCursor) &&
           widget->cursor().shape() == Qt::PointingHandCursor;
}

// Texts a scope must leave alone: labels that only show a picture, labels that let clicks
// through to the control or card they sit on (a selectable label would take the click), and
// labels that opt out explicitly.
bool wantsSelection(const QLabel *label)
{
    if (label->property("noTextSelection").toBool() ||
        label->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    for (const QWidget *p = label->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractButton *>(p) || takesClicks(p))
            return false;
        if (qobject_cast<const WindowsTextSelectionScope *>(p))
            break;
    }
    return !label->text().isEmpty() || label->pixmap().isNull();
}
} // namespace

WindowsTextSelectionScope::WindowsTextSelectionScope(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("windowsTextSelectionScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Labels made later (lists that fill in, pages that load) are caught when they are polished.
    qApp->installEventFilter(this);
}

WindowsTextSelectionScope::~WindowsTextSelectionScope()
{
    qApp->removeEventFilter(this);
}

bool WindowsTextSelectionScope::isActive() const
{
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<WindowsTextSelectionScope *>(p))
            return false;
    }
    return true;
}

void WindowsTextSelectionScope::makeSelectable(QWidget *widget) const
{
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label || !wantsSelection(label))
        return;
    const Qt::TextInteractionFlags flags = label->textInteractionFlags();
    if (flags & Qt::TextSelectableByMouse)
        return;
    // Mouse selection only: labels stay out of the Tab order, and a click gives the label focus
    // so the copy command reaches it.
    label->setTextInteractionFlags(flags | Qt::TextSelectableByMouse);
    label->setContextMenuPolicy(Qt::DefaultContextMenu);
}

void WindowsTextSelectionScope::sweep()
{
    if (!isActive())
        return;
    for (QLabel *label : findChildren<QLabel *>())
        makeSelectable(label);
}

bool WindowsTextSelectionScope::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        sweep();
    return QWidget::event(event);
}

bool WindowsTextSelectionScope::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (qobject_cast<QLabel *>(widget) && isAncestorOf(widget) && isActive())
            makeSelectable(widget);
    }
    return QWidget::eventFilter(watched, event);
}

RouteBuilders withWindowsSelectableRouteBuilders(const RouteBuilders &routes)
{
    RouteBuilders wrapped;
    wrapped.reserve(routes.size());
    for (const auto &[path, builder] : routes) {
        wrapped.append(
            {path, [builder]() -> QWidget * { return new WindowsTextSelectionScope(builder()); }});
    }
    return wrapped;
}
