/*
 * Holds one child in the horizontal centre at a limited width and passes its size needs up to the
 * surrounding layout. Each change of limit or size ends in place(), which sets the child's
 * geometry by hand, as there is no layout here. ContentWidth adds the choice of limit: it watches
 * its window and calls setMaxWidth() with a cap or with 0 as the window's width class changes.
 */
#include "widgets/content_width.h"

#include "utils/responsive.h"

#include <QEvent>

CenteredContent::CenteredContent(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    if (child) {
        child->setParent(this);
        child->installEventFilter(this);
    }
    followHeightForWidth();
    setMaxWidth(maxWidth);
}

void CenteredContent::followHeightForWidth()
{
    // A scroll area asks the size policy, not hasHeightForWidth(), whether wrapped content
    // grows taller as it gets narrower; without it, rows of wrapped text are squeezed.
    QSizePolicy policy = sizePolicy();
    const bool wanted = m_child && m_child->hasHeightForWidth();
    if (policy.hasHeightForWidth() != wanted) {
        policy.setHeightForWidth(wanted);
        setSizePolicy(policy);
    }
}

void CenteredContent::setMaxWidth(int maxWidth)
{
    m_maxWidth = maxWidth;
    place();
    updateGeometry();
}

void CenteredContent::place()
{
    if (!m_child)
        return;
    const int w = m_maxWidth > 0 ? qMin(m_maxWidth, width()) : width();
    // With width() 1000 and a limit of 680 the child gets x = 160 and width 680; at 500 it gets x
    // = 0 and the full 500.
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

QSize CenteredContent::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

QSize CenteredContent::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool CenteredContent::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int CenteredContent::heightForWidth(int width) const
{
    if (!m_child)
        return -1;
    // Must use the same clamped width as place(). Asked for 1000 with a limit of 680, the child is
    // measured at 680; measuring at 1000 would reserve too little height for wrapped text.
    return m_child->heightForWidth(m_maxWidth > 0 ? qMin(m_maxWidth, width) : width);
}

void CenteredContent::resizeEvent(QResizeEvent *)
{
    place();
}

bool CenteredContent::eventFilter(QObject *watched, QEvent *event)
{
    // The child's layout reports changed content to the child, and no layout here carries that
    // further, so the new hints are announced by hand.
    if (watched == m_child && event->type() == QEvent::LayoutRequest) {
        followHeightForWidth();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

ContentWidth::ContentWidth(QWidget *child, QWidget *parent) : CenteredContent(child, 0, parent)
{
    setObjectName(QStringLiteral("contentWidth"));
}

void ContentWidth::follow()
{
    // The window can change when an ancestor is moved, so the filter moves along with it. If this
    // widget is itself the window, event() already sees its resizes and no filter is needed.
    QWidget *w = window();
    if (w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        if (w && w != this)
            w->installEventFilter(this);
    }
    const Responsive r = Responsive::forWidth(w ? w->width() : width());
    const bool wide =
        r.windowSize == WindowManager::expanded || r.windowSize == WindowManager::large;
    setMaxWidth(wide ? kContentMaxWidth : 0);
}

bool ContentWidth::event(QEvent *event)
{
    // Runs before the base class handles the event, so resizeEvent() places the child with the
    // limit already updated. Show covers a window that changed through an ancestor, which sends no
    // ParentChange here.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Resize)
        follow();
    return CenteredContent::event(event);
}

bool ContentWidth::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        follow();
    return CenteredContent::eventFilter(watched, event);
}
