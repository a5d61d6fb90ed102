// Every security event of the service, page after page as the list is scrolled to its end,
// narrowed by severity and resolved state on the service's side; events resolve from their
// cards.
#pragma once

#include "widgets/page.h"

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
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class SecurityEventsScreen : public Page
{
    Q_OBJECT
public:
    explicit SecurityEventsScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    const QString &severityFilter() const { return m_severity; }
    const QString &resolvedFilter() const { return m_resolved; }
    cardlist::CardListView *list() const { return m_list; }

    QCoro::Task<void> refreshData();
    QCoro::Task<void> resolveEvent(QString id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    void refreshFilteredData();
    void startFilteredLoad();
    void rebuild();
    void restyle();
    void loadMore();

    QPointer<SecurityProvider> m_provider;
    bool m_loaded = false;
    bool m_compact = false;
    // A filter was chosen while an event load ran: load it once that one ends.
    bool m_reloadPending = false;
    QString m_severity;
    QString m_resolved;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    int m_styledDark = -1;
    QStackedLayout *m_stack = nullptr;
    QStackedLayout *m_body = nullptr;
    QComboBox *m_severityBox = nullptr;
    QComboBox *m_resolvedBox = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<SecurityEvent> *m_model = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerRing = nullptr;
    QLabel *m_footerText = nullptr;
    QWidget *m_filterBand = nullptr;
};

} // namespace admin
