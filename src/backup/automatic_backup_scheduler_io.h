// One encrypted Google Drive backup a day, at an hour and minute chosen for the workspace,
// booked with the background-task scheduler. The recovery password of these backups is kept
// in the secure store, the schedule in the preference store. A run makes its own short-lived
// backup service and, whatever happens, books the next day's run; a run whose task id is no
// longer the stored one (a replaced schedule) does nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CloudBackupService;

struct AutomaticBackupSchedule
{
    QString workspaceId;
    int hour = 0;
    int minute = 0;
    QString taskId;
    std::optional<QDateTime> nextRunAt;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<QDateTime> lastSuccessAt;
    std::optional<QString> lastError;

    bool operator==(const AutomaticBackupSchedule &) const = default;
};

class AutomaticBackupScheduler
{
public:
    // Makes the run's backup service (opened database, secure store, initialised by the run).
    using ServiceFactory = std::function<QCoro::Task<std::unique_ptr<CloudBackupService>>()>;

    static inline const QString kTaskName = QStringLiteral("vandrimel.automatic_encrypted_backup");
    // One booking per installation: booking again replaces the earlier task.
    static inline const QString kUniqueName = kTaskName;

    // factory: the shared database and secure store when empty.
    explicit AutomaticBackupScheduler(ServiceFactory factory = {});

    QCoro::Task<std::optional<AutomaticBackupSchedule>> load();
    QCoro::Task<void> disable();
    QCoro::Task<bool> runScheduledBackup(std::optional<QVariantMap> input);
    // Names the run as the background scheduler's task handler.
    static void automaticBackupCallbackDispatcher();

    // Books the next run (not stored).
    QCoro::Task<AutomaticBackupSchedule> scheduleNext(int hour, int minute, QString workspaceId,
                                                      bool clearLastError = false);
    QCoro::Task<void> scheduleTomorrowIfStillCurrent(QString taskId);
    static void writeSchedule(const AutomaticBackupSchedule &schedule);
    static void clearPreferences();

    static QString passwordKey(const QString &workspaceId);
    // At most 180 characters; a longer text is cut and ends with "…".
    static QString safeError(const QString &text);

    static inline const QString kEnabled = QStringLiteral("automatic_backup_v1_enabled");
    static inline const QString kWorkspaceId = QStringLiteral("automatic_backup_v1_workspace_id");
    static inline const QString kHour = QStringLiteral("automatic_backup_v1_hour");
    static inline const QString kMinute = QStringLiteral("automatic_backup_v1_minute");
    static inline const QString kTaskId = QStringLiteral("automatic_backup_v1_task_id");
    static inline const QString kNextRunAt = QStringLiteral("automatic_backup_v1_next_run_at");
    static inline const QString kLastAttemptAt =
        QStringLiteral("automatic_backup_v1_last_attempt_at");
    static inline const QString kLastSuccessAt =
        QStringLiteral("automatic_backup_v1_last_success_at");
    static inline const QString kLastError = QStringLiteral("automatic_backup_v1_last_error");

private:
    QCoro::Task<void> makeBackup(AutomaticBackupSchedule schedule);

    ServiceFactory m_factory;
};
