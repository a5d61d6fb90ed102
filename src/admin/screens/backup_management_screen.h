// The service's backups: statistics, a status filter, the list paged as it scrolls, and the
// actions on server and cloud backups (create, download, restore, delete), each reported in
// the console's blue bar.
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/console_list_page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class BackupFilePicker;
class CloudBackupProvider;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace admin {

class SystemProvider;
namespace cardlist {
class CardListView;
template <class Record> class RecordCardModel;
} // namespace cardlist

class BackupManagementScreen : public ConsoleListPage
{
    Q_OBJECT
public:
    // The create dialog's buttons.
    enum CreateAnswer { CreateCancelled = 10, CreateConfirmed = 11 };

    BackupManagementScreen(SystemProvider *provider, CloudBackupProvider *cloud,
                           std::unique_ptr<BackupFilePicker> picker = {}, QWidget *parent = nullptr);
    ~BackupManagementScreen() override;

    bool isInitialized() const { return isLoaded(); }
    const QString &statusFilter() const { return m_filter; }
    const QString &description() const { return m_description; }
    cardlist::CardListView *list() const { return m_list; }
    int statColumns() const { return m_statColumns; }
    void setFilePicker(std::unique_ptr<BackupFilePicker> picker);

    // While a restore runs on the server the list is read again this often, so its end shows.
    static constexpr int kRestorePollMs = 3000;

    void selectStatus(const QString &status);
    QCoro::Task<void> refreshData() override;
    QCoro::Task<void> showCreateBackupDialog();
    QCoro::Task<void> downloadBackup(QString id);
    QCoro::Task<void> deleteBackup(QString id);
    QCoro::Task<void> restoreBackup(QString id);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    QCoro::Task<void> firstLoad() override;
    void rebuild() override;
    void restyle() override;
    void loadMore() override;

private:
    QCoro::Task<bool> confirm(QString title, QString text, QString yes, bool destructive);
    QCoro::Task<std::optional<QString>> askRecoveryPassword(QString filename);
    std::optional<BackupRecord> recordOf(const QString &id) const;
    void rebuildStats();
    void rebuildChips();
    void placeFab();

    void watchRestores();

    QPointer<SystemProvider> m_provider;
    struct Poll;
    std::unique_ptr<Poll> m_restorePoll;
    QPointer<CloudBackupProvider> m_cloud;
    std::unique_ptr<BackupFilePicker> m_picker;
    bool m_reloadPending = false;
    int m_statColumns = 4;
    QString m_filter;
    QString m_chipFilter = QStringLiteral("-");
    QString m_description;
    QWidget *m_stats = nullptr;
    QGridLayout *m_statGrid = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QStackedLayout *m_body = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<BackupRecord> *m_model = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_fab = nullptr;
};

} // namespace admin
