/*
 * Fetches the server's settings, health figures and backups through AdminApiService and keeps them
 * for the console. An operation typically clears its group's error text, sends one request,
 * suspends, and on resuming checks that the provider still exists before it touches a member. What
 * it needs is read from under "data" in the reply and stored, and changed() tells the listeners.
 * Single fields go through set(), which emits by itself; lists and records are assigned directly
 * and announced by notify() or by the loading flag falling. Sign-out raises m_generation, and
 * loads that remembered the old number drop their answer. Cloud entries go to the cloud backup
 * service instead, and the local list is then adjusted to match.
 */
#include "admin/providers/system_provider.h"

#include "admin/models/admin_readers.h"
#include "admin/providers/paged_load.h"
#include "admin/services/admin_api_service.h"
#include "backup/cloud_backup_service.h"
#include "platform/clock.h"
#include "providers/cloud_backup_provider.h"

#include <functional>
#include <stdexcept>

namespace admin {

namespace {

using Reply::list;
using Reply::messageOr;
using Reply::object;
using Reply::succeeded;

QVariant dataAt(const QVariantMap &reply, const QString &key)
{
    // For a reply {"data": {"settings": [...]}} and the key "settings" this gives the inner list.
    // A missing key gives an invalid QVariant, which the caller's reader has to judge.
    return object(reply.value(QStringLiteral("data"))).value(key);
}

} // namespace

SystemProvider::SystemProvider(CloudBackupProvider *cloud, QObject *parent)
    : QObject(parent), m_cloud(cloud)
{
}

template <typename T> void SystemProvider::set(T &field, const T &value)
{
    // Writing an equal value emits nothing, so clearing an error that is already empty causes no
    // signal. After dispose() the field is not even written; code that must change a field
    // regardless has to assign it directly.
    if (!m_live || field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void SystemProvider::notify()
{
    // Announces members that were assigned directly, past set(). It has to come after the last of
    // those writes, since listeners read the getters when the signal arrives.
    if (m_live)
        Q_EMIT changed();
}

bool SystemProvider::loadFailed(Load load) const
{
    // Each Load value owns the bit of its position in the enum: health is 2, so its mask is 1 << 2
    // = 4. A new value needs nothing more than its place in the enum.
    return m_failed & (1u << unsigned(load));
}

void SystemProvider::noteLoad(Load load, bool failed)
{
    // Changes only this load's bit and emits nothing, so callers record the outcome before the
    // set() or notify() that tells the listeners.
    if (failed)
        m_failed |= 1u << unsigned(load);
    else
        m_failed &= ~(1u << unsigned(load));
}

void SystemProvider::dispose()
{
    // From here set() neither writes nor emits, notify() is silent and loadSystemHealth() refuses.
    // Other loads still run, and their direct assignments still take effect.
    m_live = false;
}

// --- Settings -----------------------------------------------------------------------------------

QCoro::Task<bool> SystemProvider::loadSystemSettings()
{
    // The provider can be destroyed while the request is on its way. The QPointer lives in the
    // coroutine's own frame, so it can still be asked afterwards.
    QPointer<SystemProvider> self(this);
    const quint64 generation = m_generation;
    const QString fallback = QStringLiteral("خطا در دریافت تنظیمات سیستم");
    set(m_settingsLoading, true);
    set(m_settingsError, std::optional<QString>());
    auto call = AdminApiService::getSystemSettings();
    const QVariantMap reply = co_await call;
    // The order matters: m_generation is itself a member and may be read only once self is known
    // to be alive. A load dropped here leaves the loading flag alone, because clearForSignOut()
    // has already lowered it and a newer load may have raised it again.
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (succeeded(reply)) {
            // Collected in a local list first, so an entry that throws halfway leaves the settings
            // shown before untouched.
            QList<SystemSettings> read;
            for (const QVariant &item : list(dataAt(reply, QStringLiteral("settings"))))
                read.append(SystemSettings::fromJson(object(item)));
            // The list and the failure bit are in place before the flag falls, because the flag's
            // change is what emits and listeners then read both.
            m_settings = read;
            noteLoad(Load::settings, false);
            set(m_settingsLoading, false);
            co_return true;
        }
        set(m_settingsError, std::optional<QString>(messageOr(reply, fallback)));
    } catch (const std::exception &) {
        set(m_settingsError, std::optional<QString>(fallback));
    }
    noteLoad(Load::settings, true);
    set(m_settingsLoading, false);
    co_return false;
}

QCoro::Task<bool> SystemProvider::loadSettingsCategories()
{
    QPointer<SystemProvider> self(this);
    const QString fallback = QStringLiteral("خطا در دریافت دسته\u200Cبندی\u200Cها");
    set(m_settingsError, std::optional<QString>());
    auto call = AdminApiService::getSystemSettingsCategories();
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    try {
        if (succeeded(reply)) {
            QStringList names;
            for (const QVariant &item : list(dataAt(reply, QStringLiteral("categories")))) {
                // toString() would quietly turn a number such as 5 into "5", so the type is
                // checked first. One wrong entry throws into the handler below: the whole answer
                // counts as unreadable and the earlier categories stay.
                if (item.typeId() != QMetaType::QString)
                    throw std::invalid_argument("FormatException: category");
                names << item.toString();
            }
            m_categories = names;
            noteLoad(Load::categories, false);
            co_return true;
        }
        set(m_settingsError, std::optional<QString>(messageOr(reply, fallback)));
    } catch (const std::exception &) {
        set(m_settingsError, std::optional<QString>(fallback));
    }
    noteLoad(Load::categories, true);
    co_return false;
}

// Shared end of updating and resetting a setting. It never suspends, so the caller's check that
// the provider is alive, made just before the call, covers all of it.
QCoro::Task<bool> SystemProvider::replaceSetting(QString key, QVariantMap reply, QString fallback)
{
    try {
        if (!succeeded(reply)) {
            set(m_settingsError, std::optional<QString>(messageOr(reply, fallback)));
            co_return false;
        }
        // The first entry with the key is replaced in place, which keeps the list's order. A key
        // that is not in the list changes nothing, the reply's setting is then not read, and the
        // answer is still true.
        for (SystemSettings &s : m_settings) {
            if (s.settingKey != key)
                continue;
            s = SystemSettings::fromJson(object(dataAt(reply, QStringLiteral("setting"))));
            break;
        }
        notify();
        co_return true;
    } catch (const std::exception &) {
        set(m_settingsError, std::optional<QString>(fallback));
    }
    co_return false;
}

QCoro::Task<bool> SystemProvider::updateSystemSetting(QString settingKey, QString value)
{
    QPointer<SystemProvider> self(this);
    set(m_settingsError, std::optional<QString>());
    auto call = AdminApiService::updateSystemSetting(settingKey, value);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    auto apply = replaceSetting(settingKey, reply, QStringLiteral("خطا در بروزرسانی تنظیمات"));
    co_return co_await apply;
}

QCoro::Task<bool> SystemProvider::resetSystemSetting(QString settingKey)
{
    QPointer<SystemProvider> self(this);
    set(m_settingsError, std::optional<QString>());
    auto call = AdminApiService::resetSystemSetting(settingKey);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    // The value after a reset is taken from the reply's "setting", so the provider needs no
    // defaults of its own.
    auto apply = replaceSetting(settingKey, reply, QStringLiteral("خطا در بازنشانی تنظیمات"));
    co_return co_await apply;
}

// --- Health ---------------------------------------------------------------------------------------

QCoro::Task<bool> SystemProvider::loadSystemHealth()
{
    if (!m_live)
        co_return false;
    QPointer<SystemProvider> self(this);
    const quint64 generation = m_generation;
    const QString fallback = QStringLiteral("خطا در دریافت وضعیت سیستم");
    set(m_healthLoading, true);
    set(m_healthError, std::optional<QString>());
    auto call = AdminApiService::getSystemHealth();
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (succeeded(reply)) {
            // The reply is read before the assignment, so one that throws leaves the previous
            // figures in m_health.
            m_health = SystemHealthMetrics::fromJson(object(dataAt(reply, QStringLiteral("health"))));
            noteLoad(Load::health, false);
            set(m_healthLoading, false);
            // Overlapping health loads share one flag. If another has already lowered it, set()
            // finds no change and stays silent, and this call is what announces the new figures.
            notify();
            co_return true;
        }
        set(m_healthError, std::optional<QString>(messageOr(reply, fallback)));
    } catch (const std::exception &) {
        set(m_healthError, std::optional<QString>(fallback));
    }
    noteLoad(Load::health, true);
    set(m_healthLoading, false);
    co_return false;
}

QCoro::Task<bool> SystemProvider::loadSystemInfo()
{
    // The lambda writes through this, which is sound only because loadHealthPart() calls it after
    // checking that the provider is alive and no sign-out came between.
    const auto keep = [this](const QVariantMap &reply) {
        m_info = SystemInfo::fromJson(object(dataAt(reply, QStringLiteral("info"))));
    };
    // QCoro tasks start when they are created, so the request is already under way before
    // loadHealthPart() takes the task over and waits for it.
    auto call = AdminApiService::getSystemInfo();
    auto load = loadHealthPart(std::move(call), QStringLiteral("خطا در دریافت اطلاعات سیستم"),
                               Load::systemInfo, keep);
    co_return co_await load;
}

QCoro::Task<bool> SystemProvider::loadDatabaseMetrics()
{
    const auto keep = [this](const QVariantMap &reply) {
        m_database = DatabaseMetrics::fromJson(object(dataAt(reply, QStringLiteral("metrics"))));
    };
    auto call = AdminApiService::getDatabaseMetrics();
    auto load = loadHealthPart(std::move(call),
                               QStringLiteral("خطا در دریافت متریک\u200Cهای پایگاه داده"),
                               Load::database, keep);
    co_return co_await load;
}

// The host and database figures share the health tab's error and are kept only from an answer
// to the session that asked.
QCoro::Task<bool> SystemProvider::loadHealthPart(QCoro::Task<AdminApiService::Reply> call,
                                                 QString fallback, Load part,
                                                 std::function<void(const QVariantMap &)> keep)
{
    // Unlike loadSystemHealth(), this does not touch m_healthLoading, so loading the host or
    // database figures does not show as a running health load.
    QPointer<SystemProvider> self(this);
    const quint64 generation = m_generation;
    set(m_healthError, std::optional<QString>());
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (succeeded(reply)) {
            // An exception while reading leaves through here before anything is recorded, so the
            // part ends as failed with the fallback text and its earlier figures remain.
            keep(reply);
            noteLoad(part, false);
            notify();
            co_return true;
        }
        set(m_healthError, std::optional<QString>(messageOr(reply, fallback)));
    } catch (const std::exception &) {
        set(m_healthError, std::optional<QString>(fallback));
    }
    noteLoad(part, true);
    co_return false;
}

