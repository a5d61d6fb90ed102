// The IP allow-list of the admin console: entries with their switch, creator and date; an
// add dialog whose two texts outlive it, switching through the REST client with a reload
// after, and deletion behind a confirmation.
#pragma once

#include "admin/models/security_models.h"
#include "widgets/page.h"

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
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class IpWhitelistScreen : public Page
{
    Q_OBJECT
public:
    // Answers of the add dialog: its add button, its cancel button (a tap outside is
    // QDialog::Rejected and keeps the texts).
    enum AddAnswer { AddAccepted = 1, AddCancelled = 2 };

    explicit IpWhitelistScreen(SecurityProvider *provider, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    const QString &ipText() const { return m_ipText; }
    const QString &descriptionText() const { return m_descriptionText; }
    cardlist::CardListView *list() const { return m_list; }

    QCoro::Task<void> refreshData();
    QCoro::Task<void> showAddIpDialog();
    QCoro::Task<void> toggleIpStatus(IpWhitelist entry, bool value);
    QCoro::Task<void> deleteIp(IpWhitelist entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    // Adds the typed address; nothing when stored, otherwise the refusal to show.
    QCoro::Task<std::optional<QString>> addNewIp();
    void rebuild();
    void restyle();
    void clearForm();

    QPointer<SecurityProvider> m_provider;
    bool m_loaded = false;
    bool m_compact = false;
    QString m_ipText;
    QString m_descriptionText;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    int m_styledDark = -1;
    QStackedLayout *m_stack = nullptr;
    QStackedLayout *m_body = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<IpWhitelist> *m_model = nullptr;
    QPushButton *m_addButton = nullptr;
};

} // namespace admin
