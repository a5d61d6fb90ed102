// One row of the admin dashboard's recent activity: tinted icon, title over subtitle, and a
// short age text at the end, in the theme's colours. Without an action the row ignores clicks.
#pragma once

#include "widgets/app_icons.h"

#include <QColor>
#include <QFrame>

#include <functional>

namespace admin {

class RecentActivityItem : public QFrame
{
    Q_OBJECT
public:
    RecentActivityItem(AppIcon icon, QString title, QString subtitle, QString time,
                       QColor colour, std::function<void()> action = {},
                       QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    std::function<void()> m_action;
    QColor m_colour;
};

} // namespace admin