// --- Backups --------------------------------------------------------------------------------------

QCoro::Task<bool> SystemProvider::loadBackupHistory(int page, QString status, bool loadMore)
{
    // The flag is shared with createBackup(), so a history load is also refused while a backup is
    // being created. A refusal changes neither the error text nor the failure bit.
    if (m_backupLoading)
        co_return false;
    QPointer<SystemProvider> self(this);
    const quint64 generation = m_generation;
    const QString fallback = QStringLiteral("خطا در دریافت تاریخچه پشتیبان\u200Cگیری");
    // Taken before the wait, so a second load in the meantime meets it.
    set(m_backupLoading, true);
    // set() writes nothing after dispose(), but the flag must still go up for the check above to
    // stop a second load. Before dispose() this repeats the value.
    m_backupLoading = true;
    auto wait = Clock::instance().sleep(kHistoryWaitMs);
    co_await wait;
    // A sign-out during the wait ends the load before any request is sent. The flag is not lowered
    // here: say this load began in generation 3 and sign-out made it 4, then a raised flag belongs
    // to a load of generation 4.
    if (!self || generation != m_generation)
        co_return false;
    if (!loadMore)
        m_backupPaging.restart();
    set(m_backupError, std::optional<QString>());
    auto call = AdminApiService::getBackupHistory(page, status);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (succeeded(reply)) {
            // A record that does not read strictly is still shown, as far as it reads.
            const auto read = [](const QVariantMap &entry) {
                // Only std::invalid_argument leads to the lenient reading. Any other exception,
                // and one thrown by the lenient reading itself, leaves this reader.
                try {
                    return BackupRecord::fromJson(entry);
                } catch (const std::invalid_argument &) {
                    return BackupRecord::fromJsonLenient(entry);
                }
            };
            // readPage() is evaluated as an argument, so if it throws, takePage() is not entered
            // and the list on screen stays as it was.
            takePage(m_backups, m_backupPaging,
                     readPage<BackupRecord>(object(reply.value(QStringLiteral("data"))),
                                            QStringLiteral("backups"), read),
                     page, loadMore);
            // The bit speaks for the first page only. If page 3 fails, the two pages already shown
            // are still good and must not be replaced by a failure view.
            if (!loadMore)
                noteLoad(Load::backups, false);
            // Assigned directly because set() would leave the flag up after dispose(), and every
            // later history load would then be refused. The notify() below does the announcing.
            m_backupLoading = false;
            notify();
            co_return true;
        }
        set(m_backupError, std::optional<QString>(messageOr(reply, fallback)));
    } catch (const std::exception &) {
        set(m_backupError, std::optional<QString>(fallback));
    }
    if (!loadMore)
        noteLoad(Load::backups, true);
    m_backupLoading = false;
    notify();
    co_return false;
}

