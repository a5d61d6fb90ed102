// The accountant's list of active clients: search, the count line, the notice of offline
// registrations the server refused for a taken phone number, and per client a menu with its
// actions. Its state (ClientListState) reads the local ledger only; the page reloads on the
// workspace-data notice, on its refresh button and when a screen it opened closes.
//
// Works as a route page and inside a dashboard destination: pages it opens go where it is
// shown (ClientScreenParts::openPage).
#pragma once

#include "models/client.h"
#include "providers/client_list_state.h"
#include "utils/app_theme.h"
#include "widgets/page.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ClientCardDelegate;
class ClientListModel;
class PermissionProvider;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QDialog;
class LoadErrorView;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QFrame;
class BusyIndicator;

class ClientListScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/clients");

    // permissions: given to the add and edit screens it opens (their guard follows it).
    explicit ClientListScreen(PermissionProvider *permissions, QWidget *parent = nullptr);
    ~ClientListScreen() override;

    // Starts a load: the phone-collision ids, then the clients.
    QCoro::Task<void> loadClients();

    ClientListState *state() const { return m_state; }
    const QList<Client> &clients() const { return m_state->clients(); }
    QList<Client> filteredClients() const { return m_state->filteredClients(); }
    int displayedClientCount() const { return m_state->displayedClientCount(); }
    QSet<QString> phoneCollisionClientIds() const { return m_state->phoneCollisionClientIds(); }
    bool isLoading() const { return m_state->isLoading(); }
    QListView *listView() const { return m_list; }

    // Opens a card's menu (the menu button, right click, or the menu key on a row); answers it
    // for tests to choose from.
    QMenu *showCardMenu(int row, const QPoint &globalPos);
    // The actions of a card's menu.
    void editClient(const Client &client);
    QCoro::Task<void> discardPhoneCollisionClient(Client client);
    void openAddClient();
    // Archive the client's current period or close its account, after the service's preflight.
    QCoro::Task<void> archiveOrCloseClient(Client client);
    // A new sign-in password from the service, generated or typed, shown once.
    QCoro::Task<void> resetPassword(QString clientId, QString fullName);

    // The service calls of those two flows (tests replace them; the defaults are the real ones).
    using PasswordReset = ClientListState::PasswordReset;
    void setLifecycleService(ClientArchiveService service)
    {
        m_state->setLifecycleService(std::move(service));
    }
    void setPasswordReset(PasswordReset reset) { m_state->setPasswordReset(std::move(reset)); }

Q_SIGNALS:
    // A load finished (applied or dropped); tests wait for it.
    void loadFinished();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void addAppBar(QVBoxLayout *column);
    void addSearchCard(QVBoxLayout *body);
    void addCountCard(QVBoxLayout *body);
    void addCollisionNotice(QVBoxLayout *body);
    void addArea(QVBoxLayout *body);
    void addList();
    void addEmptyView();
    void retranslate();
    void restyle();
    void refreshView();
    void placeAddButton();
    QCoro::Task<void> runDiscard(Client client);
    void showProgress();
    void closeProgress();

    QPointer<PermissionProvider> m_permissions;
    ClientListState *m_state = nullptr;
    QPointer<QDialog> m_progress;
    Brightness m_styledFor = Brightness::light;

    ClientListModel *m_model = nullptr;
    ClientCardDelegate *m_delegate = nullptr;
    QWidget *m_body = nullptr;
    QFrame *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_refresh = nullptr;
    QFrame *m_searchCard = nullptr;
    QLineEdit *m_search = nullptr;
    QFrame *m_countCard = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_heading = nullptr;
    QFrame *m_notice = nullptr;
    QLabel *m_noticeIcon = nullptr;
    QLabel *m_noticeTitle = nullptr;
    QLabel *m_noticeText = nullptr;
    QStackedWidget *m_area = nullptr;
    BusyIndicator *m_loading = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    LoadErrorView *m_failed = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_emptyQuery = nullptr;
    QToolButton *m_add = nullptr;
};
