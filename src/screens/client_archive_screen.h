// The workspace's client archive as the service keeps it: archived account periods and closed
// (or permanently deleted) client accounts in two tabs, with the period restore, the account
// restore and the permanent deletion behind identity proof. Nothing is kept on this device;
// without a connection the error view shows.
#pragma once

#include "providers/client_archive_state.h"
#include "widgets/page.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialog;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class ClientArchiveScreen : public Page
{
    Q_OBJECT
public:
    // The service calls its state makes (tests replace them; the defaults are the real ones).
    using Environment = ClientArchiveState::Sources;

    explicit ClientArchiveScreen(Environment environment = Environment::standard(),
                                 QWidget *parent = nullptr);

    ClientArchiveState *state() const { return m_state; }
    bool isLoading() const { return m_state->isLoading(); }
    // The last load's failure in words.
    std::optional<QString> error() const;
    const QList<ArchivedPeriod> &archivedPeriods() const { return m_state->archivedPeriods(); }
    const QList<ClosedClient> &closedClients() const { return m_state->closedClients(); }
    int currentTab() const;
    void setCurrentTab(int index);

    QCoro::Task<void> load();
    QCoro::Task<void> restorePeriod(ArchivedPeriod entry);
    QCoro::Task<void> restoreClient(ClosedClient entry);
    QCoro::Task<void> purge(ClosedClient entry);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<bool> confirm(QString title, QString message, bool destructive = false);
    // The progress while an act runs, its outcome in the message bar.
    // identityRefusalInDialog: a refused identity proof is left to the identity dialog.
    PageTell tellOutcome(bool identityRefusalInDialog = false);
    void showProgress();
    void closeProgress();
    void rebuild();
    QWidget *buildList(bool periods);
    QWidget *periodRow(const ArchivedPeriod &entry, QWidget *parent);
    QWidget *closedRow(const ClosedClient &entry, QWidget *parent);

    ClientArchiveState *m_state = nullptr;
    int m_tab = 0;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QPointer<QDialog> m_progress;
};