QCoro::Task<bool> SystemProvider::loadMoreBackupHistory(QString status)
{
    // nextPage() is given the loading flag and decides whether there is a page to ask for. Without
    // one, no request is made and the error text is not touched.
    const std::optional<int> next = m_backupPaging.nextPage(m_backupLoading);
    if (!next)
        co_return false;
    auto load = loadBackupHistory(*next, status, true);
    co_return co_await load;
}

// Uses the backup group's error text but not its loading flag, so it can run beside a history load
// and is not refused when followStats() calls it after a change.
QCoro::Task<bool> SystemProvider::loadBackupStats()
{
    QPointer<SystemProvider> self(this);
    const QString fallback = QStringLiteral("خطا در دریافت آمار پشتیبان\u200Cگیری");
    set(m_backupError, std::optional<QString>());
    auto call = AdminApiService::getBackupStats();
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    try {
        if (succeeded(reply)) {
            m_backupStats = BackupStats::fromJson(object(dataAt(reply, QStringLiteral("stats"))));
            noteLoad(Load::backupStats, false);
            notify();
            co_return true;
        }
        set(m_backupError, std::optional<QString>(messageOr(reply, fallback)));
    } catch (const std::exception &) {
        set(m_backupError, std::optional<QString>(fallback));
    }
    noteLoad(Load::backupStats, true);
    co_return false;
}

