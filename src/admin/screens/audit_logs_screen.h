// The service's audit log, page after page as the list is scrolled to its end, narrowed by
// action and table (sent with every load and applied to the loaded entries) and by a search
// over the loaded entries; a card opens the entry's details.
#pragma once

#include "admin/models/security_models.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace admin {

class SecurityProvider;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class AuditLogsScreen : public Page
{
    Q_OBJECT
public:
    explicit AuditLogsScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    cardlist::CardListView *list() const { return m_list; }
    // The entries shown now.
    const QList<AuditLog> &shownLogs() const { return m_shown; }

    QCoro::Task<void> refreshData();
    QCoro::Task<void> showLogDetails(AuditLog log);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    void refreshFilteredData();
    void rebuild();
    void restyle();
    void loadMore();

    QPointer<SecurityProvider> m_provider;
    bool m_loaded = false;
    bool m_compact = false;
    int m_styledDark = -1;
    QString m_search;
    QString m_actionType;
    QString m_tableName;
    QList<AuditLog> m_shown;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    QStackedLayout *m_stack = nullptr;
    QStackedLayout *m_body = nullptr;
    QLineEdit *m_searchField = nullptr;
    QToolButton *m_clear = nullptr;
    QComboBox *m_actionBox = nullptr;
    QComboBox *m_tableBox = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<AuditLog> *m_model = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerRing = nullptr;
    QLabel *m_footerText = nullptr;
};

} // namespace admin
