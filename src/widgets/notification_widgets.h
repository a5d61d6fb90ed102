// Small shared pieces of the notification screens: the bell with its red count badge and a
// scroll area that asks for a refresh when pulled past its top (a drag or the wheel). The
// plain message bar of a given colour is widgets/plain_message_bar.h.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

#include <memory>
#include <optional>

class BusyRing;
class QLabel;

// The bell of an app bar; with a non-empty badge text, a filled bell under a red badge.
class NotificationBellButton : public QToolButton
{
    Q_OBJECT
public:
    explicit NotificationBellButton(QWidget *parent = nullptr);
    void setBadge(const QString &text);
    QString badge() const { return m_badge; }
    void setGlyphColour(const QColor &colour);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_badge;
    QColor m_colour;
};

// Pulling the content down past the top, or turning the wheel up while at the top, asks
// for a refresh once; a ring turns at the top until setRefreshing(false).
class PullRefreshArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PullRefreshArea(QWidget *parent = nullptr);
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }
    static constexpr int kPullDistance = 80;

Q_SIGNALS:
    void refreshRequested();

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pulled(int distance);
    bool m_refreshing = false;
    int m_wheelPull = 0;
    std::optional<QPoint> m_dragStart;
    QWidget *m_ring = nullptr;
};
