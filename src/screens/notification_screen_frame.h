#pragma once

// What the accountant's and the client's notification screens share: the app bar (back,
// title, bell, unread filter, refresh) over a pull-to-refresh page, and the filter button's
// look.
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class NotificationBellButton;
class NotificationTexts;
class PullRefreshArea;
class QFrame;
class QPainter;
class QRectF;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace NotificationScreenFrame {

struct Parts
{
    QWidget *body = nullptr;
    QFrame *appBar = nullptr;
    NotificationBellButton *bell = nullptr;
    QToolButton *filter = nullptr;
    PullRefreshArea *scroll = nullptr;
};

struct Actions
{
    std::function<void()> back; // asks the stack that holds the screen to close it

    std::function<void()> toggleFilter;
    std::function<void()> refresh;
};

// Puts a new body into `column` in place of `oldBody`. The parts are named after `prefix`
// ("<prefix>-back", "-title", "-bell", "-filter", "-refresh", "-scroll"); the bar itself is
// `appBarName`.
Parts build(QWidget *screen, QVBoxLayout *column, QWidget *oldBody, const QString &appBarName,
            const QString &prefix, const Actions &actions);

// The filter button drawn filled while only unread notifications are shown.
void showFilter(QToolButton *filter, bool unreadOnly, const NotificationTexts &texts);

// A glyph painted at twice the size, for sharp icons on high-density screens.
QPixmap glyphPixmap(const std::function<void(QPainter &, const QRectF &)> &paint, int size);

} // namespace NotificationScreenFrame
