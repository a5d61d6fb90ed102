#include "widgets/start_alignment.h"

#include <QEvent>
#include <QLabel>

namespace {

class Follower : public QObject
{
public:
    Follower(QLabel *label, Qt::Alignment vertical) : QObject(label), m_vertical(vertical)
    {
        label->installEventFilter(this);
        align(label);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            align(static_cast<QLabel *>(watched));
        return false;
    }

private:
    void align(QLabel *label) const
    {
        const Qt::Alignment side =
            label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        label->setAlignment(side | Qt::AlignAbsolute | m_vertical);
    }

    Qt::Alignment m_vertical;
};

} // namespace

namespace StartAlignment {

void apply(QLabel *label, Qt::Alignment vertical)
{
    if (auto *old = label->findChild<Follower *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    new Follower(label, vertical);
}

} // namespace StartAlignment