QCoro::Task<bool> SystemProvider::createBackup(QString description)
{
    QPointer<SystemProvider> self(this);
    set(m_backupLoading, true);
    set(m_backupError, std::optional<QString>());
    auto call = AdminApiService::createBackup(description);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    if (!succeeded(reply)) {
        set(m_backupError, std::optional<QString>(messageOr(reply, QStringLiteral("خطا در ایجاد پشتیبان"))));
        set(m_backupLoading, false);
        co_return false;
    }
    // C++ does not allow co_await inside a catch handler, so the failure is carried out in this
    // variable and the reload is awaited after the handler.
    bool readable = true;
    try {
        // The new backup goes to the top of the list without a reload. If the record cannot be
        // read, prepend() is not reached and the list is unchanged.
        m_backups.prepend(BackupRecord::fromJson(object(dataAt(reply, QStringLiteral("backup")))));
    } catch (const std::exception &) {
        readable = false;
    }
    set(m_backupLoading, false);
    // The loading flag has to be lowered before this point, as loadBackupHistory() refuses while
    // it is up and the reload would do nothing.
    if (!readable) {
        // The service made it: show the list as the service has it instead of a failure.
        auto reload = loadBackupHistory();
        co_await reload;
        // The service has already made the backup, so the answer stays true even though there is
        // no provider left whose counters could be reloaded.
        if (!self)
            co_return true;
    }
    auto follow = followStats();
    co_await follow;
    co_return true;
}

QCoro::Task<void> SystemProvider::followStats()
{
    // The counters follow every change at once; their own failure leaves the change standing.
    auto stats = loadBackupStats();
    // The result is dropped and no member is touched after the wait, so no check of the provider
    // is needed. A failed reload puts its text in m_backupError while the change itself still
    // answers true, so callers should go by the answer.
    co_await stats;
}

QCoro::Task<bool> SystemProvider::deleteBackup(QString id)
{
    QPointer<SystemProvider> self(this);
    set(m_backupError, std::optional<QString>());
    auto call = AdminApiService::deleteBackup(id);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    if (!succeeded(reply)) {
        set(m_backupError, std::optional<QString>(messageOr(reply, QStringLiteral("خطا در حذف پشتیبان"))));
        co_return false;
    }
    // Taken out locally instead of reloading the history, so the other loaded pages stay on
    // screen.
    m_backups.removeIf([&id](const BackupRecord &b) { return b.id == id; });
    notify();
    auto follow = followStats();
    co_await follow;
    co_return true;
}

