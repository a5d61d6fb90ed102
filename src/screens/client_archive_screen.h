// The workspace's client archive as the service keeps it: archived account periods and closed
// (or permanently deleted) client accounts in two tabs, with the period restore, the account
// restore and the permanent deletion behind identity proof. Nothing is kept on this device;
// without a connection the error view shows.
#pragma once

#include "services/client_archive_service.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialog;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class ClientArchiveScreen : public QWidget
{
    Q_OBJECT
public:
    // The service calls the screen makes (tests replace them; the defaults are the real ones).
    struct Environment
    {
        ClientArchiveService service;
        std::function<QCoro::Task<QVariantMap>(QString clientId, QString typedName,
                                               qlonglong revision, QString password,
                                               QString code)>
            createPurgeGrant;
        std::function<QCoro::Task<QVariantMap>(QString clientId, QString commandId,
                                               qlonglong revision, QString grant)>
            purge;
        std::function<QCoro::Task<void>()> replaySync;

        static Environment standard();
    };

    explicit ClientArchiveScreen(Environment environment = Environment::standard(),
                                 QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QList<QVariantMap> &archivedPeriods() const { return m_periods; }
    const QList<QVariantMap> &closedClients() const { return m_closed; }
    int currentTab() const;
    void setCurrentTab(int index);

    QCoro::Task<void> load();
    QCoro::Task<void> restorePeriod(QVariantMap entry);
    QCoro::Task<void> restoreClient(QVariantMap entry);
    QCoro::Task<void> purge(QVariantMap entry);

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<bool> confirm(QString title, QString message, bool destructive = false);
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    void showProgress();
    void closeProgress();
    void rebuild();
    QWidget *buildList(bool periods);
    QWidget *periodRow(const QVariantMap &entry, QWidget *parent);
    QWidget *closedRow(const QVariantMap &entry, QWidget *parent);

    Environment m_env;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<QVariantMap> m_periods;
    QList<QVariantMap> m_closed;
    int m_loadGeneration = 0;
    int m_tab = 0;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QPointer<QDialog> m_progress;
};
