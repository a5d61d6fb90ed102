// One pinned notification, marked as important, at the top of a notification screen: the
// type badge, the title (one line) with the "Important" badge at its far end, the whole
// message and the time. The whole card is one tap target; it shows no read state and never
// changes after a tap.
#pragma once

#include "models/notification_models.h"

#include <QFrame>

#include <functional>

class QLabel;

class PinnedNotificationCard : public QFrame
{
    Q_OBJECT
public:
    PinnedNotificationCard(const UserNotification &notification, std::function<void()> onTap,
                           QWidget *parent = nullptr);

    const UserNotification &notification() const { return m_notification; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void elideTitle();

    UserNotification m_notification;
    std::function<void()> m_onTap;
    QLabel *m_title = nullptr;
    bool m_pressed = false;
};