QCoro::Task<bool> SystemProvider::restoreBackup(QString id)
{
    QPointer<SystemProvider> self(this);
    set(m_backupError, std::optional<QString>());
    auto call = AdminApiService::restoreBackup(id);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    if (!succeeded(reply)) {
        set(m_backupError, std::optional<QString>(messageOr(reply, QStringLiteral("خطا در بازیابی پشتیبان"))));
        co_return false;
    }
    // Only the first entry with the id is marked, and the state is set here without asking the
    // service again. An id outside the loaded pages marks nothing, and the answer is still true.
    for (BackupRecord &b : m_backups) {
        if (b.id == id) {
            b = b.copyWith({QStringLiteral("restoring")});
            notify();
            break;
        }
    }
    auto follow = followStats();
    co_await follow;
    co_return true;
}

QCoro::Task<bool> SystemProvider::cloudOperation(QString id, std::optional<QString> password)
{
    QPointer<SystemProvider> self(this);
    // The presence of a password, whatever its text, selects restoring; its absence selects
    // deleting. It also picks the error prefix in the handler below.
    const bool restoring = password.has_value();
    set(m_backupError, std::optional<QString>());
    try {
        // m_cloud is a QPointer, so it is null both when no holder was given and when the holder
        // has since been destroyed. Either case ends in the same error text as a holder without a
        // service.
        CloudBackupService *service = m_cloud ? m_cloud->service() : nullptr;
        if (!service) {
            set(m_backupError, std::optional<QString>(
                                   QStringLiteral("سرویس پشتیبان\u200Cگیری ابری راه\u200Cاندازی نشده است")));
            co_return false;
        }
        if (!service->isSignedIn()) {
            set(m_backupError, std::optional<QString>(QStringLiteral("ابتدا به گوگل درایو وارد شوید")));
            co_return false;
        }
        if (restoring) {
            auto call = service->restoreFromCloudBackup(id, *password);
            co_await call;
        } else {
            auto call = service->deleteCloudBackup(id);
            co_await call;
        }
    } catch (const std::exception &e) {
        // The exception may surface after a wait that outlived the provider, so the error text is
        // written only if it still exists. The service's own message is appended to the prefix.
        if (self)
            set(m_backupError,
                std::optional<QString>((restoring ? QStringLiteral("خطا در بازیابی پشتیبان ابری: ")
                                                  : QStringLiteral("خطا در حذف پشتیبان ابری: ")) +
                                       QString::fromUtf8(e.what())));
        co_return false;
    }
    if (!self)
        co_return false;
    // The screen hands the cloud id, or the id of an entry without one: either names it.
    const auto named = [&id](const BackupRecord &b) { return b.cloudAddress() == id || b.id == id; };
    if (restoring) {
        for (BackupRecord &b : m_backups) {
            if (named(b)) {
                b = b.copyWith({QStringLiteral("restoring")});
                notify();
                break;
            }
        }
    } else {
        // Every entry that matches by either id is removed, whereas restoring marks only the first
        // match. Neither branch reloads the counters, unlike deleteBackup() and restoreBackup().
        m_backups.removeIf(named);
        notify();
    }
    co_return true;
}

QCoro::Task<bool> SystemProvider::deleteCloudBackup(QString id)
{
    // Returns the task of cloudOperation() itself, so this is a plain function and not another
    // coroutine. The missing password is what makes it a deletion.
    return cloudOperation(std::move(id), std::nullopt);
}

QCoro::Task<bool> SystemProvider::restoreCloudBackup(QString id, QString password)
{
    return cloudOperation(std::move(id), std::move(password));
}

void SystemProvider::clearForSignOut()
{
    // Makes waiting loads that compare generations drop their answers when they resume. The fields
    // below are assigned directly, so they are cleared even after dispose() and listeners get one
    // signal at the end instead of one for each field.
    ++m_generation;
    m_settings.clear();
    m_categories.clear();
    m_settingsLoading = false;
    m_settingsError.reset();
    m_backups.clear();
    m_backupStats.reset();
    // Must be lowered here, since a history load dropped by the new generation returns without
    // doing so, and the next administrator's first load would be refused.
    m_backupLoading = false;
    m_backupError.reset();
    m_backupPaging.restart();
    m_health.reset();
    m_info.reset();
    m_database.reset();
    m_healthLoading = false;
    m_healthError.reset();
    // Clears the bits of all loads at once, so nothing is shown as failed before it has been asked
    // for again.
    m_failed = 0;
    notify();
}

} // namespace admin
