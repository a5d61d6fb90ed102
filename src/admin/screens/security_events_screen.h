// Every security event of the service, page after page as the list is scrolled to its end,
// narrowed by severity and resolved state on the service's side; events resolve from their
// cards.
#pragma once

#include "admin/widgets/console_list_page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QStackedLayout;

namespace admin {

class SecurityProvider;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist
struct SecurityEvent;

class SecurityEventsScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    explicit SecurityEventsScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    const QString &severityFilter() const { return m_severity; }
    const QString &resolvedFilter() const { return m_resolved; }
    cardlist::CardListView *list() const { return m_list; }

    QCoro::Task<void> refreshData() override;
    QCoro::Task<void> resolveEvent(QString id);

protected:
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;
    void loadMore() override;

private:
    void refreshFilteredData();
    void startFilteredLoad();

    QPointer<SecurityProvider> m_provider;
    // A filter was chosen while an event load ran: load it once that one ends.
    bool m_reloadPending = false;
    QString m_severity;
    QString m_resolved;
    QStackedLayout *m_body = nullptr;
    QComboBox *m_severityBox = nullptr;
    QComboBox *m_resolvedBox = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<SecurityEvent> *m_model = nullptr;
    QWidget *m_filterBand = nullptr;
};

} // namespace admin
