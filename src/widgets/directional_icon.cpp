/*
 * Shows a pixmap on a button or label, mirrored while the widget is laid out right to left.
 * apply() hands the left-to-right drawing to a Follower, a child of the widget that filters its
 * events and sets the picture again when the direction changes. Applying another pixmap updates
 * the Follower already there, as two of them would overwrite each other's picture.
 */
#include "widgets/directional_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QTransform>

namespace {

class Follower : public QObject
{
public:
    Follower(QWidget *widget, const QPixmap &leftToRight)
        : QObject(widget), m_leftToRight(leftToRight)
    {
        widget->installEventFilter(this);
    }

    void setPixmap(const QPixmap &leftToRight) { m_leftToRight = leftToRight; }

    void show(QWidget *widget) const
    {
        // Derived from the stored drawing each time, not from the picture on show, so repeated
        // changes of direction cannot flip it the wrong way.
        const QPixmap shown =
            DirectionalIcon::forDirection(m_leftToRight, widget->layoutDirection());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setIcon(QIcon(shown));
        else if (auto *label = qobject_cast<QLabel *>(widget))
            label->setPixmap(shown);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            show(static_cast<QWidget *>(watched));
        // The event is only observed; the widget still has to handle it.
        return false;
    }

private:
    QPixmap m_leftToRight;
};

void follow(QWidget *widget, const QPixmap &leftToRight)
{
    // Follower has no meta-object of its own; dynamic_cast finds an earlier one.
    Follower *follower = nullptr;
    for (QObject *child : widget->children()) {
        if ((follower = dynamic_cast<Follower *>(child)))
            break;
    }
    if (follower)
        follower->setPixmap(leftToRight);
    else
        follower = new Follower(widget, leftToRight);
    follower->show(widget);
}

} // namespace

namespace DirectionalIcon {

QPixmap forDirection(const QPixmap &leftToRight, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft || leftToRight.isNull())
        return leftToRight;
    QPixmap mirrored = leftToRight.transformed(QTransform().scale(-1, 1));
    // The mirrored pixmap needs the same ratio to keep its size: 36 pixels at ratio 2 take up 18
    // units, but 36 at ratio 1.
    mirrored.setDevicePixelRatio(leftToRight.devicePixelRatio());
    return mirrored;
}

void apply(QAbstractButton *button, const QPixmap &leftToRight)
{
    follow(button, leftToRight);
}

void apply(QLabel *label, const QPixmap &leftToRight)
{
    follow(label, leftToRight);
}

} // namespace DirectionalIcon
