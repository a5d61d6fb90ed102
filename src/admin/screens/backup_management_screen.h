// The service's backups: statistics, a status filter, the list paged as it scrolls, and the
// actions on server and cloud backups (create, download, restore, delete), each reported in
// the console's blue bar.
#pragma once

#include "admin/models/system_models.h"
#include "widgets/page.h"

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
namespace securityui {
class PageBar;
class RebuildLater;
} // namespace securityui

class BackupManagementScreen : public Page
{
    Q_OBJECT
public:
    // The create dialog's buttons.
    enum CreateAnswer { CreateCancelled = 10, CreateConfirmed = 11 };

    BackupManagementScreen(SystemProvider *provider, CloudBackupProvider *cloud,
                           std::unique_ptr<BackupFilePicker> picker = {}, QWidget *parent = nullptr);
    ~BackupManagementScreen() override;

    bool isInitialized() const { return m_initialized; }
    const QString &statusFilter() const { return m_filter; }
    const QString &description() const { return m_description; }
    cardlist::CardListView *list() const { return m_list; }
    int statColumns() const { return m_statColumns; }
    void setFilePicker(std::unique_ptr<BackupFilePicker> picker);

    // While a restore runs on the server the list is read again this often, so its end shows.
    static constexpr int kRestorePollMs = 3000;

    void selectStatus(const QString &status);
    QCoro::Task<void> refreshData();
    QCoro::Task<void> showCreateBackupDialog();
    QCoro::Task<void> downloadBackup(QString id);
    QCoro::Task<void> deleteBackup(QString id);
    QCoro::Task<void> restoreBackup(QString id);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initializeData();
    QCoro::Task<bool> confirm(QString title, QString text, QString yes, bool destructive);
    QCoro::Task<std::optional<QString>> askRecoveryPassword(QString filename);
    std::optional<BackupRecord> recordOf(const QString &id) const;
    void loadMore();
    void rebuild();
    void rebuildStats();
    void rebuildChips();
    void restyle();
    void placeFab();

    void watchRestores();

    QPointer<SystemProvider> m_provider;
    struct Poll;
    std::unique_ptr<Poll> m_restorePoll;
    QPointer<CloudBackupProvider> m_cloud;
    std::unique_ptr<BackupFilePicker> m_picker;
    bool m_initialized = false;
    bool m_compact = false;
    bool m_reloadPending = false;
    int m_statColumns = 4;
    int m_styledDark = -1;
    QString m_filter;
    QString m_chipFilter = QStringLiteral("-");
    QString m_description;
    securityui::PageBar *m_bar = nullptr;
    securityui::RebuildLater *m_later = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_stats = nullptr;
    QGridLayout *m_statGrid = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QStackedLayout *m_body = nullptr;
    cardlist::CardListView *m_list = nullptr;
    cardlist::RecordCardModel<BackupRecord> *m_model = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerRing = nullptr;
    QLabel *m_footerText = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_fab = nullptr;
};

} // namespace admin
