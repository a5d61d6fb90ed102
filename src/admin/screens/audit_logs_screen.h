// The service's audit log, page after page as the list is scrolled to its end, narrowed by
// action and table (sent with every load and applied to the loaded entries) and by a search
// over the loaded entries; a card opens the entry's details.
#pragma once

#include "admin/models/security_models.h"
#include "admin/widgets/console_list_page.h"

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

class AuditLogsScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    explicit AuditLogsScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    cardlist::CardListView *list() const { return m_list; }
    // The entries shown now.
    const QList<AuditLog> &shownLogs() const { return m_shown; }

    QCoro::Task<void> refreshData() override;
    QCoro::Task<void> showLogDetails(AuditLog log);

protected:
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;
    void loadMore() override;

private:
    void refreshFilteredData();

    QPointer<SecurityProvider> m_provider;
    QString m_search;
    QString m_actionType;
    QString m_tableName;
    QList<AuditLog> m_shown;
    QStackedLayout *m_body = nullptr;
    QLineEdit *m_searchField = nullptr;
    QToolButton *m_clear = nullptr;
    QComboBox *m_actionBox = nullptr;
    QComboBox *m_tableBox = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<AuditLog> *m_model = nullptr;
};

} // namespace admin
