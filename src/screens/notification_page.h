// One notification page for the accountant and the client: the bar (back, title, bell, unread
// filter, refresh) over a pull-to-refresh column of the pinned notifications, the list, the
// empty view and "Load more", redrawn from a NotificationListState. The derived page brings
// the sources, the list's rows and what a tap, a mark and the bell mean for its user.
#pragma once

#include "models/notification_models.h"
#include "providers/notification_list_state.h"
#include "widgets/page.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AppLocalizations;
class NotificationBellButton;
class NotificationDetailsSheet;
class NotificationTexts;
class PullRefreshArea;
class QLabel;
class QListView;
class QToolButton;
class QVBoxLayout;

class NotificationPage : public Page
{
    Q_OBJECT
public:
    // What sets the two pages apart besides their sources.
    struct Look
    {
        QString prefix;     // objectNames "<prefix>-page", "<prefix>-list", ...
        QString appBarName;
        int bottomMargin = 24;    // room under the column (a floating button's)
        int emptyAllowance = 60;  // the empty view fills the viewport but this much
        bool loadMoreFullWidth = true;
        std::function<QString(const QDateTime &)> date; // the sheet's dates
        bool transactionsAsReceipts = false; // a "transaction" notice's message as a receipt
    };

    NotificationListState *state() const { return m_state; }
    bool isLoading() const { return m_state->isLoading(); }
    bool isLoadingMore() const { return m_state->isLoadingMore(); }
    bool hasMorePages() const { return m_state->hasMorePages(); }
    bool unreadOnly() const { return m_state->unreadOnly(); }
    int currentPage() const { return m_state->currentPage(); }
    const QList<UserNotification> &pinned() const { return m_state->pinned(); }

    QCoro::Task<void> loadMoreNotifications();
    QCoro::Task<void> refreshNotifications();
    void toggleUnreadFilter();
    // Sends the mark; the notification shows as read once the service accepted it.
    virtual QCoro::Task<void> markAsRead(UserNotification notification) = 0;
    // The details sheet; its button marks the notification read.
    QCoro::Task<void> showNotificationDetails(UserNotification notification);

protected:
    NotificationPage(Look look, NotificationListState::Sources sources, QWidget *parent);
    // Builds the page and starts the first load. The build asks the derived page for its
    // list, so its constructor calls this last.
    void start();

    // The list's view holding the rows to show, or nullptr when there are none.
    virtual QListView *makeList(QWidget *page, const AppLocalizations &l10n) = 0;
    virtual void openRow(int row) = 0;
    virtual void refreshBell() = 0;
    // Asked after a refresh, before its ring stops.
    virtual QCoro::Task<void> refreshCount() = 0;
    virtual void addPinnedHeading(QVBoxLayout *column, QLabel *heading, QWidget *page);
    // The bar and the empty scroll area are new (first build, theme or language changed).
    virtual void frameBuilt() {}
    virtual void contentRebuilt() {}
    virtual void sheetOpened(NotificationDetailsSheet *, const QString &) {}
    // Shows the sheet until it closes; true when its button was pressed. It goes with the page.
    QCoro::Task<bool> presentSheet(NotificationDetailsSheet *sheet);

    void rebuildContent();
    NotificationBellButton *bell() const { return m_bell; }
    PullRefreshArea *scroll() const { return m_scroll; }
    QWidget *body() const { return m_body; }
    QString named(const char *part) const { return m_look.prefix + QLatin1String(part); }

    void changeEvent(QEvent *event) override;

private:
    void build();
    void addLoading(QVBoxLayout *column, QWidget *page);
    void addPinned(QVBoxLayout *column, QWidget *page, const NotificationTexts &texts);
    void setUpList(QListView *list);
    QWidget *emptyView(QWidget *page, const NotificationTexts &texts);
    void addLoadMore(QVBoxLayout *column, QWidget *page, const NotificationTexts &texts);

    Look m_look;
    NotificationListState *m_state = nullptr;
    bool m_builtDark = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    NotificationBellButton *m_bell = nullptr;
    QToolButton *m_filter = nullptr;
    PullRefreshArea *m_scroll = nullptr;
};
