// The IP allow-list of the admin console: entries with their switch, creator and date; an
// add dialog whose two texts outlive it, switching through the REST client with a reload
// after, and deletion behind a confirmation.
#pragma once

#include "admin/models/security_models.h"
#include "admin/widgets/console_list_page.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QDialog;
class QStackedLayout;
class QPushButton;

namespace admin {

class SecurityProvider;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist

class IpWhitelistScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    // Answers of the add dialog: its add button, its cancel button (a tap outside is
    // QDialog::Rejected and keeps the texts).
    enum AddAnswer { AddAccepted = 1, AddCancelled = 2 };

    explicit IpWhitelistScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    const QString &ipText() const { return m_ipText; }
    const QString &descriptionText() const { return m_descriptionText; }
    cardlist::CardListView *list() const { return m_list; }

    QCoro::Task<void> refreshData() override;
    QCoro::Task<void> showAddIpDialog();
    QCoro::Task<void> toggleIpStatus(IpWhitelist entry, bool value);
    QCoro::Task<void> deleteIp(IpWhitelist entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;
    void contentShown() override;

private:
    // Adds the typed address; nothing when stored, otherwise the refusal to show.
    QCoro::Task<std::optional<QString>> addNewIp();
    void clearForm();

    QPointer<SecurityProvider> m_provider;
    QString m_ipText;
    QString m_descriptionText;
    QStackedLayout *m_body = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<IpWhitelist> *m_model = nullptr;
    QPushButton *m_addButton = nullptr;
};

} // namespace admin
