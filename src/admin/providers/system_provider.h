// The server's settings, health, host and database figures and backups as the console shows
// them, in three groups (settings, backups, health) each with its loading flag and error text.
// Cloud entries of the backup list are deleted and restored through the cloud backup holder
// given at construction. Nothing throws: every operation answers false with the group's
// error text on failure.
#pragma once

#include <functional>

#include "admin/providers/paged_load.h"
#include "admin/models/system_models.h"
#include "admin/services/admin_api_service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class CloudBackupProvider;

namespace admin {

class SystemProvider : public QObject
{
    Q_OBJECT
public:
    explicit SystemProvider(CloudBackupProvider *cloud = nullptr, QObject *parent = nullptr);

    const QList<SystemSettings> &settings() const { return m_settings; }
    const QStringList &categories() const { return m_categories; }
    bool isSettingsLoading() const { return m_settingsLoading; }
    const std::optional<QString> &settingsError() const { return m_settingsError; }
    const QList<BackupRecord> &backups() const { return m_backups; }
    const std::optional<BackupStats> &backupStats() const { return m_backupStats; }
    bool isBackupLoading() const { return m_backupLoading; }
    const std::optional<QString> &backupError() const { return m_backupError; }
    int backupPage() const { return m_backupPaging.page; }
    bool hasMoreBackups() const { return m_backupPaging.hasMore; }
    const std::optional<SystemHealthMetrics> &health() const { return m_health; }
    const std::optional<SystemInfo> &systemInfo() const { return m_info; }
    const std::optional<DatabaseMetrics> &databaseMetrics() const { return m_database; }
    bool isHealthLoading() const { return m_healthLoading; }
    const std::optional<QString> &healthError() const { return m_healthError; }

    // Loads whose last first-page answer did not come (or could not be read): their pages show
    // that, never an empty list or an unknown state taken for a known one. The next answer
    // clears it.
    enum class Load { settings, categories, health, systemInfo, database, backups, backupStats };
    bool loadFailed(Load load) const;

    QCoro::Task<bool> loadSystemSettings();
    QCoro::Task<bool> loadSettingsCategories();
    QCoro::Task<bool> updateSystemSetting(QString settingKey, QString value);
    QCoro::Task<bool> resetSystemSetting(QString settingKey);
    QCoro::Task<bool> loadSystemHealth();
    QCoro::Task<bool> loadSystemInfo();
    QCoro::Task<bool> loadDatabaseMetrics();
    QCoro::Task<bool> loadBackupHistory(int page = 1, QString status = {}, bool loadMore = false);
    QCoro::Task<bool> loadMoreBackupHistory(QString status = {});
    QCoro::Task<bool> loadBackupStats();
    // True once the service made the backup; an unreadable answer reloads the history.
    QCoro::Task<bool> createBackup(QString description);
    QCoro::Task<bool> deleteBackup(QString id);
    QCoro::Task<bool> restoreBackup(QString id);
    // id: the entry's cloud id, or its id when it has none.
    QCoro::Task<bool> deleteCloudBackup(QString id);
    QCoro::Task<bool> restoreCloudBackup(QString id, QString password);
    // Ends notifying for good; health loads stop.
    void dispose();
    // Forgets the signed-out administrator's view of the server.
    void clearForSignOut();

    static constexpr int kHistoryWaitMs = 100;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> followStats();
    template <typename T> void set(T &field, const T &value);
    QCoro::Task<bool> replaceSetting(QString key, QVariantMap reply, QString fallback);
    QCoro::Task<bool> cloudOperation(QString id, std::optional<QString> password);
    QCoro::Task<bool> loadHealthPart(QCoro::Task<AdminApiService::Reply> call, QString fallback,
                                     Load part, std::function<void(const QVariantMap &)> keep);
    void noteLoad(Load load, bool failed);
    void notify();

    QPointer<CloudBackupProvider> m_cloud;
    bool m_live = true;
    QList<SystemSettings> m_settings;
    QStringList m_categories;
    bool m_settingsLoading = false;
    std::optional<QString> m_settingsError;
    QList<BackupRecord> m_backups;
    std::optional<BackupStats> m_backupStats;
    bool m_backupLoading = false;
    std::optional<QString> m_backupError;
    Paging m_backupPaging;
    std::optional<SystemHealthMetrics> m_health;
    std::optional<SystemInfo> m_info;
    std::optional<DatabaseMetrics> m_database;
    bool m_healthLoading = false;
    std::optional<QString> m_healthError;
    quint64 m_generation = 0;
    unsigned m_failed = 0;
};

} // namespace admin
