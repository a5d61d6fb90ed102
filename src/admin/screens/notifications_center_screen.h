// The administrators' notification centre: the service's own notices (tab 0: new
// registrations, alerts) and the announcements administrators write (tab 1), three figures,
// the general tab's filters, paging by button or by a scroll that rests at the end, and the
// announcement and notice sheets. Lists and figures live in NotificationProvider; the tab and
// filters start fresh on every visit.
#pragma once

#include "admin/models/app_notification.h"
#include "admin/widgets/console_list_page.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QStackedLayout;
class ToggleSwitch;

namespace admin {

class NotificationProvider;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist
namespace managementui {
class ChoiceChip;
class PullToRefresh;
} // namespace managementui

class NotificationsCenterScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    explicit NotificationsCenterScreen(NotificationProvider *provider, QWidget *parent = nullptr);

    bool isStarted() const { return isLoaded(); }
    // The last list load of the shown tab got no answer: the error view shows in its place.
    bool loadFailed() const { return m_loadFailed; }
    int currentTab() const { return m_tab; }
    const QString &typeFilter() const { return m_typeFilter; }
    const QString &audienceFilter() const { return m_audienceFilter; }
    bool activeOnly() const { return m_activeOnly; }
    cardlist::CardListView *list() const { return m_list; }
    managementui::PullToRefresh *pull() const { return m_pull; }

    void selectTab(int index);
    void setTypeFilter(const QString &value);
    void setAudienceFilter(const QString &value);
    void setActiveOnly(bool on);
    // Reload of the current tab; answers once its two loads have answered.
    QCoro::Task<void> refreshCurrentTab();
    QCoro::Task<void> refreshData() override { return refreshCurrentTab(); }
    void loadMoreNotifications();

    QCoro::Task<void> sendNotification(QString id);
    QCoro::Task<void> deleteNotification(AppNotification notification);
    // The editor for a new announcement (none) or for this one.
    void showCreateNotificationDialog(std::optional<AppNotification> notification = std::nullopt);
    QCoro::Task<void> showNotificationDetails(AppNotification notification);
    QCoro::Task<void> showSystemNotificationDetails(QVariantMap notice);

Q_SIGNALS:
    // A system notice asks for its accountant's details page.
    void accountantRequested(const QString &accountantId);

protected:
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;
    void loadMore() override { loadMoreNotifications(); }
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> pullToRefresh();
    QCoro::Task<void> markRead(QVariantMap notice, QWidget *sheet);
    void startGeneralLoad();
    // Awaits a list load and keeps whether the service answered it; a load the holder dropped
    // (another one was running) says nothing either way.
    QCoro::Task<void> followListLoad(QCoro::Task<bool> load, bool dropped);
    void placeAddButton();
    void buildBell();
    // The three figures, and the tabs of the system notices and the announcements.
    QWidget *buildTiles();
    QWidget *buildTabStrip();
    QWidget *buildFilterBar();
    QWidget *tile(const QString &name, const QString &title, const QString &caption, const QColor &colour,
                  const QPixmap &icon);

    QPointer<NotificationProvider> m_provider;
    int m_tab = 0;
    QString m_typeFilter = QStringLiteral("all");
    QString m_audienceFilter = QStringLiteral("all");
    bool m_activeOnly = false;
    // A general reload asked for while a list load ran: run once it ends, with the latest filters.
    bool m_generalPending = false;
    bool m_loadFailed = false;

    QPushButton *m_bell = nullptr;
    QLabel *m_bellBadge = nullptr;
    QWidget *m_tiles = nullptr;
    QWidget *m_tabStrip = nullptr;
    QToolButton *m_systemTab = nullptr;
    QToolButton *m_generalTab = nullptr;
    QWidget *m_filterBar = nullptr;
    QList<managementui::ChoiceChip *> m_typeChips;
    QList<managementui::ChoiceChip *> m_audienceChips;
    ToggleSwitch *m_activeSwitch = nullptr;
    QStackedLayout *m_body = nullptr;
    // The empty view of the shown tab.
    QStackedLayout *m_empties = nullptr;
    QWidget *m_systemEmpty = nullptr;
    QWidget *m_generalEmpty = nullptr;
    cardlist::CardListView *m_list = nullptr;
    // The list shows one of two models: the system notices or the announcements.
    cardlist::RecordCardModel<QVariantMap> *m_systemModel = nullptr;
    cardlist::RecordCardModel<AppNotification> *m_generalModel = nullptr;
    managementui::PullToRefresh *m_pull = nullptr;
    QPushButton *m_addButton = nullptr;
};

} // namespace admin
