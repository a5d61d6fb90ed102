/*
 * Keeps a daily cloud backup going by booking one one-off task after another. The schedule lives
 * in PreferenceStore and its recovery password in SecureStore, under a key per workspace. When the
 * task fires, the dispatcher calls runScheduledBackup(), which compares the task with the stored
 * schedule, makes the backup, records the outcome and books the next run through scheduleNext()
 * and writeSchedule(). The schedule is loaded again before that booking, so one that was changed
 * or disabled while the backup ran is left alone.
 */
#include "backup/automatic_backup_scheduler_io.h"

#include "backup/cloud_backup_failure.h"
#include "backup/cloud_backup_service.h"
#include "local/local_database.h"
#include "local/workspace_identity.h"
#include "platform/background_task_scheduler.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"

#include <stdexcept>

namespace {

// Times are stored as epoch milliseconds and come back as local time. A missing or non-numeric
// value gives nullopt, and load() then returns the schedule without that time.
std::optional<QDateTime> storedTime(const PreferenceStore &prefs, const QString &key)
{
    if (!prefs.contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 ms = prefs.value(key).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

std::optional<int> storedInt(const PreferenceStore &prefs, const QString &key)
{
    if (!prefs.contains(key))
        return std::nullopt;
    bool ok = false;
    const int value = prefs.value(key).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QDateTime localNow()
{
    return Clock::instance().nowUtc().toLocalTime();
}

QCoro::Task<std::unique_ptr<CloudBackupService>> defaultService()
{
    auto opening = LocalDatabase::open();
    std::shared_ptr<LocalDatabase> database = co_await std::move(opening);
    auto storeTask = SecureStore::instance();
    SecureStore *store = co_await std::move(storeTask);
    co_return std::make_unique<CloudBackupService>(database, store);
}

} // namespace

// An empty factory selects defaultService(), so a caller can supply its own way of making the
// service; makeBackup() calls the factory once per run.
AutomaticBackupScheduler::AutomaticBackupScheduler(ServiceFactory factory)
    : m_factory(factory ? std::move(factory) : ServiceFactory(defaultService))
{
}

QString AutomaticBackupScheduler::passwordKey(const QString &workspaceId)
{
    return QStringLiteral("automatic_backup_recovery_password_v1::") + workspaceId;
}

// Cuts at 180 characters and adds an ellipsis: a 200-character message is stored as 181, one of
// 180 stays whole.
QString AutomaticBackupScheduler::safeError(const QString &text)
{
    if (text.size() <= 180)
        return text;
    return text.left(180) + QChar(0x2026);
}

QCoro::Task<std::optional<AutomaticBackupSchedule>> AutomaticBackupScheduler::load()
{
    const PreferenceStore &prefs = PreferenceStore::instance();
    if (prefs.value(kEnabled).toBool() != true || !prefs.contains(kEnabled))
        co_return std::nullopt;
    const QString workspaceId = prefs.string(kWorkspaceId);
    const QString taskId = prefs.string(kTaskId);
    const std::optional<int> hour = storedInt(prefs, kHour);
    const std::optional<int> minute = storedInt(prefs, kMinute);
    // Hour 24, minute 60 or a missing id makes the whole schedule count as absent, so a loaded
    // schedule gives scheduleNext() a valid time of day.
    if (workspaceId.isNull() || taskId.isNull() || !hour || !minute || *hour < 0 || *hour > 23 ||
        *minute < 0 || *minute > 59)
        co_return std::nullopt;
    AutomaticBackupSchedule schedule;
    schedule.workspaceId = workspaceId;
    schedule.hour = *hour;
    schedule.minute = *minute;
    schedule.taskId = taskId;
    schedule.nextRunAt = storedTime(prefs, kNextRunAt);
    schedule.lastAttemptAt = storedTime(prefs, kLastAttemptAt);
    schedule.lastSuccessAt = storedTime(prefs, kLastSuccessAt);
    if (prefs.contains(kLastError))
        schedule.lastError = prefs.string(kLastError);
    co_return schedule;
}

// The password key needs the workspace id, so the schedule is loaded first and the preferences are
// cleared last. If cancelling or removing throws, the schedule stays stored and disable() can be
// called again.
QCoro::Task<void> AutomaticBackupScheduler::disable()
{
    auto loading = load();
    const std::optional<AutomaticBackupSchedule> schedule = co_await std::move(loading);
    if (schedule) {
        auto cancelling = BackgroundTaskScheduler::instance().cancelByUniqueName(kUniqueName);
        co_await std::move(cancelling);
        auto storeTask = SecureStore::instance();
        SecureStore *store = co_await std::move(storeTask);
        auto removing = store->remove(passwordKey(schedule->workspaceId));
        co_await std::move(removing);
    }
    clearPreferences();
}

void AutomaticBackupScheduler::clearPreferences()
{
    PreferenceStore &prefs = PreferenceStore::instance();
    for (const QString &key : {kEnabled, kWorkspaceId, kHour, kMinute, kTaskId, kNextRunAt,
                               kLastAttemptAt, kLastSuccessAt, kLastError})
        prefs.remove(key);
}

void AutomaticBackupScheduler::writeSchedule(const AutomaticBackupSchedule &schedule)
{
    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.setValue(kEnabled, true);
    prefs.setValue(kWorkspaceId, schedule.workspaceId);
    prefs.setValue(kHour, schedule.hour);
    prefs.setValue(kMinute, schedule.minute);
    prefs.setValue(kTaskId, schedule.taskId);
    if (schedule.nextRunAt)
        prefs.setValue(kNextRunAt, schedule.nextRunAt->toMSecsSinceEpoch());
    // An unset time removes its key, so a value from an earlier schedule cannot reappear in
    // load().
    const auto time = [&](const QString &key, const std::optional<QDateTime> &value) {
        if (value)
            prefs.setValue(key, value->toMSecsSinceEpoch());
        else
            prefs.remove(key);
    };
    time(kLastAttemptAt, schedule.lastAttemptAt);
    time(kLastSuccessAt, schedule.lastSuccessAt);
    if (schedule.lastError)
        prefs.setValue(kLastError, *schedule.lastError);
    else
        prefs.remove(kLastError);
    prefs.sync();
}

// Books the next run and returns its schedule without storing it; the caller passes the result to
// writeSchedule(). The booking is awaited first, so a failed one throws before there is a schedule
// to store.
QCoro::Task<AutomaticBackupSchedule>
AutomaticBackupScheduler::scheduleNext(int hour, int minute, QString workspaceId,
                                       bool clearLastError)
{
    const QDateTime now = localNow();
    QDateTime next(now.date(), QTime(hour, minute, 0), now.timeSpec());
    // At 14:30 a 02:00 schedule has passed for today, so it moves on by a day and the delay is
    // 11.5 hours, 41,400,000 ms. An exact match moves too, which keeps the delay above zero.
    if (next <= now)
        next = next.addSecs(86400);
    // The run time is part of the id, so moving a schedule from 02:00 to 03:00 gives a new id, and
    // a task booked under the old one no longer matches.
    const QString taskId = QStringLiteral("vandrimel_auto_backup_") + workspaceId +
                           QStringLiteral("_") + QString::number(next.toMSecsSinceEpoch());
    const QVariantMap input{{QStringLiteral("taskId"), taskId},
                            {QStringLiteral("workspaceId"), workspaceId}};
    auto booking = BackgroundTaskScheduler::instance().registerOneOffTask(
        kUniqueName, kTaskName, input, now.msecsTo(next));
    co_await std::move(booking);

    auto loading = load();
    const std::optional<AutomaticBackupSchedule> stored = co_await std::move(loading);
    AutomaticBackupSchedule schedule;
    schedule.workspaceId = workspaceId;
    schedule.hour = hour;
    schedule.minute = minute;
    schedule.taskId = taskId;
    schedule.nextRunAt = next;
    // The history carries over within one workspace; a schedule for another one starts without
    // times or error.
    if (stored && stored->workspaceId == workspaceId) {
        schedule.lastAttemptAt = stored->lastAttemptAt;
        schedule.lastSuccessAt = stored->lastSuccessAt;
        if (!clearLastError)
            schedule.lastError = stored->lastError;
    }
    co_return schedule;
}

// The backup before this call may take long enough for the schedule to be disabled or rebooked; a
// missing schedule or a different task id then ends the step without booking. A failed booking is
// stored as the last error instead of being thrown.
QCoro::Task<void> AutomaticBackupScheduler::scheduleTomorrowIfStillCurrent(QString taskId)
{
    try {
        auto loading = load();
        const std::optional<AutomaticBackupSchedule> schedule = co_await std::move(loading);
        if (!schedule || schedule->taskId != taskId)
            co_return;
        auto booking = scheduleNext(schedule->hour, schedule->minute, schedule->workspaceId);
        const AutomaticBackupSchedule next = co_await std::move(booking);
        writeSchedule(next);
    } catch (...) {
        PreferenceStore::instance().setValue(
            kLastError, safeError(CloudBackupFailures::textOf(std::current_exception())));
    }
}

QCoro::Task<void> AutomaticBackupScheduler::makeBackup(AutomaticBackupSchedule schedule)
{
    auto identifying = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await std::move(identifying);
    // The current workspace may have changed since the booking; checking it before the password is
    // read keeps one accountant's data out of a backup scheduled for another.
    if (identity.wsId() != schedule.workspaceId)
        throw std::runtime_error("The scheduled backup belongs to a different accountant.");
    auto storeTask = SecureStore::instance();
    SecureStore *store = co_await std::move(storeTask);
    auto reading = store->read(passwordKey(schedule.workspaceId));
    const std::optional<QString> password = co_await std::move(reading);
    if (!password || password->isEmpty())
        throw std::runtime_error("The automatic-backup recovery password is unavailable.");

    auto making = m_factory();
    std::unique_ptr<CloudBackupService> service = co_await std::move(making);
    // The exception is held back so that dispose() runs after success and failure alike; the
    // success time below is written after success alone.
    std::exception_ptr failure;
    try {
        auto starting = service->initialize();
        co_await std::move(starting);
        if (!service->isSignedIn())
            throw std::runtime_error("Google Drive is no longer connected.");
        auto creating = service->createBackup(*password, QStringLiteral("Automatic daily backup"),
                                              true);
        co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    service->dispose();
    if (failure)
        std::rethrow_exception(failure);
    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.setValue(kLastSuccessAt, Clock::instance().nowUtc().toMSecsSinceEpoch());
    prefs.remove(kLastError);
}

// Returns true for a stale task and after a failed backup as well, so the result does not tell
// whether a backup was made; a failed one leaves its message in kLastError.
QCoro::Task<bool> AutomaticBackupScheduler::runScheduledBackup(std::optional<QVariantMap> input)
{
    auto loading = load();
    const std::optional<AutomaticBackupSchedule> schedule = co_await std::move(loading);
    const auto entry = [&](const char *key) -> std::optional<QString> {
        if (!input || !input->contains(QLatin1String(key)) || input->value(QLatin1String(key)).isNull())
            return std::nullopt;
        return input->value(QLatin1String(key)).toString();
    };
    const std::optional<QString> taskId = entry("taskId");
    const std::optional<QString> workspaceId = entry("workspaceId");
    // A task without a workspace id is passed over too, since an empty optional is unequal to any
    // string.
    if (!schedule || !taskId || *taskId != schedule->taskId || workspaceId != schedule->workspaceId)
        co_return true;

    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.setValue(kLastAttemptAt, Clock::instance().nowUtc().toMSecsSinceEpoch());
    prefs.remove(kLastError);

    // An error that cannot be stored is rethrown after the rebooking step, so it does not stop the
    // next run from being booked.
    std::exception_ptr storeFailure;
    try {
        auto making = makeBackup(*schedule);
        co_await std::move(making);
    } catch (...) {
        const QString text = CloudBackupFailures::textOf(std::current_exception());
        try {
            prefs.setValue(kLastError, safeError(text));
        } catch (...) {
            storeFailure = std::current_exception();
        }
    }
    auto rebooking = scheduleTomorrowIfStillCurrent(*taskId);
    co_await std::move(rebooking);
    if (storeFailure)
        std::rethrow_exception(storeFailure);
    co_return true;
}

void AutomaticBackupScheduler::automaticBackupCallbackDispatcher()
{
    BackgroundTaskScheduler::instance().executeTask(
        [](QString taskName, QVariantMap input) -> QCoro::Task<bool> {
            if (taskName != kTaskName)
                co_return true;
            // The scheduler is a local of this coroutine and so lives until the awaited run has
            // ended.
            AutomaticBackupScheduler scheduler;
            auto running = scheduler.runScheduledBackup(input);
            co_return co_await std::move(running);
        });
}
